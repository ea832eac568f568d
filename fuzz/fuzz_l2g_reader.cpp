// The layer-2 coprocessor log reader on hostile bytes. Byte 0 picks the
// form: bit 0 set reads the rest as the plug-in's 1024-byte filter block
// (zero-filled), clear opens the rest as an .l2g file and reads its first
// records every way the views do. Nothing may read outside the file or the
// block (the sanitizers watch that), and the sizes the reader answers must
// follow the record's length.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzSeeds.h"
#include "L2CoproFilterBlock.h"
#include "L2CoproPluginStandinPaths.h"
#include "L2gFileBuilder.h"
#include "L2gFileReader.h"
#include "TestTargetDb.h"

namespace {

using fuzz_seeds::Check;
using B = L2gFileBuilder;

// Gives the reader a host that discards messages and log lines, so hostile files produce no
// output, and that answers database requests with a small type database holding a single enum
// entry.
class QuietHost : public L2CoproReaderHost {
public:
    QuietHost() { types_.Enum("DntUl2CoproVersion", "UL2_COPRO_VERSION_2"); }
    void ShowMessage(const std::string&) override {}
    void LogInfo(const std::string&) override {}
    const TargetTypeDB* TargetDatabase() override { return &types_.Db(); }

private:
    TestTypeDb types_;
};

std::string Str(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

// Reads at most 64 records, which bounds the run whatever count the file claims. Each record is
// fetched as a structure, as raw data in both forms, as text and through both searches.
void ReadRecords(L2gFileReader& reader) {
    const bool all[4] = {true, true, true, true};
    const int count = std::min(reader.GetRecordCount(), 64);
    for (int i = 0; i < count; ++i) {
        L2CoproRecord r;
        const bool read = reader.ReadRecord(i, r);
        std::vector<uint8_t> bytes;
        int size = 0;
        // Record data comes padded to whole 32-bit words while size keeps the true length: a
        // length of 5 gives 4 * ((5 + 3) / 4) = 8 bytes with size 5. Data may only be answered for
        // a record that ReadRecord also accepted.
        if (reader.GetRecordData(i, bytes, size, false)) {
            Check(read && size == r.length && bytes.size() == 4 * ((static_cast<size_t>(r.length) + 3) / 4));
        }
        // With the last argument true the buffer is 12 bytes longer and size counts all of it,
        // padding included: length 5 gives 20 for both.
        if (reader.GetRecordData(i, bytes, size, true)) {
            Check(read && static_cast<size_t>(size) == bytes.size() &&
                  bytes.size() == 4 * ((static_cast<size_t>(r.length) + 3) / 4) + 12);
        }
        (void)reader.GetRecordText(i);
        (void)reader.GetSummaryText(i, all);
        (void)reader.FindText("pdu", i, false, true, all);
        bool syntaxError = false;
        (void)reader.MatchRawData("[1]=0x00ff", i, false, syntaxError);
        (void)reader.MatchRawData("[0]=0x", i, true, syntaxError);
        // The flag is tested after the second pattern, so "0x" without digits must not count as a
        // syntax error.
        Check(!syntaxError);
    }
}

} // namespace

// Writes the starting inputs when asked to. Each begins with the form byte that the run tests: 0
// for the two log files, 1 for the filter block.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        B mixed;
        mixed.Record(3, B::TimeStamp(1000))
            .Record(3, B::Frame(0x01, {1, 2, 3, 4, 5, 6}))
            .Record(4, B::Frame(0x02, {1, 2, 3, 4, 5, 6, 7, 8}, 0, {1, 3}))
            .Record(3, B::Error(0xE6, (3u << 24) | 8, {0x11223344, 0x55667788}))
            .Record(4, B::Error(0xE9, (1u << 24) | (2u << 16)))
            .TargetTime(1, 1000)
            .LocalTime(0, 0x01DA000000000000ull);
        // The zero byte is built by count because a "\0" literal would convert to an empty string
        // and the form byte would be lost.
        write("mixed_v2", std::string(1, '\0') + Str(mixed.Bytes()));
        B v1(1);
        v1.Record(0, B::Frame(0x10, {0xAA, 0xBB})).Record(0, B::TimeStamp(5));
        write("plain_v1", std::string(1, '\0') + Str(v1.Bytes()));
        std::string block(1024, '\0');
        block[0] = 1;
        block.replace(4, 3, "MAC");
        block[36] = 1;
        write("filter_block", std::string(1, '\x01') + block);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    if (data[0] & 1) {
        // Zero-filling and the bounded copy give the parser a full block for any input: a short
        // one leaves zeros behind it, and bytes beyond the block size are dropped.
        uint8_t block[L2CoproLogReader::kFilterBlockSize] = {};
        std::memcpy(block, data + 1, std::min(size - 1, sizeof block));
        std::vector<L2CoproFilterGroup> groups;
        std::vector<L2CoproLengthFilter> lengths;
        ParseL2CoproFilterInfo(block, groups, lengths);
        Check(lengths.size() <= 10);
        uint8_t setting[L2CoproLogReader::kFilterBlockSize];
        // The parsed groups and lengths go back through the builder, so it is run on whatever the
        // parser let through.
        BuildL2CoproFilterSetting(groups, lengths, setting);
        return 0;
    }
    // One reader serves all inputs, which spares setting up the host and the plug-in path each
    // time. It therefore still carries state from the previous file when the next is opened.
    static std::unique_ptr<L2gFileReader> reader = [] {
        auto r = std::make_unique<L2gFileReader>(std::make_unique<QuietHost>());
        r->SetDllPath(LUMBRIX_L2COPRO_PLUGIN_FULL);
        return r;
    }();
    const std::string path = fuzz_seeds::ScratchFile("fuzz.l2g", data + 1, size - 1);
    if (reader->OpenL2gFile(path))
        ReadRecords(*reader);
    else
        Check(reader->GetRecordCount() == 0);
    return 0;
}
