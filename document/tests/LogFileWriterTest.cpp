// Logs written from a document's records: a selection or a range of a view
// (the selection writer) and the full copy of a running capture. Each result
// must open as a complete stored-record log holding exactly the chosen
// records, with its tables; a write that fails must fail the command and
// leave no half-written file.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FakeHubPeers.h"
#include "FakePsRedecoder.h"
#include "HexBytes.h"
#include "LogFileWriter.h"
#include "LogTestSupport.h"
#include "LumbrixDoc.h"
#include "RegData.h"

namespace {

constexpr FileTime kT0 = 130000000000000000ull;

class FakeWriterHost : public LumbrixDocHost {
public:
    RegData settings;
    int loggingMode = 1;
    std::vector<std::string> messages;
    // The save file dialog: the path it answers, or cancelled.
    std::string savePath;
    bool cancelDialog = false;
    int dialogs = 0;
    std::string dialogFilter;
    std::string dialogExtension;
    bool progressOk = true;
    int progressOpened = 0;
    int progressClosed = 0;

    RegData& Settings() override { return settings; }
    int LoggingMode() const override { return loggingMode; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void SetMainWindowText(const std::string&) override {}
    bool AskSaveFile(const std::string& filter, const std::string& extension, std::string& path) override {
        ++dialogs;
        dialogFilter = filter;
        dialogExtension = extension;
        if (cancelDialog)
            return false;
        path = savePath;
        return true;
    }
    bool OpenProgress() override {
        progressOpened += progressOk ? 1 : 0;
        return progressOk;
    }
    void CloseProgress() override { ++progressClosed; }
};

L1_Trace L1(int32_t type, uint32_t frame, FileTime time, const std::string& text) {
    L1_Trace r;
    r.recordType = type;
    r.frame = frame;
    r.time = time;
    r.text = text;
    return r;
}
SYS_Trace Sys(FileTime time, const std::string& text) {
    SYS_Trace r;
    r.time = time;
    r.text = text;
    return r;
}
PS_Trc_Prim Ps(int32_t kind, uint8_t traceClass, uint32_t src, uint32_t dst, FileTime time,
               const std::string& text) {
    PS_Trc_Prim r;
    r.kind = kind;
    r.traceClass = traceClass;
    r.srcModId = src;
    r.destModId = dst;
    r.time = time;
    r.text = text;
    return r;
}
InfoText Info(FileTime time, const std::string& text) {
    InfoText r;
    r.time = time;
    r.text = text;
    return r;
}

using Texts = std::vector<std::string>;

// The texts of a store, in record order ("?" for a record not read).
template <class Record, class Read> Texts TextsOf(int64_t count, Read read) {
    Texts out;
    Record r;
    for (int64_t i = 0; i < count; ++i)
        out.push_back(read(i, r) ? r.text : "?");
    return out;
}
Texts L1Texts(LoggingDB& hub) {
    L1_TraceDB& db = hub.GetL1DB();
    return TextsOf<L1_Trace>(db.GetCount(),
                             [&](int64_t i, L1_Trace& r) { return db.GetRecord(i, r, false); });
}
Texts SysTexts(LoggingDB& hub) {
    SYS_TraceDB& db = hub.GetSysDB();
    return TextsOf<SYS_Trace>(db.GetCount(),
                              [&](int64_t i, SYS_Trace& r) { return db.GetRecord(i, r, false); });
}
Texts PsTexts(LoggingDB& hub) {
    PS_Trc_PrimDB& db = hub.GetPsDB();
    return TextsOf<PS_Trc_Prim>(db.GetCount(),
                                [&](int64_t i, PS_Trc_Prim& r) { return db.GetRecord(i, r, false); });
}
Texts InfoTexts(LoggingDB& hub) {
    InfoTextDB& db = hub.GetInfoDB();
    return TextsOf<InfoText>(db.GetCount(), [&](int64_t i, InfoText& r) { return db.GetRecord(i, r); });
}

std::vector<int32_t> ModuleList(const PSModuleTable& t, int32_t key) {
    std::vector<int32_t> out;
    if (const PSModuleEntry* e = t.Find(key))
        for (int64_t i = 0; i < e->messageIndexes.Count(); ++i)
            out.push_back(e->messageIndexes.At(i));
    return out;
}
std::vector<int32_t> FrameEntries(const RecordIndexTable& t) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < t.Count(); ++i)
        out.push_back(t.At(i));
    return out;
}
std::vector<int32_t> ChartRows(const MscViewIndex& m) {
    std::vector<int32_t> out;
    for (int32_t row = 0; row < m.GetCount(); ++row)
        out.push_back(m.GetRecord(row));
    return out;
}

// A written log opened by the document's reader, with the three tables of
// its segments.
struct OpenedLog {
    LogReader r;
    PSModuleTable psModules;
    RecordIndexTable frames;
    MscViewIndex chart;
    uint8_t mode = 0;
    std::vector<uint8_t> bytes;
    // The records' texts, read right after opening (while the format the
    // reader published is the process's).
    Texts l1, sys, ps, info;

