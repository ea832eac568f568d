// Golden texts of dump-file decoding: dumps written by a transport module
// (raw and queued), decoded through the engine, printed one record per line.
// Set LUMBRIX_UPDATE_GOLDEN=1 to rewrite the golden files after a deliberate
// change of the output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace std::string_literals;

#include "ACircularBufEx.h"
#include "ByteStream.h"
#include "ClockedModule.h"
#include "DecodedRecords.h"
#include "DumpFileDecoding.h"
#include "DumpRecordPrinter.h"
#include "FrameEncoder.h"
#include "LumbrixTran.h"
#include "PsFrameBuilder.h"
#include "TempDir.h"
#include "TestTargetDb.h"

namespace {

// Each test writes a dump through ClockedModule into a temporary directory, then Decode runs the
// engine over it with a printer bound to the request and returns the text. SetUp declares the few
// structures and traces that the payload helpers fill, so ids, field sizes and argument layouts
// must agree between the two. The tests compare the text with a golden file or search it, and some
// check the files written beside the dump. Chunk times are given as offsets from this fixed start,
// so the clock of the machine does not enter the dumps through them.
constexpr FileTime kT0 = 133000000000000000ull;

// Lowest byte first, and bits above the sixteenth are dropped: Le16(8) gives 08 00.
Bytes Le16(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8)};
}
// Highest byte first, the order of the layer-1 trace arguments: Be16(0x77A5) gives 77 A5.
Bytes Be16(uint32_t v) {
    return {uint8_t(v >> 8), uint8_t(v)};
}
Bytes Le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
// The closing zero belongs to the argument, so "internet" becomes nine bytes.
Bytes Text(const char* s) {
    Bytes b(s, s + std::strlen(s));
    b.push_back(0);
    return b;
}

// A small build: the PS header structures, one layer-1 group and a few PS traces.
class DumpDecodeGolden : public ::testing::Test {
protected:
    void SetUp() override {
        TestTargetDb decl;
        PsFrameBuilder::DeclareHeaders(decl);
        PsFrameBuilder::DeclareTraceHeaders(decl);
        decl.Declare({
            {TestDecl::Struct, "rrc_req_struct",
             "kal_uint8 ref_count; kal_uint8 pad; kal_uint16 msg_len; "
             "kal_uint32 cause"},
            {TestDecl::Message, "MSG_ID_A", "rrc_req_struct"},
            {TestDecl::Struct, "tst_read_memory_addr_report_struct",
             "kal_uint8 token; kal_uint8 encoded; kal_uint16 pad; kal_uint32 address; kal_uint32 length; "
             "kal_uint8 buf[4]"},
            {TestDecl::L1Group, "L1_SEARCH", ""},
            {TestDecl::L1Trace, "L1_SEARCH.SRCH_START", "d2 u2 class=0x01", "Search start band % arfcn %"},
            {TestDecl::L1Trace, "L1_SEARCH.SRCH_STOP", "", "Search stopped"},
            {TestDecl::PsTrace, "TRC_RRC_STATE", "id=5 module=MOD_RRC d", "RRC state %"},
            {TestDecl::PsTrace, "TRC_MM_APN", "id=6 module=MOD_MM s", "APN %"},
        });
        // Clearing first leaves the declarations above as the whole content of the database.
        engine_.ClearDatabase();
        ASSERT_TRUE(decl.LoadInto(engine_.primaryDb, &engine_.secondaryDb, &engine_.globalVariables));
        ASSERT_TRUE(decl.LoadL1Into(engine_.l1Groups));
        ASSERT_TRUE(decl.LoadTraceMessagesInto(engine_.decoder.TraceMessages()));
        // The reverse tables are made from what the database holds, so this follows the loads.
        engine_.primaryDb.BuildIdentifierReverseTables();
    }

