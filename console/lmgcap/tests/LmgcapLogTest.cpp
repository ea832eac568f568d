// Whole logs through the program: every extractor family from a fixture log,
// byte for byte, in both storage formats; the command line and its exit
// codes; the reader's open rules; captures checked by the packet analyser.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CaptureParsing.h"
#include "LmgFile.h"
#include "LmgcapProgram.h"
#include "LogBuilder.h"
#include "LumbrixTran.h"
#include "PacketLogFixture.h"
#include "TempDir.h"

using namespace lmgcap;
using namespace lmgcap_test;

namespace {

// 2026-12-16 08:00:00 of the wall clock.
constexpr FileTime kBaseTime = 134418816000000000ull;
// The same moment as kBaseTime: 134418816000000000 less 116444736000000000 (the 100 ns units from
// 1601 to 1970), divided by 10,000,000.
constexpr int64_t kBaseUnixSeconds = 1797408000;

// An IPv4 packet whose header checksum's low byte repeats the ID's.
std::string Ipv4(uint16_t id, const std::string& payload) {
    // The shifted value is cut to 16 bits, so ID 0x304 gets the checksum 0x045A: the ID's low byte
    // moves up and 0x5A fills the low byte. Packets with different low ID bytes therefore differ
    // in both fields.
    return Ipv4Packet(id, static_cast<uint16_t>(id << 8 | 0x5A), payload);
}

// One record of a fixture: message, peer buffer, local parameter, SAP id.
struct FixtureRecord {
    // Most fixtures name just the message and the peer buffer; the local parameter is then empty
    // and the SAP id 0.
    FixtureRecord(std::string m, std::string p, std::string l = "", uint32_t sap = 0)
        : message(std::move(m)), peer(std::move(p)), local(std::move(l)), sapId(sap) {}
    std::string message;
    std::string peer;
    std::string local;
    uint32_t sapId = 0;
};

// Wraps the PS records as one segment; a test that needs information records adds them to the
// result.
TestLogSegment Segment(std::vector<PS_Trc_Prim> ps) {
    TestLogSegment s;
    s.ps = std::move(ps);
    return s;
}

// One extractor's test case: the records that go into the log and the packets expected out, in
// order. The option is kept without its dash. The link type is the one expected in a pcap file, 12
// for raw IP or 1 for Ethernet; the raw IP families are expected as 101 in pcapng.
struct Family {
    const char* option;
    std::vector<FixtureRecord> records;
    std::vector<std::string> packets; // what the capture must hold
    uint32_t linkType = 12;
};

std::string SnUnitData(int nsapi, bool first, bool more, int segment, int npdu, const std::string& data) {
    return SnUnitDataPdu(nsapi, first, more, segment, npdu, data);
}

// The GPD length stays at the helper's default of 4, so four filler bytes precede the entries and
// must not turn up in a packet.
std::string GpdList(const std::vector<std::pair<uint8_t, std::string>>& entries) {
    return GpdListBuffer(entries);
}

// A peer-PDU family: one packet per message of the extractor.
Family PeerPduFamily(const char* option, std::vector<const char*> messages, uint32_t sapId = 0) {
    Family f{option, {}, {}};
    uint16_t id = 0x100;
    for (const char* m : messages) {
        // The rising ID and the message name in the payload make each packet differ, so a lost,
        // repeated or swapped one shows in the comparison.
        const std::string packet = Ipv4(id++, std::string(option) + " " + m);
        f.records.push_back({m, PacketPeerBuffer(packet, 4), "", sapId});
        f.packets.push_back(packet);
    }
    // A record of another extractor's message is left alone.
    f.records.push_back({"MSG_ID_UNRELATED", PacketPeerBuffer(Ipv4(1, "unrelated")), "", sapId});
    // The unrelated record is in the log but not in the expected packets, so a capture that
    // contains it fails the comparison.
    return f;
}

// Builds the table that LmgcapFamily indexes by number: ten plain peer-PDU families, four told
// apart by SAP, and four with framing of their own, 18 rows in all. It is rebuilt on every call,
// so its content must not depend on anything that changes between calls.
std::vector<Family> Families() {
    std::vector<Family> v;
    v.push_back(PeerPduFamily(
        "generic", {"MSG_ID_PS_DATA_REQ", "MSG_ID_RATDM_LOG_SHAQ_UL_ELEMENT", "MSG_ID_PS_DATA_IND"}));
    v.push_back(PeerPduFamily("tcpiptcm", {"MSG_ID_TCPIP_TCM_DATA_REQ", "MSG_ID_TCPIP_TCM_DATA_IND"}));
    v.push_back(PeerPduFamily("tcmsnd", {"MSG_ID_SN_UNITDATA_REQ", "MSG_ID_SN_UNITDATA_IND"}));
    v.push_back(PeerPduFamily("tcpipppp", {"MSG_ID_TCPIP_PPP_DATA_REQ", "MSG_ID_TCPIP_PPP_DATA_IND"}));
    v.push_back(PeerPduFamily("tcmratdm", {"MSG_ID_TCM_RATDM_DATA_REQ", "MSG_ID_TCM_RATDM_DATA_IND"}));
    v.push_back(PeerPduFamily("ratdmsndcp", {"MSG_ID_RATDM_SNDCP_DATA_REQ", "MSG_ID_RATDM_SNDCP_DATA_IND"}));
    v.push_back(PeerPduFamily("ratdmrabm", {"MSG_ID_RATDM_RABM_DATA_REQ", "MSG_ID_RATDM_RABM_DATA_IND"}));
    v.push_back(PeerPduFamily("pdcpdrlc", {"MSG_ID_RLC_AM_DATA_REQ", "MSG_ID_RLC_AM_DATA_IND"}));
    v.push_back(PeerPduFamily("loopback", {"MSG_ID_TCPIP_LOOPBK_DATA_IND"}));
    v.push_back(PeerPduFamily("tcmcmux", {"MSG_ID_CMUX_PKT_DATA_REQ", "MSG_ID_CMUX_PKT_DATA_IND"}));
    // These four extractors listen to the same two messages, so the SAP id alone tells their
    // records apart.
    const struct {
        const char* option;
        uint32_t sap;
    } ratdm[] = {{"ratdmtcpip", kPacketTestSapRatdmTcpip},
                 {"cmuxratdm", kPacketTestSapCmuxRatdm},
                 {"ratdmppp", kPacketTestSapRatdmPpp},
                 {"ndisratdm", kPacketTestSapNdisRatdm}};
    for (const auto& r : ratdm) {
        Family f = PeerPduFamily(r.option, {"MSG_ID_PS_DATA_IND", "MSG_ID_PS_DATA_REQ"}, r.sap);
        // The same message on another SAP is not this extractor's.
        f.records.push_back(
            {"MSG_ID_PS_DATA_IND", PacketPeerBuffer(Ipv4(2, "other sap")), "", kPacketTestSapOther});
        v.push_back(f);
    }
    {
        // The packet is 110 bytes long and travels as segments of 40 and 70. Both carry N-PDU
        // number 9; the first has the F and M bits set, the second has neither and so ends the
        // packet.
        const std::string packet = Ipv4(0x300, std::string(90, 's'));
        Family f{"llsnd", {}, {packet}};
        f.records.push_back({"MSG_ID_LLSND_UNITDATA_REQ",
                             PacketPeerBuffer(SnUnitData(5, true, true, 0, 9, packet.substr(0, 40)))});
        f.records.push_back({"MSG_ID_LLSND_UNITDATA_REQ",
                             PacketPeerBuffer(SnUnitData(5, false, false, 1, 9, packet.substr(40)))});
        v.push_back(f);
    }
    {
        const std::string packet = Ipv4(0x301, "through llc");
        // The SN-PDU stands between three octets in front and three behind, and the expected
        // packet has neither. The length is passed explicitly because the prefix ends in a zero
        // octet, at which a plain literal would stop.
        const std::string llc =
            std::string("\x43\xC0\x00", 3) + SnUnitData(6, true, false, 0, 1, packet) + "FCS";
        Family f{"grr", {{"MSG_ID_GRR_DATA_IND", PacketPeerBuffer(llc)}}, {packet}};
        v.push_back(f);
    }
    {
        const std::string packet = Ipv4(0x302, "over wifi");
        // The local parameter carries what the Ethernet header is made of: an address at offset 4,
        // another at 10, and the type at 16 with its low byte first.
        std::string local(18, '\0');
        local.replace(4, 6, "\x02\x01\x02\x03\x04\x05");
        local.replace(10, 6, "\x02\x0A\x0B\x0C\x0D\x0E");
        local[16] = 0x00;
        local[17] = 0x08;
        Family f{"wifi", {{"MSG_ID_TCPIP_WNDRV_DATA_IND", PacketPeerBuffer(packet, 16), local}}, {}, 1};
        // In the frame the address from offset 10 comes first, then the one from offset 4, and the
        // type bytes 00 08 are turned into 08 00.
        f.packets.push_back(std::string("\x02\x0A\x0B\x0C\x0D\x0E\x02\x01\x02\x03\x04\x05\x08\x00", 14) +
                            packet);
        v.push_back(f);
    }
    {
        // The 60-byte packet is spread over two type 2 entries of 25 and 35 bytes. The type 1
        // entries between them must be left out of the joined packet.
        const std::string dl = Ipv4(0x303, std::string(40, 'd'));
        const std::string twice = Ipv4(0x304, "seen twice");
        Family f{"r8generic", {}, {dl, twice}};
        f.records.push_back({"MSG_ID_TST_R8_DL_PKT_SINGLE_GPD_IND",
                             GpdList({{1, "desc"}, {2, dl.substr(0, 25)}, {1, "desc"}, {2, dl.substr(25)}})});
        // The second packet arrives inside an SN-PDU and then again as plain PS data, yet it is
        // expected once: the later copy has the same ID and checksum as the one already written.
        f.records.push_back(
            {"MSG_ID_LLSND_UNITDATA_IND", PacketPeerBuffer(SnUnitData(7, true, false, 0, 2, twice))});
        f.records.push_back({"MSG_ID_PS_DATA_IND", PacketPeerBuffer(twice)});
        v.push_back(f);
    }
    return v;
}

// Gives each test a filled database engine and a folder of its own, as the framework makes a new
// fixture object per test. Tests write their logs with WriteLog, then either run the program on
// them or open them with LmgFile in this process.
class LmgcapLog : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected times take the wall clock for UTC, so the zone is fixed whatever the
        // machine's setting; tzset makes the C library take up the new value.
        setenv("TZ", "UTC0", 1);
        tzset();
        ASSERT_TRUE(FillPacketTestDatabase(engine));
    }

    // Writes a log of records (each 100 frames after the previous) and
    // returns its path.
    std::string WriteLog(const std::string& name, const std::vector<FixtureRecord>& records, bool frameStored,
                         bool withTrace = true) {
        std::vector<PS_Trc_Prim> ps;
        uint32_t frame = 1000;
        // A LUML log begins with a trace at the first record's frame and time unless the caller
        // declines it, which moves the packets' record numbers up by one. A frame-stored log never
        // gets one here.
        if (withTrace && !frameStored)
            ps.push_back(PacketTestTrace(frame, kBaseTime));
        for (const FixtureRecord& r : records) {
            // Each record is given the same base time and only the frame number advances, so time
            // differences between packets have to come from the frames.
            ps.push_back(
                PacketTestRecord(engine, r.message, r.peer, r.local, r.sapId, frame, kBaseTime, frameStored));
            frame += 100;
        }
        const std::string path = dir.File(name);
        LogBuilderOptions options;
        options.frameStored = frameStored;
        std::string error;
        // An EXPECT is used because the ASSERT macros return without a value, which a function
        // returning a string cannot do.
        EXPECT_TRUE(WriteTestLog(engine, path, {Segment(ps)}, options, {}, &error)) << error;
        return path;
    }

    LumbrixTran engine;
    TempDir dir;
};

} // namespace

