// GDI snapshots: reading and composing a report of 2 LCDs x 4 layers of
// 480 x 800 (FORMAT_16, two buffers per layer), plain and run-length
// compressed: headers, buffers, rotation, display images and composition,
// as the layer view does for one selected snapshot (goal: under 100 ms).
// Assembling a 2 MB target file whose 512-byte chunks lie among a million PS
// records of a capture, read back through the document's PS store and its
// capture file (goal: under 1 s).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <filesystem>
#include <string>

#include "ByteStream.h"
#include "DecodedRecords.h"
#include "GDI_LCD_Info.h"
#include "GDI_Layer_Info.h"
#include "GdiSnapshotAssembler.h"
#include "BenchDocHost.h"
#include "PsStoreGdiSource.h"

namespace {

// Holds two separate benchmarks. In the first, BuildReport writes a report into memory and
// ShowReport parses and composes it; the fields carry no tags, so the order and widths written
// must match what the readers take. In the second, AssemblyRig fills a capture in which file
// chunks lie between traces, and AssembleTargetFile collects them into a local file whose size is
// then checked with the timer paused.
constexpr uint16_t kW = 480;
constexpr uint16_t kH = 800;
constexpr int kLcds = 2;
constexpr int kLayersPerLcd = 4;

// A picture with flat areas and a gradient, as a handset screen has.
uint16_t PixelAt(int layer, int x, int y) {
    // The top 100 rows and about a third of the 40 x 40 blocks are flat and pack into runs; the
    // gradient changes by 7 from pixel to pixel and packs as literals. For layer 0, (0, 120) gives
    // 0 + 3, divisible by 3, so 0x1234; (40, 120) gives 1 + 3, so 280 + 360 = 640.
    if (y < 100 || (x / 40 + y / 40 + layer) % 3 == 0)
        return static_cast<uint16_t>(0x1234 + layer);
    return static_cast<uint16_t>((x * 7 + y * 3 + layer) & 0xFFFF);
}

// Runs of one unit (control 1..210) and literal groups (211..255).
void Compress(const std::vector<uint16_t>& units, ByteWriter& w) {
    size_t i = 0;
    while (i < units.size()) {
        size_t same = 1;
        while (i + same < units.size() && same < 210 && units[i + same] == units[i])
            ++same;
        if (same >= 2) {
            w.U8(static_cast<uint8_t>(same));
            w.U16(units[i]);
            i += same;
            continue;
        }
        size_t literal = 1;
        // A literal group ends at 45 units, as 210 + 45 = 255 is the largest control byte, or just
        // before two equal units, which start a run of their own. Units A B C C become 212 A B,
        // then 2 C. The inner bound check lets the very last unit join the group instead of being
        // compared past the end.
        while (i + literal < units.size() && literal < 45 &&
               !(i + literal + 1 < units.size() && units[i + literal] == units[i + literal + 1]))
            ++literal;
        w.U8(static_cast<uint8_t>(210 + literal));
        for (size_t k = 0; k < literal; ++k)
            w.U16(units[i + k]);
        i += literal;
    }
}

std::vector<uint8_t> BuildReport(bool packed) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    w.U8(kLcds);
    w.U8(kLcds * kLayersPerLcd);
    for (int i = 0; i < kLcds; ++i) {
        // The length counts its own two bytes: 2 + 8 + 2 + 16 + 1 = 29, plus one byte for each
        // layer index, so 33 here.
        w.U16(29 + kLayersPerLcd);
        w.U32(kW);
        w.U32(kH);
        w.U8(kLayersPerLcd);
        w.U8(FORMAT_16);
        w.U32(0), w.U32(0), w.U32(kW - 1), w.U32(kH - 1);
        w.U8(static_cast<uint8_t>(i)); // the second LCD turned by 90 degrees
        for (int j = 0; j < kLayersPerLcd; ++j)
            w.U8(static_cast<uint8_t>(i * kLayersPerLcd + j));
    }
    // Layers of the turned LCD are 480 x 480 squares, whose width and height stay the same under a
    // quarter turn.
    const uint16_t side = kW < kH ? kW : kH;
    for (int j = 0; j < kLcds * kLayersPerLcd; ++j) {
        const bool turned = j >= kLayersPerLcd;
        // Fixed header length, again including these two bytes.
        w.U16(40);
        w.U32(0);
        w.U16(turned ? side : kW);
        w.U16(turned ? side : kH);
        w.I16(0), w.I16(0), w.I16(static_cast<int16_t>(kW - 1)), w.I16(static_cast<int16_t>(kH - 1));
        w.U8(FORMAT_16);
        w.U32(0), w.U32(0);
        w.U32(0), w.U32(0xF800);
        w.U8(128);
        w.U8(turned ? 1 : 0);
        w.U8(j % 2);  // source key on every other layer
        w.U8(j == 3); // one layer with opacity
        w.U8(2);      // bytes per pixel
    }
    for (int j = 0; j < kLcds * kLayersPerLcd; ++j) {
        const bool turned = j >= kLayersPerLcd;
        const int lw = turned ? side : kW, lh = turned ? side : kH;
        for (int k = 0; k < 2; ++k) {
            std::vector<uint16_t> units;
            units.reserve(static_cast<size_t>(lw) * lh);
            for (int y = 0; y < lh; ++y)
                for (int x = 0; x < lw; ++x)
                    units.push_back(PixelAt(j + k, x, y));
            // The size is that of the unpacked pixels in both forms, 768000 bytes for a 480 x 800
            // layer; the packed length is not written.
            w.U32(static_cast<uint32_t>(units.size() * 2));
            if (packed) {
                Compress(units, w);
            } else {
                for (uint16_t u : units)
                    w.U16(u);
            }
        }
    }
    return out;
}

