// The PS records as text (structure dumps, text blocks, summary lines, copy
// texts) and the tree display of records, over a small hand-made database.
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ComposeTraceMessage.h"
#include "FakeCodecPaths.h"
#include "FieldFormat.h"
#include "LumbrixTran.h"
#include "MessageStructureDump.h"
#include "MessageTreeExport.h"
#include "MessageTreeWalk.h"
#include "PsRecordText.h"
#include "PsRowFormat.h"
#include "PsTextExport.h"
#include "PsTestSource.h"
#include "ScopedTempFolder.h"
#include "TargetCapability.h"
#include "TestTargetDb.h"
#include "TreeCodec.h"
#include "TreeRecordDisplay.h"

namespace {

// Reads in binary so that line endings are compared byte for byte. A golden file that cannot be
// opened gives an empty string and no error, so a missing file shows up as a mismatch against
// empty text.
std::string Golden(const std::string& name) {
    std::ifstream in(std::string(LUMBRIX_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes what a test produced beside the build (for reviewing a change).
void Keep(const std::string& name, const std::string& text) {
    // The unnamed stream closes at the end of the statement, so the text is on disk when Keep
    // returns. The name is relative: the file lands in the working directory of the test run.
    std::ofstream(name, std::ios::binary) << text;
}

// These numbers must agree with the decimal values of the msg_type enum in SetUp: 0x201 is 513,
// the value of MSG_A, and 0x300 is 768, the value of the GPD indication. 0x200 is 512, which has
// neither an enumerator nor a registered local parameter there.
constexpr int32_t kLocalMsg = 0x201;
constexpr int32_t kPeerMsg = 0x200;
constexpr int32_t kGpdMsg = 0x300;

// googletest builds a new fixture object for each test, so a test may clear selector tables,
// replace the database or hide a module in engine_ and source_ without affecting the next one.
class RecordTextTest : public ::testing::Test {
protected:
    // Builds the type database that most expectations rest on. Changing a struct here changes
    // sizes and offsets used elsewhere: small_struct, for example, is two unsigned ints, and the 8
    // in the "6 < 8" message of the tree test comes from it.
    void SetUp() override {
        TestTypeDb db;
        db.Enum("colour", "RED = 1, GREEN = 2", 1)
            .Typedef("u16_t", "unsigned short")
            .Union("choice_union", "unsigned short first; unsigned int second")
            .Struct("inner_struct", "unsigned char a; unsigned char b")
            .Struct("local_struct",
                    "unsigned char sel; unsigned char numElements; unsigned short arr[4]; choice_union u; "
                    "enum colour c; u16_t alias; unsigned char* ptr; inner_struct in")
            .Struct("small_struct", "unsigned int a; unsigned int b")
            .Struct("peer_buff_struct", "unsigned short pdu_len; unsigned char ref_count; unsigned char "
                                        "free_header_space")
            .Struct("umts_dl_gpd", "unsigned char gpd_flag; unsigned char first_bd_addr")
            .Struct("umts_dl_bd", "unsigned char bd_flag; unsigned char data_buffer_ptr")
            .Enum("msg_type", "MSG_A = 513, MSG_ID_TST_R8_DL_PKT_SINGLE_GPD_IND = 768")
            .Message(kLocalMsg, "local_struct")
            .Message(0x202, "small_struct");
        engine_.primaryDb = db.Db();
        // The two tables work as a pair: the first says that member u of local_struct is selected
        // by the field sel, the second that the value 2 of sel means the union member "second".
        // LocalBytes puts 2 into sel, so the pair applies to its bytes.
        engine_.unionSelectorTable.insert({"local_struct", {"local_struct", "u", "sel"}});
        engine_.unionMemberTable.insert({"local_struct", {"local_struct", "sel", 2, "second"}});
        // Id 0 has a name in the module, SAP and message tables too, so a zero id is a key that
        // can be found here and not a sign of "no id".
        source_.modules = {{1, "MOD_A"}, {2, "MOD_B"}, {0, "MOD_ZERO"}};
        source_.saps = {{3, "SAP_X"}, {0, "SAP_ZERO"}};
        source_.messages = {{kLocalMsg, "MSG_A"}, {0x202, "MSG_SMALL"}, {0, "MSG_ZERO"}};
        source_.classNames = {"TRACE_INFO", "TRACE_WARNING"};
    }

    // The local parameter of local_struct: sel 2, numElements 2, arr, u, c, alias, ptr, in.
    std::vector<uint8_t> LocalBytes(uint8_t colour = 2) {
        // The size and the offset of c come from the database, so the bytes follow the layout it
        // computed. Bytes not set below hold 0x10 plus their own offset (byte 2 is 0x12), which
        // makes a value read from a wrong offset visible in the text.
        const DataFormat* d = engine_.primaryDb.FindStruct("local_struct", true);
        std::vector<uint8_t> b(static_cast<size_t>(d->byteSize), 0);
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<uint8_t>(0x10 + i);
        b[0] = 2;
        b[1] = 2;
        // The enum colour knows 1 and 2. The default 2 is GREEN, while a caller that passes 9 gets
        // a value with no enumerator.
        b[static_cast<size_t>(d->FindField("c")->offset)] = colour;
        return b;
    }

    // Fills a record with fixed values, so the text made from it is the same on each run. The
    // callers vary the kind and cfn; cfn goes into sfnLow, while sfn stays 12.
    PS_Trc_Prim Base(int32_t kind, int16_t cfn) {
        PS_Trc_Prim r;
        r.kind = kind;
        r.frameNumber = 100;
        r.frameNumber2 = 7;
        r.timeStamp = 5;
        r.sfnLow = cfn;
        r.sfn = 12;
        r.legacyText = "12:00:00:000 2014/01/02";
        r.srcModId = 1;
        r.destModId = 2;
        r.sapId = 3;
        r.traceClass = 1;
        return r;
    }

    // The version 3.2 set here is also the one the Save All tests put into their options. The two
    // must stay equal, because one of those tests compares the saved file with text written
    // through this object.
    PsRecordText Text() {
        PsRecordText text(source_, &engine_);
        text.options.version = LogVersion{3, 2};
        return text;
    }

    // Text() and the tree tests hand out the address of this engine, and tests change its tables
    // in place, so what a formatter or display sees is the state at the time of the call, not that
    // of SetUp.
    LumbrixTran engine_;
    PsTestSource source_;
};

TEST_F(RecordTextTest, StructureDumpInHexAndDecimal) {
    const std::vector<uint8_t> bytes = LocalBytes();
    const FieldFormat* type = engine_.primaryDb.Messages().GetLocalParamType(kLocalMsg);
    ASSERT_NE(type, nullptr);
    MessageStructureDump dump(&engine_);
    // All five dumps are appended to this one string, so the golden file fixes their order as well
    // as their content.
    std::string out;
    dump.DumpLocalParameter(out, type, bytes.data(), static_cast<int64_t>(bytes.size()), kLocalMsg);
    // The flag stays set on the object: this dump and the three checks after it are written in
    // decimal mode, and just the first one is in hex.
    dump.decimal = true;
    // Colour 9 has no enumerator, so this dump covers an enum value without a name as well as the
    // decimal form.
    const std::vector<uint8_t> invalid = LocalBytes(9);
    dump.DumpLocalParameter(out, type, invalid.data(), static_cast<int64_t>(invalid.size()), kLocalMsg);
    // The checks of a local parameter.
    dump.DumpLocalParameter(out, type, bytes.data(), 6, kLocalMsg);
    // The three checks are a length of 6 that is shorter than the type, null data of length 0, and
    // a null type with four bytes of data.
    dump.DumpLocalParameter(out, type, nullptr, 0, kLocalMsg);
    dump.DumpLocalParameter(out, nullptr, bytes.data(), 4, kLocalMsg);
    // Kept before the comparison, so the produced text is there to look at when the comparison
    // fails.
    Keep("structure_dump.txt", out);
    EXPECT_EQ(out, Golden("structure_dump.txt"));
}

TEST_F(RecordTextTest, UnionWithoutSelectorEntryAndStructCutByItsBytes) {
    // The entry in unionMemberTable stays. With no selector for the union, sel = 2 no longer leads
    // to "second" and the dump falls back to the first member.
    engine_.unionSelectorTable.clear();
    const std::vector<uint8_t> bytes = LocalBytes();
    const FieldFormat* type = engine_.primaryDb.Messages().GetLocalParamType(kLocalMsg);
    MessageStructureDump dump(&engine_);
    std::string out;
    // Only the bytes up to the union: the union's member is its first, the
    // fields beyond the bytes are not written.
    const int64_t cut = engine_.primaryDb.FindStruct("local_struct", true)->FindField("c")->offset;
    // The length passed is the offset of c, so the bytes end just before c: the union is complete,
    // while c, alias and the fields after them have no bytes left. DumpValue is called directly
    // here, not through DumpLocalParameter with its own length checks.
    dump.DumpValue(out, *type, bytes.data(), cut, "", "\t\t");
    EXPECT_NE(out.find("u = first (union)"), std::string::npos) << out;
    EXPECT_EQ(out.find("alias"), std::string::npos) << out;
}

TEST_F(RecordTextTest, DumpsStopAtTheNodeLimit) {
    const std::vector<uint8_t> bytes = LocalBytes();
    const FieldFormat* type = engine_.primaryDb.Messages().GetLocalParamType(kLocalMsg);
    MessageStructureDump dump(&engine_);
    // A limit of 3 gives four lines in all, the "too many fields" note among them, so the reader
    // of a cut dump can tell that it was cut.
    dump.maxLines = 3;
    std::string out;
    dump.DumpLocalParameter(out, type, bytes.data(), static_cast<int64_t>(bytes.size()), kLocalMsg);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4) << out;
    EXPECT_NE(out.find("too many fields"), std::string::npos);
}

TEST_F(RecordTextTest, HexAndAsciiDumps) {
    // Eighteen bytes are one full row of 16 and a second row of 2, which shows both the dash after
    // the eighth byte and a row that ends before the dash.
    std::vector<uint8_t> bytes(18);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    std::string out;
    MessageStructureDump::WriteHexDump(out, bytes.data(), 18);
    EXPECT_EQ(out, "\t\t00 01 02 03 04 05 06 07 - 08 09 0a 0b 0c 0d 0e 0f \n\t\t10 11 \n");
    std::string clip;
    // The clipboard form takes the output string last, has no leading tabs and ends its line with
    // CR LF, unlike WriteHexDump.
    MessageStructureDump::AppendHexDump(bytes.data(), 2, clip);
    EXPECT_EQ(clip, "00 01 \r\n");
    // The dump leaves out the first eight bytes, writes CR and LF as visible escapes and stops
    // after them: of these 14 bytes "AT\r\n" is shown, and the "OK" behind it is not.
    const uint8_t ascii[] = {0, 0, 0, 0, 0, 0, 0, 0, 'A', 'T', 13, 10, 'O', 'K'};
    out.clear();
    MessageStructureDump::WriteAsciiDump(out, ascii, sizeof ascii);
    EXPECT_EQ(out, "\t\tAT\\r\\n\n");
}

TEST_F(RecordTextTest, RecordBlocksInFormsABC) {
    const std::vector<uint8_t> local = LocalBytes();
    const uint8_t peer[] = {0xde, 0xad, 0xbe, 0xef};
    const char gps[] = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
    const char var[] = "g_counter";
    // Each pass adds four records, so the trace, primitive, error text and raw data records are 0
    // to 3 with sfnLow -1 and 4 to 7 with sfnLow 3. The record numbers used further down depend on
    // this order.
    for (int16_t cfn : {int16_t{-1}, int16_t{3}}) {
        PS_Trc_Prim t = Base(kPsTrace, cfn);
        t.text = "hello";
        source_.Add(t);
        PS_Trc_Prim p = Base(kPsPrimitive, cfn);
        p.msgId = kLocalMsg;
        p.SetLocalParam(local.data(), static_cast<uint16_t>(local.size()));
        p.SetPeerMsg(peer, sizeof peer);
        // Fixed numbers, not the addresses of the arrays, keep the golden text independent of
        // where the process places its data.
        p.localAddr = 0x1000;
        p.peerAddr = 0x2000;
        source_.Add(p);
        PS_Trc_Prim e = Base(kPsErrorText, cfn);
        e.text = "broken";
        source_.Add(e);
        PS_Trc_Prim v = Base(kPsRawData, cfn);
        const uint8_t value[] = {1, 2, 3};
        v.SetLocalParam(value, sizeof value);
        // For raw data the value goes into the local part and the variable's name into the peer
        // part. sizeof counts the terminating zero, so the name is passed as 10 bytes.
        v.SetPeerMsg(var, sizeof var);
        source_.Add(v);
    }
    // The records after the loop are 8 (the GPS sentence), 9 (the loss indicator), 10 (the screen
    // image) and 11 (the hidden one), which makes twelve in all.
    PS_Trc_Prim g = Base(kPsStoredKind10, -1);
    g.SetLocalParam(gps, sizeof gps);
    source_.Add(g);
    PS_Trc_Prim d = Base(kPsLossIndicator, -1);
    d.text = "lost 3";
    source_.Add(d);
    source_.Add(Base(kPsScreenImage, -1));
    // Source module 9 has no name in SetUp. It ties this record to source_.hidden below, which is
    // set to the same number.
    PS_Trc_Prim hidden = Base(kPsPrimitive, -1);
    hidden.srcModId = 9;
    source_.Add(hidden);
    source_.hidden = 9;

    std::string out;
    PsRecordText text = Text();
    for (int64_t n = 0; n < static_cast<int64_t>(source_.records.size()); ++n)
        text.WriteRecordText(out, n);
    // Form A: the target numbers its frames itself.
    text.options.psNoFn = true;
    // A trace, a primitive and the loss indicator are written once more in this form. The option
    // stays set on text, so the info lines, the clipboard texts and the whole-log file below are
    // also produced with it.
    text.WriteRecordText(out, 0);
    text.WriteRecordText(out, 1);
    text.WriteRecordText(out, 9);
    for (int64_t n = 0; n < static_cast<int64_t>(source_.records.size()); ++n)
        out += text.GetMessageInfoLine(n);
    Keep("record_text.txt", out);
    EXPECT_EQ(out, Golden("record_text.txt"));

    // The clipboard texts.
    EXPECT_EQ(text.CopyContentText({0, 8, 1}), "hello\r\nMSG_A\r\n");
    std::string raw;
    // Record 1 is a primitive and gives its peer bytes, while record 3 is raw data and gives its
    // local bytes, as its peer part holds the name. One number outside the log, such as 99 among
    // twelve records, fails the whole copy.
    ASSERT_TRUE(text.CopyRawDataText({1, 3}, raw));
    EXPECT_EQ(raw, "de ad be ef \r\n01 02 03 \r\n");
    EXPECT_FALSE(text.CopyRawDataText({1, 99}, raw));

    // The whole log through a file.
    ScopedTempFolder folder;
    const std::string path = folder.File("all.txt");
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    int64_t steps = 0;
    // The callback returns true to go on. It runs once for each of the twelve records, the hidden
    // one included, so the count can serve as a measure of progress.
    EXPECT_TRUE(text.WriteAllRecords(f, [&](int64_t) { return ++steps > 0; }));
    std::fclose(f);
    EXPECT_EQ(steps, static_cast<int64_t>(source_.records.size()));
}

TEST_F(RecordTextTest, TemporaryFolderIsPrivateAndGoesWithItsFiles) {
    std::string path;
    {
        // Both folders exist at the same time, so equal paths would mean that two copies in
        // progress write into one folder.
        ScopedTempFolder a, b;
        ASSERT_TRUE(a.Valid());
        EXPECT_NE(a.Path(), b.Path());
        struct stat st {};
        ASSERT_EQ(::stat(a.Path().c_str(), &st), 0);
        // Owner access alone: 0700 lets no other user of the machine list the folder or open what
        // is in it.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // The stream closes at the end of the statement, before the folder's destructor runs. The
        // folder is therefore not empty when it is removed, which a plain rmdir would refuse.
        std::ofstream(a.File("CopyStructure.tmp")) << "x";
        // The path is copied out because the folder object is gone when it is checked.
        path = a.Path();
    }
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

TEST_F(RecordTextTest, ComposeTraceMessage) {
    TraceMessageDef def;
    // The tab comes out as four spaces, and a bare percent sign is the place of an argument: its
    // type is taken from args, not from a letter after the sign.
    def.format = "a\tb%";
    def.paramLength = 4;
    TraceArgDef arg;
    arg.type = TraceArgDef::kSigned;
    def.args.push_back(arg);
    engine_.decoder.TraceMessages()[7] = def;
    // The four bytes are one little-endian signed number, 42. paramLength is 4 as well, so passing
    // 3 bytes is a size error, while message 8, which is not in the table, has no text at all.
    const uint8_t args[] = {42, 0, 0, 0};
    EXPECT_EQ(ComposeTraceMessage(&engine_, 7, args, 4), "Message: a    b42");
    EXPECT_EQ(ComposeTraceMessage(&engine_, 7, args, 3), kComposeSizeFailed);
    EXPECT_EQ(ComposeTraceMessage(&engine_, 8, args, 4), kNoTraceMessage);
    EXPECT_EQ(ComposeTraceMessage(nullptr, 7, args, 4), kNoTraceMessage);
    // Two percent signs stand against one entry in args. The composition fails; the pair is not
    // turned into a literal percent sign.
    engine_.decoder.TraceMessages()[7].format = "%%";
    EXPECT_EQ(ComposeTraceMessage(&engine_, 7, args, 4), kComposeFailed);
}

// Save All PS as Text: the file holds every record's block; nothing to save,
// a file that cannot be made and a progress window that cannot be made are
// reported; a cancel removes what was written and says nothing.
TEST_F(RecordTextTest, SaveAllPsAsTextWithProgressAndCancel) {
    ScopedTempFolder folder;
    std::vector<std::string> messages;
    PsTextExportRequest request;
    // Each message is collected in a list and compared as a whole, so a second or unexpected
    // message fails the test as much as a missing one.
    request.message = [&](const std::string& text) { messages.push_back(text); };
    PsFormatOptions options;
    options.version = LogVersion{3, 2};
    request.path = folder.File("empty.txt");
    // At this point source_ has no records. The callbacks for progress are not set yet either, so
    // this case must be settled without them.
    EXPECT_FALSE(SaveAllPsAsText(source_, &engine_, options, request));
    EXPECT_EQ(messages, std::vector<std::string>{kNothingToSaveText});

    for (int i = 0; i < 5; ++i) {
        PS_Trc_Prim t = Base(kPsTrace, -1);
        t.text = "line " + std::to_string(i);
        source_.Add(t);
    }
    // The expected file is built with PsRecordText itself. The test thus checks that the export
    // writes the same blocks in the same order, and leaves their wording to the golden file.
    std::string expected;
    PsRecordText text = Text();
    for (int64_t n = 0; n < 5; ++n)
        text.WriteRecordText(expected, n);

    messages.clear();
    std::vector<std::string> calls;
    request.openProgress = [&] {
        calls.push_back("open");
        return true;
    };
    request.closeProgress = [&] { calls.push_back("close"); };
    request.progress = [&](int64_t done, int64_t total) {
        calls.push_back(std::to_string(done) + "/" + std::to_string(total));
        return true;
    };
    // Starts as true to show that a completed save sets it to false and does not merely leave it
    // alone.
    bool cancelled = true;
    request.cancelled = &cancelled;
    request.path = folder.File("all.txt");
    ASSERT_TRUE(SaveAllPsAsText(source_, &engine_, options, request));
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(messages.empty());
    // Progress is reported after a record is done, so it starts at 1/5 and reaches 5/5, and the
    // window is opened and closed once around it.
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "1/5", "2/5", "3/5", "4/5", "5/5", "close"}));
    std::ifstream in(request.path, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), expected);