    bool Open(const std::string& path) {
        SegmentSectionReaders readers;
        readers.psModuleTable = [this](FILE* f) {
            return psModules.Load(f, static_cast<int32_t>(r.hub.GetPsDB().GetCount()));
        };
        readers.recordIndexTable = [this](FILE* f) { return frames.ReadFromFile(f); };
        readers.mscViewIndex = [this](FILE* f) { return chart.ReadFromFile(f); };
        bytes = FileBytes(path);
        if (!r.Open(path, nullptr, &mode, readers))
            return false;
        l1 = L1Texts(r.hub);
        sys = SysTexts(r.hub);
        ps = PsTexts(r.hub);
        info = InfoTexts(r.hub);
        return true;
    }
};

// The container of a stored-record log made here: "LUML" 4 0 after the
// database block, one segment whose next-map slot names the closing zero
// map, which ends the file (no info block, no trailer).
void ExpectStoredRecordContainer(OpenedLog& log, uint8_t mode) {
    const std::vector<uint8_t>& b = log.bytes;
    const int64_t header = log.r.container.DatabaseEnd();
    ASSERT_GT(header, 0);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + header, b.begin() + header + 12),
              HexBytes("4C554D4C 04000000 00000000")); // "LUML" 4 0
    EXPECT_FALSE(log.r.container.FrameStored());
    const int64_t map = log.r.container.FirstIndexMap();
    const int64_t end = static_cast<int64_t>(LoadLe64(b.data() + map + 24));
    ASSERT_EQ(end + 32, static_cast<int64_t>(b.size()));
    EXPECT_EQ(b[static_cast<size_t>(end - 1)], mode);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + end, b.end()), std::vector<uint8_t>(32, 0));
    EXPECT_EQ(log.mode, mode);
    EXPECT_FALSE(log.r.container.LogHasInfoBlock() && log.r.container.InfoDataPosition() >= 0);
}

