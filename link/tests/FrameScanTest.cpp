#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FrameScan.h"

using Bytes = std::vector<uint8_t>;

namespace {

struct Decoded {
    int taken = 0;
    int want = 0;
    uint8_t x = 0;
    Bytes out;
    bool operator==(const Decoded&) const = default;
};

// The rules applied byte by byte, as the splitter's byte path does.
Decoded Reference(const Bytes& in, int want, const EscapeRules& r) {
    Decoded d;
    auto isStop = [&r](uint8_t b) {
        for (int i = 0; i < r.stops.count; ++i)
            if (b == r.stops.bytes[i])
                return true;
        return false;
    };
    const int avail = static_cast<int>(in.size());
    int i = 0;
    while (want > 0 && i < avail) {
        uint8_t b = in[i];
        if (!isStop(b)) {
            d.out.push_back(b);
            d.x ^= b;
            --want;
            ++i;
            continue;
        }
        if (i + 1 >= avail)
            break;
        const uint8_t second = in[i + 1];
        if (b == 0x5A && r.escapes5A && (second == 0x01 || second == 0x5A)) {
            b = second == 0x01 ? 0xA5 : 0x5A;
            want -= r.counted ? 2 : 1;
        } else if (b == 0x77 && r.mode77 != 0 && DecodeEscape77(r.mode77, second, b)) {
            --want;
        } else {
            break;
        }
        d.out.push_back(b);
        d.x ^= b;
        i += 2;
    }
    d.taken = i;
    d.want = want;
    return d;
}

using DecodeFn = int (*)(const uint8_t*, int, uint8_t*, int&, const EscapeRules&, uint8_t&, int&);

// Runs a decoder on a copy of `in` placed at `offset` in a buffer of its own
// size (so the sanitizers see any read past it), into an output of `want`
// bytes and the slack the decoder may write beyond them.
Decoded RunDecoder(DecodeFn decode, const Bytes& in, int want, const EscapeRules& r, int offset) {
    std::vector<uint8_t> buffer(static_cast<size_t>(offset) + in.size());
    std::copy(in.begin(), in.end(), buffer.begin() + offset);
    std::vector<uint8_t> out(static_cast<size_t>(want + kScanSlack));
    Decoded d;
    d.want = want;
    int produced = -1;
    d.taken = decode(buffer.data() + offset, static_cast<int>(in.size()), out.data(), d.want, r, d.x, produced);
    d.out.assign(out.begin(), out.begin() + produced);
    return d;
}

struct Decoder {
    const char* name;
    DecodeFn decode;
};
const Decoder kDecoders[] = {
    {"widest", &DecodeEscaped}, {"16-byte", &DecodeEscapedSse2}, {"portable", &DecodeEscapedPortable}};

std::string Show(const Bytes& v) {
    std::string s;
    char b[4];
    for (uint8_t c : v) {
        std::snprintf(b, sizeof b, "%02X", c);
        s += b;
    }
    return s;
}

const EscapeRules kL1Mode2{ScanStops{0x77}, false, 2, false};
const EscapeRules kL1Mode1{ScanStops{0x77}, false, 1, false};
const EscapeRules kPlain{ScanStops{}, false, 0, false};
const EscapeRules kPs{ScanStops{0x5A, 0xA5, 0x77}, true, 2, false};
const EscapeRules kPsCounted{ScanStops{0x5A, 0xA5, 0x77}, true, 1, true};
const EscapeRules kPsNo77{ScanStops{0x5A, 0xA5}, true, 0, false};
const EscapeRules kPsPlain{ScanStops{0x77}, false, 2, true};

// Plain bytes with the given pairs or single bytes put in at `at`.
Bytes Body(int length, int at, const Bytes& inserted) {
    Bytes v(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        v[static_cast<size_t>(i)] = static_cast<uint8_t>(0x20 + (i * 13) % 48); // no stop byte
    v.insert(v.begin() + at, inserted.begin(), inserted.end());
    return v;
}
} // namespace

// Every stop kind at every position around the 8-, 16- and 32-byte blocks,
// the body cut at every point, from every alignment: the block scans (the
// widest the processor has, SSE2 and portable) answer as the byte-by-byte
// rules do.
TEST(FrameScan, DecodeMatchesTheByteRules) {
    struct Rule {
        const char* name;
        EscapeRules rules;
    };
    const std::vector<Rule> rules{{"L1 mode 2", kL1Mode2}, {"L1 mode 1", kL1Mode1}, {"plain", kPlain},
                                  {"PS", kPs},             {"PS counted", kPsCounted}, {"PS no 0x77", kPsNo77},
                                  {"PS without 0x5A", kPsPlain}};
    const std::vector<Bytes> inserts{
        {},           {0x77, 0x88}, {0x77, 0xEE}, {0x77, 0x01}, {0x77, 0x03}, {0x77, 0x55},
        {0x77, 0xA5}, {0x5A, 0x01}, {0x5A, 0x5A}, {0x5A, 0x02}, {0x5A, 0xA5}, {0xA5},
        {0x5A},       {0x77},       {0x77, 0x88, 0x5A, 0x01, 0x77, 0xEC},
    };
    for (const Rule& rule : rules)
        for (const Bytes& insert : inserts)
            for (int at : {0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 47, 63, 64})
                for (int length : {at, at + 3, std::max(at, 70)}) {
                    const Bytes body = Body(length, at, insert);
                    for (int want : {0, 1, at, at + 1, at + 2, length, length + 5})
                        for (int cut : {static_cast<int>(body.size()), at + 1, at + 2})
                            for (int offset : {0, 17}) {
                                if (cut > static_cast<int>(body.size()))
                                    continue;
                                const Bytes in(body.begin(), body.begin() + cut);
                                const Decoded expected = Reference(in, want, rule.rules);
                                for (const Decoder& decoder : kDecoders) {
                                    const Decoded got = RunDecoder(decoder.decode, in, want, rule.rules, offset);
                                    if (got != expected)
                                        FAIL() << decoder.name << ", " << rule.name << " " << Show(in)
                                               << " want " << want << " offset " << offset << ": " << got.taken
                                               << "/" << expected.taken << " " << Show(got.out) << "/"
                                               << Show(expected.out);
                                }
                            }
                }
}

// Long random bodies crowded with escape bytes, valid and not.
TEST(FrameScan, RandomBodiesWithManyEscapes) {
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 24;
    };
    static const uint8_t kHot[] = {0x5A, 0xA5, 0x77, 0x01, 0x5A, 0x88, 0xEE, 0xEC};
    for (const EscapeRules& rules : {kL1Mode2, kPs, kPsCounted, kPsPlain, kPlain}) {
        for (int round = 0; round < 40; ++round) {
            Bytes in(static_cast<size_t>(200 + next()));
            for (auto& b : in)
                b = (next() % 8 == 0) ? kHot[next() % sizeof kHot] : static_cast<uint8_t>(next());
            const int want = static_cast<int>(in.size());
            const Decoded expected = Reference(in, want, rules);
            for (const Decoder& decoder : kDecoders)
                ASSERT_EQ(RunDecoder(decoder.decode, in, want, rules, round % 32), expected)
                    << decoder.name << ", round " << round;
        }
    }
}