    // Cancelled after two records: no file, no message.
    request.path = folder.File("cancelled.txt");
    // The answer is false at the second record, which stops the export there. The open and close
    // callbacks set above are still in place.
    request.progress = [](int64_t done, int64_t) { return done < 2; };
    EXPECT_FALSE(SaveAllPsAsText(source_, &engine_, options, request));
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(std::ifstream(request.path).good());

    // A window that cannot be opened ends the export with its own message. The progress callback
    // still cancels at 2, but this failure is reported and not silent, so it is not taken for a
    // cancel.
    request.openProgress = [] { return false; };
    request.path = folder.File("noprogress.txt");
    EXPECT_FALSE(SaveAllPsAsText(source_, &engine_, options, request));
    EXPECT_EQ(messages, std::vector<std::string>{kProgressFailedText});

    messages.clear();
    // The subfolder does not exist, so opening fails with ENOENT, which is 2. openProgress still
    // returns false here, yet the message is about the file and is the only one: the file has to
    // be opened before the progress window.
    request.path = folder.File("missing/all.txt");
    EXPECT_FALSE(SaveAllPsAsText(source_, &engine_, options, request));
    EXPECT_EQ(messages, std::vector<std::string>{"Can't create file : " + request.path + ". Error code: 2"});
}

// A cancelled export or one whose writing fails midway leaves no partial file
// (the file size limit stops the writes here, as a full disk would); a device
// named as the path (/dev/null) is written to and stays.
TEST_F(RecordTextTest, SaveAllPsAsTextLeavesNoPartialFile) {
    // Fifty texts of more than 100 characters hold over 5000 bytes, well beyond the 1024 byte
    // limit set below, so the write failure comes in the middle of the export.
    for (int i = 0; i < 50; ++i) {
        PS_Trc_Prim t = Base(kPsTrace, -1);
        t.text = "line " + std::to_string(i) + std::string(100, '.');
        source_.Add(t);
    }
    ScopedTempFolder folder;
    PsFormatOptions options;
    options.version = LogVersion{3, 2};
    std::vector<std::string> messages;
    PsTextExportRequest request;
    request.message = [&](const std::string& text) { messages.push_back(text); };
    bool cancelled = false;
    request.cancelled = &cancelled;

    // The table pairs how an export ends with whether its path may still exist afterwards. The two
    // regular files must be gone; the device must stay, since removing what was written must not
    // extend to something the export did not create.
    struct {
        const char* name;
        const char* path; // in the folder, or absolute
        bool cancel;
        bool kept;
    } const cases[] = {
        {"cancelled", "cancelled.txt", true, false},
        {"write fails midway", "full.txt", false, false},
        {"cancelled to a device", "/dev/null", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        request.path = c.path[0] == '/' ? std::string(c.path) : folder.File(c.path);
        // In the cancelling cases the answer is no from the tenth record on. In the write failure
        // case it stays yes, so the failed write alone ends the export.
        request.progress = [&](int64_t done, int64_t) { return !c.cancel || done < 10; };
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        const bool limit = !c.cancel;
        if (limit) {
            // Writes past 1 KB fail with EFBIG instead of raising SIGXFSZ.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = saved;
            // Just the soft limit is lowered. The hard limit keeps its value, so the process may
            // raise the soft one again without special rights.
            small.rlim_cur = 1024;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        const bool ok = SaveAllPsAsText(source_, &engine_, options, request);
        // The limit holds for the whole process and for each file it writes, so it is put back
        // before the results are checked and reported.
        if (limit)
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        EXPECT_FALSE(ok);
        // The flag is shared by the cases: the first leaves it true, so the second also shows that
        // a write failure sets it back to false and is told apart from a cancel.
        EXPECT_EQ(cancelled, c.cancel);
        if (c.cancel)
            EXPECT_TRUE(messages.empty());
        else
            EXPECT_EQ(messages, std::vector<std::string>{"Can't create file : " + request.path +
                                                         ". Error code: " + std::to_string(EFBIG)});
        struct stat st {};
        EXPECT_EQ(::stat(request.path.c_str(), &st) == 0, c.kept);
    }
}

// ---------------------------------------------------------------- the tree

class TreeDisplayTest : public RecordTextTest {
protected:
    // The module is set before BindCodec, so the codec is bound to what this call loaded.
    // RTLD_LOCAL keeps the symbols of one fake library from being used for another. With no
    // library, a reason is passed in, and the tree can show it in place of a decoded message.
    void Load(const char* library) {
        handle_ = library ? dlopen(library, RTLD_NOW | RTLD_LOCAL) : nullptr;
        SetRuzIruModule(handle_, library ? "" : "The library was refused.");
        codec_.BindCodec();
    }
    // The order matters. Codec results belong to the library, so they are released while it is
    // still loaded; then the module is unset, and last the library is closed. handle_ is null
    // where a test ran without a library or closed it itself.
    void TearDown() override {
        codec_.ReleaseCodecData();
        SetRuzIruModule(nullptr, "");
        if (handle_)
            dlclose(handle_);
    }
    // Lists the direct children alone, in tree order, so an expectation also fails on an extra or
    // misplaced child.
    std::vector<std::string> Texts(TreeNode node) const {
        std::vector<std::string> texts;
        for (TreeNode c : tree_.Children(node))
            texts.push_back(tree_.Text(c));
        return texts;
    }
    // Builds the record info of kind 1: bytes1 is the local parameter, bytes2 the peer message.
    // The info holds the caller's pointers, so the arrays must outlive the display of the record.
    // The type is looked up in the current database, so replace that before calling.
    TreeRecordInfo Primitive(int32_t id, const uint8_t* local, int localLength, const uint8_t* peer, int peerLength) {
        TreeRecordInfo info;
        info.kind = 1;
        info.messageId = id;
        info.type = engine_.primaryDb.Messages().GetLocalParamType(id);
        info.bytes1 = local;
        info.length1 = localLength;
        info.bytes2 = peer;
        info.length2 = peerLength;
        return info;
    }
    // Picks a top-level node: for a primitive, 0 is the local parameter and 1 the peer message. A
    // missing root makes at() throw, which fails the test.
    TreeNode Root(int i) const { return tree_.Children(kNoNode).at(static_cast<size_t>(i)); }

    // The declaration order is needed: walk_ is built from tree_, and display_ from tree_, walk_
    // and codec_, and members are initialised in the order in which they are declared.
    MessageTree tree_;
    MessageTreeWalk walk_{tree_};
    TreeCodec codec_;
    TreeRecordDisplay display_{tree_, walk_, codec_};
    void* handle_ = nullptr;
};

TEST_F(TreeDisplayTest, LocalParameterShorterThanItsType) {
    Load(nullptr);
    walk_.SetEngine(&engine_);
    display_.SetEngine(&engine_);
    // Six bytes for a type of eight: a takes bytes 0 to 3, and b would need 4 to 7, so a is the
    // last field that fits.
    const uint8_t local[6] = {1, 2, 3, 4, 5, 6};
    for (int mode : {0, 1}) {
        display_.peerDecodeMode = mode;
        display_.DisplayRecord(Primitive(0x202, local, 6, nullptr, 0));
        const std::vector<std::string> texts = Texts(Root(0));
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0], "The len of local paramters is too small (6 < 8)");
        // A note value of 1 marks the red note. It comes first, so the fields that could be read
        // stand at index 1, behind the warning.
        EXPECT_EQ(tree_.Data(tree_.Children(Root(0))[0])->note, 1);
        if (mode == 0) { // the fields that fit
            EXPECT_EQ(Texts(tree_.Children(Root(0)).at(1)), std::vector<std::string>{"a"});
        }
    }
}

