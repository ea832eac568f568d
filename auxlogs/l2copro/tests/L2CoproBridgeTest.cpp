// The bridge to the layer-2 coprocessor plug-in, driven with the stand-ins
// of testing/l2copro_plugin_standin: finding and loading the library, its
// configuration, packets both ways and the filter blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <thread>

#include "ByteStream.h"
#include "ConsoleDocHost.h"
#include "DecodedRecordReceivers.h"
#include "L2CoproFilterBlock.h"
#include "L2gFileBuilder.h"
#include "L2gTestSupport.h"
#include "MessageSink.h"
#include "TempDir.h"

namespace {
// Builds a name field as it lies in a filter block: 32 bytes padded with NULs, so "MAC" gives
// three letters and 29 NULs. The replacement covers as many characters as it puts in, which keeps
// the size at 32 as long as the text is no longer than that.
std::string Name(const char* text) {
    std::string name(32, '\0');
    name.replace(0, std::strlen(text), text);
    return name;
}
} // namespace

TEST(L2CoproBridge, TheLibraryLiesInExternalBesideTheExecutable) {
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(L2gFileReader::GetDllPath("L2Copro"), exe + "/External/L2Copro.so");
}

TEST(L2CoproBridge, LoadFailuresReportAndLeaveTheLibraryUnloaded) {
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir.File("garbage.so"), "not a library"));
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {LUMBRIX_L2COPRO_PLUGIN_NOPARSING, "Fail to init DLL functions"},
        {LUMBRIX_L2COPRO_PLUGIN_REFUSING, "The load doesn't support UL2 DNT."},
        {dir.File("missing.so"), "DLL doesn't exist"},
        {dir.File("garbage.so"), "Fail to load DLL. error: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A fresh reader per case, so neither messages nor a half-loaded library carry over to the
        // next one.
        L2gRig rig(c.path.c_str());
        EXPECT_FALSE(rig.reader.LoadDllForDocument());
        ASSERT_EQ(rig.log.messages.size(), 1u);
        // Only the beginning is compared, because the load failure text ends in an errno value
        // that the test does not fix.
        EXPECT_EQ(rig.log.messages[0].substr(0, c.message.size()), c.message);
        // The first two cases fail after the library was opened, so LoadDll has to unload it
        // again; the last two return before the handle is stored.
        EXPECT_FALSE(rig.reader.IsDllLoaded());
        // Nothing of the library is called afterwards.
        EXPECT_FALSE(rig.reader.ReceiveCommand(1, reinterpret_cast<const uint8_t*>("x")));
        uint8_t block[1024];
        // Clearing makes the count of one below stand for the second attempt alone.
        rig.log.messages.clear();
        EXPECT_FALSE(rig.reader.GetFilterInfo(block)); // a new attempt, reported again
        EXPECT_EQ(rig.log.messages.size(), 1u);
    }
}

TEST(L2CoproBridge, TheConfigurationIsTheFirstVersionEnumerator) {
    L2gRig rig;
    ASSERT_TRUE(rig.reader.LoadDllForDocument());
    EXPECT_TRUE(rig.log.messages.empty());
    EXPECT_EQ(StandinProbe().Config(), "UL2_COPRO_VERSION_2");

    // Without the enumeration, with one without enumerators, or without a
    // database: no load and no message.
    L2gRig noEnum(LUMBRIX_L2COPRO_PLUGIN_FULL, "");
    EXPECT_FALSE(noEnum.reader.LoadDllForDocument());
    L2gRig emptyEnum(LUMBRIX_L2COPRO_PLUGIN_FULL, "");
    // Added after the reader exists, which is early enough: the enumeration is looked up at each
    // LoadDllForDocument call.
    emptyEnum.types.AddEnum("DntUl2CoproVersion", EnumContent{});
    EXPECT_FALSE(emptyEnum.reader.LoadDllForDocument());
    L2gHostLog log;
    L2gFileReader noDb(std::make_unique<FakeL2gHost>(log, nullptr));
    // The path names a usable library, so the null database is what stops the load.
    noDb.SetDllPath(LUMBRIX_L2COPRO_PLUGIN_FULL);
    EXPECT_FALSE(noDb.LoadDllForDocument());
    for (const L2gHostLog* l : {&noEnum.log, &emptyEnum.log, &log})
        EXPECT_TRUE(l->messages.empty());
    // Silence alone would not prove that no load was tried, since a successful load shows no
    // message either.
    EXPECT_FALSE(noEnum.reader.IsDllLoaded() || emptyEnum.reader.IsDllLoaded() || noDb.IsDllLoaded());

    // Opening a file needs the library: without it the open ends quietly.
    TempDir dir;
    // The file exists, so the failed open cannot be blamed on a missing file.
    ASSERT_TRUE(WriteWholeFile(dir.File("a.l2g"), "L2CP"));
    EXPECT_FALSE(noEnum.reader.OpenL2gFile(dir.File("a.l2g")));
    EXPECT_TRUE(noEnum.log.messages.empty());
    EXPECT_EQ(noEnum.reader.Path(), "");
}