TEST(FrameScan, XorOfWords) {
    Bytes data(80);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 37 + 11);
    for (int offset = 0; offset < 4; ++offset)
        for (int words = 0; words <= 19; ++words) {
            uint32_t expected = 0;
            for (int w = 0; w < words; ++w) {
                const uint8_t* p = data.data() + offset + 4 * w;
                expected ^= static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
            }
            EXPECT_EQ(XorLe32Words(data.data() + offset, words), expected) << words;
            EXPECT_EQ(XorLe32WordsPortable(data.data() + offset, words), expected) << words;
        }
}

// Every byte value at every place around the blocks, the buffer cut short
// after it: only the lead bytes are found, the first of two wins.
TEST(FrameScan, FindFrameLead) {
    auto isLead = [](int b) { return (b >= 0x55 && b <= 0x59) || b == 0xA5 || b == 0xA6 || b == 'G'; };
    for (int value = 0; value < 256; ++value)
        for (int at = 0; at < 40; ++at)
            for (int n : {at, at + 1, 40}) {
                Bytes v(static_cast<size_t>(n), 0x00);
                for (int i = 0; i < n; ++i)
                    v[static_cast<size_t>(i)] = static_cast<uint8_t>(0x5A + i % 0x40); // 0x5A..0x99: no lead
                if (at < n)
                    v[static_cast<size_t>(at)] = static_cast<uint8_t>(value);
                if (n > at + 3)
                    v[static_cast<size_t>(at + 3)] = 0x55;
                int expected = n;
                for (int i = 0; i < n; ++i)
                    if (isLead(v[static_cast<size_t>(i)])) {
                        expected = i;
                        break;
                    }
                const int sse = FindFrameLead(v.data(), n);
                const int portable = FindFrameLeadPortable(v.data(), n);
                if (sse != expected || portable != expected)
                    FAIL() << "value " << value << " at " << at << " of " << n << ": " << sse << "/" << portable
                           << "/" << expected;
            }
}

// With bus-monitor detection: a lead byte, or 'E' then 0xC2/0xC3 two and
// three bytes on, at every place around the blocks and with the buffer cut
// at every point near it; the scan never passes a byte whose record pattern
// it cannot see whole (the last three).
TEST(FrameScan, FindFrameOrBusRecord) {
    auto isLead = [](int b) { return (b >= 0x55 && b <= 0x59) || b == 0xA5 || b == 0xA6 || b == 'G'; };
    auto expectedOf = [&isLead](const Bytes& v) {
        const int n = static_cast<int>(v.size());
        for (int i = 0; i + 3 < n; ++i)
            if (isLead(v[static_cast<size_t>(i)]) ||
                (v[static_cast<size_t>(i) + 2] == 'E' &&
                 (v[static_cast<size_t>(i) + 3] == 0xC2 || v[static_cast<size_t>(i) + 3] == 0xC3)))
                return i;
        return std::max(n - 3, 0);
    };
    const std::vector<Bytes> planted{{0x55}, {0x59}, {0xA5}, {0xA6}, {'G'},        {'E', 0xC2},
                                     {'E', 0xC3}, {'E', 0xC4}, {'E'}, {0xC2},  {'D', 0xC2}, {0x54, 0x5A}};
    for (const Bytes& plant : planted)
        for (int at = 0; at < 40; ++at)
            for (int n : {0, 1, 2, 3, 4, at + 1, at + 2, at + 3, at + 4, 41}) {
                Bytes v(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i)
                    v[static_cast<size_t>(i)] = static_cast<uint8_t>(0x5A + i % 0x40); // no lead, no 'E'
                for (size_t k = 0; k < plant.size(); ++k)
                    if (at + static_cast<int>(k) < n)
                        v[static_cast<size_t>(at) + k] = plant[k];
                const int expected = expectedOf(v);
                // From its own buffer, so the sanitizers see a read past it.
                const std::vector<uint8_t> exact(v);
                const int sse = FindFrameOrBusRecord(exact.data(), n);
                const int portable = FindFrameOrBusRecordPortable(exact.data(), n);
                if (sse != expected || portable != expected)
                    FAIL() << Show(plant) << " at " << at << " of " << n << ": " << sse << "/" << portable << "/"
                           << expected;
            }
}