TEST_F(TreeDisplayTest, PeerModesAndTheLibrary) {
    // For a peer without a local parameter, mode 0 shows hex rows labelled with their byte range
    // ("0 - 13" for 14 bytes), mode 1 asks the codec, and mode 2 shows text in a node whose own
    // caption is empty.
    struct Case {
        int mode;
        const char* library;
        std::vector<std::string> children;
    } cases[] = {
        {0, nullptr, {"0 - 13"}},
        {2, nullptr, {""}},
        {1, nullptr, {"The library was refused."}},
        {1, LUMBRIX_FAKE_CODEC_FULL, {}}, // no structure name for its id: a red note instead
    };
    // The bytes x, y and z lie within the first eight and "no" lies behind the line end. Neither
    // appears in text mode, which shows "OK\r\n" alone.
    const uint8_t peer[] = {3, 'x', 'y', 'z', 0, 0, 0, 0, 'O', 'K', 13, 10, 'n', 'o'};
    for (const Case& c : cases) {
        Load(c.library);
        walk_.SetEngine(&engine_);
        display_.SetEngine(&engine_);
        display_.peerDecodeMode = c.mode;
        display_.DisplayRecord(Primitive(kPeerMsg, nullptr, 0, peer, sizeof peer));
        const TreeNode p = Root(1);
        EXPECT_EQ(tree_.Text(p), "Peer Message");
        if (c.mode == 2) {
            ASSERT_EQ(tree_.Children(p).size(), 1u);
            EXPECT_EQ(tree_.Data(tree_.Children(p)[0])->columns[3], "OK\\r\\n");
        } else if (c.mode == 1 && c.library) {
            EXPECT_EQ(Texts(p), std::vector<std::string>{kStructIdError});
        } else if (c.mode == 1) {
            EXPECT_EQ(Texts(p), c.children);
        } else {
            EXPECT_EQ(Texts(p), c.children);
        }
        // Does the work of TearDown for each case, since the next Load overwrites handle_. Setting
        // it to null afterwards keeps TearDown from closing the same library twice.
        codec_.ReleaseCodecData();
        SetRuzIruModule(nullptr, "");
        if (handle_)
            dlclose(handle_);
        handle_ = nullptr;
    }
    // The reason is replaced by an empty one and the codec bound again. With neither a library nor
    // a reason, the general text kNoCodecLibrary is shown.
    Load(nullptr);
    SetRuzIruModule(nullptr, "");
    codec_.BindCodec();
    display_.peerDecodeMode = 1;
    display_.DisplayRecord(Primitive(kPeerMsg, nullptr, 0, peer, sizeof peer));
    EXPECT_EQ(Texts(Root(1)), std::vector<std::string>{kNoCodecLibrary});
}