    // The header is filled by field name and the argument bytes follow it unchanged. They must fit
    // the declaration of the id: trace 5 takes a number, here four bytes, and trace 6 a zero-ended
    // text. Frame 101 gets time stamp 1101.
    Bytes IndexTrace(uint32_t id, uint32_t module, const Bytes& args, uint32_t frame) const {
        PsFrameBuilder build(engine_.primaryDb);
        Bytes b = build.Struct("tst_index_trace_header_struct", {{"time_stamp", 1000 + frame},
                                                                 {"msg_index", id},
                                                                 {"trace_class", 2},
                                                                 {"frame_number", frame},
                                                                 {"module_id", module}});
        b.insert(b.end(), args.begin(), args.end());
        return b;
    }
    Bytes Primitive(uint32_t frame, uint32_t cause) const {
        PsFrameBuilder build(engine_.primaryDb);
        PS_Trc_Prim p;
        p.frameNumber = frame;
        p.timeStamp = 2000 + frame;
        p.srcModId = 0x11; // MOD_RRC
        p.destModId = 0x12;
        p.sapId = 6;
        p.msgId = 0x100; // MSG_ID_A
        // Laid out as rrc_req_struct: ref_count 1, pad 0, msg_len 8, then cause. The 8 is the size
        // of the whole structure, 1 + 1 + 2 + 4, so a new field there changes this line too.
        const Bytes local = Concat({{1, 0}, Le16(8), Le32(cause)});
        p.SetLocalParam(local.data(), static_cast<uint16_t>(local.size()));
        return build.Primitive(p);
    }
    // An L1 payload: an L1Time mark, then SRCH_START and SRCH_STOP.
    static Bytes L1Payload(uint32_t frame, uint16_t band, uint16_t arfcn) {
        // The frame number takes three bytes, highest first, so bits above 24 are lost.
        // L1Payload(100, 1, 0x77A5) gives FF 00 00 64 00 00, then 00 00 01 77 A5 for SRCH_START
        // with its two 2-byte arguments, then 01 for SRCH_STOP.
        return Concat({{0xFF, uint8_t(frame >> 16), uint8_t(frame >> 8), uint8_t(frame), 0, 0},
                       {0x00},
                       Be16(band),
                       Be16(arfcn),
                       {0x01}});
    }

    // The request is taken by value, so whatever Bind sets in it stays in this copy and a caller
    // can change its own and decode again.
    std::string Decode(DumpFileDecodingRequest request, int expected = 2) {
        char* text = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&text, &size);
        DumpRecordPrinter printer(out);
        printer.Bind(request);
        EXPECT_EQ(engine_.DecodeDumpFile(request), expected);
        // A memory stream brings the pointer and size up to date only on a flush or close, so the
        // close must come before the copy. The buffer is then the caller's to free.
        std::fclose(out);
        std::string result(text, size);
        std::free(text);
        return result;
    }

    // The output must equal the golden file (or rewrites it on request).
    static void ExpectGolden(const std::string& text, const char* name) {
        const std::string path = std::string(LUMBRIX_TEST_DATA_DIR) + "/" + name;
        // Only the presence of the variable counts, not its value. When it is set nothing is
        // compared, and the check passes if the write succeeds.
        if (std::getenv("LUMBRIX_UPDATE_GOLDEN")) {
            ASSERT_TRUE(WriteWholeFile(path, text));
            return;
        }
        EXPECT_EQ(text, ReadWholeFile(path)) << "golden file " << path;
    }

    // The test framework makes a new fixture object for each test, so neither the engine's state
    // nor the directory passes from one test to the next.
    LumbrixTran engine_;
    TempDir dir_;
};