// The parameter is a row number of Families(), not the family itself.
class LmgcapFamily : public LmgcapLog, public ::testing::WithParamInterface<int> {};

TEST_P(LmgcapFamily, ComesOutByteForByte) {
    // A number beyond the table makes at() throw, which fails the test instead of reading past the
    // end.
    const Family f = Families().at(static_cast<size_t>(GetParam()));
    for (bool frameStored : {false, true}) {
        SCOPED_TRACE(std::string(f.option) + (frameStored ? " LDXP" : " LUML"));
        // The storage format is part of the name, so the logs and captures of the two rounds do
        // not overwrite each other in the shared folder.
        const std::string base = std::string(f.option) + (frameStored ? "_ldxp" : "_luml");
        const std::string log = WriteLog(base + ".lmg", f.records, frameStored);
        for (bool pcapng : {false, true}) {
            std::vector<std::string> args = {"-" + std::string(f.option), log};
            if (pcapng)
                args.push_back("-pcapng");
            const ProgramRun run = RunProgram(args, dir.Path());
            ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
            // The name is asked for, not put together from the option, since the two can differ:
            // wifi writes to a name ending in _tcpip_wndrv.
            const std::string output = MakeOutputName(log, *CreateSap(f.option), pcapng ? kFlagPcapng : 0);
            const Capture c = ParseCapture(ReadWholeFile(output));
            ASSERT_TRUE(c.ok) << output;
            // Raw IP has the number 12 in the pcap files and 101 in pcapng, while Ethernet is 1 in
            // both.
            EXPECT_EQ(c.linkType, pcapng && f.linkType == 12 ? 101u : f.linkType);
            std::vector<std::string> got;
            for (const auto& p : c.packets)
                got.push_back(p.bytes);
            // Comparing whole lists checks the number, order and bytes of the packets in one go.
            EXPECT_EQ(got, f.packets);
        }
    }
}