void ShowReport(const std::vector<uint8_t>& report, bool packed, benchmark::State& state) {
    ByteReader in(report);
    const int lcdCount = in.U8();
    const int layerCount = in.U8();
    std::vector<std::unique_ptr<GDI_LCD_Info>> lcds;
    std::vector<std::unique_ptr<GDI_Layer_Info>> owned;
    // Plain pointers into owned, which keeps the layers alive. They stay valid while owned grows,
    // because only the unique_ptrs move.
    std::vector<GDI_Layer_Info*> layers;
    for (int i = 0; i < lcdCount; ++i) {
        lcds.push_back(std::make_unique<GDI_LCD_Info>());
        lcds.back()->ReadHeader(&in);
    }
    for (int i = 0; i < layerCount; ++i) {
        owned.push_back(std::make_unique<GDI_Layer_Info>());
        owned.back()->ReadHeader(&in, true);
        layers.push_back(owned.back().get());
    }
    for (GDI_Layer_Info* l : layers)
        for (int k = 0; k < 2; ++k) {
            // Buffers follow one another without an index, so they must be read layer by layer,
            // buffer 0 before buffer 1, as BuildReport wrote them.
            const bool ok = packed ? l->ReadPackedImage(&in, k, l->bytesPerPixel) : l->ReadImage(&in, k);
            if (!ok)
                state.SkipWithError("buffer not read");
        }
    for (auto& lcd : lcds) {
        // The order matters: the layers must be resolved before the loop goes through them, and
        // rotation is applied before the effective size is used. Composition comes last, once
        // every layer has its display images.
        lcd->ResolveLayers(layers);
        lcd->ApplyRotation();
        for (GDI_Layer_Info* l : lcd->layers) {
            l->ApplyGeometry(lcd->effectiveWidth, lcd->effectiveHeight);
            l->BuildDisplayImages(static_cast<uint32_t>(lcd->effectiveWidth),
                                  static_cast<uint32_t>(lcd->effectiveHeight));
        }
        lcd->Compose();
        benchmark::DoNotOptimize(lcd->composedImage->data());
    }
}