// A raw dump (version 21) recorded with escapes of alphabet 1: the
// recording's flow-control mode, not the request's, drives the splitter.
std::string WriteRawDump(const std::string& path, const Bytes& l1a, const Bytes& prim, const Bytes& trace,
                         const Bytes& l1b, const Bytes& apn) {
    // The same alphabet number goes to the encoder here and to Start below, so the dump is marked
    // with the escapes its frames really use.
    FrameEncoder enc(1);
    ACircularBufEx ring;
    // EXPECT is used throughout because the ASSERT macros return without a value, which a function
    // returning a string cannot do.
    EXPECT_TRUE(ring.Init(64, 1));
    ClockedModule m;
    EXPECT_EQ(m.Start(&ring, false, true, path, false, 1, 0), ModuleThread::kOpened);
    FrameFaults bad;
    bad.checkXor = 0x40;
    // In these tests PS frame type 96 carries primitives and type 97 index traces.
    const Bytes first = Concat({enc.L1Frame(l1a), enc.PsFrame(96, prim)});
    m.Chunk(Bytes(first.begin(), first.begin() + 7), kT0); // cut inside a frame
    m.Chunk(Bytes(first.begin() + 7, first.end()), kT0 + 10000);
    // Two loose bytes stand between the frames, belonging to neither, and the second copy of the
    // trace is encoded with a fault in its check. The golden text fixes what the decoder makes of
    // both.
    m.Chunk(Concat({enc.PsFrame(97, trace), {0x13, 0x11}, enc.PsFrame(97, trace, bad)}), kT0 + 20000);
    m.Chunk(Concat({enc.L1Frame(l1b), enc.PsFrame(97, apn)}), kT0 + 30000);
    // The dump is closed before its path is handed back, because callers read the file at once.
    EXPECT_TRUE(m.CloseDump());
    return path;
}

TEST_F(DumpDecodeGolden, RawDumpDecodesToItsGoldenText) {
    const std::string path = WriteRawDump(dir_.File("run1.dmp"), L1Payload(100, 1, 0x77A5),
                                          Primitive(100, 0x5A77), IndexTrace(5, 0x11, Le32(3), 101),
                                          L1Payload(102, 8, 10), IndexTrace(6, 0x12, Text("internet"), 102));
    // Only the path is set, so the escape alphabet has to come from the dump itself.
    DumpFileDecodingRequest request;
    request.path = path;
    const std::string text = Decode(request);
    ExpectGolden(text, "raw_dump.golden");
    // No memory report in the dump: no memory output.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("run1_MemDump.bin")));
    // Besides the absent file, the engine must not even have chosen a name for one.
    EXPECT_TRUE(engine_.memoryOutPath.empty());
}

TEST_F(DumpDecodeGolden, OneSegmentOfAnIntegratedDump) {
    // Two recordings joined into a version-13 file; segment 2 replays the second alone.
    const std::string a = WriteRawDump(dir_.File("a.dmp"), L1Payload(100, 1, 2), Primitive(100, 1),
                                       IndexTrace(5, 0x11, Le32(1), 101), L1Payload(102, 3, 4),
                                       IndexTrace(6, 0x12, Text("a"), 102));
    const std::string b = WriteRawDump(dir_.File("b.dmp"), L1Payload(200, 5, 6), Primitive(200, 2),
                                       IndexTrace(5, 0x11, Le32(2), 201), L1Payload(202, 7, 8),
                                       IndexTrace(6, 0x12, Text("b"), 202));
    const std::string sa = ReadWholeFile(a);
    const std::string sb = ReadWholeFile(b);
    std::vector<uint8_t> joined;
    ByteWriter w(&joined);
    // The header is 4 + 4 + 8 + 8 + 8 = 32 bytes: version, number of segments, start of each
    // segment and the end of the last. With recordings of 500 and 600 bytes the offsets are 32,
    // 532 and 1132. A third segment would lengthen the header and move them all.
    w.U32(13);
    w.U32(2);
    w.U64(32);
    w.U64(32 + sa.size());
    w.U64(32 + sa.size() + sb.size());
    w.Bytes(sa);
    w.Bytes(sb);
    const std::string path = dir_.File("joined.dmp");
    ASSERT_TRUE(WriteWholeFile(path, std::string(joined.begin(), joined.end())));
    DumpFileDecodingRequest request;
    request.path = path;
    // Segments count from 1, and 0 below asks for all of them.
    request.segment = 2;
    const std::string second = Decode(request);
    EXPECT_NE(second.find("APN b"), std::string::npos);
    EXPECT_EQ(second.find("APN a"), std::string::npos) << "segment 2 is the second recording alone";
    request.segment = 0;
    const std::string all = Decode(request);
    const size_t first = all.find("APN a");
    EXPECT_NE(first, std::string::npos);
    // The search starts at the first recording's text, so a "b" printed before the "a" would not
    // satisfy it.
    EXPECT_NE(all.find("APN b", first), std::string::npos) << "all segments, in order";
}