TEST_F(TreeDisplayTest, OldInterfaceNeverSkipsAHeaderBeyondThePeerMessage) {
    Load(LUMBRIX_FAKE_CODEC_OLD);
    walk_.SetEngine(&engine_);
    display_.SetEngine(&engine_);
    display_.peerDecodeMode = 1;
    // free_header_space 250 in a peer message of 8 bytes.
    const uint8_t hostile[] = {8, 0, 1, 250, 1, 2, 3, 4};
    display_.DisplayRecord(Primitive(kPeerMsg, nullptr, 0, hostile, sizeof hostile));
    EXPECT_TRUE(tree_.Children(Root(1)).empty());
    // A header inside the message: the rest is unpacked ("old_struct" is not
    // in the database: its line alone).
    const uint8_t fine[] = {8, 0, 1, 0, 1, 2, 3, 4};
    display_.DisplayRecord(Primitive(kPeerMsg, nullptr, 0, fine, sizeof fine));
    EXPECT_EQ(Texts(Root(1)), std::vector<std::string>{"old_struct"});
}

TEST_F(TreeDisplayTest, GpdIndicationShowsItsBdEntriesAndData) {
    Load(nullptr);
    walk_.SetEngine(&engine_);
    display_.SetEngine(&engine_);
    // Header h = 2 {gpd_flag, first_bd_addr}, then a bd entry of 2 bytes and
    // its data buffer of 20 bytes (an IPv4 header).
    std::vector<uint8_t> peer = {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0x11, 0x22};
    peer.insert(peer.end(), {2, 0, 1, 0, 0x33, 0x44});
    std::vector<uint8_t> ip = {0x45, 0, 0, 20, 0xAB, 0xCD, 0, 0, 64, 17, 0, 0, 10, 0, 0, 1, 10, 0, 0, 2};
    peer.insert(peer.end(), {20, 0, 2, 0});
    peer.insert(peer.end(), ip.begin(), ip.end());
    display_.DisplayRecord(Primitive(kGpdMsg, nullptr, 0, peer.data(), static_cast<int>(peer.size())));
    EXPECT_TRUE(display_.GpdMode());
    // The blocks are separate in the message but nested in the tree: the bd entry hangs below
    // first_bd_addr of the header, and the data buffer below data_buffer_ptr of that entry.
    const TreeNode gpd = tree_.Children(Root(1)).at(0);
    EXPECT_EQ(tree_.Text(gpd), "umts_dl_gpd");
    const TreeNode first = tree_.Children(gpd).at(1);
    EXPECT_EQ(tree_.Text(first), "first_bd_addr");
    ASSERT_EQ(Texts(first), std::vector<std::string>{"umts_dl_bd[0]"});
    const TreeNode data = tree_.Children(tree_.Children(first)[0]).at(1);
    EXPECT_EQ(tree_.Text(data), "data_buffer_ptr");
    EXPECT_EQ(tree_.Children(data).size(), 2u); // 20 bytes: two dump rows
    // The buffers are also collected as text. The length byte 20 of the IP header appears there as
    // 14 in hex.
    EXPECT_NE(display_.DataBuffersText().find("45 00 00 14 ab cd"), std::string::npos) << display_.DataBuffersText();
    // Eight bytes only: refused, the peer shown by the mode.
    display_.DisplayRecord(Primitive(kGpdMsg, nullptr, 0, peer.data(), 8));
    EXPECT_FALSE(display_.GpdMode());
}

