#pragma once
// The escape decoder of the frame splitter and the plain-run scans it runs
// over, for the sources that build it for one instruction set each (see
// FrameScan.cpp and FrameScanAvx2.cpp). Everything here is local to the
// source that includes it, so each gets code for its own instruction set.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "FrameScan.h"

namespace {
constexpr bool Decode77(uint8_t mode, uint8_t second, uint8_t& out) {
    if (mode == 1) {
        switch (second) {
        case 0x01:
            out = 0x11;
            return true;
        case 0x02:
            out = 0x13;
            return true;
        case 0x03:
            out = 0x77;
            return true;
        default:
            return false;
        }
    }
    switch (second) {
    case 0xEE:
        out = 0x11;
        return true;
    case 0xEC:
        out = 0x13;
        return true;
    case 0x88:
        out = 0x77;
        return true;
    default:
        return false;
    }
}

constexpr uint8_t kScanLeadL1 = 0xA5;
constexpr uint8_t kScanEscape5A = 0x5A;
constexpr uint8_t kScanEscape77 = 0x77;

// XOR of the eight bytes of a word.
inline uint8_t FoldBytes(uint64_t w) {
    w ^= w >> 32;
    w ^= w >> 16;
    w ^= w >> 8;
    return static_cast<uint8_t>(w);
}

// The portable scan: eight bytes at a time while none is a stop byte, then
// byte by byte.
class PortableScan {
public:
    explicit PortableScan(const ScanStops& stops) : stops_(stops) {
        for (int i = 0; i < stops.count; ++i)
            std::memcpy(&patterns_[i], stops.lanes[i], 8);
    }

    // Copies in[0..n) to out up to the first stop byte, folds the copied
    // bytes into the running XOR (see Fold) and returns their count.
    int operator()(const uint8_t* in, uint8_t* out, int n, int /*readable*/ = 0) {
        uint64_t folded = folded_;
        int j = 0;
        while (j + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, in + j, 8);
            uint64_t hit = 0;
            for (int i = 0; i < stops_.count; ++i) {
                const uint64_t t = w ^ patterns_[i];
                hit |= (t - kOnes) & ~t & kHighs; // nonzero when a byte of t is 0
            }
            if (hit)
                break;
            std::memcpy(out + j, &w, 8);
            folded ^= w;
            j += 8;
        }
        uint8_t v = 0;
        while (j < n && !IsStop(in[j])) {
            out[j] = in[j];
            v ^= in[j];
            ++j;
        }
        folded_ = folded ^ v;
        return j;
    }
    // The XOR of every byte copied so far.
    uint8_t Fold() const { return FoldBytes(folded_); }

private:
    static constexpr uint64_t kOnes = 0x0101010101010101ull;
    static constexpr uint64_t kHighs = 0x8080808080808080ull;

    bool IsStop(uint8_t b) const {
        for (int i = 0; i < stops_.count; ++i)
            if (b == stops_.bytes[i])
                return true;
        return false;
    }

    const ScanStops& stops_;
    uint64_t patterns_[3] = {};
    uint64_t folded_ = 0;
};

#if defined(__SSE2__)
inline __m128i Load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline uint8_t FoldBytes(__m128i v) {
    v = _mm_xor_si128(v, _mm_srli_si128(v, 8));
    v = _mm_xor_si128(v, _mm_srli_si128(v, 4));
    v = _mm_xor_si128(v, _mm_srli_si128(v, 2));
    v = _mm_xor_si128(v, _mm_srli_si128(v, 1));
    return static_cast<uint8_t>(_mm_cvtsi128_si32(v));
}

// 16 bytes at a time up to the block holding the first of N stop bytes; a
// tail of fewer than 16 bytes goes the portable way.
template <int N> class Sse2Scan {
public:
    explicit Sse2Scan(const ScanStops& stops)
        : tail_(stops), s0_(Load16(stops.lanes[0])), s1_(Load16(stops.lanes[1])), s2_(Load16(stops.lanes[2])) {}

    // As PortableScan; `readable` (at least n) bytes may be read from in,
    // and out has 16 bytes of room beyond n.
    int operator()(const uint8_t* in, uint8_t* out, int n, int readable) {
        __m128i acc = acc_; // a local: the loop must not go through memory
        int j = 0;
        for (; j + 16 <= n; j += 16) {
            const __m128i v = Load16(in + j);
            // All 16 bytes are stored (out has room up to n).
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), v);
            if constexpr (N > 0) {
                if (const int mask = StopMask(v)) {
                    // Only the bytes before the first stop are plain.
                    const int k = std::countr_zero(static_cast<unsigned>(mask));
                    acc_ = _mm_xor_si128(acc, _mm_and_si128(v, Load16(kKeep + 16 - k)));
                    return j + k;
                }
            }
            acc = _mm_xor_si128(acc, v);
        }
        if (readable - j >= 16) {
            // The last block of the run: a stop is forced at n, so no loop
            // and no branch on where the run ends.
            const __m128i v = Load16(in + j);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), v);
            const int t = std::countr_zero(static_cast<unsigned>(StopMask(v)) | (1u << (n - j)));
            acc_ = _mm_xor_si128(acc, _mm_and_si128(v, Load16(kKeep + 16 - t)));
            return j + t;
        }
        acc_ = acc;
        return j + tail_(in + j, out + j, n - j);
    }
    uint8_t Fold() const { return static_cast<uint8_t>(FoldBytes(acc_) ^ tail_.Fold()); }