// The upper bound is excluded, so rows 0 to 17 run. A row added to Families() needs this bound
// raised too: the coverage test below compares names and does not notice a row that is not run.
INSTANTIATE_TEST_SUITE_P(EveryExtractor, LmgcapFamily, ::testing::Range(0, 18));

// Both lists are sorted, so the order of the table is free, but an extractor that is missing,
// unknown or listed twice makes them differ.
TEST(LmgcapFamilies, TheTableCoversEveryExtractor) {
    std::vector<std::string> options;
    for (const Family& f : Families())
        options.push_back(f.option);
    std::sort(options.begin(), options.end());
    std::vector<std::string> all;
    for (std::string_view o : SapOptionNames())
        all.emplace_back(o);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(options, all);
}

// The log is written without the leading trace, so the two packets are records 0 and 1, at frames
// 1000 and 1100.
TEST_F(LmgcapLog, PacketTimesFollowTheFrameClockInBothFormats) {
    const std::string p1 = Ipv4(1, "one"), p2 = Ipv4(2, "two");
    const std::string log = WriteLog(
        "t.lmg", {{"MSG_ID_PS_DATA_IND", PacketPeerBuffer(p1)}, {"MSG_ID_PS_DATA_IND", PacketPeerBuffer(p2)}},
        false, false);
    ASSERT_EQ(RunProgram({"-generic", log}, dir.Path()).exitCode, 0);
    ASSERT_EQ(RunProgram({"-generic", "-pcapng", log}, dir.Path()).exitCode, 0);
    for (const char* name : {"t_generic.cap", "t_generic.pcapng"}) {
        const Capture c = ParseCapture(ReadWholeFile(dir.File(name)));
        ASSERT_EQ(c.packets.size(), 2u) << name;
        // The first packet is at the record's time; the second 100 frames
        // (461.5 ms, kept to the millisecond) later.
        EXPECT_EQ(c.packets[0].timeMicroseconds, uint64_t(kBaseUnixSeconds) * 1000000) << name;
        EXPECT_EQ(c.packets[1].timeMicroseconds - c.packets[0].timeMicroseconds, 461000u) << name;
    }
    const Capture ng = ParseCapture(ReadWholeFile(dir.File("t_generic.pcapng")));
    // The index is the record's number from zero and the time is its frame number: 1000 for the
    // first record, 100 more for this one.
    EXPECT_EQ(ng.packets[1].comment, "Lumbrix Index:        1  Time:    1100");
    // With -ctime the frame number is the sub-second part.
    ASSERT_EQ(RunProgram({"-generic", "-ctime", log}, dir.Path()).exitCode, 0);
    // This run had no -c, so it replaced the pcap file checked above.
    const Capture ct = ParseCapture(ReadWholeFile(dir.File("t_generic.cap")));
    ASSERT_EQ(ct.packets.size(), 2u);
    EXPECT_EQ(ct.packets[1].microseconds, 1100u);
}

TEST_F(LmgcapLog, ALogWithoutPacketsGivesAValidEmptyCaptureAndSaysSo) {
    const std::string log =
        WriteLog("empty.lmg", {{"MSG_ID_UNRELATED", PacketPeerBuffer(Ipv4(1, "x"))}}, false);
    for (bool pcapng : {false, true}) {
        std::vector<std::string> args = {"-generic", log};
        if (pcapng)
            args.push_back("-pcapng");
        const ProgramRun run = RunProgram(args, dir.Path());
        EXPECT_EQ(run.exitCode, 0);
        const std::string output = dir.File(pcapng ? "empty_generic.pcapng" : "empty_generic.cap");
        EXPECT_NE(run.out.find("No IP packets found: \"" + output + "\" holds no packets.\n"),
                  std::string::npos)
            << run.out;
        const Capture c = ParseCapture(ReadWholeFile(output));
        EXPECT_TRUE(c.ok);
        EXPECT_TRUE(c.packets.empty());
        // With no packets, 24 bytes is exactly the pcap file header, and 60 is what the pcapng
        // blocks in front of the first packet take up.
        EXPECT_EQ(ReadWholeFile(output).size(), pcapng ? 60u : 24u);
    }
}

TEST_F(LmgcapLog, CommandLineTable) {
    const std::string log =
        WriteLog("a.lmg", {{"MSG_ID_PS_DATA_IND", PacketPeerBuffer(Ipv4(1, "x"))}}, false);
    // Placed for the -c case. Its log, exists.lmg, is not created, so the expected message also
    // shows that the capture name is checked before the log is opened.
    WriteWholeFile(dir.File("exists_generic.cap"), "keep");
    // Standard input is not a terminal here: no prompt, no wait.
    const std::string prompt;
    // One command line and its expected outcome. The rows show that the log may stand before or
    // after the options, that of several extractor options the last one counts, and that an
    // unknown option fails when it is the last of these but not when an extractor follows it:
    // "-bogus -generic" works and "-generic -bogus" does not.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out; // expected standard output (prefix when `prefix`)
        // Set where the rest of the output varies, such as the build time.
        bool prefix;
        std::string output; // a capture that must exist afterwards ("" none checked)
    } cases[] = {
        {{},
         255,
         "Usage: " + std::string(LMGCAP_EXECUTABLE) + " -r8generic [-pcapng] log\n" + prompt,
         false,
         ""},
        {{"-version"}, 255, "Build time: ", true, ""},
        {{log}, 255, "No corresponding SAP!\n" + prompt, false, ""},
        {{"-pcapng", log}, 255, "No corresponding SAP!\n" + prompt, false, ""},
        {{"-unknown", log}, 255, "Wrong argument!\n" + prompt, false, ""},
        {{"-generic", "-bogus", log}, 255, "Wrong argument!\n" + prompt, false, ""},
        {{"-generic", dir.File("missing.lmg")},
         255,
         "Opening Lumbrix log file...\nFail to open log file !\n" + prompt,
         false,
         ""},
        {{"-c", "-generic", dir.File("exists.lmg")},
         255,
         "File \"" + dir.File("exists_generic.cap") + "\" is already existed !\n" + prompt,
         false,
         ""},
        {{"-bogus", "-generic", log},
         0,
         "Opening Lumbrix log file...\nExtract IP packets from GENERIC_SAP\n",
         false,
         "a_generic.cap"},
        {{log, "-c", "-llsnd", "-generic"},
         0,
         "Opening Lumbrix log file...\nExtract IP packets from GENERIC_SAP\n",
         false,
         "a_generic.cap"},
        {{"-pcapng", "-generic", log}, 0, "Opening Lumbrix log file...", true, "a_generic.pcapng"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        // Captures left by the previous case have to go: the case with -c would be refused because
        // of them, and the check for a written file would pass on an old one.
        std::remove(dir.File("a_generic.cap").c_str());
        std::remove(dir.File("a_generic.pcapng").c_str());
        const ProgramRun run = RunProgram(c.args, dir.Path());
        EXPECT_EQ(run.exitCode, c.exitCode);
        if (c.prefix) {
            EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
        } else {
            EXPECT_EQ(run.out, c.out);
        }
        if (!c.output.empty()) {
            // The log holds one packet, so a capture that was merely created but left empty does
            // not pass.
            EXPECT_EQ(ParseCapture(ReadWholeFile(dir.File(c.output))).packets.size(), 1u);
        }
    }
    // The refused case must not have touched the existing file.
    EXPECT_EQ(ReadWholeFile(dir.File("exists_generic.cap")), "keep");
}