TEST(L2CoproBridge, RefusedPacketsShowOneBoxAtATime) {
    // Boxes are posted to the main queue, so this thread has to own it for Pump to deliver them
    // here.
    MessageQueue::Main().BindToCurrentThread();
    L2gRig rig;
    ASSERT_TRUE(rig.reader.LoadDllForDocument());
    StandinProbe probe;
    const uint8_t good[] = {0x42, 0x43};
    EXPECT_TRUE(rig.reader.ReceiveCommand(2, good));
    EXPECT_EQ(probe.LastCommand(), (std::vector<uint8_t>{0x42, 0x43}));
    // Three refusals on the channel thread: one box, two counted.
    std::thread channel([&] {
        const uint8_t refused[] = {0xFF};
        // The first refusal marks a box as showing and posts it. The second and third find the
        // mark set and only raise the counter, hence "2 more".
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(rig.reader.ReceiveCommand(1, refused));
    });
    // Joining before the pump makes sure all three refusals are in; a box handled earlier would
    // clear the mark and change the count.
    channel.join();
    EXPECT_TRUE(rig.log.messages.empty()); // never shown on the channel thread
    MessageQueue::Main().Pump();
    EXPECT_EQ(rig.log.messages, std::vector<std::string>{"Failed to pass data to L2Copro DLL."});
    EXPECT_EQ(rig.log.info,
              std::vector<std::string>{"Failed to pass data to L2Copro DLL. (2 more while the message was shown)"});
    // Once it is closed, the next refusal shows a box again.
    const uint8_t refused[] = {0xFF};
    EXPECT_FALSE(rig.reader.ReceiveCommand(1, refused));
    MessageQueue::Main().Pump();
    EXPECT_EQ(rig.log.messages.size(), 2u);
    // One accepted packet, three refusals on the channel thread and one more here: refused packets
    // count too, because the plug-in is called before it can refuse.
    EXPECT_EQ(probe.Commands(), 5);
}

TEST(L2CoproBridge, FilterInformationAndSettings) {
    L2gRig rig;
    // The size must equal kFilterBlockSize, since the reader takes the block by reference to an
    // array of exactly that size.
    uint8_t block[1024];
    // The first fetch loads the library.
    ASSERT_TRUE(rig.reader.GetFilterInfo(block));
    rig.reader.ParseFilterInfo(block);
    EXPECT_TRUE(rig.log.messages.empty());
    const auto& groups = rig.reader.FilterGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "MAC");
    ASSERT_EQ(groups[0].items.size(), 3u);
    EXPECT_EQ(groups[0].items[1].name, "STATUS");
    EXPECT_EQ(groups[0].items[1].state, 0);
    EXPECT_EQ(groups[1].name, "RLC");
    ASSERT_EQ(groups[1].items.size(), 2u);
    const auto& lengths = rig.reader.LengthFilters();
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_EQ(lengths[1].name, "SDU");
    EXPECT_EQ((std::vector<int32_t>{lengths[1].value, lengths[1].minimum, lengths[1].maximum}),
              (std::vector<int32_t>{2, 4, 1500}));

    // The accessors return references to the reader's own lists, so these edits are what
    // SetFilterInfo writes out.
    rig.reader.FilterGroups()[0].items[1].state = 1;
    rig.reader.FilterGroups()[1].items[0].state = 0;
    rig.reader.LengthFilters()[0].value = 0x01020304;
    rig.reader.LengthFilters()[1].value = -2;
    rig.reader.SetFilterInfo();
    std::vector<uint8_t> setting;
    ASSERT_EQ(StandinProbe().Setting(setting), 1);
    // Five state bytes, then the two values from byte 5, then zeros.
    std::vector<uint8_t> expected(1024, 0);
    // The MAC group gives 1, 1, 1 with STATUS now switched on, and RLC gives 0, 0. The values
    // follow as little-endian words: 0x01020304 becomes 4, 3, 2, 1 and -2 becomes FE FF FF FF.
    const uint8_t head[] = {1, 1, 1, 0, 0, 4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF};
    std::copy(std::begin(head), std::end(head), expected.begin());
    EXPECT_EQ(setting, expected);
}

