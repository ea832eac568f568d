/*
 * Generates a synthetic record file on the first request for a name and hands out readers for it.
 * The writer streams records through a memory buffer while collecting their positions and two time
 * tables, appends these as an index, and then goes back to fill in the index position in the
 * header. Later requests for the name get the stored path without writing. A reader owns its small
 * host object, which supplies the type database and prints messages.
 */
#include "L2gBenchFile.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "ByteStream.h"
#include "L2CoproPluginStandinPaths.h"
#include "L2gFileBuilder.h"
#include "L2gFileReader.h"
#include "TempDir.h"
#include "TestTargetDb.h"

namespace {

TempDir& L2gBenchFolder() {
    static TempDir dir("lumbrix-l2g-bench");
    return dir;
}

std::string WriteL2gBenchFile(const std::string& p, int64_t records) {
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f)
        return p;
    std::vector<uint8_t> out;
    out.reserve(2u << 20);
    ByteWriter w(&out);
    for (char c : {'L', '2', 'C', 'P'})
        w.U8(static_cast<uint8_t>(c));
    w.U32(2);
    // Holds the place of the index position at offset 8, unknown until the records are written.
    w.U64(0);
    std::vector<uint64_t> positions;
    positions.reserve(static_cast<size_t>(records));
    L2gFileBuilder::TargetTimes targetTimes;
    L2gFileBuilder::LocalTimes localTimes;
    uint64_t at = 0;
    std::vector<uint8_t> payload;
    for (int64_t i = 0; i < records; ++i) {
        // Bytes already flushed plus bytes still buffered give the file offset; the first record
        // lands at 16, right after the header.
        positions.push_back(at + out.size());
        const uint8_t channel = static_cast<uint8_t>(i % 3);
        w.U8(channel);
        std::vector<uint32_t> words;
        if (i % 100 == 0) {
            words = L2gFileBuilder::TimeStamp(static_cast<uint32_t>(i / 100));
            targetTimes.emplace_back(static_cast<int32_t>(i), static_cast<uint32_t>(i / 100));
        } else {
            // For i = 37 this is 6 bytes of 0x25, on channel 1.
            payload.assign(static_cast<size_t>(5 + i % 36), static_cast<uint8_t>(i));
            words = L2gFileBuilder::Frame(static_cast<uint8_t>(1 + i % 16), payload);
        }
        if (i % 1000 == 0)
            localTimes.emplace_back(static_cast<int32_t>(i), 0x01DA000000000000ull + static_cast<uint64_t>(i));
        for (uint32_t word : words)
            w.U32(word);
        if (out.size() > (1u << 20)) {
            std::fwrite(out.data(), 1, out.size(), f);
            at += out.size();
            out.clear();
        }
    }
    // Taken before AppendIndex grows the buffer, so it points at the start of the index.
    const uint64_t index = at + out.size();
    L2gFileBuilder::AppendIndex(out, positions, targetTimes, localTimes);
    std::fwrite(out.data(), 1, out.size(), f);
    uint8_t head[8];
    StoreLe64(head, index);
    std::fseek(f, 8, SEEK_SET);
    std::fwrite(head, 1, 8, f);
    std::fclose(f);
    return p;
}

class L2gBenchHost : public L2CoproReaderHost {
public:
    L2gBenchHost() { types_.Enum("DntUl2CoproVersion", "UL2_COPRO_VERSION_2"); }
    // Goes to stderr to stay out of the benchmark report on stdout.
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "l2g bench: %s\n", text.c_str()); }
    void LogInfo(const std::string&) override {}
    const TargetTypeDB* TargetDatabase() override { return &types_.Db(); }

private:
    TestTypeDb types_;
};

} // namespace

const std::string& L2gBenchFile(const std::string& name, int64_t records) {
    static std::mutex lock;
    static std::map<std::string, std::string> made;
    // Held during the write too, so a second thread waits for the finished file.
    std::lock_guard<std::mutex> guard(lock);
    // The name alone is the key; records counts only when the file is first made.
    auto it = made.find(name);
    if (it == made.end())
        it = made.emplace(name, WriteL2gBenchFile(L2gBenchFolder().File(name), records)).first;
    return it->second;
}

std::unique_ptr<L2gFileReader> NewL2gBenchReader(const std::string& path) {
    auto reader = std::make_unique<L2gFileReader>(std::make_unique<L2gBenchHost>());
    reader->SetDllPath(LUMBRIX_L2COPRO_PLUGIN_FULL);
    if (!path.empty())
        reader->OpenL2gFile(path);
    return reader;
}