// Memory reports met in the dump (the second report form) are written to
// "<dump without extension>_MemDump.bin", created at the first one.
TEST_F(DumpDecodeGolden, MemoryReportsOfTheDumpGoToItsMemDumpFile) {
    PsFrameBuilder build(engine_.primaryDb);
    auto report = [&](uint8_t token, const Bytes& data) {
        Bytes b = build.Struct("tst_read_memory_addr_report_struct",
                               {{"token", token}, {"address", 0x1000}, {"length", int64_t(data.size())}});
        // The fields before buf take 1 + 1 + 2 + 4 + 4 = 12 bytes. Cutting there removes the
        // declared four-byte buf, and the real data takes its place, so a report with two data
        // bytes is 14 bytes long.
        b.resize(12);
        b.insert(b.end(), data.begin(), data.end());
        return b;
    };
    FrameEncoder enc;
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(64, 1));
    ClockedModule m;
    const std::string path = dir_.File("mem.dmp");
    ASSERT_EQ(m.Start(&ring, false, true, path, false, 0, 0), ModuleThread::kOpened);
    m.Chunk(
        Concat({enc.PsFrame(156, report(1, {0xDE, 0xAD})), enc.PsFrame(97, IndexTrace(5, 0x11, Le32(1), 9)),
                enc.PsFrame(156, report(2, {0xBE, 0xEF, 0x5A}))}),
        kT0);
    ASSERT_TRUE(m.CloseDump());
    DumpFileDecodingRequest request;
    request.path = path;
    Decode(request);
    // Only the data bytes are written, one report after the other, although both name address
    // 0x1000.
    EXPECT_EQ(ReadWholeFile(dir_.File("mem_MemDump.bin")), "\xDE\xAD\xBE\xEF\x5A"s);
    EXPECT_EQ(engine_.memoryOutFile, nullptr) << "closed at the end of the run";
    // A report file that is the dump itself, by a link of either kind, is
    // never written: the dump keeps every byte.
    const std::string whole = ReadWholeFile(path);
    for (bool hard : {true, false}) {
        // Creating a link fails if the name exists, so the file of the previous run goes first. In
        // the second round this removes only the hard link's name, and the dump stays under its
        // own.
        std::remove(dir_.File("mem_MemDump.bin").c_str());
        // The symbolic link's target is relative and is looked up in the directory of the link,
        // where the dump lies.
        ASSERT_EQ(hard ? ::link(path.c_str(), dir_.File("mem_MemDump.bin").c_str())
                       : ::symlink("mem.dmp", dir_.File("mem_MemDump.bin").c_str()),
                  0);
        Decode(request);
        EXPECT_EQ(ReadWholeFile(path), whole) << (hard ? "hard link" : "symbolic link");
    }
}

// A queued record (header and payload).
Bytes Record(uint8_t queue, int8_t kind, const Bytes& payload) {
    // The header is four bytes: payload size in two, low byte first, then queue and kind. A
    // negative kind is stored as its two's complement, -4 as FC. The size field holds at most
    // 65535.
    return Concat(
        {Le16(static_cast<uint32_t>(payload.size())), {queue, static_cast<uint8_t>(kind)}, payload});
}