void BM_GdiSnapshotShow(benchmark::State& state) {
    const bool packed = state.range(0) != 0;
    const std::vector<uint8_t> report = BuildReport(packed);
    for (auto _ : state)
        ShowReport(report, packed, state);
    state.SetItemsProcessed(state.iterations());
    // Counts report bytes, so the packed case is rated on its smaller packed size; compare the two
    // cases by time.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(report.size()));
    state.counters["report_bytes"] = static_cast<double>(report.size());
}
BENCHMARK(BM_GdiSnapshotShow)->ArgName("rle")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

constexpr int64_t kCaptureRecords = 1'000'000;
constexpr size_t kFileBytes = 2 * 1024 * 1024 + 100; // ends with a short chunk
constexpr size_t kChunk = 512;
constexpr const char* kTargetPath = "C:\\GDILog\\7_0_0.raw";

// A capture of a million PS records with the file's chunks spread evenly
// among ordinary traces.
struct AssemblyRig : BenchCapture {
    AssemblyRig() : BenchCapture("lumbrix-gdi-assembly-bench") {
        std::vector<uint8_t> path;
        // The path is stored as 16-bit units, low byte first, without a terminator.
        for (const char* c = kTargetPath; *c; ++c)
            path.push_back(static_cast<uint8_t>(*c)), path.push_back(0);
        const size_t chunks = (kFileBytes + kChunk - 1) / kChunk;
        // 2097252 bytes make 4097 chunks, one in every 244 records. The last falls on record
        // 999667, so all of them fit into the million.
        const int64_t every = kCaptureRecords / static_cast<int64_t>(chunks);
        PS_Trc_Prim trace;
        trace.kind = kPsTrace;
        trace.text = "PS benchmark trace of a protocol module";
        std::vector<uint8_t> data(kChunk);
        size_t chunk = 0;
        for (int64_t i = 0; i < kCaptureRecords; ++i) {
            if (i % every == every - 1 && chunk < chunks) {
                const size_t at = chunk * kChunk;
                // 512 for all chunks but the last, which has 100.
                const size_t size = std::min(kChunk, kFileBytes - at);
                for (size_t k = 0; k < size; ++k)
                    data[k] = static_cast<uint8_t>(at + k);
                PS_Trc_Prim record;
                record.kind = kPsFileTransfer;
                // The message id carries the chunk's offset in the file: 0, 512, 1024 and so on.
                record.msgId = static_cast<uint32_t>(at);
                record.SetLocalParam(path.data(), static_cast<uint16_t>(path.size()));
                record.SetPeerMsg(data.data(), static_cast<uint16_t>(size));
                doc.Intake().OnPsRecord(record);
                ++chunk;
            } else {
                trace.msgId = static_cast<uint32_t>(i);
                doc.Intake().OnPsRecord(trace);
            }
        }
    }
};

} // namespace

static void BM_GdiFileAssembly(benchmark::State& state) {
    AssemblyRig rig;
    PsStoreGdiSource source(rig.doc.Hub().GetPsDB());
    const std::string local = rig.dir.Path() + "/7_0_0.raw";
    for (auto _ : state) {
        int64_t cursor = 0;
        if (AssembleTargetFile(source, kTargetPath, local, &cursor, true) != GdiAssembly::kDone)
            state.SkipWithError("not assembled");
        // The check and the removal stay out of the timing; removing the file makes each iteration
        // create it anew.
        state.PauseTiming();
        if (std::filesystem::file_size(local) != kFileBytes)
            state.SkipWithError("wrong size");
        std::filesystem::remove(local);
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(source.Count());
    state.counters["file_bytes"] = static_cast<double>(kFileBytes);
}
BENCHMARK(BM_GdiFileAssembly)->Unit(benchmark::kMillisecond)->Iterations(3);
