#pragma once
// Block scans of the frame splitter's byte path. The plain bytes between two
// escapes are found, copied and folded into the frame's XOR check in one pass
// over 32 (AVX2), 16 (SSE2) or 8 bytes at a time (with the vectors a run's
// last block is stored whole, beyond the bytes it counts), complete escapes are decoded on
// the way, and the 32-bit word sums of the PS frames
// are folded a block at a time. Every routine has a portable twin that gives
// the same answers.
#include <cstdint>
#include <initializer_list>

// The bytes that end a plain run (escape bytes, embedded frame leads): at
// most three; none means every byte is plain.
struct ScanStops {
    ScanStops() = default;
    ScanStops(std::initializer_list<uint8_t> stops);
    uint8_t bytes[3] = {};
    int count = 0;
    // Each stop byte 16 times (unused rows repeat the first), made once for
    // the block compares.
    alignas(16) uint8_t lanes[3][16] = {};
};

// Room an output buffer of DecodeEscaped needs beyond the wanted bytes.
constexpr int kScanSlack = 32;

// How the escapes of one kind of frame body decode.
struct EscapeRules {
    ScanStops stops;
    // 0x5A 0x01 stands for 0xA5 and 0x5A 0x5A for 0x5A; a raw 0xA5 opens an
    // embedded frame.
    bool escapes5A = false;
    // The 0x77 escapes: 0 none, else the alphabet of escape mode 1 or 2.
    uint8_t mode77 = 0;
    // A byte from a 0x5A escape counts two against the wanted count.
    bool counted = false;
};

// The byte a 0x77 escape with this second byte stands for, in escape mode 1
// or 2 (any mode but 1 uses the alphabet of mode 2). False: no escape.
bool DecodeEscape77(uint8_t mode, uint8_t second, uint8_t& out);

// Decodes in[0..avail) into out while `want` > 0: plain runs and complete,
// valid escapes. Each byte put out lowers `want` by one (two for a counted
// 0x5A escape) and is folded into `x`. Stops before a byte it leaves to the
// caller: a raw 0xA5 under escapes5A, an escape whose second byte is missing
// (the end of `in`), invalid or 0xA5. Returns the bytes taken from `in`;
// `produced` receives the bytes put out (at most the `want` on entry). out
// must have kScanSlack bytes of room beyond `want`: the block copies may
// write (not count) that far.
int DecodeEscaped(const uint8_t* in, int avail, uint8_t* out, int& want, const EscapeRules& rules, uint8_t& x,
                  int& produced);
// DecodeEscaped takes the widest blocks the processor has: 32 bytes (AVX2),
// else 16 (SSE2). The 16-byte and the portable twins give the same answers.
int DecodeEscapedSse2(const uint8_t* in, int avail, uint8_t* out, int& want, const EscapeRules& rules, uint8_t& x,
                      int& produced);
int DecodeEscapedPortable(const uint8_t* in, int avail, uint8_t* out, int& want, const EscapeRules& rules,
                          uint8_t& x, int& produced);

// The 32-byte scan where it is built (LUMBRIX_AVX2_SCAN); only for a
// processor that has AVX2.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LUMBRIX_AVX2_SCAN 1
int DecodeEscapedAvx2(const uint8_t* in, int avail, uint8_t* out, int& want, const EscapeRules& rules, uint8_t& x,
                      int& produced);
#else
#define LUMBRIX_AVX2_SCAN 0
#endif

// The index of the first byte of p[0..n) that may open a frame (0x55 to
// 0x59, 0xA5, 0xA6, 'G'), or n when there is none.
int FindFrameLead(const uint8_t* p, int n);
int FindFrameLeadPortable(const uint8_t* p, int n);

// As FindFrameLead, with bus-monitor detection on: the index of the first
// byte i that may open a frame or a bus-monitor record (p[i + 2] is 'E' and
// p[i + 3] is 0xC2 or 0xC3). The last three bytes cannot be told without
// the bytes after them: the scan stops before them (at n - 3, or 0).
int FindFrameOrBusRecord(const uint8_t* p, int n);
int FindFrameOrBusRecordPortable(const uint8_t* p, int n);

// XOR of the `words` little-endian 32-bit words at p (no alignment needed).
uint32_t XorLe32Words(const uint8_t* p, int words);
uint32_t XorLe32WordsPortable(const uint8_t* p, int words);