private:
    // 16 ones, then 16 zeros: the 16 bytes at kKeep + 16 - n keep the first
    // n bytes of a block.
    static constexpr uint8_t kKeep[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

    int StopMask(__m128i v) const {
        if constexpr (N == 0)
            return 0;
        __m128i hit = _mm_cmpeq_epi8(v, s0_);
        if constexpr (N > 1)
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, s1_));
        if constexpr (N > 2)
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, s2_));
        return _mm_movemask_epi8(hit);
    }

    PortableScan tail_;
    __m128i s0_, s1_, s2_;
    __m128i acc_ = _mm_setzero_si128();
};
#endif

// What the second byte of an escape stands for: the byte, and kValid when
// the pair is an escape at all.
constexpr uint16_t kValid = 0x100;
struct EscapeTables {
    uint16_t after5A[256] = {};
    uint16_t after77[3][256] = {}; // by escape mode; mode 0 has no escapes
};
constexpr EscapeTables MakeEscapeTables() {
    EscapeTables t;
    t.after5A[0x01] = kValid | kScanLeadL1;
    t.after5A[kScanEscape5A] = kValid | kScanEscape5A;
    for (int mode = 1; mode <= 2; ++mode)
        for (int second = 0; second < 256; ++second) {
            uint8_t b = 0;
            if (Decode77(static_cast<uint8_t>(mode), static_cast<uint8_t>(second), b))
                t.after77[mode][second] = kValid | b;
        }
    return t;
}
constexpr EscapeTables kEscapeTables = MakeEscapeTables();

// The escape decoder over any scan of the plain runs. The escapes are
// looked up, not branched on: their kinds come in no order a predictor
// could learn.
template <class Scan>
int Decode(Scan& scan, const uint8_t* in, int avail, uint8_t* out, int& want, const EscapeRules& rules,
           uint8_t& x, int& produced) {
    const uint16_t* after77 = kEscapeTables.after77[rules.mode77 <= 2 ? rules.mode77 : 2];
    const bool escapes5A = rules.escapes5A;
    const int counted = rules.counted ? 1 : 0;
    int i = 0;
    int k = 0;
    int left = want;
    uint8_t v = 0; // the escaped bytes; the scan folds the plain ones
    while (left > 0) {
        const int n = scan(in + i, out + k, std::min(avail - i, left), avail - i);
        i += n;
        k += n;
        left -= n;
        if (left <= 0 || i + 1 >= avail)
            break; // done, or no room for a whole escape
        const uint8_t first = in[i];
        const uint8_t second = in[i + 1];
        const bool is5A = first == kScanEscape5A && escapes5A;
        const uint16_t e5A = is5A ? kEscapeTables.after5A[second] : 0;
        const uint16_t e77 = first == kScanEscape77 ? after77[second] : 0;
        const uint16_t e = e5A | e77;
        if (!(e & kValid))
            break; // a raw 0xA5 or an invalid escape
        const uint8_t b = static_cast<uint8_t>(e);
        out[k++] = b;
        v ^= b;
        left -= 1 + (is5A ? counted : 0);
        i += 2;
    }
    x ^= static_cast<uint8_t>(v ^ scan.Fold());
    want = left;
    produced = k;
    return i;
}

#if defined(__SSE2__)
// Decode over the scan of the given width made for the rules' stop count.
template <template <int> class Scan>
int DecodeByStopCount(const uint8_t* in, int avail, uint8_t* out, int& want, const EscapeRules& rules, uint8_t& x,
                      int& produced) {
    switch (rules.stops.count) {
    case 0: {
        Scan<0> scan(rules.stops);
        return Decode(scan, in, avail, out, want, rules, x, produced);
    }
    case 1: {
        Scan<1> scan(rules.stops);
        return Decode(scan, in, avail, out, want, rules, x, produced);
    }
    case 2: {
        Scan<2> scan(rules.stops);
        return Decode(scan, in, avail, out, want, rules, x, produced);
    }
    default: {
        Scan<3> scan(rules.stops);
        return Decode(scan, in, avail, out, want, rules, x, produced);
    }
    }
}
#endif
} // namespace