// The codec is loaded but refuses this variable, so both modes must end in the same single row
// with the raw bytes, and neither may leave the node empty.
TEST_F(TreeDisplayTest, QlnVariableRejectedByTheCodecIsAHexDump) {
    Load(LUMBRIX_FAKE_CODEC_FULL);
    walk_.SetEngine(&engine_);
    display_.SetEngine(&engine_);
    const uint8_t value[] = {1, 2, 3};
    for (int mode : {0, 1}) {
        display_.peerDecodeMode = mode;
        TreeRecordInfo info;
        info.kind = 2;
        info.name = "[QLN]rrc_var";
        info.tag1 = 1;
        info.bytes1 = value;
        info.length1 = 3;
        display_.DisplayRecord(info);
        EXPECT_EQ(tree_.Text(Root(0)), "Variable: [QLN]rrc_var");
        ASSERT_EQ(tree_.Children(Root(0)).size(), 1u);
        EXPECT_EQ(tree_.Data(tree_.Children(Root(0))[0])->columns[0], "01 02 03 ");
    }
    const std::vector<uint8_t> request = BuildCodecVariableRequest(7, "[QLN]v", value, 3);
    // Three little-endian 32 bit numbers, then the name with its zero, then the value. The first 7
    // is the number passed in; the second is the length of the name, six characters and the zero.
    // Together that is 12 + 7 + 3 = 22 bytes.
    const std::vector<uint8_t> expected = {7, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, '[', 'Q', 'L', 'N', ']', 'v', 0, 1, 2, 3};
    EXPECT_EQ(request, expected);
}