// A capture name that is the log through a link is refused before anything
// is opened: the log keeps every byte.
TEST_F(LmgcapLog, ACaptureThatIsTheLogIsRefused) {
    const std::string log =
        WriteLog("a.lmg", {{"MSG_ID_PS_DATA_IND", PacketPeerBuffer(Ipv4(1, "x"))}}, false);
    // Kept for comparison after each attempt, since opening the capture for writing would empty
    // the log through the link.
    const std::string whole = ReadWholeFile(log);
    using LinkFn = int (*)(const char*, const char*);
    // Both calls have the same signature, so one loop serves them. The symbolic link stores the
    // relative name a.lmg, which is resolved in the link's own folder; the hard link takes the
    // log's full path.
    const struct {
        const char* what;
        LinkFn make;
        const char* target;
    } cases[] = {{"hard link", &::link, nullptr}, {"symbolic link", &::symlink, "a.lmg"}};
    const std::string capture = dir.File("a_generic.cap");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the link of the previous round. Only that name goes, not the log behind it.
        std::remove(capture.c_str());
        ASSERT_EQ(c.make(c.target ? c.target : log.c_str(), capture.c_str()), 0);
        const ProgramRun run = RunProgram({"-generic", log}, dir.Path());
        EXPECT_EQ(run.exitCode, 255);
        // The whole output is compared, so the line about opening the log must not come before the
        // refusal.
        EXPECT_EQ(run.out,
                  "The output file \"" + capture + "\" is the input log file: nothing was extracted.\n");
        EXPECT_EQ(ReadWholeFile(log), whole);
        // The extraction on its own refuses it too.
        char* text = nullptr;
        size_t size = 0;
        // The messages are collected in memory, so they can be compared with what the program
        // printed.
        FILE* messages = open_memstream(&text, &size);
        auto sap = CreateSap("generic");
        EXPECT_EQ(ExtractPackets(log, capture, *sap, messages), ExtractResult::kOutputIsInput);
        // The text and its size are settled only once the stream is flushed or closed, so this
        // comes before they are read. The buffer remains the caller's to free.
        std::fclose(messages);
        EXPECT_EQ(std::string(text, size), run.out);
        std::free(text);
        EXPECT_EQ(ReadWholeFile(log), whole);
    }
}

