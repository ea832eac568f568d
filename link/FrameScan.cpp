#include "FrameScan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ByteStream.h"
#include "FrameScanDecode.h"

namespace {
constexpr bool IsFrameLead(uint8_t b) {
    return (b >= 0x55 && b <= 0x59) || b == 0xA5 || b == 0xA6 || b == 'G';
}

} // namespace

ScanStops::ScanStops(std::initializer_list<uint8_t> stops) {
    for (const uint8_t b : stops)
        if (count < 3)
            bytes[count++] = b;
    for (int i = 0; i < 3; ++i)
        std::memset(lanes[i], bytes[i < count ? i : 0], sizeof lanes[i]);
}

bool DecodeEscape77(uint8_t mode, uint8_t second, uint8_t& out) {
    return Decode77(mode, second, out);
}

int DecodeEscapedPortable(const uint8_t* in, int avail, uint8_t* out, int& want, const EscapeRules& rules,
                          uint8_t& x, int& produced) {
    PortableScan scan(rules.stops);
    return Decode(scan, in, avail, out, want, rules, x, produced);
}

int DecodeEscapedSse2(const uint8_t* in, int avail, uint8_t* out, int& want, const EscapeRules& rules, uint8_t& x,
                      int& produced) {
#if defined(__SSE2__)
    return DecodeByStopCount<Sse2Scan>(in, avail, out, want, rules, x, produced);
#else
    return DecodeEscapedPortable(in, avail, out, want, rules, x, produced);
#endif
}

int DecodeEscaped(const uint8_t* in, int avail, uint8_t* out, int& want, const EscapeRules& rules, uint8_t& x,
                  int& produced) {
#if LUMBRIX_AVX2_SCAN
    // Asked once; the processor's features are read first, so that a call
    // made before the program's constructors have run gets the answer too.
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    if (avx2)
        return DecodeEscapedAvx2(in, avail, out, want, rules, x, produced);
#endif
    return DecodeEscapedSse2(in, avail, out, want, rules, x, produced);
}

namespace {
// Whether p[i] may open a frame, or (kBusRecords) a bus-monitor record:
// p[i + 2] is 'E' and p[i + 3] is 0xC2 or 0xC3.
template <bool kBusRecords> bool IsStart(const uint8_t* p, int i) {
    return IsFrameLead(p[i]) || (kBusRecords && p[i + 2] == 'E' && (p[i + 3] == 0xC2 || p[i + 3] == 0xC3));
}

// The bus-monitor pattern reaches three bytes on: those bytes are not scanned.
template <bool kBusRecords> int FindStartPortable(const uint8_t* p, int n) {
    const int end = kBusRecords ? std::max(n - 3, 0) : n;
    int i = 0;
    while (i < end && !IsStart<kBusRecords>(p, i))
        ++i;
    return i;
}

template <bool kBusRecords> int FindStart(const uint8_t* p, int n) {
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi8(0x55);
    const __m128i high = _mm_set1_epi8(0x59);
    const __m128i l1 = _mm_set1_epi8(static_cast<char>(0xA5));
    const __m128i l1NoCheck = _mm_set1_epi8(static_cast<char>(0xA6));
    const __m128i asmLead = _mm_set1_epi8('G');
    const __m128i e = _mm_set1_epi8('E');
    const __m128i c2 = _mm_set1_epi8(static_cast<char>(0xC2));
    const __m128i c3 = _mm_set1_epi8(static_cast<char>(0xC3));
    // A block is scanned when its bytes (and the three after it) are there.
    constexpr int kReach = kBusRecords ? 19 : 16;
    int i = 0;
    for (; i + kReach <= n; i += 16) {
        const __m128i v = Load16(p + i);
        // 0x55 to 0x59: v clamped into the range is v itself.
        __m128i hit = _mm_cmpeq_epi8(_mm_min_epu8(_mm_max_epu8(v, low), high), v);
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, l1));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, l1NoCheck));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, asmLead));
        if constexpr (kBusRecords) {
            const __m128i t = Load16(p + i + 3);
            const __m128i type = _mm_or_si128(_mm_cmpeq_epi8(t, c2), _mm_cmpeq_epi8(t, c3));
            hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi8(Load16(p + i + 2), e), type));
        }
        if (const int mask = _mm_movemask_epi8(hit))
            return i + std::countr_zero(static_cast<unsigned>(mask));
    }
    return i + FindStartPortable<kBusRecords>(p + i, n - i);
#else
    return FindStartPortable<kBusRecords>(p, n);
#endif
}
} // namespace

int FindFrameLeadPortable(const uint8_t* p, int n) {
    return FindStartPortable<false>(p, n);
}

int FindFrameLead(const uint8_t* p, int n) {
    return FindStart<false>(p, n);
}

int FindFrameOrBusRecordPortable(const uint8_t* p, int n) {
    return FindStartPortable<true>(p, n);
}

int FindFrameOrBusRecord(const uint8_t* p, int n) {
    return FindStart<true>(p, n);
}

uint32_t XorLe32WordsPortable(const uint8_t* p, int words) {
    uint32_t sum = 0;
    for (int i = 0; i < words; ++i)
        sum ^= LoadLe32(p + 4 * i);
    return sum;
}

uint32_t XorLe32Words(const uint8_t* p, int words) {
#if defined(__SSE2__)
    // x86 is little-endian: the XOR of the four 32-bit lanes is the sum.
    __m128i acc = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= words; i += 4)
        acc = _mm_xor_si128(acc, Load16(p + 4 * i));
    acc = _mm_xor_si128(acc, _mm_srli_si128(acc, 8));
    acc = _mm_xor_si128(acc, _mm_srli_si128(acc, 4));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(acc)) ^ XorLe32WordsPortable(p + 4 * i, words - i);
#else
    return XorLe32WordsPortable(p, words);
#endif
}