TEST_F(DumpDecodeGolden, QueuedDumpDecodesToItsGoldenTextAndWritesItsSideFiles) {
    // The relay link's records, as its transport module dumps them.
    const std::string path = dir_.File("relay.ptd");
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(64, 1));
    ClockedModule m;
    ASSERT_EQ(m.Start(&ring, false, true, path, false, 0, kConnectionTypeMailrun), ModuleThread::kOpened);
    const Bytes trace = FrameEncoder::LongPsFrame(97, IndexTrace(5, 0x11, Le32(9), 300), false);
    const Bytes prim = FrameEncoder::LongPsFrame(96, Primitive(301, 7), false);
    // The primary queue's words: select frame queue 0, then whole frames padded to words.
    auto words = [](const Bytes& frame) {
        Bytes b = Concat({Le32(0xE5CF0000), Le32(0), frame});
        // Rounds up to a multiple of four and fills with zeros: 29 bytes become 32, while 32 stay
        // 32.
        b.resize((b.size() + 3) / 4 * 4, 0);
        return b;
    };
    // The numbers 3, 5 and 7 are the queue numbers of the data records below, so a change here
    // must be made there too.
    const std::string config = "TRACE_LMU_MDARM=3,TRACE_LMU_FCORE4=5,TRACE_L2Copro_DPA_MAC=7";
    m.Chunk(Record(0, -4, Concat({Le32(1), Le32(0)})), kT0);
    m.Chunk(Record(9, -3, Bytes(config.begin(), config.end())), kT0);
    m.Chunk(Record(3, -2, Concat({Le32(0x12345678), Le32(0x01D90000)})), kT0);
    // Records of queues 5 and 7 stand between this one and the next frame of queue 3, so decoding
    // has to tell the queues apart.
    m.Chunk(Record(3, 0, words(trace)), kT0);
    m.Chunk(Record(5, 0, {0xAB, 0xCD, 0xEF, 0x01}), kT0);
    m.Chunk(Record(7, 0, Concat({Le32(0x0000A55A), Le32(0x10)})), kT0);
    m.Chunk(Record(3, 0, words(prim)), kT0);
    m.Chunk(Record(3, 1, {}), kT0);
    ASSERT_TRUE(m.CloseDump());

    DumpFileDecodingRequest request;
    request.path = path;
    // Both side outputs checked below are asked for here.
    request.secondaryEnabled = true;
    request.l2CoproEnabled = true;
    ExpectGolden(Decode(request), "queued_dump.golden");
    // The expected bytes are the queue 5 record with its header: size 4, queue 5, kind 0, then the
    // payload. The s suffix keeps the zero bytes, where a plain literal would end at the first
    // one.
    EXPECT_EQ(ReadWholeFile(dir_.File("relay_Fcore.ptd")), "\x04\x00\x05\x00\xAB\xCD\xEF\x01"s)
        << "the secondary queue's records, as they were";
    EXPECT_TRUE(std::filesystem::exists(dir_.File("relay.l2g"))) << "the layer-2 coprocessor log";
}

// The console program prints what the engine run prints.
TEST_F(DumpDecodeGolden, ConsoleProgramPrintsTheGoldenText) {
    const std::string db = dir_.File("build.db");
    ASSERT_TRUE(engine_.BuildDatabaseBlock());
    {
        FILE* f = std::fopen(db.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(engine_.WriteDatabaseBlock(f));
        // Closing flushes the block to disk before the other process opens it.
        std::fclose(f);
    }
    // These arguments must stay the same as in the raw dump test, since both compare with one
    // golden file.
    const std::string dump = WriteRawDump(dir_.File("run1.dmp"), L1Payload(100, 1, 0x77A5),
                                          Primitive(100, 0x5A77), IndexTrace(5, 0x11, Le32(3), 101),
                                          L1Payload(102, 8, 10), IndexTrace(6, 0x12, Text("internet"), 102));
    const std::string outPath = dir_.File("out.txt");
    // Gives the exit code of the program, or -1 if it did not exit normally. Its standard output
    // replaces the file's content at each run.
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), LUMBRIX_DUMPDECODE_EXE);
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int null = ::open("/dev/null", O_WRONLY);
            // The child leaves by _exit so that it neither runs on into the parent's tests nor
            // flushes buffers copied from it. Code 127 differs from the expected 0, 1 and 2, so a
            // program that could not be started is not taken for one that answered.
            if (fd < 0 || null < 0)
                _exit(127);
            dup2(fd, 1);
            dup2(null, 2);
            std::vector<char*> argv;
            // The loop is by reference because argv points into these strings, which must live
            // until execv.
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run({db, dump}), 0);
    // Read before the next run, which empties the output file.
    ExpectGolden(ReadWholeFile(outPath), "raw_dump.golden");
    EXPECT_EQ(run({db, dir_.File("missing.dmp")}), 1);
    // A dump that cannot be found ends with 1, while a refused escape value or a missing argument
    // ends with 2.
    EXPECT_EQ(run({"--escape", "3", db, dump}), 2);
    EXPECT_EQ(run({db}), 2);
}

} // namespace