// GPD unions whose shown member lacks the bd pointers get a red note under
// the member, and the bd entries and data buffers go under that note.
TEST_F(TreeDisplayTest, GpdUnionsWithoutTheirPointerGetItAsANote) {
    // This database replaces the one from SetUp as a whole, so it repeats the enumerator for 768,
    // without which kGpdMsg would have no name here.
    TestTypeDb db;
    db.Struct("gpd_plain_struct", "unsigned char x; unsigned char y")
        .Union("gpd_union", "gpd_plain_struct plain")
        .Struct("umts_dl_gpd", "unsigned char gpd_flag; gpd_union gpd")
        .Struct("bd_plain_struct", "unsigned char z; unsigned char w")
        .Union("bd_union", "bd_plain_struct plain")
        .Struct("umts_dl_bd", "unsigned char bd_flag; bd_union bd")
        .Enum("msg_type", "MSG_ID_TST_R8_DL_PKT_SINGLE_GPD_IND = 768");
    engine_.primaryDb = db.Db();
    Load(nullptr);
    walk_.SetEngine(&engine_);
    display_.SetEngine(&engine_);
    // The same block layout as in the test above: header bytes 0x11, 0x22 and 0x23 for gpd_flag, x
    // and y, then a bd entry of three bytes and a data buffer of four.
    std::vector<uint8_t> peer = {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0x11, 0x22, 0x23};
    peer.insert(peer.end(), {3, 0, 1, 0, 0x33, 0x44, 0x45});
    peer.insert(peer.end(), {4, 0, 2, 0, 0xAA, 0xBB, 0xCC, 0xDD});
    display_.DisplayRecord(Primitive(kGpdMsg, nullptr, 0, peer.data(), static_cast<int>(peer.size())));
    ASSERT_TRUE(display_.GpdMode());
    const TreeNode header = tree_.Children(Root(1)).at(0);
    const TreeNode gpd = tree_.Children(header).at(1);
    EXPECT_EQ(tree_.Text(gpd), "gpd");
    const TreeNode member = tree_.FirstChild(gpd);
    // The shown member has just x and y. first_bd_addr is the added third child, and it carries
    // the bd entries that a real pointer field would have carried.
    ASSERT_EQ(Texts(member), (std::vector<std::string>{"x", "y", "first_bd_addr"}));
    const TreeNode note = tree_.Children(member).at(2);
    EXPECT_EQ(tree_.Data(note)->note, 1);
    ASSERT_EQ(Texts(note), std::vector<std::string>{"umts_dl_bd[0]"});
    const TreeNode bd = tree_.Children(tree_.Children(note)[0]).at(1);
    EXPECT_EQ(tree_.Text(bd), "bd");
    const TreeNode bdMember = tree_.FirstChild(bd);
    ASSERT_EQ(Texts(bdMember), (std::vector<std::string>{"z", "w", "data_buffer_ptr"}));
    const TreeNode data = tree_.Children(bdMember).at(2);
    ASSERT_EQ(tree_.Children(data).size(), 1u);
    // A result of 0 from rfind with position 0 means that the column starts with these bytes; what
    // follows them in the column is left open.
    EXPECT_EQ(tree_.Data(tree_.Children(data)[0])->columns[0].rfind("aa bb cc dd", 0), 0u)
        << tree_.Data(tree_.Children(data)[0])->columns[0];

    // Choosing the member again in the window keeps the note and its entries.
    const DataFormat* def = engine_.primaryDb.FindUnion("gpd_union");
    ASSERT_NE(def, nullptr);
    // The node behind member is gone after this, so the new member is fetched again with
    // FirstChild and the old handle is not used any more.
    tree_.DeleteNode(member);
    display_.AddUnionMember(gpd, def->fields.front(), tree_.Data(gpd)->data, tree_.Data(gpd)->size, true);
    EXPECT_EQ(Texts(tree_.FirstChild(gpd)), (std::vector<std::string>{"x", "y", "first_bd_addr"}));
    // Outside GPD mode a union is left as it is.
    display_.EnsureChildNode(gpd, "first_bd_addr");
    EXPECT_EQ(Texts(tree_.FirstChild(gpd)).size(), 3u);
}

// A packed database dump goes through the codec: the form with a length
// shows a refused dump as bytes; without the codec's entry points the note
// "Failed to unpack!" stays.
TEST_F(TreeDisplayTest, PackedDatabaseDumpIsUnpackedByTheCodec) {
    // An enumerator of rrc_db_all_struct is the prefix RRC_DB_ALL followed by a structure name.
    // The id in the local parameter selects it: 5 leads to db_count_struct and 6 to
    // db_other_struct, which has no definition here.
    TestTypeDb db;
    db.Struct("dbme_dump_ind_struct", "unsigned char db_struct_id; unsigned char is_db_packed")
        .Struct("db_count_struct", "unsigned int count")
        .Enum("rrc_db_all_struct", "RRC_DB_ALLdb_count_struct = 5, RRC_DB_ALLdb_other_struct = 6")
        .Enum("msg_type", "MSG_ID_DBME_DUMP_IND = 1024")
        .Message(1024, "dbme_dump_ind_struct");
    engine_.primaryDb = db.Db();
    // The full library accepts four bytes for id 5, the size of its unsigned int, and refuses
    // three. A refusal falls back to the bytes, while the old library and no library at all both
    // end in the failure note.
    struct Case {
        const char* library;
        uint8_t structId;
        int peerLength;
        std::vector<std::string> children;
    } cases[] = {
        {LUMBRIX_FAKE_CODEC_FULL, 5, 4, {"db_count_struct"}},
        {LUMBRIX_FAKE_CODEC_FULL, 5, 3, {"0 - 2"}},  // refused with its length: the bytes
        {LUMBRIX_FAKE_CODEC_FULL, 6, 4, {"0 - 3"}},  // a structure the codec does not know
        {LUMBRIX_FAKE_CODEC_OLD, 5, 4, {kFailedToUnpack}},
        {nullptr, 5, 4, {kFailedToUnpack}},
    };
    const uint8_t peer[] = {41, 0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.library ? c.library : "none") + " " + std::to_string(c.peerLength));
        Load(c.library);
        walk_.SetEngine(&engine_);
        display_.SetEngine(&engine_);
        display_.peerDecodeMode = 1;
        // The second byte is is_db_packed. With 1 the dump is sent through the codec; the test
        // after this one passes 0 and has the dump read where it lies.
        const uint8_t local[] = {c.structId, 1};
        display_.DisplayRecord(Primitive(1024, local, 2, peer, c.peerLength));
        EXPECT_EQ(Texts(Root(1)), c.children);
        // Just the first case holds an unpacked result, so it is the one that can count live
        // results in the library.
        if (c.children == std::vector<std::string>{"db_count_struct"}) {
            // The codec's result is held until the next record or the release.
            auto live = reinterpret_cast<int (*)()>(dlsym(handle_, "fake_codec_live_results"));
            ASSERT_NE(live, nullptr);
            EXPECT_EQ(live(), 1);
            codec_.ReleaseCodecData();
            EXPECT_EQ(live(), 0);
        }
        // In the first case this is the second release in a row, so releasing with nothing held
        // has to work.
        codec_.ReleaseCodecData();
        SetRuzIruModule(nullptr, "");
        if (handle_)
            dlclose(handle_);
        handle_ = nullptr;
    }
}