class LogFileWriterTest : public LogTest {
protected:
    void TearDown() override {
        doc.reset();
        LogTest::TearDown();
    }
    // A capturing document with the sample database; frameStored chooses
    // the capture's storage (frames are decoded again by stand-ins).
    void StartDoc(bool frameStored = false, const std::string& capture = "capture.lmg") {
        doc.reset();
        doc = std::make_unique<CLumbrixDoc>(host);
        ASSERT_TRUE(FillSampleTargetDatabase(doc->Engine()));
        host.settings.SetLoggingMode(1);
        doc->Container().host.frameStoredLogs = frameStored;
        doc->Hub().SetRedecoders(&psDecoder, &l1Decoder, nullptr);
        ASSERT_TRUE(doc->StartCapture(1, dir.File(capture))) << doc->Container().LastError();
    }
    void AddL1(const L1_Trace& r) {
        L1_Trace copy = r;
        if (doc->Container().FrameStored()) {
            const auto bytes = FakeL1Redecoder::EncodeL1Message({r});
            copy.SetRawBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
        doc->Intake().OnL1Record(copy);
    }
    void AddSys(const SYS_Trace& r) {
        SYS_Trace copy = r;
        if (doc->Container().FrameStored()) {
            const auto bytes = FakePsRedecoder::EncodeSysFrame(r);
            copy.SetRawFrame(FakePsRedecoder::kSysFrameType, bytes.data(),
                             static_cast<uint32_t>(bytes.size()));
        }
        doc->Intake().OnSysRecord(copy);
    }
    void AddPs(const PS_Trc_Prim& r) {
        PS_Trc_Prim copy = r;
        if (doc->Container().FrameStored()) {
            copy.frameType = FakePsRedecoder::kPsFrameType;
            const auto bytes = FakePsRedecoder::EncodePsFrame({r});
            copy.SetRawFrame(bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
        doc->Intake().OnPsRecord(copy);
    }
    void AddInfo(const InfoText& r) { doc->Intake().FirstInfo().OnInfoText(r); }

    // Records i = first .. first + n - 1 of every stream at known times: L1
    // at T0 + 10 i (even i timed type 3, odd i untimed type 0; frame i / 2),
    // SYS at T0 + 10 i + 2, PS at T0 + 10 i + 5 (even i traces, odd i
    // primitives, module 7 to 8), errors at T0 + 10 i + 7. With tables, the
    // document's own tables are filled as its record handlers would.
    void AddStreams(int first, int n, bool tables = false) {
        for (int i = first; i < first + n; ++i) {
            const std::string s = std::to_string(i);
            const FileTime t = kT0 + 10 * static_cast<FileTime>(i);
            AddL1(L1(i % 2 == 0 ? 3 : 0, static_cast<uint32_t>(i / 2), t, "l1 " + s));
            AddSys(Sys(t + 2, "sys " + s));
            AddPs(Ps(i % 2 == 0 ? kPsTrace : kPsPrimitive, 1, 7, 8, t + 5, "ps " + s));
            AddInfo(Info(t + 7, "err " + s));
            if (tables) {
                doc->RecordIndexes().Append(i / 2, i);
                doc->PsModules().AddMessage(-1, i);
                doc->PsModules().AddMessage(7, i);
                if (i % 2 == 1)
                    doc->MscIndex().AddEntry(i, 7, 8);
            }
        }
    }
    static Texts Numbered(const std::string& prefix, std::initializer_list<int> numbers) {
        Texts out;
        for (const int n : numbers)
            out.push_back(prefix + " " + std::to_string(n));
        return out;
    }

    FakeWriterHost host;
    FakePsRedecoder psDecoder;
    FakeL1Redecoder l1Decoder;
    std::unique_ptr<CLumbrixDoc> doc;
};

// ---------------------------------------------------------------- selection

TEST_F(LogFileWriterTest, SelectedRecordsMakeACompleteStoredRecordLog) {
    StartDoc();
    doc->PsModules().AddModule(-1, nullptr, 5, "");
    doc->PsModules().AddModule(7, nullptr, 5, "M7");
    AddStreams(0, 5);
    const std::string path = dir.File("sel.lmg");
    host.loggingMode = 3;
    ASSERT_TRUE(doc->SaveSelectedAsLmg(CLumbrixDoc::kSelectPs, {1, 3, 4}, path));
    EXPECT_EQ(host.dialogs, 0); // a path was given
    EXPECT_EQ(host.progressOpened, 1);
    EXPECT_EQ(host.progressClosed, 1);
    EXPECT_TRUE(host.messages.empty());

    OpenedLog log;
    ASSERT_TRUE(log.Open(path)) << log.r.container.LastError();
    ExpectStoredRecordContainer(log, 3);
    EXPECT_EQ(PsTexts(log.r.hub), Numbered("ps", {1, 3, 4}));
    EXPECT_TRUE(L1Texts(log.r.hub).empty());
    EXPECT_TRUE(SysTexts(log.r.hub).empty());
    EXPECT_TRUE(InfoTexts(log.r.hub).empty());
    // Their tables: every record under -1 and its module, the primitives
    // (records 1 and 3 of the document) in the chart.
    EXPECT_EQ(log.psModules.GetMessageCount(-1), 3);
    EXPECT_EQ(ModuleList(log.psModules, 7), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(ChartRows(log.chart), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(log.chart.Modules(), (std::set<int32_t>{7, 8}));
    EXPECT_EQ(log.frames.Count(), 0);
}

TEST_F(LogFileWriterTest, EachTypeCopiesItsListInOrderUpToTheFirstNumberPastTheCount) {
    StartDoc();
    AddStreams(0, 5);
    struct Case {
        int type;
        std::vector<int32_t> numbers;
        Texts l1, sys, ps, info;
    };
    const Case cases[] = {
        {CLumbrixDoc::kSelectL1, {2, 0, 4}, {"l1 2", "l1 0", "l1 4"}, {}, {}, {}},
        // 9 is past the five records: 1 after it is not copied.
        {CLumbrixDoc::kSelectL1, {2, 9, 1}, {"l1 2"}, {}, {}, {}},
        {CLumbrixDoc::kSelectSys, {0, 1, 5, 0}, {}, {"sys 0", "sys 1"}, {}, {}},
        {CLumbrixDoc::kSelectPs, {4, 3}, {}, {}, {"ps 4", "ps 3"}, {}},
        {CLumbrixDoc::kSelectError, {1, 0, 7}, {}, {}, {}, {"err 1", "err 0"}},
        {CLumbrixDoc::kSelectPs, {}, {}, {}, {}, {}},
        {9, {0, 1}, {}, {}, {}, {}}, // no such type: an empty log
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const std::string path = dir.File("list" + std::to_string(n++) + ".lmg");
        ASSERT_TRUE(doc->SaveSelectedAsLmg(c.type, c.numbers, path));
        OpenedLog log;
        ASSERT_TRUE(log.Open(path)) << log.r.container.LastError();
        EXPECT_EQ(L1Texts(log.r.hub), c.l1);
        EXPECT_EQ(SysTexts(log.r.hub), c.sys);
        EXPECT_EQ(PsTexts(log.r.hub), c.ps);
        EXPECT_EQ(InfoTexts(log.r.hub), c.info);
    }
}

TEST_F(LogFileWriterTest, ACopiedClass15TraceIsListedUnderAirMessagesAllAndItsModule) {
    StartDoc();
    for (const int32_t key : {-50, -1, 7})
        doc->PsModules().AddModule(key, nullptr, 5, "");
    AddPs(Ps(kPsTrace, 15, 7, 0, kT0, "trace 15"));
    AddPs(Ps(kPsInternalTrace, 15, 7, 0, kT0, "internal 15"));
    AddPs(Ps(kPsBriefTrace, 15, 9, 0, kT0, "brief 15 of an unlisted module"));
    AddPs(Ps(kPsTrace, 3, 7, 0, kT0, "trace 3"));
    AddPs(Ps(kPsPrimitive, 15, 7, 4, kT0, "primitive"));
    AddPs(Ps(kPsException, 0, 7, 7, kT0, "exception"));
    AddPs(Ps(kPsRawData, 0, 7, 7, kT0, "raw data"));
    const std::string path = dir.File("c15.lmg");
    ASSERT_TRUE(doc->SaveSelectedAsLmg(CLumbrixDoc::kSelectPs, {0, 1, 2, 3, 4, 5, 6}, path));
    OpenedLog log;
    ASSERT_TRUE(log.Open(path)) << log.r.container.LastError();
    EXPECT_EQ(ModuleList(log.psModules, -50), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(ModuleList(log.psModules, 7), (std::vector<int32_t>{0, 1, 3, 4, 5, 6}));
    EXPECT_EQ(log.psModules.GetMessageCount(-1), 7);
    EXPECT_FALSE(log.psModules.Contains(9)); // the document had no such view
    // The writer's chart takes primitives, exceptions and statistics only.
    EXPECT_EQ(ChartRows(log.chart), (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(log.chart.Modules(), (std::set<int32_t>{4, 7}));
}

// ------------------------------------------------------------------- ranges

TEST_F(LogFileWriterTest, AnL1RangeTakesItsRecordsWithoutTimesAndTheOthersInsideTheWindow) {
    StartDoc();
    AddStreams(0, 8);
    // L1 records 1..3 (1 and 3 untimed), window [T0 + 10, T0 + 30].
    host.savePath = dir.File("l1range.lmg");
    ASSERT_TRUE(doc->SaveRangeAsLmg(CLumbrixDoc::kSelectL1, 1, 3, kT0 + 10, kT0 + 30));
    EXPECT_EQ(host.dialogs, 1); // a range always asks
    EXPECT_EQ(host.dialogFilter, "lmg file (*.lmg)|*.lmg|All files (*.*)|*.*||");
    EXPECT_EQ(host.dialogExtension, "lmg");
    OpenedLog log;
    ASSERT_TRUE(log.Open(host.savePath)) << log.r.container.LastError();
    ExpectStoredRecordContainer(log, 1);
    EXPECT_EQ(L1Texts(log.r.hub), Numbered("l1", {1, 2, 3}));
    EXPECT_EQ(SysTexts(log.r.hub), Numbered("sys", {1, 2}));
    EXPECT_EQ(PsTexts(log.r.hub), Numbered("ps", {1, 2}));
    EXPECT_EQ(InfoTexts(log.r.hub), Numbered("err", {1, 2}));
    // Frames 0, 1, 1 of the copied L1 records: two frames.
    EXPECT_EQ(FrameEntries(log.frames), (std::vector<int32_t>{0, 1}));
    // The times travel with the records.
    SYS_Trace sys;
    ASSERT_TRUE(log.r.hub.GetSysDB().GetRecord(0, sys, false));
    EXPECT_EQ(sys.time, kT0 + 12);
}

TEST_F(LogFileWriterTest, APsRangeEndingBeforeTheFirstSysRecordHasNoSysRecords) {
    StartDoc();
    for (int i = 0; i < 4; ++i) {
        AddPs(Ps(kPsTrace, 1, 7, 8, kT0 + 5 + 10 * i, "ps " + std::to_string(i)));
        AddSys(Sys(kT0 + 1000 + i, "sys " + std::to_string(i)));
    }
    host.savePath = dir.File("psrange.lmg");
    ASSERT_TRUE(doc->SaveRangeAsLmg(CLumbrixDoc::kSelectPs, 0, 3, kT0, kT0 + 40));
    OpenedLog log;
    ASSERT_TRUE(log.Open(host.savePath)) << log.r.container.LastError();
    EXPECT_EQ(PsTexts(log.r.hub), Numbered("ps", {0, 1, 2, 3}));
    EXPECT_TRUE(SysTexts(log.r.hub).empty());
}

TEST_F(LogFileWriterTest, TheL1StreamOfARangeStartsAtItsFirstTimedRecordInsideTheWindow) {
    StartDoc();
    AddStreams(0, 6);
    // PS records 0..2, window [T0 + 5, T0 + 35].
    host.savePath = dir.File("window.lmg");
    ASSERT_TRUE(doc->SaveRangeAsLmg(CLumbrixDoc::kSelectPs, 0, 2, kT0 + 5, kT0 + 35));
    OpenedLog log;
    ASSERT_TRUE(log.Open(host.savePath)) << log.r.container.LastError();
    // l1 0 (T0) is before the window, so is the untimed l1 1 after it; l1 2
    // (T0 + 20) opens the window, the untimed l1 3 follows, l1 4 (T0 + 40)
    // ends the copy.
    EXPECT_EQ(L1Texts(log.r.hub), Numbered("l1", {2, 3}));
    EXPECT_EQ(SysTexts(log.r.hub), Numbered("sys", {1, 2, 3}));  // T0 + 12, 22, 32
    EXPECT_EQ(PsTexts(log.r.hub), Numbered("ps", {0, 1, 2}));    // the range, all inside
    EXPECT_EQ(InfoTexts(log.r.hub), Numbered("err", {0, 1, 2})); // T0 + 7, 17, 27
}

TEST_F(LogFileWriterTest, NumberSetsOfTheViewsLimitTheOtherStreamsAndEmptyOnesAdmitAll) {
    StartDoc();
    AddStreams(0, 8);
    host.savePath = dir.File("all.lmg");
    // No L1 view and no list under -1: every number is admitted.
    ASSERT_TRUE(doc->SaveRangeAsLmg(CLumbrixDoc::kSelectSys, 0, 7, kT0, kT0 + 100));
    OpenedLog all;
    ASSERT_TRUE(all.Open(host.savePath)) << all.r.container.LastError();
    EXPECT_EQ(L1Texts(all.r.hub).size(), 8u);
    EXPECT_EQ(PsTexts(all.r.hub).size(), 8u);

    // The main L1 view lists 2, 3 and 6; the integrated PS view 1 and 4.
    doc->SetMainL1ViewNumbers([] { return std::vector<int32_t>{6, 2, 3}; });
    doc->PsModules().AddModule(-1, nullptr, 5, "");
    doc->PsModules().AddMessage(-1, 1, true);
    doc->PsModules().AddMessage(-1, 4, true);
    host.savePath = dir.File("sets.lmg");
    ASSERT_TRUE(doc->SaveRangeAsLmg(CLumbrixDoc::kSelectSys, 0, 7, kT0, kT0 + 100));
    OpenedLog sets;
    ASSERT_TRUE(sets.Open(host.savePath)) << sets.r.container.LastError();
    // Timed L1 records need the set; untimed ones follow once inside.
    EXPECT_EQ(L1Texts(sets.r.hub), Numbered("l1", {2, 3, 5, 6, 7}));
    EXPECT_EQ(PsTexts(sets.r.hub), Numbered("ps", {1, 4}));
    EXPECT_EQ(SysTexts(sets.r.hub).size(), 8u); // SYS has no set

    // An empty list from the view admits all again.
    doc->SetMainL1ViewNumbers([] { return std::vector<int32_t>{}; });
    host.savePath = dir.File("empty.lmg");
    ASSERT_TRUE(doc->SaveRangeAsLmg(CLumbrixDoc::kSelectSys, 0, 7, kT0, kT0 + 100));
    OpenedLog empty;
    ASSERT_TRUE(empty.Open(host.savePath)) << empty.r.container.LastError();
    EXPECT_EQ(L1Texts(empty.r.hub).size(), 8u);
}

TEST_F(LogFileWriterTest, AFrameStoredDocumentGivesAStoredRecordLog) {
    StartDoc(true);
    ASSERT_TRUE(doc->Container().FrameStored());
    AddStreams(0, 4);
    // What the document reads back from its frames (before a reader in this
    // process publishes the stored-record format).
    ASSERT_EQ(PsTexts(doc->Hub()), Numbered("ps", {0, 1, 2, 3}));
    const Texts docL1 = L1Texts(doc->Hub());
    ASSERT_EQ(docL1, Numbered("l1", {0, 1, 2, 3}));
    const std::string path = dir.File("fromframes.lmg");
    ASSERT_TRUE(doc->SaveSelectedAsLmg(CLumbrixDoc::kSelectPs, {0, 2, 3}, path));
    host.savePath = dir.File("rangeframes.lmg");
    ASSERT_TRUE(doc->SaveRangeAsLmg(CLumbrixDoc::kSelectL1, 0, 3, kT0, kT0 + 100));

    OpenedLog log;
    ASSERT_TRUE(log.Open(path)) << log.r.container.LastError();
    ExpectStoredRecordContainer(log, 1);
    EXPECT_EQ(PsTexts(log.r.hub), Numbered("ps", {0, 2, 3}));
    OpenedLog range;
    ASSERT_TRUE(range.Open(host.savePath)) << range.r.container.LastError();
    ExpectStoredRecordContainer(range, 1);
    EXPECT_EQ(L1Texts(range.r.hub), docL1);
    EXPECT_EQ(SysTexts(range.r.hub), Numbered("sys", {0, 1, 2, 3}));
}

TEST_F(LogFileWriterTest, L1TimeMapsTravelWhenTheTargetHasNoPsFrameNumbers) {
    StartDoc();
    const std::string feature = TargetCapability::FeatureNames()[TargetCapability::kPsNoFn];
    AddEnum(doc->Engine(), "Lumbrix_Version_Info_Enum", {{feature, 0}});
    TargetCapability::Global().ReadFromDatabase(doc->Engine().primaryDb);
    ASSERT_TRUE(TargetCapability::Global().IsSupported(TargetCapability::kPsNoFn));
    doc->Hub().GetL1DB().InitTimeMaps(2, 1);
    AddStreams(0, 4);
    const std::string selection = dir.File("fn.lmg");
    ASSERT_TRUE(doc->SaveSelectedAsLmg(CLumbrixDoc::kSelectL1, {0, 1, 2}, selection));
    const std::string copy = dir.File("fncopy.lmg");
    ASSERT_TRUE(doc->WriteFullLogCopy(copy));
    for (const std::string& path : {selection, copy}) {
        SCOPED_TRACE(path);
        TargetCapability::Global().Clear();
        OpenedLog log;
        ASSERT_TRUE(log.Open(path)) << log.r.container.LastError();
        EXPECT_TRUE(TargetCapability::Global().IsSupported(TargetCapability::kPsNoFn));
        EXPECT_EQ(log.r.hub.GetL1DB().TimeMapCount(1), 2);
        EXPECT_EQ(log.r.hub.GetL1DB().TimeMapCount(2), 1);
        EXPECT_EQ(log.l1.size(), path == copy ? 4u : 3u);
    }
}

// A log of an older version is open (its records are read in that layout):
// the new log still gets the current layout, and the process keeps the
// opened log's version.
TEST_F(LogFileWriterTest, TheSelectionOfAnOlderLogIsWrittenInTheCurrentLayout) {
    StartDoc();
    AddStreams(0, 3);
    SetLogFormatVersion(3, 5); // PS records read without the fields of 3.6 and later
    const std::string path = dir.File("old.lmg");
    ASSERT_TRUE(doc->SaveSelectedAsLmg(CLumbrixDoc::kSelectPs, {0, 2}, path));
    EXPECT_EQ(LogFormatVersion(), (LogVersion{3, 5}));
    OpenedLog log;
    ASSERT_TRUE(log.Open(path)) << log.r.container.LastError();
    EXPECT_EQ(log.r.container.Version(), (LogVersion{4, 0}));
    EXPECT_EQ(log.ps, Numbered("ps", {0, 2}));
}

// ---------------------------------------------------------- the writer alone

TEST_F(LogFileWriterTest, ProgressStagesAndCopySteps) {
    StartDoc();
    for (int i = 0; i < 250; ++i)
        AddPs(Ps(kPsPrimitive, 1, 7, 8, kT0 + i, "p"));
    std::vector<int32_t> numbers(250);
    for (int i = 0; i < 250; ++i)
        numbers[static_cast<size_t>(i)] = i;
    const std::string path = dir.File("progress.lmg");
    LogFileWriter w(path, &doc->Engine(), 1, doc->PsModules(), {}, {}, doc->Container().host);
    ASSERT_TRUE(w.IsOpen()) << w.LastError();
    Texts stages;
    std::vector<int> stepsBefore;
    int steps = 0;
    w.SetProgressCallbacks(
        [&](int64_t count, int64_t* step, const std::string& text, bool computeStep) {
            stages.push_back(text + "|" + std::to_string(count) + "|" + std::to_string(*step) + "|" +
                             (computeStep ? "auto" : "fixed"));
            if (computeStep)
                *step = count / 50;
            stepsBefore.push_back(steps);
        },
        [&] { ++steps; });
    ASSERT_TRUE(w.CopyListed(doc->Hub(), LogFileWriter::kPs, numbers)) << w.LastError();
    EXPECT_EQ(stages,
              (Texts{"Reading PS trace/primitive messages ...|250|100|fixed",
                     "Saving logging messages ...|250|0|auto",
                     "Saving PS logging messages of each module...|0|1|fixed",
                     "Saving info of Evv view...|0|0|auto", "Saving info of Msc view...|250|0|auto"}));
    ASSERT_EQ(stepsBefore.size(), 5u);
    EXPECT_EQ(stepsBefore[1], 2); // after candidates 101 and 202
    EXPECT_GT(stepsBefore[2], 2); // the PS index block stepped every 6 entries
    EXPECT_GT(steps, stepsBefore[4]);
    EXPECT_FALSE(w.IsOpen()); // finished and closed
    EXPECT_FALSE(w.CopyListed(doc->Hub(), LogFileWriter::kPs, numbers));
    OpenedLog log;
    ASSERT_TRUE(log.Open(path)) << log.r.container.LastError();
    EXPECT_EQ(log.r.hub.GetPsDB().GetCount(), 250);
    EXPECT_EQ(log.chart.GetCount(), 250);
}

TEST_F(LogFileWriterTest, AWriterWithoutDatabaseOrFileDoesNothing) {
    StartDoc();
    AddStreams(0, 2);
    const std::string path = dir.File("nodb.lmg");
    LogFileWriter noEngine(path, nullptr, 1, doc->PsModules(), {}, {}, doc->Container().host);
    EXPECT_FALSE(noEngine.IsOpen());
    EXPECT_EQ(noEngine.LastError(), "Database is invalid.");
    EXPECT_FALSE(noEngine.CopyRange(doc->Hub(), 0, 0, 1, 0, ~0ull));
    EXPECT_FALSE(std::filesystem::exists(path));

    LogFileWriter noFolder(dir.File("missing/x.lmg"), &doc->Engine(), 1, doc->PsModules(), {}, {},
                           doc->Container().host);
    EXPECT_FALSE(noFolder.IsOpen());
    EXPECT_EQ(noFolder.LastError(), "Failed to open the specific file.");

    // A writer that never copied leaves no unfinished log behind.
    const std::string unfinished = dir.File("unfinished.lmg");
    {
        LogFileWriter w(unfinished, &doc->Engine(), 1, doc->PsModules(), {}, {}, doc->Container().host);
        ASSERT_TRUE(w.IsOpen());
        EXPECT_TRUE(std::filesystem::exists(unfinished));
    }
    EXPECT_FALSE(std::filesystem::exists(unfinished));
}

// ------------------------------------------------------ the document's side

TEST_F(LogFileWriterTest, CommandsThatCannotStartWriteNothing) {
    StartDoc();
    AddStreams(0, 2);
    // The dialog cancelled: nothing, not even the progress window.
    host.cancelDialog = true;
    EXPECT_FALSE(doc->SaveRangeAsLmg(CLumbrixDoc::kSelectPs, 0, 1, kT0, kT0 + 100));
    EXPECT_FALSE(doc->SaveSelectedAsLmg(CLumbrixDoc::kSelectPs, {0}, ""));
    EXPECT_EQ(host.dialogs, 2);
    EXPECT_EQ(host.progressOpened, 0);
    EXPECT_TRUE(host.messages.empty());
    // No progress window.
    host.progressOk = false;
    const std::string path = dir.File("noprogress.lmg");
    EXPECT_FALSE(doc->SaveSelectedAsLmg(CLumbrixDoc::kSelectPs, {0}, path));
    EXPECT_EQ(host.messages, (Texts{"Failed to create progress dialog."}));
    EXPECT_FALSE(std::filesystem::exists(path));
    // A file that cannot be created.
    host.progressOk = true;
    host.messages.clear();
    EXPECT_FALSE(doc->SaveSelectedAsLmg(CLumbrixDoc::kSelectPs, {0}, dir.File("missing/x.lmg")));
    EXPECT_EQ(host.messages, (Texts{"Failed to open the specific file."}));
    EXPECT_EQ(host.progressClosed, host.progressOpened);
    host.messages.clear();
    EXPECT_FALSE(doc->WriteFullLogCopy(dir.File("missing/y.lmg")));
    EXPECT_EQ(host.messages, (Texts{"Failed to open filename: " + dir.File("missing/y.lmg") + " to save."}));
}

// Every failed write while a selection is written fails the command with
// the failed part's message, and no half-written log stays behind.
TEST_F(LogFileWriterTest, AFailedWriteFailsTheSelectionAndRemovesTheFile) {
    StartDoc();
    doc->PsModules().AddModule(7, nullptr, 5, "");
    AddStreams(0, 40);
    const std::string good = dir.File("good.lmg");
    host.savePath = good;
    ASSERT_TRUE(doc->SaveRangeAsLmg(CLumbrixDoc::kSelectPs, 0, 39, kT0, kT0 + 1000));
    OpenedLog log;
    ASSERT_TRUE(log.Open(good)) << log.r.container.LastError();
    const int64_t database = log.r.container.DatabaseEnd();
    const int64_t map = log.r.container.FirstIndexMap();
    const int64_t size = static_cast<int64_t>(log.bytes.size());
    const int64_t end = size - 32;
    struct Case {
        const char* part;
        int64_t limit;
        const char* message;
    };
    const Case cases[] = {
        {"database block", database - 10, "Failed to save database to temp file."},
        {"header", database + 6, "Failed to save database to temp file."},
        {"records", map + 32 + 100, "Failed to save logging messages."},
        {"tables", end - 30, nullptr},
        {"closing map", end, "Failed to save application mode."},
        {"last byte", size - 1, "Failed to save application mode."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        host.messages.clear();
        host.savePath = dir.File(std::string("cut ") + c.part + ".lmg");
        bool saved;
        {
            FileSizeLimit limit(c.limit);
            saved = doc->SaveRangeAsLmg(CLumbrixDoc::kSelectPs, 0, 39, kT0, kT0 + 1000);
        }
        EXPECT_FALSE(saved);
        EXPECT_FALSE(std::filesystem::exists(host.savePath));
        ASSERT_EQ(host.messages.size(), 1u);
        if (c.message)
            EXPECT_EQ(host.messages[0], c.message);
        else
            EXPECT_NE(host.messages[0].find("Failed to save"), std::string::npos) << host.messages[0];
        EXPECT_EQ(host.progressClosed, host.progressOpened);
    }
    // Without the fault the same save works.
    host.savePath = dir.File("again.lmg");
    ASSERT_TRUE(doc->SaveRangeAsLmg(CLumbrixDoc::kSelectPs, 0, 39, kT0, kT0 + 1000));
    EXPECT_EQ(FileBytes(host.savePath), log.bytes);
}

// ----------------------------------------------------------------- full copy

TEST_F(LogFileWriterTest, TheFullCopyOfAFrameStoredCaptureOpensWithEveryRecord) {
    StartDoc(true);
    for (const int32_t key : {-1, 7})
        doc->PsModules().AddModule(key, nullptr, 5, "");
    AddStreams(0, 6, true);
    const std::string capture = dir.File("capture.lmg");
    LogFileContainer& running = doc->Container();
    const int64_t info = running.InfoPosition();
    const int64_t map = running.CurrentIndexMap();
    const int64_t body = running.FilterSettingsBody();
    const std::vector<uint8_t> captureBytes = FileBytes(capture);

    const Texts docL1 = L1Texts(doc->Hub());
    ASSERT_EQ(docL1, Numbered("l1", {0, 1, 2, 3, 4, 5}));
    const std::string copy = dir.File("copy.lmg");
    ASSERT_TRUE(doc->WriteFullLogCopy(copy)) << (host.messages.empty() ? "" : host.messages.back());
    // The running log is as it was.
    EXPECT_EQ(running.InfoPosition(), info);
    EXPECT_EQ(running.CurrentIndexMap(), map);
    EXPECT_EQ(running.FilterSettingsBody(), body);
    EXPECT_EQ(FileBytes(capture), captureBytes);

    OpenedLog log;
    ASSERT_TRUE(log.Open(copy)) << log.r.container.LastError();
    // The reader published the copy's format; the capture goes on in its own.
    SetRawFrameLogFlag(true);
    ExpectStoredRecordContainer(log, 1);
    EXPECT_EQ(log.l1, docL1);
    EXPECT_EQ(log.sys, Numbered("sys", {0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(log.ps, Numbered("ps", {0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(log.info, Numbered("err", {0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(FrameEntries(log.frames), (std::vector<int32_t>{0, 2, 4}));
    EXPECT_EQ(ChartRows(log.chart), (std::vector<int32_t>{1, 3, 5}));
    EXPECT_EQ(log.chart.Modules(), (std::set<int32_t>{7, 8}));
    EXPECT_EQ(ModuleList(log.psModules, 7), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(log.psModules.GetMessageCount(-1), 6);

    // A second copy holds what arrived since the first, numbered from 0.
    AddStreams(6, 3, true);
    const std::string copy2 = dir.File("copy2.lmg");
    ASSERT_TRUE(doc->WriteFullLogCopy(copy2));
    OpenedLog later;
    ASSERT_TRUE(later.Open(copy2)) << later.r.container.LastError();
    SetRawFrameLogFlag(true);
    EXPECT_EQ(later.ps, Numbered("ps", {6, 7, 8}));
    EXPECT_EQ(later.sys, Numbered("sys", {6, 7, 8}));
    EXPECT_EQ(later.info, Numbered("err", {6, 7, 8}));
    EXPECT_EQ(later.l1.size(), 3u);
    EXPECT_EQ(FrameEntries(later.frames), (std::vector<int32_t>{0, 2})); // records 6, 8
    EXPECT_EQ(ChartRows(later.chart), (std::vector<int32_t>{1}));        // record 7
    EXPECT_EQ(ModuleList(later.psModules, 7), (std::vector<int32_t>{0, 1, 2}));

    // The running capture still saves and opens with everything and with
    // the document's own tables.
    AddStreams(9, 1, true);
    ASSERT_TRUE(doc->SaveCaptureSegment()) << doc->Container().LastError();
    const std::vector<int32_t> frames = FrameEntries(doc->RecordIndexes());
    const std::vector<int32_t> rows = ChartRows(doc->MscIndex());
    doc->MarkSaved(capture); // kept when the document closes
    doc.reset();
    OpenedLog whole;
    whole.r.hub.SetRedecoders(&psDecoder, &l1Decoder, nullptr);
    ASSERT_TRUE(whole.Open(capture)) << whole.r.container.LastError();
    EXPECT_TRUE(whole.r.container.FrameStored());
    EXPECT_EQ(whole.ps, Numbered("ps", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(whole.sys.size(), 10u);
    EXPECT_EQ(whole.info.size(), 10u);
    EXPECT_EQ(FrameEntries(whole.frames), frames);
    EXPECT_EQ(ChartRows(whole.chart), rows);
}

// The document's own frame and chart indexes go into every save of the
// capture (incrementally) and come back when a document opens the log.
TEST_F(LogFileWriterTest, TheDocumentsIndexesTravelWithItsSaves) {
    StartDoc();
    AddStreams(0, 6, true);
    ASSERT_TRUE(doc->SaveCaptureSegment()) << doc->Container().LastError();
    EXPECT_EQ(doc->RecordIndexes().SavedMark(), 3);
    EXPECT_EQ(doc->MscIndex().RowsWritten(), 3);
    AddStreams(6, 2, true);
    ASSERT_TRUE(doc->SaveCaptureSegment()) << doc->Container().LastError();
    doc->MarkSaved(dir.File("capture.lmg")); // kept when the document closes
    doc.reset();

    CLumbrixDoc opened(host);
    ASSERT_TRUE(opened.Container().OpenExistingLog(dir.File("capture.lmg"), opened.SectionReaders()))
        << opened.Container().LastError();
    EXPECT_EQ(FrameEntries(opened.RecordIndexes()), (std::vector<int32_t>{0, 2, 4, 6}));
    EXPECT_EQ(opened.RecordIndexes().SavedMark(), 4); // a later save writes nothing twice
    EXPECT_EQ(ChartRows(opened.MscIndex()), (std::vector<int32_t>{1, 3, 5, 7}));
    EXPECT_EQ(opened.MscIndex().Modules(), (std::set<int32_t>{7, 8}));
    EXPECT_EQ(opened.MscIndex().RowsWritten(), 4);
}

TEST_F(LogFileWriterTest, AFailedWriteFailsTheFullCopyAndRemovesTheFile) {
    // The size of a whole copy, from a first document.
    StartDoc(false, "a.lmg");
    doc->PsModules().AddModule(7, nullptr, 5, "");
    AddStreams(0, 30, true);
    const std::string good = dir.File("good.lmg");
    ASSERT_TRUE(doc->WriteFullLogCopy(good));
    const int64_t size = static_cast<int64_t>(FileBytes(good).size());
    OpenedLog log;
    ASSERT_TRUE(log.Open(good)) << log.r.container.LastError();
    const int64_t map = log.r.container.FirstIndexMap();
    const struct {
        const char* part;
        int64_t limit;
    } cases[] = {{"records", map + 200}, {"tables", size - 60}, {"closing map", size - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        // The same capture in a fresh document.
        StartDoc(false, std::string("b ") + c.part + ".lmg");
        doc->PsModules().AddModule(7, nullptr, 5, "");
        AddStreams(0, 30, true);
        // The limit holds for every file of the process: the capture's own
        // records are on the disk before it.
        ASSERT_TRUE(doc->Container().FrameFile().Flush());
        ASSERT_EQ(std::fflush(doc->Container().LogFile()), 0);
        host.messages.clear();
        const std::string path = dir.File(std::string("copy ") + c.part + ".lmg");
        bool copied;
        {
            FileSizeLimit limit(c.limit);
            copied = doc->WriteFullLogCopy(path);
        }
        EXPECT_FALSE(copied);
        EXPECT_FALSE(std::filesystem::exists(path));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].find("Failed to save"), std::string::npos) << host.messages[0];
        // The records of the copy that was not kept go into the next one.
        const std::string retry = dir.File(std::string("retry ") + c.part + ".lmg");
        ASSERT_TRUE(doc->WriteFullLogCopy(retry)) << ::testing::PrintToString(host.messages);
        OpenedLog again;
        ASSERT_TRUE(again.Open(retry)) << again.r.container.LastError();
        EXPECT_EQ(again.l1, log.l1);
        EXPECT_EQ(again.sys, log.sys);
        EXPECT_EQ(again.ps, log.ps);
        EXPECT_EQ(again.info, log.info);
        EXPECT_EQ(ModuleList(again.psModules, 7), ModuleList(log.psModules, 7));
        EXPECT_EQ(FrameEntries(again.frames), FrameEntries(log.frames));
        EXPECT_EQ(ChartRows(again.chart), ChartRows(log.chart));
    }
}

} // namespace