// A script that keeps standard input open (a pipe nobody writes to) is not
// held by the failure prompt: the program ends on its own.
TEST_F(LmgcapLog, AFailureDoesNotWaitOnAnInputThatIsNoTerminal) {
    // Close-on-exec keeps the pipe's own descriptors out of the child. The copy made on descriptor
    // 0 below does not inherit the flag, so the child has the read end as its standard input and
    // nothing else of the pipe.
    int input[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = LMGCAP_EXECUTABLE;
    // An unknown extractor brings the program to its failure exit; the log need not exist.
    std::string option = "-nosuchextractor";
    std::string logPath = dir.File("missing.lmg");
    // The argument array wants writable characters, hence the strings above, which must outlive
    // the spawn call.
    char* argv[] = {program.data(), option.data(), logPath.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    // The write end stays open until the child has ended (or the wait gave up).
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // The descriptor of a process becomes readable when the process ends, which gives a wait with
    // a time limit; waitpid has none.
    ASSERT_GE(pidfd, 0);
    pollfd ended{pidfd, POLLIN, 0};
    // The limit is 60 seconds. A timeout returns 0 and an error -1, and both count as not ended.
    const bool endedInTime = ::poll(&ended, 1, 60000) == 1;
    // A child that still runs has to be killed first, or the waitpid below could block for good.
    if (!endedInTime)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(pidfd);
    ::close(input[1]);
    EXPECT_TRUE(endedInTime) << "Lmgcap waited on its standard input";
    // A killed child did not exit by itself, so this check fails along with the one above.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255);
}

TEST_F(LmgcapLog, ProgressReachesOneHundredOnce) {
    std::vector<FixtureRecord> records(24, {"MSG_ID_UNRELATED", PacketPeerBuffer(Ipv4(1, "x"))});
    const std::string log = WriteLog("p.lmg", records, false); // 25 records with the trace
    const ProgramRun run = RunProgram({"-generic", log}, dir.Path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("....10%....20%....30%....40%....50%....60%....70%....80%....90%....100%\n"),
              std::string::npos)
        << run.out;
    // 25 does not divide by ten: a mark at every second record would give twelve of them and run
    // past 100%.
    EXPECT_EQ(run.out.find("110%"), std::string::npos);
    // Nine records: no progress at all.
    const std::string small = WriteLog("s.lmg", std::vector<FixtureRecord>(8, records[0]), false);
    // Eight records and the trace make nine, too few for ten steps.
    EXPECT_EQ(RunProgram({"-generic", small}, dir.Path()).out.find('%'), std::string::npos);
}

TEST(ExtractionProgress, EveryTenthOnceForAnyCount) {
    // Ten is the smallest count for which marks are expected; the others include several that do
    // not divide by ten, where rounding could lose or repeat a mark.
    for (int64_t n : {10, 11, 19, 25, 99, 1000, 1001}) {
        FILE* f = tmpfile();
        ExtractionProgress p(n, f);
        // Steps count from 1 up to and including n, so the last one is the whole log.
        for (int64_t i = 1; i <= n; ++i)
            p.Step(i);
        rewind(f);
        char buf[256] = {};
        const size_t len = fread(buf, 1, sizeof buf - 1, f);
        fclose(f);
        EXPECT_EQ(std::string(buf, len),
                  "....10%....20%....30%....40%....50%....60%....70%....80%....90%....100%\n")
            << n;
    }
}

TEST(LmgcapArguments, OutputNames) {
    // The ending .lmg is cut off only in lower case: x.LMG keeps its ending and gets the suffix
    // behind it. The suffix is the extractor's own name, which for wifi is tcpip_wndrv, and of the
    // flags used here only the pcapng one changes the result.
    struct Case {
        std::string log;
        const char* option;
        int flags;
        std::string output;
    } cases[] = {
        {"a.lmg", "r8generic", 0, "a_r8generic.cap"},
        {"a.lmg", "r8generic", kFlagPcapng, "a_r8generic.pcapng"},
        {"dir/x.LMG", "generic", 0, "dir/x.LMG_generic.cap"},
        {"log", "wifi", 0, "log_tcpip_wndrv.cap"},
        {"b.lmg", "ratdmtcpip", kFlagPcapng | kFlagFrameTime, "b_ratdm_tcpip.pcapng"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeOutputName(c.log, *CreateSap(c.option), c.flags), c.output) << c.log;
}

TEST(LmgcapArguments, Parsing) {
    const char* argv[] = {"Lmgcap", "first.lmg",  "-ctime",  "-generic",
                          "-c",     "second.lmg", "-pcapng", "-llsnd"};
    // The count includes the program name in the first place, which must not be taken for a log
    // path. The later log and the later extractor replace the earlier ones, while the flags add
    // up.
    const LmgcapArguments a = ParseLmgcapArguments(8, argv);
    EXPECT_EQ(a.logPath, "second.lmg");
    EXPECT_EQ(a.extractor, "llsnd");
    EXPECT_EQ(a.flags, kFlagFrameTime | kFlagNoOverwrite | kFlagPcapng);
    EXPECT_FALSE(a.version);
    const char* version[] = {"Lmgcap", "-generic", "-version", "-llsnd"};
    const LmgcapArguments v = ParseLmgcapArguments(4, version);
    EXPECT_TRUE(v.version);
    // The -llsnd behind -version has no effect, so parsing ends at -version and keeps what it had
    // by then.
    EXPECT_EQ(v.extractor, "generic");
}

// ------------------------------------------------------------- the reader

TEST_F(LmgcapLog, ReaderOpensBothFormatsAndNamesTheRecords) {
    for (bool frameStored : {false, true}) {
        const std::string log =
            WriteLog(frameStored ? "r2.lmg" : "r1.lmg",
                     {{"MSG_ID_PS_DATA_IND", PacketPeerBuffer(Ipv4(1, "x")), "", kPacketTestSapRatdmTcpip},
                      {"MSG_ID_GRR_DATA_REQ", PacketPeerBuffer(Ipv4(2, "y")), "", 99}},
                     frameStored);
        LmgFile reader;
        ASSERT_TRUE(reader.Open_Lmgcap(log));
        EXPECT_EQ(reader.IsFrameStored(), frameStored);
        const int64_t first = frameStored ? 0 : 1; // LUML logs begin with a trace
        ASSERT_EQ(reader.PsRecordCount(), first + 2);
        int category = -1;
        if (!frameStored) {
            // Record 0 of the LUML log is the trace, which falls into category 0; the packet
            // records are category 1.
            ASSERT_TRUE(reader.GetPsRecordCategory(0, category));
            EXPECT_EQ(category, 0);
        }
        ASSERT_TRUE(reader.GetPsRecordCategory(first, category));
        EXPECT_EQ(category, 1);
        // Record numbers start at zero, so the count itself is the first number out of range.
        EXPECT_FALSE(reader.GetPsRecordCategory(first + 2, category));
        PacketRecord r;
        ASSERT_TRUE(reader.FillPacketRecord(first, r));
        EXPECT_EQ(r.msgName, "MSG_ID_PS_DATA_IND");
        EXPECT_EQ(r.srcModName, "MOD_TCPIP");
        EXPECT_EQ(r.destModName, "MOD_RATDM");
        EXPECT_EQ(r.sapName, "RATDM_TCPIP_SAP");
        // Here the third word is the frame number, and 1000 is the frame WriteLog starts with. The
        // record's time is therefore the base time exactly.
        EXPECT_EQ(r.thirdWord, 1000u);
        EXPECT_EQ(r.time, kBaseTime);
        ASSERT_TRUE(reader.FillPacketRecord(first + 1, r));
        // The id 99 is in no SAP of the test database. The record is still filled, with this text
        // in place of a name.
        EXPECT_EQ(r.sapName, "Invalid Sap ID");
        EXPECT_EQ(reader.GetMessageId("MSG_ID_GRR_DATA_REQ"), PacketTestMessageId("MSG_ID_GRR_DATA_REQ"));
        EXPECT_EQ(reader.GetMessageId("MSG_ID_NONE"), -1);
        PS_Trc_Prim out;
        EXPECT_FALSE(reader.GetPsRecord(first + 2, out));
    }
}

TEST_F(LmgcapLog, CategoryOfAFrameStoredRecordComesFromItsFrameTypeUntilDecoded) {
    PS_Trc_Prim r = PacketTestRecord(engine, "MSG_ID_PS_DATA_IND", PacketPeerBuffer(Ipv4(1, "x")), "", 0,
                                     1000, kBaseTime, true);
    // Set after the record is built and before the log is written, so the stored type differs from
    // the one the record came with.
    r.frameType = 102; // the frame-type table says raw data (category 1)
    std::string error;
    LogBuilderOptions options;
    options.frameStored = true;
    ASSERT_TRUE(WriteTestLog(engine, dir.File("c.lmg"), {Segment({r})}, options, {}, &error)) << error;
    LmgFile reader;
    ASSERT_TRUE(reader.Open_Lmgcap(dir.File("c.lmg")));
    EXPECT_EQ(LmgFile::KindOfFrameType(102), kPsRawData);
    int category = -1;
    // GetPsRecord has not been called for this record, so the answer has to come from the stored
    // frame type.
    ASSERT_TRUE(reader.GetPsRecordCategory(0, category));
    EXPECT_EQ(category, 1);
    // Frame types and kinds are separate number ranges: 7 as a frame type is kind 1, while 7 as a
    // kind belongs to category 3 in the table below.
    for (const auto& [type, kind] :
         std::map<int, int>{{10, 10}, {97, 0}, {7, 1}, {168, 1}, {104, 3}, {150, 17}})
        EXPECT_EQ(LmgFile::KindOfFrameType(static_cast<uint8_t>(type)), kind) << type;
    // Several kinds share a category, such as 0, 16 and 17 in category 0, so a category cannot be
    // turned back into a kind.
    for (const auto& [kind, cat] :
         std::map<int, int>{{0, 0}, {16, 0}, {17, 0}, {10, 2}, {7, 3}, {8, 4}, {9, 1}, {18, 1}})
        EXPECT_EQ(LmgFile::CategoryOfKind(kind), cat) << kind;
}

TEST_F(LmgcapLog, ReaderOpenRules) {
    const std::string log =
        WriteLog("o.lmg", {{"MSG_ID_PS_DATA_IND", PacketPeerBuffer(Ipv4(1, "x"))}}, false);
    std::string bytes = ReadWholeFile(log);
    // The header sits right after the database block.
    const size_t header = bytes.find("LUML");
    ASSERT_NE(header, std::string::npos);
    {
        // A newer version than 4.0: false after the message, nothing read.
        for (const auto& [major, minor] : std::vector<std::pair<char, char>>{{4, 1}, {5, 0}}) {
            // The major version starts four bytes behind the marker and the minor version eight;
            // changing their low bytes is enough. 4.1 shows that a newer minor version alone is
            // refused.
            std::string v = bytes;
            v[header + 4] = major;
            v[header + 8] = minor;
            WriteWholeFile(dir.File("v.lmg"), v);
            LmgFile reader;
            // The reader runs inside the test process, so its message is caught here and not from
            // a child's output.
            testing::internal::CaptureStdout();
            EXPECT_FALSE(reader.Open_Lmgcap(dir.File("v.lmg")));
            EXPECT_EQ(testing::internal::GetCapturedStdout(),
                      "Failed to parse file whose version is newer than LUML 4.0\n"
                      "Please use the latest version of LumbrixLogDll!");
            EXPECT_EQ(reader.PsRecordCount(), 0);
        }
    }
    {
        // A damaged SYS index block: never read, the log opens.
        const size_t map = header + 12 + 4 + 4 +
                           (8 + static_cast<uint8_t>(bytes[header + 12 + 12]) +
                            (static_cast<uint8_t>(bytes[header + 12 + 13]) << 8)) +
                           8; // "EXTS", count, entry 0 (type, length, body), entry 1 (type, empty)
        // The map consists of 8-byte file offsets, low byte first. The slot at 8 leads to the SYS
        // index block and the one at 16 to the PS index block.
        uint64_t sys = 0;
        for (int i = 0; i < 8; ++i)
            sys |= uint64_t(static_cast<uint8_t>(bytes[map + 8 + i])) << (8 * i);
        // A guard on the arithmetic above: if the layout in front of the map changes, the value
        // read here is unlikely to be an offset behind the map.
        ASSERT_GT(sys, map);
        std::string damaged = bytes;
        // The block's first four bytes become 0x7FFFFFFF, low byte first, far more than the file
        // could hold.
        damaged.replace(sys, 4, "\xFF\xFF\xFF\x7F");
        WriteWholeFile(dir.File("d.lmg"), damaged);
        LmgFile reader;
        ASSERT_TRUE(reader.Open_Lmgcap(dir.File("d.lmg")));
        // The trace and the one packet are both still counted.
        EXPECT_EQ(reader.PsRecordCount(), 2);
        // A damaged PS index block is an incorrect file.
        uint64_t ps = 0;
        for (int i = 0; i < 8; ++i)
            ps |= uint64_t(static_cast<uint8_t>(bytes[map + 16 + i])) << (8 * i);
        std::string badPs = bytes;
        badPs.replace(ps, 4, "\xFF\xFF\xFF\x7F");
        WriteWholeFile(dir.File("e.lmg"), badPs);
        LmgFile other;
        EXPECT_THROW(other.Open_Lmgcap(dir.File("e.lmg")), LmgFile::LmgFileEx);
        // A map whose slots point before the map or past the end of the file
        // is a damaged log, whichever slot it is.
        for (const size_t slot : {size_t(0), size_t(8), size_t(16)}) {
            // One target lies 100 bytes past the end of the file, the other is the map's own
            // start. The SYS slot is among those tried: its block is not read, but its offset is
            // still checked.
            for (const uint64_t target : {uint64_t(bytes.size()) + 100, uint64_t(map)}) {
                std::string badSlot = bytes;
                for (int i = 0; i < 8; ++i)
                    badSlot[map + slot + i] = static_cast<char>(target >> (8 * i));
                WriteWholeFile(dir.File("s.lmg"), badSlot);
                LmgFile reader;
                EXPECT_THROW(reader.Open_Lmgcap(dir.File("s.lmg")), LmgFile::LmgFileEx)
                    << slot << " " << target;
            }
        }
    }
    {
        // Cut files and garbage are incorrect files, never a crash.
        for (size_t cut : {size_t(0), size_t(5), header, header + 10, header + 30}) {
            // The cuts leave an empty file, a few bytes, a file that ends just before the marker,
            // one that ends inside the version fields, and one that ends shortly after them.
            WriteWholeFile(dir.File("cut.lmg"), bytes.substr(0, cut));
            LmgFile reader;
            try {
                reader.Open_Lmgcap(dir.File("cut.lmg"));
                // Reached when nothing was thrown, so a plain false result counts as a failure
                // too.
                ADD_FAILURE() << cut;
            } catch (const LmgFile::LmgFileEx& e) {
                EXPECT_EQ(e.Text(), "Incorrect File.");
            }
        }
    }
}

TEST_F(LmgcapLog, CodecCopiesAndInformationRecordsAreReadOver) {
    for (bool frameStored : {false, true}) {
        LogBuilderOptions options;
        options.codecCopy = {1, 2, 3, 4, 5};
        options.frameStored = frameStored;
        const PS_Trc_Prim r = PacketTestRecord(engine, "MSG_ID_PS_DATA_IND", PacketPeerBuffer(Ipv4(1, "x")),
                                               "", 0, 1000, kBaseTime, frameStored);
        // Two records go into the first segment and one into the second, three in all. The
        // information records are attached to the first, so the reader has to get past them to
        // reach the second.
        TestLogSegment first = Segment({r, r});
        InfoText info;
        info.time = kBaseTime;
        info.text = std::string(600, 'i'); // longer than a console reader keeps
        first.info = {info, info};
        std::string error;
        const std::string path = dir.File(frameStored ? "x2.lmg" : "x1.lmg");
        ASSERT_TRUE(WriteTestLog(engine, path, {first, Segment({r})}, options, {}, &error)) << error;
        LmgFile reader;
        ASSERT_TRUE(reader.Open_Lmgcap(path)) << frameStored;
        EXPECT_EQ(reader.PsRecordCount(), 3) << frameStored; // both segments of the chain
        PacketRecord p;
        // Record 2 is the only one of the second segment, so filling it shows that numbering runs
        // on across the chain.
        EXPECT_TRUE(reader.FillPacketRecord(2, p)) << frameStored;
        EXPECT_EQ(p.msgName, "MSG_ID_PS_DATA_IND");
    }
}

TEST_F(LmgcapLog, TraceHeaderSizesAndFirstNameOfAValue) {
    const std::string log = WriteLog("h.lmg", {}, false);
    LmgFile reader;
    ASSERT_TRUE(reader.Open_Lmgcap(log));
    // The expected size is taken from the structure in the reader's own database, so the check
    // holds if that structure changes.
    const DataFormat* noMod =
        reader.Engine().primaryDb.FindStruct("tst_brief_trace_header_no_mod_struct", false);
    ASSERT_NE(noMod, nullptr);
    EXPECT_EQ(reader.GetTraceHeaderSize(0x96), noMod->byteSize);
    EXPECT_GT(reader.GetTraceHeaderSize(0x61), 0);
    // A type without a trace header gives size 0.
    EXPECT_EQ(reader.GetTraceHeaderSize(0x60), 0);

    EnumContent e;
    e.byteSize = 1;
    // With a size of one byte both 0x05 and 0x105 come down to 0x05, so a search for 0x105 meets
    // LOW_FIRST before the two exact matches.
    e.enumerators = {{"LOW_FIRST", 0x05}, {"TWICE_A", 0x105}, {"TWICE_B", 0x105}, {"LATER", 0x07}};
    EnumNameIndex index;
    index.Build(&e);
    std::string name;
    ASSERT_TRUE(index.GetName(0x105, name));
    EXPECT_EQ(name, "LOW_FIRST"); // the value cut to one byte matches an earlier enumerator
    // 0x207 cut to one byte is 0x07, the value of LATER; 0x208 becomes 0x08, which no enumerator
    // has.
    ASSERT_TRUE(index.GetName(0x207, name));
    EXPECT_EQ(name, "LATER");
    EXPECT_FALSE(index.GetName(0x208, name));
    // With four bytes nothing is cut off: 0x05 no longer matches, and the first of the two equal
    // values gives the name. The index is built again for the new size.
    e.byteSize = 4;
    index.Build(&e);
    ASSERT_TRUE(index.GetName(0x105, name));
    EXPECT_EQ(name, "TWICE_A");
}

// ------------------------------------------------------- packet analyser

namespace {
// Splits at line feeds. One at the very end does not add an empty line, so the number of lines
// equals the number of packets printed; empty lines in between are kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> v;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        v.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return v;
}
} // namespace

TEST_F(LmgcapLog, PacketAnalyserReadsBothFormats) {
    const std::string tshark = FindOnPath("tshark");
    const std::string capinfos = FindOnPath("capinfos");
    if (tshark.empty() || capinfos.empty())
        GTEST_SKIP() << "tshark or capinfos is not installed";
    // The analyser looks for personal settings under the home folder; the empty test folder keeps
    // a user's own settings from changing the output.
    setenv("HOME", dir.Path().c_str(), 1);
    // With the 20-byte header these are 41, 120 and 27 bytes long, so the pcapng blocks need 3, 0
    // and 1 bytes of padding.
    const std::string a = Ipv4(1, std::string(21, 'a')), b = Ipv4(2, std::string(100, 'b')),
                      c = Ipv4(3, std::string(7, 'c'));
    const std::string log = WriteLog("w.lmg",
                                     {{"MSG_ID_PS_DATA_IND", PacketPeerBuffer(a)},
                                      {"MSG_ID_PS_DATA_REQ", PacketPeerBuffer(b)},
                                      {"MSG_ID_PS_DATA_IND", PacketPeerBuffer(c)}},
                                     false);
    ASSERT_EQ(RunProgram({"-generic", log}, dir.Path()).exitCode, 0);
    ASSERT_EQ(RunProgram({"-generic", "-pcapng", log}, dir.Path()).exitCode, 0);
    // An empty capture is read as well.
    const std::string empty = WriteLog("n.lmg", {}, false);
    ASSERT_EQ(RunProgram({"-generic", "-pcapng", empty}, dir.Path()).exitCode, 0);
    ASSERT_EQ(RunProgram({"-generic", empty}, dir.Path()).exitCode, 0);
    for (const char* name : {"n_generic.cap", "n_generic.pcapng"}) {
        const ProgramRun info = RunCommand(capinfos, {"-c", "-M", dir.File(name)}, dir.Path());
        EXPECT_EQ(info.exitCode, 0) << info.out << info.err;
        EXPECT_NE(info.out.find("Number of packets:   0"), std::string::npos) << info.out;
    }
    for (const char* name : {"w_generic.cap", "w_generic.pcapng"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        const ProgramRun info = RunCommand(capinfos, {"-c", "-E", "-M", path}, dir.Path());
        EXPECT_EQ(info.exitCode, 0) << info.err;
        EXPECT_NE(info.out.find("Number of packets:   3"), std::string::npos) << info.out;
        // The analyser gives the same encapsulation for both files, although their link type
        // numbers are 12 and 101.
        EXPECT_NE(info.out.find("File encapsulation:  rawip\n"), std::string::npos) << info.out;
        const ProgramRun fields = RunCommand(
            tshark, {"-r", path, "-T", "fields", "-e", "frame.len", "-e", "frame.time_epoch", "-e", "ip.id"},
            dir.Path());
        ASSERT_EQ(fields.exitCode, 0) << fields.err;
        const std::vector<std::string> lines = Lines(fields.out);
        ASSERT_EQ(lines.size(), 3u) << fields.out;
        const std::string lengths[] = {"41", "120", "27"};
        // The third packet is 200 frames after the first, about 923.08 ms, and is expected at 923.
        // Adding up two steps already cut to 461 would give 922, so the time must be worked out
        // from a fixed starting point.
        const std::string times[] = {"1797408000.000000000", "1797408000.461000000", "1797408000.923000000"};
        for (int i = 0; i < 3; ++i) {
            // The IDs are 1 to 3, so one digit behind "0x000" gives the four-digit form.
            EXPECT_EQ(lines[i], lengths[i] + "\t" + times[i] + "\t0x000" + std::to_string(i + 1)) << i;
        }
    }
}

TEST_F(LmgcapLog, ARecordIsReadFromTheLogOncePerPacket) {
    const std::string log =
        WriteLog("once.lmg", {{"MSG_ID_PS_DATA_IND", PacketPeerBuffer(Ipv4(1, "x"))}}, false);
    LmgFile reader;
    ASSERT_TRUE(reader.Open_Lmgcap(log));
    int category = -1;
    // Record 0 is the trace, so the packet is record 1. This call has to come before the
    // truncation, as it is what brings the record into memory.
    ASSERT_TRUE(reader.GetPsRecordCategory(1, category));
    ASSERT_EQ(category, 1);
    // The category read took the stored record; with the file's bytes gone
    // the packet record is still filled from it, and the extractor copies
    // the buffers from that record.
    ASSERT_EQ(truncate(log.c_str(), 0), 0);
    PacketRecord r;
    ASSERT_TRUE(reader.FillPacketRecord(1, r));
    // The caller provides the copy area; length tells how much of it was filled.
    uint8_t area[kPeerCopyAreaSize];
    uint32_t length = 0;
    ASSERT_TRUE(CopyPeerBuffer(r, area, length));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(area), length), PacketPeerBuffer(Ipv4(1, "x")));
}

TEST_F(LmgcapLog, CategoryComesFromTheDecodedRecordOnceCached) {
    // A decoded record answers with its own kind; an undecoded one with the
    // kind its stored frame's type stands for.
    PS_Trc_Prim r = PacketTestRecord(engine, "MSG_ID_PS_DATA_IND", PacketPeerBuffer(Ipv4(1, "x")), "", 0,
                                     1000, kBaseTime, true);
    // Replaces the stored type, so that the byte searched for in the file below has a known value.
    r.frameType = 96;
    std::string error;
    LogBuilderOptions options;
    options.frameStored = true;
    ASSERT_TRUE(WriteTestLog(engine, dir.File("k.lmg"), {Segment({r})}, options, {}, &error)) << error;
    std::string bytes = ReadWholeFile(dir.File("k.lmg"));
    LmgFile probe;
    ASSERT_TRUE(probe.Open_Lmgcap(dir.File("k.lmg")));
    PS_Trc_Prim decoded;
    // Decoding comes before the category is asked for, so this reader answers from the decoded
    // record's kind.
    ASSERT_TRUE(probe.GetPsRecord(0, decoded));
    EXPECT_EQ(decoded.kind, kPsPrimitive);
    EXPECT_EQ(decoded.msgId, static_cast<uint32_t>(PacketTestMessageId("MSG_ID_PS_DATA_IND")));
    int category = -1;
    ASSERT_TRUE(probe.GetPsRecordCategory(0, category));
    EXPECT_EQ(category, 1);
    // A reader that has not decoded the record answers from the frame type.
    const size_t frame =
        bytes.find(std::string(reinterpret_cast<const char*>(r.rawFrame.get()), r.rawLength));
    ASSERT_NE(frame, std::string::npos);
    // The type byte lies three bytes in front of the raw frame. Checking for 96 first makes sure
    // that the byte changed next is the type and not some other field.
    ASSERT_EQ(static_cast<uint8_t>(bytes[frame - 3]), 96);
    bytes[frame - 3] = 10; // GPS data by the table (category 2)
    WriteWholeFile(dir.File("k2.lmg"), bytes);
    LmgFile reader;
    ASSERT_TRUE(reader.Open_Lmgcap(dir.File("k2.lmg")));
    // The file differs from the first one in this single byte, so category 2 can only come from
    // the frame type.
    ASSERT_TRUE(reader.GetPsRecordCategory(0, category));
    EXPECT_EQ(category, 2);
    PS_Trc_Prim other;
    // Whether the frame still decodes under its changed type is left open; if it does, the
    // category has to follow the decoded kind from then on.
    if (reader.GetPsRecord(0, other)) {
        ASSERT_TRUE(reader.GetPsRecordCategory(0, category));
        EXPECT_EQ(category, LmgFile::CategoryOfKind(other.kind));
    }
}

// Damaged logs: bytes changed anywhere give an opened log or an incorrect
// file, and the walk over whatever opened ends.
TEST_F(LmgcapLog, DamagedLogsNeverCrashTheReader) {
    std::vector<FixtureRecord> records;
    for (int i = 0; i < 6; ++i)
        records.push_back(
            {"MSG_ID_PS_DATA_IND", PacketPeerBuffer(Ipv4(static_cast<uint16_t>(i), "payload"))});
    for (bool frameStored : {false, true}) {
        const std::string original =
            ReadWholeFile(WriteLog(frameStored ? "f2.lmg" : "f1.lmg", records, frameStored));
        // The part behind the database block, where the index lives.
        const size_t header = original.find(frameStored ? "LDXP" : "LUML");
        ASSERT_NE(header, std::string::npos);
        // Fixed seeds give the same damage on each run, so a failure can be repeated.
        std::mt19937 rng(frameStored ? 2 : 1);
        for (int n = 0; n < 60; ++n) {
            std::string bytes = original;
            // Each round starts from the undamaged log and overwrites up to four bytes from the
            // marker onwards; the database block in front stays as it was. With 60 rounds for each
            // format, 120 logs are tried.
            for (int k = 0; k < 4; ++k)
                bytes[header + rng() % (bytes.size() - header)] = static_cast<char>(rng());
            const std::string path = dir.File("damaged.lmg");
            WriteWholeFile(path, bytes);
            LmgFile reader;
            bool opened = false;
            try {
                opened = reader.Open_Lmgcap(path);
            } catch (const LmgFile::LmgFileEx&) {
            }
            // Both a false result and the exception are accepted; what matters is that the reader
            // comes back.
            if (!opened)
                continue;
            auto sap = CreateSap("r8generic");
            // The extractor gets its message ids from the opened log, so this has to come before
            // the first record is processed.
            sap->RegisterIds(reader);
            FILE* f = tmpfile();
            CaptureOutput out(f);
            uint8_t area[kPeerCopyAreaSize];
            PacketRecord r;
            // A damaged index may claim a huge number of records, so the walk stops after 1000.
            for (int64_t j = 0; j < reader.PsRecordCount() && j < 1000; ++j) {
                int category = 0;
                // The calls run in this order and stop at the first that fails, so a record
                // reaches the extractor only when it is of category 1 and was filled.
                if (reader.GetPsRecordCategory(j, category) && category == 1 && reader.FillPacketRecord(j, r))
                    sap->ProcessRecord(r, static_cast<int32_t>(j), area, out);
            }
            fclose(f);
        }
    }
}
