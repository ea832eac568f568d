// The escape decoder over 32-byte blocks. Everything this source builds
// from FrameScanDecode.h is made for AVX2 (the target option below), and the
// program calls it only on a processor that has AVX2 (see DecodeEscaped).
#include "FrameScan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if LUMBRIX_AVX2_SCAN
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "FrameScanDecode.h"

namespace {
inline __m256i Load32(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// 32 bytes at a time up to the block holding the first of N stop bytes; a
// tail of fewer than 32 bytes goes the 16-byte way.
template <int N> class Avx2Scan {
public:
    explicit Avx2Scan(const ScanStops& stops)
        : tail_(stops), s0_(_mm256_broadcastsi128_si256(Load16(stops.lanes[0]))),
          s1_(_mm256_broadcastsi128_si256(Load16(stops.lanes[1]))),
          s2_(_mm256_broadcastsi128_si256(Load16(stops.lanes[2]))) {}

    // As Sse2Scan, with 32 bytes of room in out beyond n.
    int operator()(const uint8_t* in, uint8_t* out, int n, int readable) {
        __m256i acc = acc_; // a local: the loop must not go through memory
        int j = 0;
        for (; j + 32 <= n; j += 32) {
            const __m256i v = Load32(in + j);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), v);
            if constexpr (N > 0) {
                if (const uint32_t mask = StopMask(v)) {
                    const int k = std::countr_zero(mask);
                    acc_ = _mm256_xor_si256(acc, _mm256_and_si256(v, Load32(kKeep + 32 - k)));
                    return j + k;
                }
            }
            acc = _mm256_xor_si256(acc, v);
        }
        if (readable - j >= 32) {
            // The last block of the run: a stop is forced at n (n - j < 32).
            const __m256i v = Load32(in + j);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), v);
            const int t = std::countr_zero(StopMask(v) | (1u << (n - j)));
            acc_ = _mm256_xor_si256(acc, _mm256_and_si256(v, Load32(kKeep + 32 - t)));
            return j + t;
        }
        acc_ = acc;
        return j + tail_(in + j, out + j, n - j, readable - j);
    }
    uint8_t Fold() const {
        const __m128i folded =
            _mm_xor_si128(_mm256_castsi256_si128(acc_), _mm256_extracti128_si256(acc_, 1));
        return static_cast<uint8_t>(FoldBytes(folded) ^ tail_.Fold());
    }

private:
    // 32 ones, then 32 zeros: the 32 bytes at kKeep + 32 - n keep the first
    // n bytes of a block.
    static constexpr uint8_t kKeep[64] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

    uint32_t StopMask(__m256i v) const {
        if constexpr (N == 0)
            return 0;
        __m256i hit = _mm256_cmpeq_epi8(v, s0_);
        if constexpr (N > 1)
            hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(v, s1_));
        if constexpr (N > 2)
            hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(v, s2_));
        return static_cast<uint32_t>(_mm256_movemask_epi8(hit));
    }

    Sse2Scan<N> tail_;
    __m256i s0_, s1_, s2_;
    __m256i acc_ = _mm256_setzero_si256();
};
} // namespace

int DecodeEscapedAvx2(const uint8_t* in, int avail, uint8_t* out, int& want, const EscapeRules& rules, uint8_t& x,
                      int& produced) {
    return DecodeByStopCount<Avx2Scan>(in, avail, out, want, rules, x, produced);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