TEST(L2CoproBridge, MoreThanTenLengthFiltersKeepTheFirstTen) {
    L2gRig rig;
    ASSERT_TRUE(rig.reader.LoadDll("MANY_FILTERS"));
    uint8_t block[1024];
    ASSERT_TRUE(rig.reader.GetFilterInfo(block));
    rig.reader.ParseFilterInfo(block);
    EXPECT_EQ(rig.log.messages, std::vector<std::string>{"The maximum of FilterLength number is 10."});
    ASSERT_EQ(rig.reader.LengthFilters().size(), 10u);
    EXPECT_EQ(rig.reader.LengthFilters()[9].name, "LEN9");
    EXPECT_EQ(rig.reader.LengthFilters()[9].maximum, 109);
    EXPECT_EQ(rig.reader.FilterGroups().size(), 2u);
}

TEST(L2CoproFilterBlock, CountsRunningPastTheBlockStopAtItsEnd) {
    // Joins the parts and fills up with zeros to 1024 bytes, so a count that is not given reads as
    // 0. The parts are strings with a length, because they contain NULs.
    auto block = [](std::initializer_list<std::string> parts) {
        std::vector<uint8_t> b;
        for (const std::string& bytes : parts)
            b.insert(b.end(), bytes.begin(), bytes.end());
        b.resize(1024, 0);
        return b;
    };
    auto i32 = [](int32_t v) {
        std::string s(4, '\0');
        StoreLe32(reinterpret_cast<uint8_t*>(s.data()), static_cast<uint32_t>(v));
        return s;
    };
    auto name = [](const char* n) { return Name(n); };
    // An item takes 33 bytes: the name field and one state byte.
    auto item = [](const char* n, uint8_t state) { return Name(n) + std::string(1, static_cast<char>(state)); };
    std::vector<uint8_t> unnamed(1024, 'x'); // names without NUL, counts 0x78787878
    // The expected numbers follow from the layout. An empty group takes 36 bytes (name and item
    // count), and (1024 - 4) / 36 leaves room for 28. The items of a first group start at byte 40,
    // and (1024 - 40) / 33 gives 29 whole ones. A negative count reads as none.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t groups;
        size_t lastGroupItems;
        size_t lengthFilters;
        bool tooMany;
    } cases[] = {
        {"huge group count of empty groups", block({i32(INT32_MAX)}), 28, 0, 0, false},
        {"negative counts", block({i32(1), name("G"), i32(-5), i32(-1)}), 1, 0, 0, false},
        {"items cut off at the end", block({i32(1), name("G"), i32(1000)}), 1, 29, 0, false},
        {"length filters cut off", block({i32(0), i32(30)}), 0, 0, 10, true},
        {"a full group, then 3 length filters",
         block({i32(1), name("G"), i32(2), item("A", 1), item("B", 7), i32(3)}), 1, 2, 3, false},
        {"names without NUL", unnamed, 1, 29, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stale group shows that parsing replaces the list instead of adding to it; the case
        // with no groups would otherwise end with one.
        std::vector<L2CoproFilterGroup> groups = {{"stale", {}}};
        std::vector<L2CoproLengthFilter> lengths;
        EXPECT_EQ(ParseL2CoproFilterInfo(c.bytes.data(), groups, lengths), c.tooMany);
        EXPECT_EQ(groups.size(), c.groups);
        // One case expects no groups at all, and back() on an empty vector is undefined.
        if (!groups.empty()) {
            EXPECT_EQ(groups.back().items.size(), c.lastGroupItems);
        }
        EXPECT_EQ(lengths.size(), c.lengthFilters);
        for (const auto& g : groups) {
            EXPECT_LE(g.name.size(), 32u);
            for (const auto& i : g.items)
                EXPECT_LE(i.name.size(), 32u);
        }
    }
    // What does not fit in a setting block is left out.
    std::vector<L2CoproFilterGroup> groups(1);
    // State 5 is written as 1, as any nonzero state byte here must be for the count below. The
    // first 1024 items fill the block, so the last six and the three length filters find no room.
    groups[0].items.resize(1030, L2CoproFilterItem{"i", 5});
    std::vector<L2CoproLengthFilter> lengths(3);
    uint8_t setting[1024];
    BuildL2CoproFilterSetting(groups, lengths, setting);
    EXPECT_EQ(std::count(std::begin(setting), std::end(setting), 1), 1024);
}

