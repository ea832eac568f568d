// Whole dumps through the real engine: the session queries the loopback
// target in each of the three report forms, the worker reads the memory
// image with the engine's read commands, and the container holds exactly
// the image at every entry's address.
#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackTarget.h"
#include "LumbrixTran.h"
#include "MemoryDumpSession.h"
#include "PsFrameBuilder.h"
#include "ReportHeaders.h"
#include "TargetCapability.h"
#include "TestTargetDb.h"
#include "TstBuilderTestDb.h"

namespace {

// Runs a MemoryDumpSession against a loopback target and compares the container it writes with the
// memory image the target served. The fixture declares the report types for one of three forms and
// loads them into the engine; this has to come before any command is sent. AnswerRanges then
// teaches the target which blocks to report, RunDump starts the session and polls it to its end,
// and the test unpacks the file and compares each item with a slice of the image. The last test
// reads memory straight through the engine.
constexpr const char* kRead = "TST_READ_MEMORY_ADDR_CMD";
constexpr const char* kRange = "TST_QUERY_MEMORY_RANGE_CMD";
constexpr uint32_t kBase = 0x10000;
constexpr uint32_t kImageSize = 0x30000;

// The shift adds one for each 512 bytes, because the product alone repeats every 256. Byte 0 is 0
// and byte 0x200 is 1, so a read that lands 0x200 bytes off shows up in the comparison.
Bytes Image() {
    Bytes b(kImageSize);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(i * 13 + (i >> 9));
    return b;
}

// Takes target addresses, not offsets. The block must lie within the 0x30000 bytes from kBase on;
// nothing here checks it.
Bytes Slice(const Bytes& image, uint32_t address, uint32_t size) {
    return Bytes(image.begin() + (address - kBase), image.begin() + (address - kBase + size));
}

// Appends 32-bit words low byte first, for the block lists that follow a report's fixed fields.
void Words(Bytes& out, std::initializer_list<uint32_t> words) {
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(w >> (8 * i)));
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class RecordingDumpHost : public DumpHost {
public:
    std::vector<std::string> lines;
    // The session may log from another thread than the test's, so writer and reader both take the
    // mutex.
    void LogLumInfo(const std::string& line) override {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    std::mutex mutex;
};

// The session is not told the form. The cases differ only in the types declared in the database
// and in the bytes the target answers.
enum class Form { MemoryTypes, ElementCounts, Legacy };

class EngineDumpTest : public ::testing::TestWithParam<Form> {
protected:
    EngineDumpTest() {
        TestTargetDb db;
        PsFrameBuilder::DeclareHeaderTypes(db);
        db.TstCommands({{kRead, "unsigned char token; unsigned char pad[3]; unsigned int address; unsigned short "
                                "length; unsigned short pad2; unsigned int mem_type; unsigned int access_type"},
                        {kRange, ""}});
        db.Typedef("tst_read_memory_addr_cmd_struct", "struct tst_read_memory_addr_cmd_struct");
        db.Struct("tst_read_memory_addr_report_struct",
                  "kal_uint8 token; kal_uint8 encoded; kal_uint16 pad; kal_uint32 address; kal_uint32 length; "
                  "kal_uint8 buf[4]");
        switch (GetParam()) {
        case Form::MemoryTypes:
            db.Struct("tst_query_memory_range_report_header_struct",
                      "kal_uint8 token; kal_uint8 last; kal_uint16 mem_type_num");
            db.Struct("tst_query_memory_range_report_struct",
                      "kal_uint8 token; kal_uint8 last; kal_uint16 mem_type_num; kal_uint32 buf[1]");
            // A report carries the value, and the part of the name before "__size__" comes back in
            // the item names: value 1 leads to "sys_mem_0x00010000.bin".
            db.Enum("tst_mem_type_string_enum", "sys_mem__size__0x2000 = 1, dsp_mem__size__0x400 = 2");
            break;
        case Form::ElementCounts:
            db.Struct("tst_query_memory_range_report_header_struct", "kal_uint16 noOfSystemElement");
            db.Struct("tst_query_memory_range_report_struct",
                      "kal_uint32 address_softLA; kal_uint32 length_softLA; kal_uint32 ptr_softLA; kal_uint16 "
                      "noOfSystemElement; kal_uint16 noOfDspElement; kal_uint16 noOfMcuElement; kal_uint16 pad; "
                      "kal_uint32 buf[1]");
            break;
        case Form::Legacy:
            DeclareReportHeaders(db);
            break;
        }
        // Comes after all declarations, because the engine works with what is in the database at
        // this point.
        EXPECT_TRUE(db.LoadInto(rig.engine.primaryDb));
        // Long waits, so that a slow machine does not end a read that would still have been
        // answered.
        rig.engine.waitTimes.reply = 5000;
        rig.engine.waitTimes.limit = 60000;
        rig.target->AnswerMemoryReads(kRead, kBase, image);
        // This object is shared by the whole process. Without the clearing, what one form left
        // there could reach the next.
        TargetCapability::Global().Clear();
    }

    // The target's answers to the range query.
    void AnswerRanges() {
        rig.target->On(kRange, [this](const TstCommand&, LoopbackTarget& t) {
            const Form form = GetParam();
            if (form == Form::MemoryTypes) {
                // Two reports: sys_mem with two blocks, then dsp_mem with one.
                Bytes first = t.Encoder().Report("tst_query_memory_range_report_struct",
                                                 {{"token", 0}, {"last", 0}, {"mem_type_num", 1}});
                // Keeps the 1 + 1 + 2 bytes ahead of buf. The declared single element is cut off
                // so that the real list can start in its place.
                first.resize(4);
                // Type 1 with two blocks, then an address and a length for each: 0x12345 bytes at
                // 0x10000 and 0x100 bytes at 0x30000. The odd first length makes the dump deal
                // with a remainder.
                Words(first, {1, 2, kBase, 0x12345, kBase + 0x20000, 0x100});
                t.Answer(TstReportType::kMemoryRange, first);
                Bytes second = t.Encoder().Report("tst_query_memory_range_report_struct",
                                                  {{"token", 1}, {"last", 1}, {"mem_type_num", 1}});
                // With "last" set in this second report, the query is complete; the first one left
                // it at 0.
                second.resize(4);
                Words(second, {2, 1, kBase + 0x28000, 0x800});
                t.Answer(TstReportType::kMemoryRange, second);
            } else if (form == Form::ElementCounts) {
                Bytes report = t.Encoder().Report("tst_query_memory_range_report_struct",
                                                  {{"address_softLA", kBase + 0x2F000},
                                                   {"length_softLA", 0x1000},
                                                   {"ptr_softLA", kBase + 0x2F400},
                                                   {"noOfSystemElement", 2},
                                                   {"noOfDspElement", 2},
                                                   {"noOfMcuElement", 0}});
                // Three 32-bit and four 16-bit fields take 12 + 8 = 20 bytes, and the list
                // follows.
                report.resize(20);
                // The counts are in words, not in blocks: 2 system elements are one address and
                // one length. The first pair therefore belongs to the system memory and the second
                // to the DSP.
                Words(report, {kBase, 0x8000, kBase + 0x10000, 0x40});
                t.Answer(TstReportType::kMemoryRange, report);
            } else {
                Bytes report = t.Encoder().Report("tst_query_memory_range_report_struct",
                                                  {{"address_internal_ram", kBase},
                                                   {"length_internal_ram", 0x400},
                                                   {"address_external_ram", kBase + 0x1000},
                                                   {"length_external_ram", 0x9000},
                                                   {"address_softLA", kBase + 0x20000},
                                                   {"length_softLA", 0x200},
                                                   {"ptr_softLA", kBase + 0x20080},
                                                   {"noOfElement", 2},
                                                   {"noOfMcuElement", 2}});
                // In this form the list starts at byte 32. Its first pair comes back as
                // "dsp_mem_0x00024000" and its second, the MCU elements, as "bb_reg_0.bin".
                report.resize(32);
                Words(report, {kBase + 0x14000, 0x30, kBase + 0x18000, 0x10});
                t.Answer(TstReportType::kMemoryRange, report);
            }
        });
    }

    void RunDump() {
        session.State().readTimeoutMs = 60000;
        // HOME has to be set, since a null pointer must not be given to std::string.
        const std::string folder = std::string(std::getenv("HOME")) + "/dumps";
        std::remove((folder + "/MemoryDump.bin").c_str()); // a run of every case in one process
        session.SetDumpPath(folder, true);
        // In a helper a failed ASSERT leaves only the helper; the calling test goes on to its own
        // checks.
        ASSERT_TRUE(session.Start());
        // A dump that takes longer than this ends the loop without a failure here. The checks of
        // the written file then have to show it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!session.PollFinished() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    BuilderEngine rig{BuilderEngine::Prepared{}};
    const Bytes image = Image();
    RecordingDumpHost host;
    // Declared last and so destroyed first, while the engine and the host it was built with still
    // exist.
    MemoryDumpSession session{rig.engine, host};
};

} // namespace

TEST_P(EngineDumpTest, EveryEntryHoldsTheImageAtItsAddress) {
    AnswerRanges();
    RunDump();
    const std::string path = session.State().writtenPath;
    EXPECT_EQ(path, std::string(std::getenv("HOME")) + "/dumps/MemoryDump.bin");
    const Bytes file = ReadFile(path);
    DumpContainerContents contents;
    std::string error;
    ASSERT_TRUE(ReadDumpContainer(file.data(), file.size(), contents, error)) << error;
    EXPECT_EQ(contents.trailerCode, -1);
    std::vector<std::pair<std::string, Bytes>> expected;
    switch (GetParam()) {
    case Form::MemoryTypes:
        expected = {{"sys_mem_0x00010000.bin", Slice(image, kBase, 0x12345)},
                    {"sys_mem_0x00030000.bin", Slice(image, kBase + 0x20000, 0x100)},
                    {"dsp_mem_0x00038000.bin", Slice(image, kBase + 0x28000, 0x800)}};
        break;
    case Form::ElementCounts: {
        // The buffer is a ring, written out from its pointer on. It spans 0x1000 bytes and the
        // pointer stands 0x400 into it, so the 0xC00 bytes up to the end come first and the 0x400
        // bytes before the pointer follow.
        Bytes ring = Slice(image, kBase + 0x2F400, 0xC00);
        const Bytes head = Slice(image, kBase + 0x2F000, 0x400);
        ring.insert(ring.end(), head.begin(), head.end());
        expected = {{"sys_mem_0x00010000.bin", Slice(image, kBase, 0x8000)},
                    {"dsp_mem_0x00020000.bin", Slice(image, kBase + 0x10000, 0x40)},
                    {"sla_mem.bin", ring}};
        break;
    }
    case Form::Legacy: {
        // The same unrolling for a ring of 0x200 bytes with its pointer at 0x80: 0x180 bytes, then
        // 0x80.
        Bytes ring = Slice(image, kBase + 0x20080, 0x180);
        const Bytes head = Slice(image, kBase + 0x20000, 0x80);
        ring.insert(ring.end(), head.begin(), head.end());
        // The order is that of the container, not of the report: the register block stands before
        // the DSP block. The last two names carry no ".bin" in this form.
        expected = {{"internal_ram.bin", Slice(image, kBase, 0x400)},
                    {"external_ram.bin", Slice(image, kBase + 0x1000, 0x9000)},
                    {"bb_reg_0.bin", Slice(image, kBase + 0x18000, 0x10)},
                    {"dsp_mem_0x00024000", Slice(image, kBase + 0x14000, 0x30)},
                    {"sla_mem", ring}};
        break;
    }
    }
    // Has to stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(contents.items.size(), expected.size());
    if (GetParam() != Form::Legacy) {
        EXPECT_EQ(contents.entryCount, expected.size()); // the table lists exactly the complete entries
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        Bytes content;
        ASSERT_TRUE(ExtractDumpItem(file.data(), file.size(), contents, contents.items[i], content, error)) << error;
        EXPECT_EQ(contents.items[i].name, expected[i].first);
        EXPECT_EQ(content, expected[i].second) << expected[i].first;
        if (GetParam() != Form::Legacy) {
            // The checksum covers the unpacked content. 1 is the value an Adler-32 sum starts
            // from.
            EXPECT_EQ(contents.items[i].checksum, uint32_t(adler32(1, content.data(), uInt(content.size()))));
        }
    }
    {
        std::lock_guard<std::mutex> lock(host.mutex);
        ASSERT_GE(host.lines.size(), 2u);
        EXPECT_EQ(host.lines.front(), "[Memory Dump] Start.");
        EXPECT_NE(std::find(host.lines.begin(), host.lines.end(), "[Memory Dump] Finish.Please see " + path + "."),
                  host.lines.end());
    }
    // An independent zlib reads every version-4 entry too.
    if (GetParam() != Form::Legacy && std::system("python3 -c 'import zlib' >/dev/null 2>&1") == 0) {
        // Works out the layout without the project's own reader. The header fields at offset 13
        // take 4 * 4 + 8 = 24 bytes, so the packed table starts at 37. Each entry has a masked
        // name length, the name, three words and the packed body, together 16 + nl + c bytes. The
        // last assertion demands that the entries end exactly with the file.
        const std::string script =
            "import struct,sys,zlib\n"
            "d=open(sys.argv[1],'rb').read()\n"
            "n,size,csize,ck,first=struct.unpack_from('<IIIIQ',d,13)\n"
            "t=zlib.decompress(d[37:37+csize])\n"
            "assert len(t)==size and zlib.adler32(t)==ck\n"
            "pos=first\n"
            "for i in range(n):\n"
            "  (sl,)=struct.unpack_from('<I',d,pos)\n"
            "  nl=sl^0x5A3C96E1\n"
            "  u,c,a=struct.unpack_from('<III',d,pos+4+nl)\n"
            "  body=zlib.decompress(d[pos+16+nl:pos+16+nl+c])\n"
            "  assert len(body)==u and zlib.adler32(body)==a\n"
            "  pos+=16+nl+c\n"
            "assert pos==len(d)\n";
        const std::string scriptPath = std::string(std::getenv("HOME")) + "/check.py";
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before python3 opens it.
        std::ofstream(scriptPath) << script;
        EXPECT_EQ(std::system(("python3 " + scriptPath + " " + path).c_str()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, EngineDumpTest, ::testing::Values(Form::MemoryTypes, Form::ElementCounts, Form::Legacy));

TEST(EngineDumpStaleAbort, AnAbortLeftFromAnEarlierWaitDoesNotEndTheNextRead) {
    BuilderEngine rig{BuilderEngine::Prepared{}};
    TestTargetDb db;
    PsFrameBuilder::DeclareHeaderTypes(db);
    db.TstCommands({{kRead, "unsigned char token; unsigned char pad[3]; unsigned int address; unsigned short "
                            "length; unsigned short pad2; unsigned int mem_type; unsigned int access_type"}});
    db.Struct("tst_read_memory_addr_report_struct",
              "kal_uint8 token; kal_uint8 encoded; kal_uint16 pad; kal_uint32 address; kal_uint32 length; "
              "kal_uint8 buf[4]");
    ASSERT_TRUE(db.LoadInto(rig.engine.primaryDb));
    rig.engine.waitTimes.limit = 60000;
    const Bytes image = Image();
    rig.target->AnswerMemoryReads(kRead, kBase, image);
    // A watchdog fired after its read had already come back.
    rig.engine.AbortWait();
    // Starts as zeros, which the image does not match: its first bytes are 0, 13 and 26. Equal
    // content can therefore only come from the read.
    Bytes buffer(64, 0);
    int out = -1;
    ASSERT_TRUE(rig.engine.ReadMemory(kBase, 64, 32, buffer.data(), false, 0, false, &out));
    EXPECT_EQ(buffer, Slice(image, kBase, 64));
}
