// The PS decoder on primitive frames: PS records decoded per second, live
// (stamped, counted, delivered to a receiver that copies each record, as the
// document's intake does) and re-decoded for a reader; plain, run-length
// coded and container primitives; the run-length decoder alone; and frames
// from the link through the frame splitter into the decoder.
#include <benchmark/benchmark.h>

#include <random>
#include <thread>
#include <vector>

#include "FrameEncoder.h"
#include "L1Statistics.h"
#include "PSStatistics.h"
#include "PrimitiveRle.h"
#include "PsFrameBuilder.h"
#include "RecordingReceivers.h"
#include "TestTargetDb.h"
#include "TraceDecoder.h"
#include "commFrame.h"

namespace {

// What the document's record intake costs: one heap copy per record.
struct CopyingReceiver : PsRecordReceiver {
    void OnPsRecord(const PS_Trc_Prim& record) override {
        auto* copy = new PS_Trc_Prim(record);
        // Handing the pointer to DoNotOptimize makes the allocation and copy observable; without
        // it the compiler could drop the new/delete pair and the copying cost would vanish from
        // the result.
        benchmark::DoNotOptimize(copy);
        delete copy;
        ++count;
    }
    // Never reset, so the checks that compare it with the iteration count need a Setup made afresh
    // for that benchmark run.
    int64_t count = 0;
};

// The constructor gives the decoder the addresses of sibling members, so a Setup has to stay where
// it was built and is passed by reference. The decoder is declared last and so destroyed first,
// while the database, statistics and receiver it was given still exist.
struct Setup {
    Setup() {
        // The header types must be declared before LoadInto, which carries the declarations over
        // into the database the decoder and the frame builder use.
        PsFrameBuilder::DeclareHeaders(decl);
        decl.LoadInto(db);
        decoder.SetPrimaryDb(&db);
        PsDecoderReceivers receivers;
        receivers.ps = &receiver;
        receivers.ps2 = &receiver;
        decoder.SetReceivers(receivers);
        decoder.SetStatistics(&stats);
    }
    // Primitives of varied modules, messages and sizes around `localBytes`.
    std::vector<PS_Trc_Prim> Records(size_t localBytes, bool runs) const {
        // The fixed seed gives the same 64 records for the same arguments, so runs and benchmarks
        // with equal sizes work on equal data.
        std::mt19937 rng(1);
        std::vector<PS_Trc_Prim> out;
        for (int i = 0; i < 64; ++i) {
            PS_Trc_Prim r;
            r.frameNumber = 1000u + static_cast<uint32_t>(i);
            r.timeStamp = 5000u + 3u * static_cast<uint32_t>(i);
            r.sfn = static_cast<uint16_t>(i);
            r.srcModId = 0x10u + static_cast<uint32_t>(i % 3);
            r.destModId = 0x11;
            r.sapId = 5;
            r.msgId = 0x100u + static_cast<uint32_t>(i);
            // The length lies between half and one and a half times localBytes: 256 gives 128 to
            // 384 bytes, 2048 gives 1024 to 3072.
            std::vector<uint8_t> local(localBytes / 2 + rng() % (localBytes + 1));
            // With runs set, blocks of 16 bytes alternate between random and zero (bytes 0-15
            // random, 16-31 zero), which gives the run-length coder something to shorten;
            // otherwise all bytes are random.
            for (size_t k = 0; k < local.size(); ++k)
                local[k] = runs && (k / 16) % 2 ? 0 : static_cast<uint8_t>(rng());
            r.SetLocalParam(local.data(), static_cast<uint16_t>(local.size()));
            const uint8_t peer[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
            // Records 0, 4, 8 and so on carry the 12 peer bytes, the others a length of zero, so
            // both shapes are in the mix.
            r.SetPeerMsg(peer, i % 4 == 0 ? 12 : 0);
            out.push_back(std::move(r));
        }
        return out;
    }

    TestTargetDb decl;
    TargetTypeDB db;
    PSStatistics stats; // no log: only the totals
    CopyingReceiver receiver;
    TraceDecoder decoder;
};

// Cycles through the prepared frames, one per iteration; frames must not be empty, since its size
// is the divisor of the index.
void DecodeFrames(benchmark::State& state, Setup& s, uint8_t type, const std::vector<Bytes>& frames,
                  bool redecode) {
    int64_t bytes = 0;
    size_t i = 0;
    for (auto _ : state) {
        const Bytes& f = frames[i++ % frames.size()];
        if (redecode) {
            // The clearing is inside the timed loop, so its cost is part of the re-decoding
            // figure.
            s.decoder.ClearPending(DecodeWorkArea::kViewReadBack);
            s.decoder.RedecodePSFrame(type, f.data(), static_cast<int>(f.size()),
                                      DecodeWorkArea::kViewReadBack);
        } else {
            s.decoder.DecodePSFrame(type, f.data(), static_cast<int>(f.size()), DecodeWorkArea::kLive, false,
                                    true);
        }
        bytes += static_cast<int64_t>(f.size());
    }
    // Live decoding must deliver exactly one record per frame, otherwise the rate would count work
    // that was not done. Re-decoding is left out of the check.
    if (!redecode && s.receiver.count != state.iterations())
        state.SkipWithError("not every frame gave a record");
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(bytes);
}

} // namespace

namespace {
// The frames of Setup::Records built by make(builder, record).
template <class Make>
std::vector<Bytes> MakeFrames(const Setup& s, int64_t localBytes, bool runs, Make make) {
    // The frames are all encoded here, before the timed loop starts, so building them costs the
    // measurement nothing.
    std::vector<Bytes> frames;
    PsFrameBuilder build(s.db);
    for (const PS_Trc_Prim& r : s.Records(static_cast<size_t>(localBytes), runs))
        frames.push_back(make(build, r));
    return frames;
}
Bytes PlainFrame(const PsFrameBuilder& build, const PS_Trc_Prim& r) {
    return build.Primitive(r);
}
} // namespace

static void BM_PsDecodePrimitive(benchmark::State& state) {
    Setup s;
    DecodeFrames(state, s, 96, MakeFrames(s, state.range(0), false, PlainFrame), false);
}
BENCHMARK(BM_PsDecodePrimitive)->Arg(32)->Arg(256);

static void BM_PsRedecodePrimitive(benchmark::State& state) {
    Setup s;
    DecodeFrames(state, s, 96, MakeFrames(s, state.range(0), false, PlainFrame), true);
}
BENCHMARK(BM_PsRedecodePrimitive)->Arg(32)->Arg(256);

static void BM_PsDecodeCompressedPrimitive(benchmark::State& state) {
    Setup s;
    const auto frames =
        MakeFrames(s, state.range(0), true, [](const PsFrameBuilder& build, const PS_Trc_Prim& r) {
            // The first peer flag follows the record: it is set only for those that have peer
            // bytes.
            return build.CompressedPrimitive(r, {true, 4, 8}, {r.peerLen != 0, 0, 0});
        });
    DecodeFrames(state, s, 133, frames, false);
}
BENCHMARK(BM_PsDecodeCompressedPrimitive)->Arg(256)->Arg(2048);

static void BM_PsDecodeContainer(benchmark::State& state) {
    Setup s;
    const auto frames =
        MakeFrames(s, state.range(0), true, [](const PsFrameBuilder& build, const PS_Trc_Prim& r) {
            // The division rounds down, so the first part takes the remainder and the four parts
            // add up to the whole: 130 bytes give chunks of 32 and a first part of 130 - 96 = 34.
            const size_t chunk = r.localLen / 4;
            return build.Container(r, 5, r.localLen - 3 * chunk, {chunk, chunk, chunk});
        });
    DecodeFrames(state, s, 132, frames, false);
}
BENCHMARK(BM_PsDecodeContainer)->Arg(256)->Arg(2048);

static void BM_DecompressPrimitiveRle(benchmark::State& state) {
    std::mt19937 rng(3);
    Bytes data(static_cast<size_t>(state.range(0)));
    for (size_t k = 0; k < data.size(); ++k)
        data[k] = (k / 32) % 2 ? 0 : static_cast<uint8_t>(rng());
    const Bytes coded = PsFrameBuilder::EncodeRle(data);
    // Large enough for the limit of 65535 passed below, and so for the largest input of 65532
    // bytes.
    std::vector<uint8_t> out(65536);
    for (auto _ : state) {
        bool ok = false;
        benchmark::DoNotOptimize(
            DecompressPrimitiveRLE(coded.data(), out.data(), static_cast<int>(coded.size()), 65535, ok));
    }
    // The rate counts bytes after expansion, not the coded bytes read.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_DecompressPrimitiveRle)->Arg(4096)->Arg(65532);

// Primitive frames on the wire (0x55 frames) through the frame splitter into
// the decoder: records per second of the whole PS receive path.
static void BM_PsSplitAndDecodePrimitives(benchmark::State& state) {
    Setup s;
    PsFrameBuilder build(s.db);
    FrameEncoder enc;
    Bytes stream;
    const std::vector<PS_Trc_Prim> records = s.Records(static_cast<size_t>(state.range(0)), false);
    constexpr int kFrames = 4096;
    // The records repeat in turn, so 4096 frames use each of the 64 records 64 times.
    for (int i = 0; i < kFrames; ++i) {
        const Bytes frame =
            enc.PsFrame(96, build.Primitive(records[static_cast<size_t>(i) % records.size()]));
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    L1Statistics l1;
    for (auto _ : state) {
        // An iteration reads the stream to its end, so source and splitter are made anew for the
        // next one, while the decoder and both statistics carry on across iterations.
        FrameStreamSource source(stream);
        commFrame splitter;
        splitter.SetStatistics(&l1, &s.stats);
        // Set before Run, because the end of the stream is what asks the splitter to stop and lets
        // Run return.
        source.SetOnEnd([&] { splitter.RequestStop(); });
        splitter.Setup(&source, nullptr, nullptr, nullptr, &OnPSFrame, &OnPSErrorText, &s.decoder, 0, false,
                       false);
        splitter.Run();
    }
    // The receiver counts over all iterations: three of them must give 3 * 4096 = 12288 records.
    if (s.receiver.count != state.iterations() * kFrames)
        state.SkipWithError("frames lost");
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_PsSplitAndDecodePrimitives)->Arg(64)->Unit(benchmark::kMillisecond);