// A database dump that is not packed lies in the record: pointer fields
// holding a low address, 0xFFFFFFFF and the address just past the record are
// shown and exported as numbers, never read through (ASan: no read outside
// the record, which is an allocation of its exact length).
TEST_F(TreeDisplayTest, PointerValuesOfARecordAreNeverFollowed) {
    TestTypeDb main;
    main.Struct("dbme_dump_ind_struct", "unsigned char db_struct_id; unsigned char is_db_packed")
        .Struct("peer_buff_struct", "unsigned short pdu_len; unsigned char ref_count; unsigned char "
                                    "free_header_space")
        .Enum("rrc_db_all_struct", "RRC_DB_ALLptr_dump_struct = 9")
        .Enum("msg_type", "MSG_ID_DBME_DUMP_IND = 1024")
        .Message(1024, "dbme_dump_ind_struct");
    // The dump structure is kept in the second database, which uses the pointer types of the host.
    // Its pointers are therefore 8 bytes wide, as wide as a real address in this process, and a
    // followed pointer would really be read.
    TestTypeDb second;
    second.SetBasicTypes(HostPointerTypes())
        .Struct("item_struct", "unsigned short id")
        .Struct("ptr_dump_struct",
                "unsigned int numElements; unsigned char* low; item_struct* high; unsigned char* past");
    engine_.primaryDb = main.Db();
    engine_.secondaryDb = second.Db();
    const DataFormat* def = engine_.secondaryDb.FindStruct("ptr_dump_struct", true);
    ASSERT_NE(def, nullptr);
    // Four bytes of numElements, four of padding and three pointers of eight make 32. Should the
    // layout differ, the test stops here, before bytes are written at wrong offsets.
    ASSERT_EQ(def->byteSize, 32);
    // The first four bytes are a peer_buff_struct left at zero, so there is no free header space
    // and the dump starts at offset 4.
    const size_t length = 4 + 32;
    std::unique_ptr<uint8_t[]> peer(new uint8_t[length]());
    const uint64_t pastValue = reinterpret_cast<uintptr_t>(peer.get() + length);
    const struct {
        const char* field;
        uint64_t value;
    } pointers[] = {{"low", 0x1000}, {"high", 0xFFFFFFFFu}, {"past", pastValue}};
    peer[4] = 3; // numElements: three elements behind every pointer
    // Offsets count from the start of the dump, hence the 4: low lies at offset 8 of the
    // structure, so its value fills bytes 12 to 19 of the record.
    for (const auto& p : pointers)
        std::memcpy(peer.get() + 4 + def->FindField(p.field)->offset, &p.value, 8);
    const uint8_t local[] = {9, 0}; // db_struct_id 9, not packed
    Load(nullptr);
    walk_.SetEngine(&engine_);
    display_.SetEngine(&engine_);
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        display_.peerDecodeMode = mode;
        display_.DisplayRecord(Primitive(1024, local, 2, peer.get(), static_cast<int>(length)));
        ASSERT_EQ(Texts(Root(1)), std::vector<std::string>{"ptr_dump_struct"});
        const TreeNode dump = tree_.Children(Root(1))[0];
        ASSERT_EQ(Texts(dump), (std::vector<std::string>{"numElements", "low", "high", "past"}));
        // The pointers follow numElements, hence i + 1. Each must show its value in the decimal
        // column (4096 for low) and have no children, although numElements announces three.
        for (size_t i = 0; i < 3; ++i) {
            const TreeNode node = tree_.Children(dump)[i + 1];
            const TreeNodeData* d = tree_.Data(node);
            EXPECT_EQ(d->kind, kNodePointer);
            EXPECT_EQ(d->columns[kColDec], std::to_string(pointers[i].value));
            EXPECT_TRUE(tree_.Children(node).empty()) << pointers[i].field;
        }
        // The pane's text export writes the same numbers (the text view,
        // mode 2, writes the Ascii column of codec-layout nodes instead).
        for (bool decimal : {false, true}) {
            if (mode == 2)
                break;
            // open_memstream fills in the pointer and the size when the stream is closed, so they
            // are read after fclose. The buffer belongs to the caller and must be freed.
            char* text = nullptr;
            size_t size = 0;
            FILE* out = open_memstream(&text, &size);
            SaveItemsToFile(out, tree_, Root(0), "", TreeExportOptions{decimal, mode});
            std::fclose(out);
            const std::string exported(text, size);
            std::free(text);
            for (const auto& p : pointers) {
                char hex[32];
                std::snprintf(hex, sizeof hex, "0x%016llx", static_cast<unsigned long long>(p.value));
                const std::string line = std::string("\t\t") + p.field + " = " +
                                         (decimal ? std::to_string(p.value) : std::string(hex)) + "\n";
                EXPECT_NE(exported.find(line), std::string::npos) << line << exported;
            }
        }
    }
    // The structure dump of the text export, with the second database: the
    // same bytes are record bytes, their pointers numbers.
    MessageStructureDump dump(&engine_);
    // Selector 1 makes the dump look in secondaryDb, where ptr_dump_struct is defined; the primary
    // database does not have it.
    dump.databaseSelector = 1;
    FieldFormat record;
    record.flags = FieldFormat::kStruct;
    record.typeName = record.fieldName = "ptr_dump_struct";
    std::string text;
    dump.DumpValue(text, record, peer.get() + 4, 32, {}, "\t\t");
    EXPECT_NE(text.find("\t\t\tlow = 0x0000000000001000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\t\thigh = 0x00000000ffffffff\n"), std::string::npos) << text;
    // Five lines are the four fields and one for the structure. A pointer that had been followed
    // would add lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << text;
}