namespace {
class InfoLines : public InfoTextReceiver {
public:
    void OnInfoText(const InfoText& line) override { lines.push_back(line.text); }
    std::vector<std::string> lines;
};
} // namespace

TEST(L2CoproBridge, TheDocumentsReaderTakesChannelOneAndSendsThroughTheEngine) {
    // The factory has to be in place before the document is built, since the document's reader
    // comes from it. It is emptied right afterwards so that later documents in this process do not
    // get this reader.
    InstallL2CoproLogReaderFactory();
    ConsoleDocHost host;
    host.quiet = true;
    CLumbrixDoc doc(host);
    SetL2CoproLogReaderFactory({});
    auto* reader = dynamic_cast<L2gFileReader*>(doc.L2CoproReader());
    ASSERT_NE(reader, nullptr);
    reader->SetDllPath(LUMBRIX_L2COPRO_PLUGIN_FULL);
    ASSERT_TRUE(reader->LoadDll("UL2_COPRO_VERSION_3"));
    InfoLines info;
    // The engine keeps a plain pointer. The receiver is declared after the document and so
    // destroyed before it, which is why the pointer is cleared once the lines are checked.
    doc.Engine().infoLogCallback = &info;
    StandinProbe probe;

    // Channel 1's packets reach the plug-in; this one asks it to send 513
    // bytes back, which the engine refuses.
    const uint8_t ask[] = {0x01, 0x01, 0x02};
    doc.OnVirtualChannelData(1, 3, ask);
    EXPECT_EQ(probe.Commands(), 1);
    EXPECT_EQ(probe.LastCommand(), (std::vector<uint8_t>(std::begin(ask), std::end(ask))));
    // The answer is sent within the call above: the plug-in calls L2CoproSendCallback, which
    // passes the packet to the current document, and the engine logs the refusal.
    EXPECT_EQ(info.lines, std::vector<std::string>{"Virtual Channel packet can't exceed 512 bytes"});
    // Other channels do not.
    doc.OnVirtualChannelData(6, 3, ask);
    EXPECT_EQ(probe.Commands(), 1);
    doc.Engine().infoLogCallback = nullptr;

    // The application reset closes the document's file; the plug-in stays.
    TempDir dir;
    L2gFileBuilder file;
    file.Record(1, L2gFileBuilder::TimeStamp(9));
    ASSERT_TRUE(file.Write(dir.File("a.l2g")));
    // The library loaded above is needed here too, because an open without one fails.
    ASSERT_TRUE(reader->OpenL2gFile(dir.File("a.l2g")));
    ASSERT_EQ(reader->GetRecordCount(), 1);
    doc.ResetApplication();
    EXPECT_EQ(reader->GetRecordCount(), 0);
    EXPECT_EQ(reader->Path(), "");
    EXPECT_TRUE(reader->IsDllLoaded());
}