// The physical-layer container request is repacked by one function for the
// detail pane, the text export and the list views: over the target feature
// combinations the three show the same bytes.
TEST_F(TreeDisplayTest, ContainerRepackAgreesInThePaneTheTextAndTheList) {
    // Each %s is the place of a buffer structure. The packed and the unpacked container get the
    // same members this way and differ in the buffer type alone, which has room for payload bytes
    // in the unpacked form.
    const std::string groups =
        "unsigned char h_msg_num; %s h_msg_buffer[2]; unsigned char e_msg_num; %s e_msg_buffer[2]; "
        "unsigned char cpc_msg_num; %s cpc_msg_buffer[1]; unsigned char dmo_msg_num; %s dmo_msg_buffer[1]";
    auto members = [&](const std::string& buffer) {
        std::string g = groups;
        // Ends because neither of the inserted names contains %s itself.
        for (size_t pos; (pos = g.find("%s")) != std::string::npos;)
            g.replace(pos, 2, buffer);
        return "unsigned short head; " + buffer + " msg_buffer[4]; " + g;
    };
    const int32_t containerMsg = 1280;
    auto database = [&](bool withUnpacked) {
        TestTypeDb db;
        db.Struct("msg_buf_p", "unsigned char channel_id; unsigned char pad; unsigned short buff_size")
            .Struct("msg_buf_u", "unsigned char channel_id; unsigned char pad; unsigned short buff_size; "
                                 "unsigned char buffer[2]")
            .Struct("cphy_msg_container_req_struct", members("msg_buf_p"))
            .Enum("msg_type", "MSG_ID_CPHY_MSG_CONTAINER_REQ = 1280")
            .Message(containerMsg, "cphy_msg_container_req_struct");
        if (withUnpacked)
            db.Struct("cphy_msg_container_req_unpack_struct", members("msg_buf_u"));
        return TargetTypeDB(db.Db());
    };
    engine_.primaryDb = database(true);
    const TargetTypeDB& db = engine_.primaryDb;
    const DataFormat* packed = db.FindStruct("cphy_msg_container_req_struct", true);
    ASSERT_NE(packed, nullptr);
    // Every buffer carries one payload byte: 0xB0, 0xB1, ... in payload order.
    const char* buffers[] = {"msg_buffer[0]",   "msg_buffer[1]",   "msg_buffer[2]",     "msg_buffer[3]",
                             "h_msg_buffer[0]", "h_msg_buffer[1]", "e_msg_buffer[0]",   "e_msg_buffer[1]",
                             "cpc_msg_buffer[0]", "dmo_msg_buffer[0]"};
    // The record is the packed structure followed by the payloads. Each of the ten buffers gets a
    // size of 1 and one byte at the end, so the array order above must be the payload order: 0xB0
    // belongs to msg_buffer[0] and 0xB9 to dmo_msg_buffer[0].
    std::vector<uint8_t> record(static_cast<size_t>(packed->byteSize), 0);
    for (size_t i = 0; i < std::size(buffers); ++i) {
        const int32_t at = db.GetFieldOffset(std::string(buffers[i]) + ".buff_size", kContainerPacked, 0);
        ASSERT_GE(at, 0) << buffers[i];
        record[static_cast<size_t>(at)] = 1;
        record.push_back(static_cast<uint8_t>(0xB0 + i));
    }
    // Returns -1 when the field is not found or lies outside the bytes, which cannot be confused
    // with the 0 of an empty buffer.
    auto unpackedByte = [&](const std::vector<uint8_t>& bytes, const char* buffer) {
        const int32_t at = db.GetFieldOffset(std::string(buffer) + ".buffer", kContainerUnpacked, 0);
        return at >= 0 && static_cast<size_t>(at) < bytes.size() ? bytes[static_cast<size_t>(at)] : -1;
    };
    // A group whose feature is off takes no payload. The four msg_buffer entries use 0xB0 to 0xB3.
    // With r7 alone, cpc comes next and gets 0xB4; with both, the two h and two e buffers take
    // 0xB4 to 0xB7 first, and cpc gets 0xB8.
    struct Case {
        bool r5r6, r7;
        int h0, cpc0; // the payload byte each buffer shows
    } cases[] = {{false, false, 0, 0}, {true, false, 0xB4, 0}, {false, true, 0, 0xB4}, {true, true, 0xB4, 0xB8}};
    Load(nullptr);
    walk_.SetEngine(&engine_);
    display_.SetEngine(&engine_);
    display_.peerDecodeMode = 1;
    const FieldFormat* type = db.Messages().GetLocalParamType(containerMsg);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.r5r6) + std::to_string(c.r7));
        // The capabilities are global to the process, so they are cleared before each combination
        // and again after the loop; otherwise a flag would carry over into the next case or the
        // next test.
        TargetCapability::Global().Clear();
        if (c.r5r6)
            TargetCapability::Global().Set(TargetCapability::kR5R6CphyContainerStruct);
        if (c.r7)
            TargetCapability::Global().Set(TargetCapability::kR7CphyContainerStruct);
        // The list views.
        CodecListResult list = CodecUnpackForList(true, &db, containerMsg, record.data(),
                                                  static_cast<int64_t>(record.size()), nullptr, 0, true);
        ASSERT_TRUE(list);
        EXPECT_EQ(list.Descriptor().typeName, kContainerUnpacked);
        const int64_t size = db.FindStruct(kContainerUnpacked, true)->byteSize;
        const std::vector<uint8_t> listBytes(list.Data(), list.Data() + size);
        // msg_buffer does not depend on the features, so its last entry shows 0xB3 in all four
        // cases. It would change if another group were read before it.
        EXPECT_EQ(unpackedByte(listBytes, "msg_buffer[3]"), 0xB3);
        EXPECT_EQ(unpackedByte(listBytes, "h_msg_buffer[0]"), c.h0);
        EXPECT_EQ(unpackedByte(listBytes, "cpc_msg_buffer[0]"), c.cpc0);
        // The pane shows the same bytes.
        display_.DisplayRecord(Primitive(containerMsg, record.data(), static_cast<int>(record.size()), nullptr, 0));
        ASSERT_EQ(Texts(Root(0)), std::vector<std::string>{kContainerUnpacked});
        const TreeNodeData* pane = tree_.Data(tree_.Children(Root(0))[0]);
        ASSERT_EQ(pane->size, size);
        EXPECT_EQ(std::vector<uint8_t>(pane->data, pane->data + size), listBytes);
        // The text export writes those bytes.
        MessageStructureDump dump(&engine_);
        std::string exported, expected;
        dump.DumpLocalParameter(exported, type, record.data(), static_cast<int64_t>(record.size()), containerMsg);
        // The expected text is dumped from the bytes of the list view. Equal texts therefore mean
        // that the export repacked the container to the same bytes.
        dump.DumpValue(expected, list.Descriptor(), listBytes.data(), size, {}, "\t\t");
        EXPECT_EQ(exported, expected);
    }
    TargetCapability::Global().Clear();

    // Without the unpacked structure: the red note in the pane and the text,
    // nothing in the list.
    engine_.primaryDb = database(false);
    display_.SetEngine(&engine_);
    display_.DisplayRecord(Primitive(containerMsg, record.data(), static_cast<int>(record.size()), nullptr, 0));
    ASSERT_EQ(Texts(Root(0)), std::vector<std::string>{kNoContainerStruct});
    EXPECT_EQ(tree_.Data(tree_.Children(Root(0))[0])->note, 1);
    MessageStructureDump dump(&engine_);
    std::string exported;
    dump.DumpLocalParameter(exported, engine_.primaryDb.Messages().GetLocalParamType(containerMsg), record.data(),
                            static_cast<int64_t>(record.size()), containerMsg);
    // The note is the whole output. The packed bytes are not dumped as a substitute, since their
    // sizes would appear without the payload.
    EXPECT_EQ(exported, std::string(kNoContainerStruct) + "\n");
    EXPECT_FALSE(CodecUnpackForList(true, &engine_.primaryDb, containerMsg, record.data(),
                                    static_cast<int64_t>(record.size()), nullptr, 0, true));
}

} // namespace
