/*
 * Drives the frame splitter with byte streams and compares what it delivers, as short text events,
 * with the events each stream must give. Builders turn payloads into wire bytes through the
 * encoders, helpers spell the matching event text, and the run harness feeds a stream, whole or in
 * chunks, and returns the events in order. A table of single situations comes first, followed by
 * mixed and random streams, raw files, statistics and the threaded life cycle. Expected texts are
 * compared in full, so a changed error code or event wording shows up here. Most streams with a
 * bad frame end in a good one, which proves that the hunt for lead bytes goes on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "ACircularBufEx.h"
#include "AEvent.h"
#include "SplitterHarness.h"

namespace {
// Each flag unlocks lead bytes that are garbage otherwise: kF24 the four from 0x56 to 0x59, kF26
// 0xA6 and kF32 'G'. Cases that use these leads must pass the flag through Opt.
constexpr uint32_t kF24 = TargetCapability::kPsNoCheckSumEnabled;
constexpr uint32_t kF26 = TargetCapability::kL1NoCheckSumEnabled;
constexpr uint32_t kF32 = TargetCapability::kTarskEnabled;

// The lead has two digits and the code has no leading zeros: L1E(0xA5, 3) gives "L1E Get L1 Frame
// (0xA5) failed (0x3)". Even with two full 32-bit values the text has 49 characters, so the 64
// bytes are enough.
std::string L1E(unsigned lead, unsigned code) {
    char b[64];
    std::snprintf(b, sizeof b, "L1E Get L1 Frame (0x%02X) failed (0x%X)", lead, code);
    return b;
}
// Same layout as L1E. The code may pack more than a step number, as in 0x6405, where the refused
// type sits above the step 5.
std::string PSE(unsigned lead, unsigned code) {
    char b[64];
    std::snprintf(b, sizeof b, "PSE Get PS Frame (0x%02X) failed (0x%X)", lead, code);
    return b;
}
std::string L1(const Bytes& p) {
    return "L1 " + Hex(p);
}
std::string PS(uint8_t type, const Bytes& p) {
    return "PS " + Hex(&type, 1) + " " + Hex(p);
}
std::string ASM(const Bytes& r) {
    return "ASM " + Hex(r);
}
// The mask keeps values below 0x40, under all lead bytes and under 0x5A and 0x77. The sequence
// repeats after 64 bytes: Pattern(3, 0x20) is 20 27 2E. It may still hold 0x11 and 0x13, which
// escape modes 1 and 2 replace on the wire.
Bytes Pattern(size_t n, uint8_t seed) {
    Bytes v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 7) & 0x3F; // no lead or escape byte
    return v;
}
// The position counts encoded wire bytes, not payload bytes, and may not exceed the size. The
// frame comes in by value, so one base frame can be used for several insertions.
Bytes Insert(Bytes v, size_t at, const Bytes& what) {
    v.insert(v.begin() + static_cast<long>(at), what.begin(), what.end());
    return v;
}

// The number is the escape mode, and a stream must be run with the same mode in its options. These
// stand before kTailFrame because globals in one source file are initialised in order of
// definition, and that frame is built with E0.
const FrameEncoder E0(0), E1(1), E2(2);
// Holds no lead byte, but does hold 0x5A and 0x77, which mean something only inside a frame, and
// 0xA4, a neighbour of the lead 0xA5.
const Bytes kGarbage{0x00, 0x12, 0xFF, 0x5A, 0x77, 0xA4, 0x11, 0x13, 0x45};
// Gathers the bytes with a special role: 0x11, 0x13 and 0x77 for the 0x77 escapes, 0xA5 and 0x5A
// for the 0x5A escapes, and 0x55 as a lead.
const Bytes kAllEscapes{0x01, 0x77, 0x11, 0x13, 0xA5, 0x5A, 0x55, 0x00};
// A good PS frame that follows a failure to show the hunt resumes.
const Bytes kTailFrame = E0.PsFrame(0x61, {0x42});
// The tail frame is 55 00 02 61 42 74 on the wire. No byte of it needs an escape, so it reads the
// same in escape modes 0, 1 and 2, and also in checksum mode 2. Checksum mode 3 refuses it, since
// that mode wants 0xFF as the last byte.
const std::string kTailEvent = PS(0x61, {0x42});

// One row of the table: running the stream with the options must give exactly the expected events,
// in this order and with none left over.
struct Case {
    const char* name;
    Bytes stream;
    SplitterOptions options;
    std::vector<std::string> expected;
};

// With no features given, just 0xA5 and 0x55 start a frame.
SplitterOptions Opt(uint8_t escapeMode = 0, std::vector<uint32_t> features = {}) {
    SplitterOptions o;
    o.escapeMode = escapeMode;
    o.features = std::move(features);
    return o;
}
// Leaves the feature list empty, so these cases exercise 0x55 frames without the further lead
// bytes.
SplitterOptions Checksum(uint8_t mode, uint8_t payloadEscapeMode, uint8_t escapeMode = 0) {
    SplitterOptions o = Opt(escapeMode);
    o.checksumMode = mode;
    o.payloadEscapeMode = payloadEscapeMode;
    return o;
}

// Builds the whole table anew on each call. The failure cases pin the error code to the step that
// failed, so a reordering of the parser's checks shows up as another code.
std::vector<Case> Cases() {
    std::vector<Case> c;
    const Bytes big8192 = Pattern(8192, 3);
    const Bytes big65536 = Pattern(65536, 5);
    const Bytes embedded = E0.L1Frame({0x09});
    const Bytes badEmbedded = E0.L1Frame({0x09}, {.checkXor = 1});

    // --- garbage and the lead-byte rule
    c.push_back({"garbage only", kGarbage, Opt(), {}});
    // The frame for {1} is A5 01 00 01 A5: its check, A5 ^ 01 ^ 00 ^ 01, equals the lead byte. The
    // splitter must take that last byte as the check and not as the start of another frame.
    c.push_back({"garbage around frames",
                 Concat({kGarbage, E0.L1Frame({1}), kGarbage, kTailFrame, kGarbage}),
                 Opt(),
                 {L1({1}), kTailEvent}});
    c.push_back({"0xA6 without flag 26 is garbage", E0.L1FrameNoCheck({1, 2}), Opt(), {}});
    c.push_back({"0x56 without flag 24 is garbage", FrameEncoder::ShortPsFrame(0x60, {1}, true), Opt(), {}});
    c.push_back(
        {"'G' without flag 32 is garbage", FrameEncoder::AsmRecord({0xC6, 1, 2, 3, 4, 5, 6}), Opt(), {}});
    {
        // No feature flag is set, so the extended lead set alone enables the five leads. The 0xA5
        // and 0x55 frames at the front yield no event and are hunted through as garbage.
        SplitterOptions o = Opt();
        o.extendedLeads = true;
        c.push_back(
            {"extended leads: 0xA5 and 0x55 are plain, 0x56-0x59 and 0xA6 start frames",
             Concat({E0.L1Frame({1, 2}), E0.PsFrame(0x60, {3}), E0.L1FrameNoCheck({4}),
                     FrameEncoder::ShortPsFrame(0x60, {5}, true),
                     FrameEncoder::ShortPsFrame(0x60, {6}, false), FrameEncoder::LongPsFrame(0x60, {7}, true),
                     FrameEncoder::LongPsFrame(0x60, {8}, false)}),
             o,
             {L1({4}), PS(0x60, {5}), PS(0x60, {6}), PS(0x60, {7}), PS(0x60, {8})}});
    }

    // --- 0xA5
    c.push_back({"A5 mode 0: 0x77 is plain", E0.L1Frame(kAllEscapes), Opt(0), {L1(kAllEscapes)}});
    // Three of the eight payload bytes, 0x77, 0x11 and 0x13, go out as pairs, so eleven bytes
    // travel. The length field still says 8, because it counts bytes after unescaping.
    c.push_back({"A5 mode 1 escapes", E1.L1Frame(kAllEscapes), Opt(1), {L1(kAllEscapes)}});
    c.push_back({"A5 mode 2 escapes", E2.L1Frame(kAllEscapes), Opt(2), {L1(kAllEscapes)}});
    // The length 0x11 itself goes out as the pair 77 01, so the length bytes need unescaping
    // before they are put together. The parser must still collect 17 payload bytes.
    c.push_back(
        {"A5 escaped length and check", E1.L1Frame(Pattern(0x11, 1)), Opt(1), {L1(Pattern(0x11, 1))}});
    // The wire form is A5 00 00 A5. With no payload the check is the lead byte itself, and the
    // frame is still delivered with an empty payload.
    c.push_back({"A5 empty", E0.L1Frame({}), Opt(), {L1({})}});
    // 8192 is the largest payload an L1 frame may carry; the next case has one byte more and is
    // refused with code 3.
    c.push_back({"A5 length 8192", E0.L1Frame(big8192), Opt(), {L1(big8192)}});
    // The refusal comes from the length alone, before payload is collected. Otherwise the splitter
    // would swallow the tail frame while waiting for 8193 bytes.
    c.push_back({"A5 length 8193",
                 Concat({E0.L1Frame({}, {.lengthField = 8193}), kTailFrame}),
                 Opt(),
                 {L1E(0xA5, 3), kTailEvent}});
    // The check A5 ^ 02 ^ 00 ^ 01 ^ 02 is 0xA4 and goes out as 0xE4. Code 7 stands for a check
    // byte that was read properly but does not match.
    c.push_back({"A5 check wrong",
                 Concat({E0.L1Frame({1, 2}, {.checkXor = 0x40}), kTailFrame}),
                 Opt(),
                 {L1E(0xA5, 7), kTailEvent}});
    // For L1 frames codes 1 and 2 mean a bad first or second length byte, 3 the length limit, 5 a
    // bad payload byte, 6 an unreadable check byte and 7 a mismatch. In mode 1 only 01, 02 and 03
    // may follow 0x77, so 05 fails on the first length byte.
    c.push_back({"A5 bad escape in first length byte",
                 Concat({Bytes{0xA5, 0x77, 0x05}, kTailFrame}),
                 Opt(1),
                 {L1E(0xA5, 1), kTailEvent}});
    // 77 EE is a proper escape in mode 2 and fails here because the run is in mode 1. The two
    // alphabets must not be accepted side by side.
    c.push_back({"A5 bad escape in second length byte",
                 Concat({Bytes{0xA5, 0x01, 0x77, 0xEE}, kTailFrame}),
                 Opt(1),
                 {L1E(0xA5, 2), kTailEvent}});
    // The reverse of the case above: 77 01 belongs to mode 1 and must fail in mode 2.
    c.push_back({"A5 bad escape in payload",
                 Concat({Bytes{0xA5, 0x02, 0x00, 0x01, 0x77, 0x01}, kTailFrame}),
                 Opt(2),
                 {L1E(0xA5, 5), kTailEvent}});
    c.push_back({"A5 bad escape in check byte",
                 Concat({Bytes{0xA5, 0x01, 0x00, 0x01, 0x77, 0x00}, kTailFrame}),
                 Opt(1),
                 {L1E(0xA5, 6), kTailEvent}});

    // --- 0xA6 (flag 26)
    c.push_back({"A6 good, 0x77 not an escape",
                 E1.L1FrameNoCheck({0x77, 0x11, 0x01}),
                 Opt(1, {kF26}),
                 {L1({0x77, 0x11, 0x01})}});
    // The limit of 8192 is the same as for 0xA5 frames, and so is code 3 above it.
    c.push_back({"A6 length 8192", E0.L1FrameNoCheck(big8192), Opt(0, {kF26}), {L1(big8192)}});
    c.push_back({"A6 length 8193",
                 Concat({E0.L1FrameNoCheck({}, {.lengthField = 8193}), kTailFrame}),
                 Opt(0, {kF26}),
                 {L1E(0xA6, 3), kTailEvent}});
    // Header check 0xA6 ^ 2 ^ 0 = 0xA4, sent as 0xA5: code 0xA5 * 256 + 8.
    c.push_back({"A6 header check wrong",
                 Concat({E0.L1FrameNoCheck({1, 2}, {.headerCheckXor = 1}), kTailFrame}),
                 Opt(0, {kF26}),
                 {L1E(0xA6, 0xA508), kTailEvent}});

    // --- 0x55
    c.push_back({"55 mode 0", E0.PsFrame(0x60, kAllEscapes), Opt(0), {PS(0x60, kAllEscapes)}});
    c.push_back({"55 mode 1", E1.PsFrame(0x60, kAllEscapes), Opt(1), {PS(0x60, kAllEscapes)}});
    c.push_back({"55 mode 2", E2.PsFrame(0xE3, kAllEscapes), Opt(2), {PS(0xE3, kAllEscapes)}});
    // The length covers the type byte too, so 0x5A10 payload bytes give 0x5A11, high byte first.
    // Both halves need an escape: 0x5A goes out as 5A 5A and 0x11 as 77 01.
    c.push_back({"55 escaped length bytes",
                 E1.PsFrame(0x60, Pattern(0x5A10, 2)),
                 Opt(1),
                 {PS(0x60, Pattern(0x5A10, 2))}});
    // Since the length counts the type byte, 1 is the smallest valid value and means an empty
    // payload.
    c.push_back({"55 length 1: type only", E0.PsFrame(0xB0, {}), Opt(), {PS(0xB0, {})}});
    // A length of 0 leaves no room for the type and is refused with code 3 before a type is read.
    c.push_back({"55 length 0",
                 Concat({E0.PsFrame(0x60, {}, {.lengthField = 0}), kTailFrame}),
                 Opt(),
                 {PSE(0x55, 3), kTailEvent}});
    // The code is the type times 256 plus 5, here 0x64 * 256 + 5 = 0x6405. The remaining bytes of
    // the frame are hunted through and hold no lead byte.
    c.push_back({"55 type not in the table",
                 Concat({E0.PsFrame(0x64, {1}), kTailFrame}),
                 Opt(),
                 {PSE(0x55, 0x6405), kTailEvent}});
    c.push_back({"55 type 7 not in the table",
                 Concat({E0.PsFrame(0x07, {1}), kTailFrame}),
                 Opt(),
                 {PSE(0x55, 0x0705), kTailEvent}});
    c.push_back({"55 check wrong",
                 Concat({E0.PsFrame(0x60, {1, 2}, {.checkXor = 2}), kTailFrame}),
                 Opt(),
                 {PSE(0x55, 8), kTailEvent}});
    // The 0x5A escapes of 0x55 frames work even in escape mode 0. Only 01 and 5A may follow 0x5A,
    // so 5A 02 fails.
    c.push_back({"55 bad 0x5A escape in length",
                 Concat({Bytes{0x55, 0x5A, 0x02}, kTailFrame}),
                 Opt(),
                 {PSE(0x55, 1), kTailEvent}});
    c.push_back({"55 bad 0x5A escape in second length byte",
                 Concat({Bytes{0x55, 0x00, 0x5A, 0x00}, kTailFrame}),
                 Opt(),
                 {PSE(0x55, 2), kTailEvent}});
    // The numbering differs from L1 frames after the length: 4 is an unreadable type byte, 5 an
    // unknown type, 6 a bad payload byte, 7 an unreadable check byte, 8 a mismatch and 9 a missing
    // callback.
    c.push_back({"55 bad 0x77 escape in type",
                 Concat({Bytes{0x55, 0x00, 0x01, 0x77, 0x04}, kTailFrame}),
                 Opt(1),
                 {PSE(0x55, 4), kTailEvent}});
    c.push_back({"55 bad escape in payload",
                 Concat({Bytes{0x55, 0x00, 0x02, 0x60, 0x5A, 0x03}, kTailFrame}),
                 Opt(),
                 {PSE(0x55, 6), kTailEvent}});
    c.push_back({"55 bad escape in check byte",
                 Concat({Bytes{0x55, 0x00, 0x01, 0x60, 0x5A, 0x77}, kTailFrame}),
                 Opt(),
                 {PSE(0x55, 7), kTailEvent}});
    {
        // Without a callback each good PS frame ends in code 9. Two events for two frames show
        // that the first one does not stop the hunt.
        SplitterOptions o = Opt();
        o.psCallback = false;
        c.push_back({"55 without PS callback",
                     Concat({E0.PsFrame(0x60, {1}), kTailFrame}),
                     o,
                     {PSE(0x55, 9), PSE(0x55, 9)}});
    }

    // --- L1 frames embedded in 0x55 frames
    const Bytes ps4 = E0.PsFrame(0x60, {1, 2, 3, 4}); // 55 00 05 60 01 02 03 04 chk
    // Index 6 lies between payload bytes 02 and 03. A payload 0xA5 travels as 5A 01, so a raw 0xA5
    // inside the frame must open an embedded L1 frame. That frame completes first and is delivered
    // first, and its bytes count neither in the outer length nor in the outer check.
    c.push_back(
        {"embedded A5 in payload", Insert(ps4, 6, embedded), Opt(), {L1({9}), PS(0x60, {1, 2, 3, 4})}});
    // Index 1 is directly after the lead 0x55, so an embedded frame must be accepted before the
    // outer length is known.
    c.push_back({"embedded A5 before the length",
                 Insert(ps4, 1, embedded),
                 Opt(),
                 {L1({9}), PS(0x60, {1, 2, 3, 4})}});
    c.push_back({"embedded A5 before the check byte",
                 Insert(ps4, 8, embedded),
                 Opt(),
                 {L1({9}), PS(0x60, {1, 2, 3, 4})}});
    // The second insertion at index 4 pushes the first one back, so the frame with 8 stands in
    // front and is delivered first. After one embedded frame the splitter must be ready for
    // another before it reads the outer byte.
    c.push_back({"two embedded A5 frames in a row",
                 Insert(Insert(ps4, 4, embedded), 4, E0.L1Frame({8})),
                 Opt(),
                 {L1({8}), L1({9}), PS(0x60, {1, 2, 3, 4})}});
    {
        // Indices 5 and 7 split an escape pair, so the splitter must remember the pending 0x5A
        // while it handles the whole inner frame, then finish the pair with 01 or 5A.
        const Bytes ps = E0.PsFrame(0x60, {0xA5, 0x5A}); // 55 00 03 60 5A 01 5A 5A chk
        c.push_back({"embedded A5 between 0x5A and 0x01",
                     Insert(ps, 5, embedded),
                     Opt(),
                     {L1({9}), PS(0x60, {0xA5, 0x5A})}});
        c.push_back({"embedded A5 between 0x5A and 0x5A",
                     Insert(ps, 7, embedded),
                     Opt(),
                     {L1({9}), PS(0x60, {0xA5, 0x5A})}});
        // The inner payload 0x13 is itself sent as 77 02. The inner escape therefore has to be
        // resolved without disturbing the outer 0x77 that still waits for its 01.
        const Bytes ps77 = E1.PsFrame(0x60, {0x11}); // 55 00 02 60 77 01 chk
        c.push_back({"embedded A5 between 0x77 and its second byte",
                     Insert(ps77, 5, E1.L1Frame({0x13})),
                     Opt(1),
                     {L1({0x13}), PS(0x60, {0x11})}});
    }
    // The inner failure is reported first, then the outer frame fails at the byte it was reading,
    // here a payload byte with code 6. The left-over bytes 03 04 34 hold no lead byte, so the tail
    // frame is the next event.
    c.push_back({"failing embedded A5 fails the payload byte",
                 Concat({Insert(ps4, 6, badEmbedded), kTailFrame}),
                 Opt(),
                 {L1E(0xA5, 7), PSE(0x55, 6), kTailEvent}});
    // Index 3 is in front of the type byte, so the same inner failure now gives the outer code 4
    // in place of 6.
    c.push_back({"failing embedded A5 fails the type byte",
                 Concat({Insert(ps4, 3, badEmbedded), kTailFrame}),
                 Opt(),
                 {L1E(0xA5, 7), PSE(0x55, 4), kTailEvent}});
    c.push_back({"failing embedded A5 fails the check byte",
                 Concat({Insert(ps4, 8, badEmbedded), kTailFrame}),
                 Opt(),
                 {L1E(0xA5, 7), PSE(0x55, 7), kTailEvent}});

    // --- 0x55 in checksum modes 2 and 3
    const Bytes counted{0xA5, 0x01, 0x5A, 0x5A, 0x02};
    // In these modes a 0x5A pair counts as two in the length. The payload has five bytes, three of
    // which need a pair, so eight are sent and the length is 9 with the type, where checksum mode
    // 1 would give 6.
    c.push_back(
        {"55 checksum mode 2", E0.PsFrameCounted(0x60, counted, 2, 1), Checksum(2, 1), {PS(0x60, counted)}});
    c.push_back(
        {"55 checksum mode 3", E0.PsFrameCounted(0x60, counted, 3, 1), Checksum(3, 1), {PS(0x60, counted)}});
    // Payload escape mode 2 switches off the 0x5A pairs in the payload only. The 0x77 pairs of the
    // escape mode, here mode 1, still have to be undone.
    c.push_back({"55 checksum mode 2, payload escape mode 2",
                 E1.PsFrameCounted(0x60, kAllEscapes, 2, 2),
                 Checksum(2, 2, 1),
                 {PS(0x60, kAllEscapes)}});
    c.push_back({"55 checksum mode 3, payload escape mode 2",
                 E2.PsFrameCounted(0x60, kAllEscapes, 3, 2),
                 Checksum(3, 2, 2),
                 {PS(0x60, kAllEscapes)}});
    // The second frame is encoded in mode 3 as well, because kTailFrame ends in its XOR, 0x74, and
    // this mode would refuse it.
    c.push_back(
        {"55 checksum mode 3 wants 0xFF",
         Concat({E0.PsFrameCounted(0x60, {1}, 3, 1, {.checkXor = 1}), E0.PsFrameCounted(0x61, {0x42}, 3, 1)}),
         Checksum(3, 1),
         {PSE(0x55, 8), kTailEvent}});
    c.push_back({"55 checksum mode 2 compares the XOR",
                 Concat({E0.PsFrameCounted(0x60, {1}, 2, 1, {.checkXor = 1}), kTailFrame}),
                 Checksum(2, 1),
                 {PSE(0x55, 8), kTailEvent}});
    // With checksum mode 1 the payload's 0x5A pairs are undone whatever the payload escape mode
    // says; otherwise A5 would arrive as 5A 01.
    c.push_back({"payload escape mode 2 is ignored in checksum mode 1",
                 E0.PsFrame(0x60, counted),
                 Checksum(1, 2),
                 {PS(0x60, counted)}});
    // In payload escape mode 2 a raw 0xA5 in the payload is data, not an embedded frame.
    c.push_back({"payload escape mode 2: raw 0xA5 is data",
                 E0.PsFrameCounted(0x60, E0.L1Frame({9}), 2, 2),
                 Checksum(2, 2),
                 {PS(0x60, E0.L1Frame({9}))}});

    // --- 0x56 to 0x59 (flag 24)
    for (int n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 255}) {
        const Bytes p = Pattern(static_cast<size_t>(n), static_cast<uint8_t>(n));
        // The sum covers 32-bit words, so these lengths fall on, before and after word boundaries.
        // 255 is the most that the short frame's single length byte can express.
        c.push_back(
            {"56 payload lengths", FrameEncoder::ShortPsFrame(0x9D, p, true), Opt(0, {kF24}), {PS(0x9D, p)}});
        if (n > 0) // a long frame carries 1 to 65,536 bytes
            c.push_back({"57 payload lengths",
                         FrameEncoder::LongPsFrame(0xB8, p, true, 0x12, 0x34),
                         Opt(0, {kF24}),
                         {PS(0xB8, p)}});
    }
    c.push_back({"58 empty", FrameEncoder::ShortPsFrame(0x60, {}, false), Opt(0, {kF24}), {PS(0x60, {})}});
    // The length and a header check frame these records, so the payload travels raw. The bytes
    // 0x77, 0x5A and 0xA5 in it must come through unchanged even though escape mode 1 is on.
    c.push_back({"58 escapes do not apply",
                 FrameEncoder::ShortPsFrame(0x60, kAllEscapes, false),
                 Opt(1, {kF24}),
                 {PS(0x60, kAllEscapes)}});
    // The second extra header byte is 0xA5. Within this header it is plain data and must not open
    // an embedded L1 frame.
    c.push_back({"59",
                 FrameEncoder::LongPsFrame(0x60, kAllEscapes, false, 0xFF, 0xA5),
                 Opt(2, {kF24}),
                 {PS(0x60, kAllEscapes)}});
    // The length takes three bytes, low byte first, so 65536 is 00 00 01. This is the largest
    // accepted value.
    c.push_back({"57 length 65536",
                 FrameEncoder::LongPsFrame(0x60, big65536, true),
                 Opt(0, {kF24}),
                 {PS(0x60, big65536)}});
    // 01 00 01 reads as 65537. The tail frame follows directly on the length bytes, so the
    // splitter must refuse at this point and must not first collect the rest of the header.
    c.push_back({"57 length 65537",
                 Concat({Bytes{0x57, 0x01, 0x00, 0x01}, kTailFrame}),
                 Opt(0, {kF24}),
                 {PSE(0x57, 0x0D), kTailEvent}});
    c.push_back({"59 length 0",
                 Concat({FrameEncoder::LongPsFrame(0x60, {}, false, 0, 0, {.lengthField = 0}), kTailFrame}),
                 Opt(0, {kF24}),
                 {PSE(0x59, 0x0D), kTailEvent}});
    // Header checks spoilt by hand: an encoded sum would carry the spoilt
    // header bytes, and with them a new lead byte.
    // 0x56 ^ 0 ^ 0x60 = 0x36 expected, 0x37 received.
    c.push_back({"56 header check wrong",
                 Concat({Bytes{0x56, 0x00, 0x60, 0x37}, kTailFrame}),
                 Opt(0, {kF24}),
                 {PSE(0x56, 0x36370A), kTailEvent}});
    // The code packs three bytes: the expected check, the received one and 0x0A. Here 58 ^ 00 ^ 60
    // = 38 is expected and 38 ^ 80 = B8 arrives, which gives 0x38B80A.
    c.push_back({"58 header check wrong",
                 Concat({FrameEncoder::ShortPsFrame(0x60, {}, false, {.headerCheckXor = 0x80}), kTailFrame}),
                 Opt(0, {kF24}),
                 {PSE(0x58, 0x38B80A), kTailEvent}});
    // The check should be 57 ^ 01 ^ 60 = 36 and 37 arrives. Long frames report the plain code
    // 0x12, without the two check bytes that the short frames put into theirs.
    c.push_back({"57 header check wrong",
                 Concat({Bytes{0x57, 0x01, 0x00, 0x00, 0x00, 0x00, 0x60, 0x37}, kTailFrame}),
                 Opt(0, {kF24}),
                 {PSE(0x57, 0x12), kTailEvent}});
    c.push_back({"59 type not in the table",
                 Concat({FrameEncoder::LongPsFrame(0x86, {1}, false), kTailFrame}),
                 Opt(0, {kF24}),
                 {PSE(0x59, 0x8605), kTailEvent}});
    c.push_back({"58 type not in the table",
                 Concat({FrameEncoder::ShortPsFrame(0xE0, {1}, false), kTailFrame}),
                 Opt(0, {kF24}),
                 {PSE(0x58, 0xE005), kTailEvent}});
    for (int n : {0, 1, 2, 3, 4, 6}) {
        const Bytes p = Pattern(static_cast<size_t>(n), 9);
        // The masks here and below, 0x100 and 0x80000000, spoil different bytes of the 32-bit sum,
        // so comparing only a part of it would let one of the frames through.
        c.push_back({"56 sum wrong",
                     Concat({FrameEncoder::ShortPsFrame(0x60, p, true, {.sumXor = 0x100}), kTailFrame}),
                     Opt(0, {kF24}),
                     {PSE(0x56, 0x14), kTailEvent}});
        if (n > 0)
            c.push_back(
                {"57 sum wrong",
                 Concat({FrameEncoder::LongPsFrame(0x60, p, true, 0, 0, {.sumXor = 0x80000000}), kTailFrame}),
                 Opt(0, {kF24}),
                 {PSE(0x57, 0x14), kTailEvent}});
    }
    {
        SplitterOptions o = Opt(0, {kF24});
        o.psCallback = false;
        c.push_back(
            {"56 without PS callback", FrameEncoder::ShortPsFrame(0x60, {1}, true), o, {PSE(0x56, 9)}});
    }

    // --- ASM records (flag 32)
    const Bytes c2{0xC2, 0x34, 0x12, 0x00, 0x10, 0x00, 0x00, 0x5A, 0x00, 0x00, 0x00};
    // The type byte decides how long a record is: C2 and C3 records have eleven bytes, C5 and C6
    // records seven. The C6 record below carries 0x55 and 0xA5 as data, which must not start
    // frames.
    const Bytes c3{0xC3, 0xAB, 0xCD, 1, 2, 3, 4, 5, 6, 7, 8};
    const Bytes c5{0xC5, 0, 0, 0x10, 0, 0, 0};
    const Bytes c6{0xC6, 0x55, 0xA5, 1, 2, 3, 4};
    c.push_back({"ASM records",
                 Concat({FrameEncoder::AsmRecord(c2), FrameEncoder::AsmRecord(c3),
                         FrameEncoder::AsmRecord(c5), FrameEncoder::AsmRecord(c6)}),
                 Opt(0, {kF32}),
                 {ASM(c2), ASM(c3), ASM(c5), ASM(c6)}});
    c.push_back({"ASM unknown type resumes after the seventh byte",
                 Concat({FrameEncoder::AsmRecord({0xC9, 1, 2, 3, 4, 5, 6}), kTailFrame}),
                 Opt(0, {kF32}),
                 {"ASME 1C9", kTailEvent}});
    // The data size is the count byte times the set bits of the four mask bytes times 4. In the
    // first block that is 2 * 3 * 4 = 24, with two bits from 0x03 and one from 0x80. The second
    // has 32 bits but a count of 0, so no data follows.
    c.push_back({"ASM raw blocks give no callback",
                 Concat({FrameEncoder::AsmRawBlock(0xC8, 1, 2, {0x03, 0, 0x80, 0}, Pattern(24, 1)),
                         FrameEncoder::AsmRawBlock(0xC7, 1, 0, {0xFF, 0xFF, 0xFF, 0xFF}, {}), kTailFrame}),
                 Opt(0, {kF32}),
                 {kTailEvent}});
    {
        // With the outputs missing, neither the good record nor the unknown type gives an event,
        // and the hunt still reaches the tail frame.
        SplitterOptions o = Opt(0, {kF32});
        o.asmOutputs = false;
        c.push_back({"ASM without outputs",
                     Concat({FrameEncoder::AsmRecord(c2), FrameEncoder::AsmRecord({0xC9, 1, 2, 3, 4, 5, 6}),
                             kTailFrame}),
                     o,
                     {kTailEvent}});
    }

    // --- bus-monitor records
    {
        SplitterOptions o = Opt();
        // These records have no lead byte: two data bytes come first, and the type is recognised
        // by an 'E' and 0xC2 or 0xC3 in third and fourth place. The event puts the type first,
        // then the two leading bytes and the eight data bytes.
        o.busMonitorDetection = true;
        const uint8_t x[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        c.push_back({"bus-monitor record",
                     Concat({kGarbage, FrameEncoder::BusMonitorRecord(0x10, 0x20, 0xC2, x), kTailFrame}),
                     o,
                     {ASM({0xC2, 0x10, 0x20, 1, 2, 3, 4, 5, 6, 7, 8}), kTailEvent}});
        // The record starts with 0x55 and 0xA5, both lead bytes. The four-byte pattern has to be
        // tried before the lead byte, or the record would be taken for a PS frame with an L1 frame
        // inside.
        c.push_back({"bus-monitor pattern wins over a lead byte",
                     Concat({FrameEncoder::BusMonitorRecord(0x55, 0xA5, 0xC3, x), kTailFrame}),
                     o,
                     {ASM({0xC3, 0x55, 0xA5, 1, 2, 3, 4, 5, 6, 7, 8}), kTailEvent}});
        c.push_back({"bus-monitor pattern needs 'E' and C2/C3",
                     Concat({Bytes{0x10, 0x20, 0x46, 0xC2}, kTailFrame}),
                     o,
                     {kTailEvent}});
        // Six of the twelve bytes are there when the stream ends. No partial record and no error
        // is reported.
        c.push_back({"bus-monitor record cut short is dropped", Bytes{0x10, 0x20, 'E', 0xC2, 1, 2}, o, {}});
        c.push_back({"bus-monitor detection off",
                     Concat({FrameEncoder::BusMonitorRecord(0x10, 0x20, 0xC2, x), kTailFrame}),
                     Opt(),
                     {kTailEvent}});
    }

    // --- stopping in the middle of a frame reports nothing
    for (const Bytes& whole :
         {E1.L1Frame(kAllEscapes), E1.PsFrame(0x60, kAllEscapes), E0.L1FrameNoCheck({1, 2}),
          FrameEncoder::ShortPsFrame(0x60, {1, 2}, true), FrameEncoder::LongPsFrame(0x60, {1, 2}, true),
          FrameEncoder::AsmRawBlock(0xC8, 0, 1, {1, 0, 0, 0}, {1, 2, 3, 4})}) {
        // Cuts after 1, 3, 5 and so on bytes stop the parser in the header, payload and check of
        // each kind. All flags are on, so the first byte does start a frame, and the missing rest
        // must not be reported as an error.
        for (size_t cut = 1; cut < whole.size(); cut += 2)
            c.push_back({"stop during a frame",
                         Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)),
                         Opt(1, {kF24, kF26, kF32}),
                         {}});
    }
    return c;
}
} // namespace

// Every case is run with the stream handed over at once and in chunks of
// several sizes, so that frames and escapes are split across refills of the
// read buffer at every position.
TEST(commFrame, StreamTable) {
    // One harness serves all runs, so a half-read frame, a pending escape or a flag left by one
    // case would spoil the next one.
    SplitterRun run;
    // The empty set hands the stream over whole. Chunks of one byte put a refill between every two
    // bytes, and the uneven sets move the boundaries from frame to frame.
    const std::vector<std::vector<int>> chunkSets{{}, {1}, {2, 5}, {7}, {3, 1, 4, 1, 5, 9}};
    for (const Case& c : Cases()) {
        for (const auto& chunks : chunkSets) {
            SplitterOptions o = c.options;
            o.chunks = chunks;
            const auto events = run.Run(c.stream, o);
            // ASSERT ends the test at the first mismatch, so a broken parser does not print the
            // whole table, whose events include a payload of 65,536 bytes in hex.
            ASSERT_EQ(events, c.expected) << c.name << " in chunks of " << (chunks.empty() ? 0 : chunks[0]);
        }
    }
}

// All good frame kinds in one stream, with garbage between them, read in
// chunks that put every boundary somewhere else.
TEST(commFrame, MixedStreamInOneRun) {
    std::vector<Bytes> frames;
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        // The length i * 13 % 70 is 0 only for i = 0, which is an L1 frame. The long frames
        // further down, which need at least one payload byte, therefore never get an empty one.
        const Bytes p = Pattern(static_cast<size_t>(i * 13 % 70), static_cast<uint8_t>(i));
        // The added last byte, two times in three one that escape mode 2 replaces, goes to the
        // kinds that use 0x77 escapes. The kinds with a raw payload take p as it is.
        Bytes q = p;
        q.push_back(static_cast<uint8_t>(0x11 + (i % 3) * 0x33)); // 0x11, 0x44, 0x77
        switch (i % 7) {
        case 0:
            frames.push_back(E2.L1Frame(q));
            expected.push_back(L1(q));
            break;
        case 1:
            frames.push_back(E2.PsFrame(0x60, q));
            expected.push_back(PS(0x60, q));
            break;
        case 2:
            frames.push_back(E2.L1FrameNoCheck(p));
            expected.push_back(L1(p));
            break;
        case 3:
            // The last argument alternates, so frames with a sum (0x56) and without one (0x58)
            // both occur; the long frames below alternate in the same way.
            frames.push_back(FrameEncoder::ShortPsFrame(0x97, p, i % 2));
            expected.push_back(PS(0x97, p));
            break;
        case 4:
            frames.push_back(FrameEncoder::LongPsFrame(0xDF, p, i % 2, 1, 2));
            expected.push_back(PS(0xDF, p));
            break;
        case 5:
            // Index 4 is the first payload byte, since none of the lengths that occur here needs
            // an escape. The embedded frame holds an escaped 0x77 and is delivered before the
            // outer one.
            frames.push_back(Insert(E2.PsFrame(0x61, q), 4, E2.L1Frame({0x77})));
            expected.push_back(L1({0x77}));
            expected.push_back(PS(0x61, q));
            break;
        default:
            frames.push_back(FrameEncoder::AsmRecord({0xC6, 1, 2, 3, 4, 5, static_cast<uint8_t>(i)}));
            expected.push_back(ASM({0xC6, 1, 2, 3, 4, 5, static_cast<uint8_t>(i)}));
            break;
        }
        // Adds zero to four bytes, taken from 20 27 2E 35, so some frames follow each other
        // directly and others have garbage in between.
        frames.push_back(Pattern(static_cast<size_t>(i % 5), 0x20));
    }
    Bytes stream;
    for (const Bytes& f : frames)
        stream.insert(stream.end(), f.begin(), f.end());
    SplitterRun run;
    for (int chunk : {0, 1, 2, 3, 5, 8, 13, 64}) {
        SplitterOptions o = Opt(2, {kF24, kF26, kF32});
        // For 0 the chunk list stays empty and the stream is handed over whole.
        if (chunk)
            o.chunks = {chunk};
        EXPECT_EQ(run.Run(stream, o), expected) << "chunks of " << chunk;
    }
}

// Hand-written frames, checked byte for byte against the encoder and
// decoded by the splitter.
TEST(commFrame, HandWrittenFixtures) {
    // The wire bytes are written by hand and tie both sides down: the encoder must produce them
    // and the splitter must decode them. A shared mistake of encoder and splitter cannot hide
    // behind a round trip.
    struct Fixture {
        const char* name;
        Bytes wire;
        Bytes encoded;
        std::string event;
        SplitterOptions options;
    };
    // The sum of 0x56 and 0x57 frames is the XOR of four-byte words, and the last word is the last
    // four bytes, even if it overlaps. For the two-byte payload, 56 02 61 35 ^ 61 35 01 02 = 37 37
    // 60 37. For six bytes, the third byte of the sum is 00 ^ 60 ^ 03 ^ 05 = 66. The check byte of
    // A5 and 55 frames covers unescaped values: A5 ^ 02 ^ 00 ^ 11 ^ 22 = 94.
    const std::vector<Fixture> fixtures{
        {"A5 mode 1",
         {0xA5, 0x02, 0x00, 0x77, 0x01, 0x22, 0x94},
         E1.L1Frame({0x11, 0x22}),
         L1({0x11, 0x22}),
         Opt(1)},
        {"A5 mode 2", {0xA5, 0x01, 0x00, 0x77, 0x88, 0xD3}, E2.L1Frame({0x77}), L1({0x77}), Opt(2)},
        {"A6", {0xA6, 0x01, 0x00, 0xA7, 0x77}, E1.L1FrameNoCheck({0x77}), L1({0x77}), Opt(1, {kF26})},
        {"55 escapes",
         {0x55, 0x00, 0x04, 0x60, 0x5A, 0x01, 0x5A, 0x5A, 0x01, 0xCF},
         E0.PsFrame(0x60, {0xA5, 0x5A, 0x01}),
         PS(0x60, {0xA5, 0x5A, 0x01}),
         Opt()},
        {"55 counted, mode 3",
         {0x55, 0x00, 0x03, 0x60, 0x5A, 0x01, 0xFF},
         E0.PsFrameCounted(0x60, {0xA5}, 3, 1),
         PS(0x60, {0xA5}),
         Checksum(3, 1)},
        {"56 payload of two bytes: the last word reaches into the header",
         {0x56, 0x02, 0x61, 0x35, 0x01, 0x02, 0x37, 0x37, 0x60, 0x37},
         FrameEncoder::ShortPsFrame(0x61, {0x01, 0x02}, true),
         PS(0x61, {0x01, 0x02}),
         Opt(0, {kF24})},
        {"57 payload of six bytes: the last word overlaps",
         {0x57, 0x06, 0x00, 0x00, 0xAA, 0xBB, 0x60, 0x20, 1, 2, 3, 4, 5, 6, 0xFF, 0xBB, 0x66, 0x22},
         FrameEncoder::LongPsFrame(0x60, {1, 2, 3, 4, 5, 6}, true, 0xAA, 0xBB),
         PS(0x60, {1, 2, 3, 4, 5, 6}),
         Opt(0, {kF24})},
        {"56 empty payload: the sum is the header word",
         {0x56, 0x00, 0x60, 0x36, 0x56, 0x00, 0x60, 0x36},
         FrameEncoder::ShortPsFrame(0x60, {}, true),
         PS(0x60, {}),
         Opt(0, {kF24})},
    };
    SplitterRun run;
    for (const Fixture& f : fixtures) {
        // Compared as hex text so that a mismatch prints readable bytes.
        EXPECT_EQ(Hex(f.encoded), Hex(f.wire)) << f.name;
        EXPECT_EQ(run.Run(f.wire, f.options), std::vector<std::string>{f.event}) << f.name;
    }
}

// With the third argument on, the end of the run is recorded as an event too. It has to come after
// the last frame, so a receiver can rely on no further frame after it.
TEST(commFrame, RunEndClearsThePsContextRecord) {
    SplitterRun run;
    EXPECT_EQ(run.Run(kTailFrame, Opt(), true), (std::vector<std::string>{kTailEvent, "END"}));
}

// Five reports are pending, but the splitter looks for them only at every 256th frame start. Of
// 600 frames, the starts 256 and 512 qualify, which makes 600 + 2 events.
TEST(commFrame, BufferFullIsReportedEvery256FrameStarts) {
    const Bytes frame = E0.PsFrame(0x60, {});
    Bytes stream;
    for (int i = 0; i < 600; ++i)
        stream.insert(stream.end(), frame.begin(), frame.end());
    SplitterRun run;
    SplitterOptions o = Opt();
    o.overflowReports = 5;
    const auto events = run.Run(stream, o);
    ASSERT_EQ(events.size(), 602u);
    // Frame starts 256 and 512 take the flag before they are parsed.
    EXPECT_EQ(events[255], "PSE Lumbrix processing buffer full!");
    // 511 frames and the first report come before this one, hence index 512 and not 511.
    EXPECT_EQ(events[512], "PSE Lumbrix processing buffer full!");
    EXPECT_EQ(run.frame.FrameStarts(), 600u);
    o.overflowReports = 0;
    // The search at position 0 tests for a prefix. Frame events begin with "PS " and do not match,
    // so only an error or a report could.
    for (const auto& e : run.Run(stream, o))
        EXPECT_NE(e.rfind("PSE", 0), 0u);
}

// Raw blocks and trace-lost records land in the two raw files; a trace-lost
// record after a bus-monitor record does not.
TEST(commFrame, AsmRawFiles) {
    std::FILE* first = std::tmpfile();
    std::FILE* second = std::tmpfile();
    ASSERT_TRUE(first && second);
    // The second byte tells the four trace-lost records apart, so the file contents show where
    // each one went.
    const Bytes c5a{0xC5, 1, 0, 0, 0, 0, 0};
    const Bytes c5b{0xC5, 2, 0, 0, 0, 0, 0};
    const Bytes c5c{0xC5, 3, 0, 0, 0, 0, 0};
    const Bytes c5d{0xC5, 4, 0, 0, 0, 0, 0};
    const Bytes c2{0xC2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes stream = Concat({
        FrameEncoder::AsmRecord(c5a), // current 0: second file
        FrameEncoder::AsmRawBlock(0xC8, 7, 1, {0x01, 0, 0, 0x02}, {1, 2, 3, 4, 5, 6, 7, 8}), // first
        FrameEncoder::AsmRecord(c5b),                                         // current 0xC8: first
        FrameEncoder::AsmRawBlock(0xC7, 9, 1, {0, 0, 0, 0x80}, {9, 8, 7, 6}), // second
        FrameEncoder::AsmRecord(c5c),                                         // current 0xC7: second
        FrameEncoder::AsmRecord(c2),                                          // bus-monitor record seen
        FrameEncoder::AsmRecord(c5d),                                         // not written
    });
    // The files belong to the test: the options only lend the pointers, and the files are closed
    // after their contents have been read.
    SplitterRun run;
    SplitterOptions o = Opt(0, {kF32});
    o.firstRawFile = first;
    o.secondRawFile = second;
    // Raw blocks give no event, while all four trace-lost records are reported, including the last
    // one, which goes to no file.
    EXPECT_EQ(run.Run(stream, o),
              (std::vector<std::string>{ASM(c5a), ASM(c5b), ASM(c5c), ASM(c2), ASM(c5d)}));
    // The file position must still be at the end of the written data, because it gives the size.
    // The flush and the rewind are required between writing and reading the same stream.
    auto contents = [](std::FILE* f) {
        std::fflush(f);
        Bytes v(static_cast<size_t>(ftello(f)));
        std::rewind(f);
        EXPECT_EQ(std::fread(v.data(), 1, v.size(), f), v.size());
        return v;
    };
    // In the file the four mask bytes are replaced by the data size, low byte first: two set bits
    // times a count of 1 times 4 gives 8.
    EXPECT_EQ(Hex(contents(first)),
              Hex(Concat({Bytes{0xC8, 7, 1, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, c5b})));
    // The first trace-lost record comes before any raw block and goes to the second file, so it
    // precedes the block there.
    EXPECT_EQ(Hex(contents(second)), Hex(Concat({c5a, Bytes{0xC7, 9, 1, 4, 0, 0, 0, 9, 8, 7, 6}, c5c})));
    std::fclose(first);
    std::fclose(second);
}

TEST(commFrame, RawFileFullAfterFiftyMebibytes) {
    std::FILE* first = std::tmpfile();
    ASSERT_TRUE(first);
    SplitterRun run;
    SplitterOptions o = Opt(0, {kF32});
    o.firstRawFile = first;
    // Written to the file, this block takes 7 header bytes and 4 data bytes. The seek below stops
    // 11 bytes short of the limit for that reason, and it spares the test writing fifty mebibytes.
    const Bytes block = FrameEncoder::AsmRawBlock(0xC8, 0, 1, {1, 0, 0, 0}, {1, 2, 3, 4});
    // Exactly at the limit after the write: not full.
    ASSERT_EQ(fseeko(first, commFrame::kRawFileLimit - 11, SEEK_SET), 0);
    EXPECT_EQ(run.Run(block, o), std::vector<std::string>{});
    // The second run continues where the first stopped and ends 11 bytes past the limit. The test
    // for the limit follows the write, so the block that crosses it is still stored.
    EXPECT_EQ(run.Run(block, o), std::vector<std::string>{"FULL 0"});
    // A missing second file: nothing written, no size test.
    EXPECT_EQ(run.Run(FrameEncoder::AsmRawBlock(0xC7, 0, 1, {1, 0, 0, 0}, {1, 2, 3, 4}), o),
              std::vector<std::string>{});
    std::fclose(first);
}

// Good L1 frames stay silent, also when embedded, while a failed check is still reported and PS
// frames are delivered as usual. The spoilt check of the third frame is A5 ^ 01 ^ 03 ^ 01 = A6, an
// enabled lead byte, and it must be used up as the check.
TEST(commFrame, DeliveryOffVerifiesL1FramesWithoutDelivering) {
    SplitterRun run;
    SplitterOptions o = Opt(0, {kF26});
    o.l1DeliveryOff = true;
    EXPECT_EQ(run.Run(Concat({E0.L1Frame({1}), E0.L1FrameNoCheck({2}), E0.L1Frame({3}, {.checkXor = 1}),
                              Insert(E0.PsFrame(0x60, {4}), 4, E0.L1Frame({5}))}),
                      o),
              (std::vector<std::string>{L1E(0xA5, 7), PS(0x60, {4})}));
}

// The seen flags as callbacks observe them, and the frame-start count.
TEST(commFrame, SeenFlags) {
    // Notes the flags at the moment of each PS callback, since two of them are cleared again when
    // the run ends. The callback is a plain function, so the object travels as its context
    // pointer.
    struct Probe {
        commFrame* frame;
        std::vector<std::string> seen;
        static void OnPs(const uint8_t*, const uint8_t*, int, void* c) {
            auto* p = static_cast<Probe*>(c);
            p->seen.push_back(std::string(p->frame->IsL1FrameSeen() ? "L1 " : "") +
                              (p->frame->IsPsFrameSeen() ? "PS " : "") +
                              (p->frame->IsBusMonitorSeen() ? "BM" : ""));
        }
    };
    commFrame frame;
    L1Statistics l1;
    PSStatistics ps;
    TargetCapability cap;
    // Without this flag the record starting with 'G' would be garbage and the bus-monitor flag
    // would stay off.
    cap.Set(kF32);
    frame.SetCapability(&cap);
    frame.SetStatistics(&l1, &ps);
    Probe probe{&frame, {}};
    FrameStreamSource source(
        Concat({E0.PsFrame(0x60, {}), E0.L1Frame({1}), E0.PsFrame(0x60, {}),
                FrameEncoder::AsmRecord({0xC3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), E0.PsFrame(0x60, {})}));
    // Run works on the calling thread here, so nobody else could stop it; the source asks for the
    // stop once it has run out of bytes.
    source.SetOnEnd([&] { frame.RequestStop(); });
    ASSERT_TRUE(
        frame.Setup(&source, nullptr, nullptr, nullptr, &Probe::OnPs, nullptr, &probe, 0, false, false));
    EXPECT_EQ(frame.Run(), 0);
    // The first entry already shows "PS ", so the flag is set before the callback for that same
    // frame.
    EXPECT_EQ(probe.seen, (std::vector<std::string>{"PS ", "L1 PS ", "L1 PS BM"}));
    EXPECT_FALSE(frame.IsPsFrameSeen()) << "cleared at the end of the run";
    EXPECT_FALSE(frame.IsL1FrameSeen());
    EXPECT_TRUE(frame.IsBusMonitorSeen()) << "kept until the next run";
    EXPECT_EQ(frame.FrameStarts(), 5u);
}

// A memory log with both statistics categories on.
class FrameMemoryLog : public StatisticsLog {
public:
    // Collects both categories in one string, so the order of writes across them can be compared
    // too.
    std::string text;
    bool HasStream(int) const override { return true; }
    // The category goes in front once per call, not once per line. A block of several lines
    // written in one call therefore carries a single number.
    void WriteText(int category, std::string_view t) override {
        text += std::to_string(category) + ":" + std::string(t);
    }
    // A fixed word in place of the time keeps the text the same from run to run.
    void WriteTimeStamp(int category) override { text += std::to_string(category) + ":TIME\n"; }
    void Flush(int) override {}
    bool ShowAverages() const override { return false; }
};

TEST(commFrame, RunOpensAndClosesTheStatisticsPeriod) {
    SplitterRun run;
    FrameMemoryLog log;
    run.l1Stats.SetLog(&log);
    run.psStats.SetLog(&log);
    run.l1Stats.CountFrame(10); // from an earlier period: zeroed by the run's Reset
    // The frame delivered in this run leaves the totals at 0, and the ten bytes counted beforehand
    // are gone. The log must show the L1 category closed before the PS one.
    run.Run(kTailFrame, Opt());
    EXPECT_FALSE(run.l1Stats.IsPeriodOpen());
    EXPECT_FALSE(run.psStats.IsPeriodOpen());
    EXPECT_EQ(log.text, "4:TIME\n4:L1_TOTAL_Frames: 0\nL1_TOTAL_Bytes: 0\nL1_TOTAL_Messages: 0\n"
                        "3:TIME\n3:PS_TOTAL_Frames: 0\nPS_TOTAL_Bytes: 0\n");
}

// Setup and Start refuse a null source, and a run without a source returns -1. After both refusals
// the modes read 2, 1 and 1, the values of a splitter that has not been set up.
TEST(commFrame, SetupRefusesANullSource) {
    commFrame frame;
    EXPECT_FALSE(frame.Setup(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, false, false));
    EXPECT_FALSE(frame.Start(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, false, false));
    EXPECT_EQ(frame.Run(), -1);
    EXPECT_EQ(frame.EscapeMode(), 2);
    EXPECT_EQ(frame.PayloadEscapeMode(), 1);
    EXPECT_EQ(frame.ChecksumMode(), 1);
}

// A splitter over a ring buffer, with statistics of its own.
struct LiveSplitter {
    // Members are destroyed in reverse order, so the splitter goes first, while the ring and the
    // statistics it points to still exist. Keep it as the last member.
    ACircularBufEx ring;
    L1Statistics l1;
    PSStatistics ps;
    commFrame frame;
    explicit LiveSplitter(int capacity) {
        ring.Init(capacity, 1);
        frame.SetStatistics(&l1, &ps);
    }
};

// The threaded life cycle over a live ring: Start, frames arrive, Stop,
// Restart continues the same stream, Detach forgets the source.
TEST(commFrame, ThreadOverRingBuffer) {
    // The callbacks run on the splitter's thread. The counters are atomic, but the vector is
    // plain, so the test reads it only after Stop or Detach has ended that thread.
    struct Counter {
        std::atomic<int> frames{0};
        std::atomic<int> target{0};
        AEvent reached;
        std::vector<int> values;
        static void OnPs(const uint8_t*, const uint8_t* p, int n, void* c) {
            auto* self = static_cast<Counter*>(c);
            self->values.push_back(n ? p[0] : -1);
            // The event is set on the exact hit alone, so the target must be in place before the
            // frame that reaches it. The value is stored first, so it is there when the waiting
            // test wakes.
            if (++self->frames == self->target)
                self->reached.Set();
        }
        // 1000 lies outside the byte range and cannot be mistaken for a payload value. It marks
        // where each run ended.
        static void End(void* c) { static_cast<Counter*>(c)->values.push_back(1000); }
    };
    LiveSplitter live(1024);
    commFrame& frame = live.frame;
    ACircularBufEx& ring = live.ring;
    frame.SetPsRunEndCallback(&Counter::End);
    Counter counter;
    counter.target = 3;
    ASSERT_TRUE(
        frame.Start(&ring, nullptr, nullptr, nullptr, &Counter::OnPs, nullptr, &counter, 0, false, false));
    EXPECT_TRUE(frame.IsRunning());
    // The second Start is refused while the first run goes on, and the frames below still reach
    // the counter.
    EXPECT_FALSE(
        frame.Start(&ring, nullptr, nullptr, nullptr, &Counter::OnPs, nullptr, &counter, 0, false, false))
        << "a running splitter keeps its settings";
    for (uint8_t v : {1, 2, 3}) {
        // Each frame has six bytes and needs no escape, so all three fit easily into the ring of
        // 1024.
        const Bytes f = E0.PsFrame(0x60, {v});
        ASSERT_TRUE(ring.Write(f.data(), static_cast<int>(f.size())));
    }
    ASSERT_TRUE(counter.reached.Wait(10000));
    frame.Stop();
    EXPECT_FALSE(frame.IsStarted());
    EXPECT_EQ(counter.values, (std::vector<int>{1, 2, 3, 1000}));

    counter.reached.Reset();
    // The frame count goes on from 3, so the next frame is the fourth. Event and target are set
    // while no thread runs, and the frame already waits in the ring when Restart begins.
    counter.target = 4;
    const Bytes f = E0.PsFrame(0x60, {4});
    ASSERT_TRUE(ring.Write(f.data(), static_cast<int>(f.size())));
    ASSERT_TRUE(frame.Restart());
    ASSERT_TRUE(counter.reached.Wait(10000));
    frame.Detach();
    EXPECT_EQ(frame.Source(), nullptr);
    // Detach ends the run as Stop does: the second 1000 is in the list, and only after that is the
    // source forgotten.
    EXPECT_EQ(counter.values, (std::vector<int>{1, 2, 3, 1000, 4, 1000}));
    // Restarted without a source, the run ends at once with -1.
    ASSERT_TRUE(frame.Restart());
    frame.Stop();
    EXPECT_EQ(frame.ExitCode(), -1);
}

// Closing the ring (the channel's stop sequence) while the splitter waits on
// an empty source: Stop returns.
TEST(commFrame, StopWhileWaitingOnAnEmptySource) {
    LiveSplitter live(64);
    commFrame& frame = live.frame;
    ACircularBufEx& ring = live.ring;
    ASSERT_TRUE(frame.Start(&ring, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, false, false));
    ring.Reset();
    frame.Stop();
    // A run that was stopped ends with 0, also when no byte ever came; -1 is kept for a run
    // without a source.
    EXPECT_EQ(frame.ExitCode(), 0);
}

// Hostile streams: random bytes, and random bytes strewn with lead bytes and
// escape bytes, under every mode. The run never reads past what it was given
// (the sanitizers watch), always takes the whole stream and ends.
TEST(commFrame, RandomStreamsAreConsumedToTheEnd) {
    // The seed is fixed, so a failing round can be repeated. The lowest eight bits are dropped
    // because they have short periods in a generator of this kind.
    uint32_t seed = 77;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    static const uint8_t kHot[] = {0xA5, 0xA6, 0x55, 0x56, 0x57, 0x58, 0x59,
                                   'G',  0x5A, 0x77, 'E',  0xC2, 0xC3, 0xC8};
    SplitterRun run;
    for (int round = 0; round < 120; ++round) {
        Bytes stream(2000 + next() % 3000);
        // Odd rounds use evenly spread random bytes. Even rounds use lead, escape and record-type
        // bytes alone, so frames begin and break off almost everywhere.
        for (auto& b : stream)
            b = (round & 1) ? static_cast<uint8_t>(next()) : kHot[next() % sizeof kHot];
        // The divisors make the round number count through the settings like digits, so the first
        // 72 rounds take each combination once. Round 40 gives escape mode 1, checksum mode 2,
        // payload escape mode 1, no extended leads and bus-monitor detection on.
        SplitterOptions o = Opt(static_cast<uint8_t>(round % 3), {kF24, kF26, kF32});
        o.checksumMode = static_cast<uint8_t>(1 + round / 3 % 3);
        o.payloadEscapeMode = static_cast<uint8_t>(1 + round / 9 % 2);
        o.extendedLeads = round / 18 % 2;
        o.busMonitorDetection = round / 36 % 2;
        o.chunks = {static_cast<int>(4 + next() % 100)};
        run.Run(stream, o);
        // However badly the frames break, the splitter must get to the last byte and neither give
        // up nor hang.
        EXPECT_EQ(run.source.Position(), stream.size()) << "round " << round;
        EXPECT_FALSE(run.frame.IsRunning());
    }
}

namespace {
// A long stream for the chunk-size table: every frame kind with random
// payloads (escapes anywhere, around the 8- and 16-byte blocks of the scans
// too), embedded L1 frames, corrupt frames and garbage between frames.
struct ChunkStream {
    const char* name;
    Bytes stream;
    SplitterOptions options;
    // Filled while the stream is built, so it comes from what was encoded and not from an earlier
    // run of the splitter.
    std::vector<std::string> expected;
};

// The seed is a copy that the generator below advances, so equal arguments give the same stream.
// Each round adds one frame with its events and then some garbage.
ChunkStream MakeChunkStream(const char* name, uint8_t escapeMode, uint8_t checksumMode, uint32_t seed) {
    const FrameEncoder enc(escapeMode);
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    // Payloads crowded with escape and lead bytes.
    static const uint8_t kHot[] = {0x5A, 0xA5, 0x77, 0x11, 0x13, 0x55, 0xA6, 0x01, 0x88, 0xEE};
    // About a quarter of the bytes come from the table of special values, so escapes stand close
    // together and next to each other.
    auto payload = [&](size_t n) {
        Bytes p(n);
        for (auto& b : p)
            b = (next() % 4 == 0) ? kHot[next() % sizeof kHot] : static_cast<uint8_t>(next());
        return p;
    };
    ChunkStream s{name, {}, Opt(escapeMode, {kF24, kF26, kF32}), {}};
    s.options.checksumMode = checksumMode;
    auto add = [&s](const Bytes& f) { s.stream.insert(s.stream.end(), f.begin(), f.end()); };
    for (int i = 0; i < 160; ++i) {
        // Lengths around the block sizes, and some long ones.
        const size_t n = (i % 5 == 4) ? 300 + next() % 700 : 1 + next() % 40; // 0x57/0x59 need 1
        const Bytes p = payload(n);
        const Bytes quiet = Pattern(n, static_cast<uint8_t>(i)); // no lead byte: safe to spoil
        // Long payloads come every fifth round and the kinds repeat every twelfth. As 5 and 12
        // share no factor, each kind meets a long payload within 60 rounds.
        switch (i % 12) {
        case 0:
            add(enc.L1Frame(p));
            s.expected.push_back(L1(p));
            break;
        case 1:
            if (checksumMode == 1) {
                add(enc.PsFrame(0x60, p));
            } else {
                add(enc.PsFrameCounted(0x60, p, checksumMode, 1));
            }
            s.expected.push_back(PS(0x60, p));
            break;
        case 2: { // an embedded L1 frame in the first payload bytes (in an escape too)
            const Bytes inner = payload(next() % 20);
            Bytes f = checksumMode == 1 ? enc.PsFrame(0x61, p) : enc.PsFrameCounted(0x61, p, checksumMode, 1);
            const Bytes l1 = enc.L1Frame(inner);
            // The spot is at most n - 1 bytes behind index 4, so it stays in front of the check
            // byte even for a payload of one byte. An escaped length byte shifts the header, and
            // the spot may then lie before the payload, where an embedded frame is allowed as
            // well.
            f.insert(f.begin() + static_cast<long>(4 + next() % std::min<size_t>(3, n)), l1.begin(), l1.end());
            add(f);
            s.expected.push_back(L1(inner));
            s.expected.push_back(PS(0x61, p));
            break;
        }
        case 3:
            add(enc.L1FrameNoCheck(p));
            s.expected.push_back(L1(p));
            break;
        case 4:
            // The short frame has one length byte, so payloads of up to 999 bytes are cut to 255
            // here and in the expected event.
            add(FrameEncoder::ShortPsFrame(0x94, Bytes(p.begin(), p.begin() + std::min<long>(255, static_cast<long>(n))), true));
            s.expected.push_back(PS(0x94, Bytes(p.begin(), p.begin() + std::min<long>(255, static_cast<long>(n)))));
            break;
        case 5:
            add(FrameEncoder::LongPsFrame(0xB0, p, true, 1, 2));
            s.expected.push_back(PS(0xB0, p));
            break;
        case 6:
            add(FrameEncoder::LongPsFrame(0xD8, p, false));
            s.expected.push_back(PS(0xD8, p));
            break;
        case 7:
            add(FrameEncoder::AsmRecord({0xC6, 1, 2, 3, 4, 5, static_cast<uint8_t>(i)}));
            s.expected.push_back(ASM({0xC6, 1, 2, 3, 4, 5, static_cast<uint8_t>(i)}));
            break;
        case 8: // corrupt: the L1 check spoiled
            add(enc.L1Frame(quiet, {.checkXor = 0x10}));
            s.expected.push_back(L1E(0xA5, 7));
            break;
        case 9: // corrupt: the PS check spoiled (checked in modes 1 and 2)
            // In mode 3 the last byte is the constant 0xFF, so this round sends a good frame in
            // that mode and expects it to be delivered.
            if (checksumMode == 3) {
                add(enc.PsFrameCounted(0x60, quiet, 3, 1));
                s.expected.push_back(PS(0x60, quiet));
            } else {
                add(checksumMode == 1 ? enc.PsFrame(0x60, quiet, {.checkXor = 0x20})
                                      : enc.PsFrameCounted(0x60, quiet, checksumMode, 1, {.checkXor = 0x20}));
                s.expected.push_back(PSE(0x55, 8));
            }
            break;
        case 10: { // corrupt: an invalid escape inside an L1 payload
            // In mode 0 the byte 0x77 is plain data and an inserted 77 40 would not be a bad
            // escape. A wrong check takes its place so that the round still fails.
            if (escapeMode == 0) {
                add(enc.L1Frame(quiet, {.checkXor = 0x08}));
                s.expected.push_back(L1E(0xA5, 7));
                break;
            }
            // The bytes after the failure are hunted through: the check byte
            // goes (a lone 0x77 or 0x5A of an escaped one is plain garbage).
            Bytes f = Insert(enc.L1Frame(quiet), 3 + n / 2, {0x77, 0x40});
            f.pop_back();
            add(f);
            s.expected.push_back(L1E(0xA5, 5));
            break;
        }
        default: { // corrupt: a PS type not in the table, check byte left out
            // The type is refused before payload and check are looked at, so the plain encoding
            // does for all checksum modes. The quiet payload is then hunted through without
            // starting a frame.
            Bytes f = enc.PsFrame(0x64, quiet);
            f.pop_back();
            add(f);
            s.expected.push_back(PSE(0x55, 0x6405));
            break;
        }
        }
        // Garbage without lead bytes; escape bytes among it are plain.
        for (uint32_t g = next() % 4; g > 0; --g)
            s.stream.push_back(kGarbage[next() % kGarbage.size()]);
    }
    return s;
}
} // namespace

// Where two event lists part, for a readable failure.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // Walks both lists to the first pair that differs or to the end of the shorter one.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    // Both ends must be reached: if one list is only the beginning of the other, they still
    // differ, and "(end)" then stands for the missing event.
    if (i == a.size() && i == b.size())
        return "none";
    return "event " + std::to_string(i) + ": " + (i < a.size() ? a[i] : "(end)") + " / " +
           (i < b.size() ? b[i] : "(end)");
}

// The same streams handed over whole and in chunks of 1, 2, 7, 15, 16, 17
// and 4096 bytes: escapes and lead bytes fall across every chunk and block
// boundary, and the splitter delivers the same frames and errors each time.
TEST(commFrame, ChunkSizesDeliverWhatTheWholeStreamDelivers) {
    // The numbers are escape mode, checksum mode and seed. Together the five streams cover all
    // three escape modes and all three checksum modes.
    const std::vector<ChunkStream> streams{
        MakeChunkStream("escape mode 2", 2, 1, 1), MakeChunkStream("escape mode 1", 1, 1, 2),
        MakeChunkStream("no 0x77 escapes", 0, 1, 3), MakeChunkStream("counted lengths", 2, 2, 4),
        MakeChunkStream("counted, check 0xFF", 1, 3, 5)};
    SplitterRun run;
    for (const ChunkStream& s : streams) {
        // The whole stream is checked against the built events first, so the chunked runs are
        // compared with a result already known to be right.
        const auto whole = run.Run(s.stream, s.options);
        ASSERT_EQ(whole, s.expected) << s.name << ", " << FirstDifference(whole, s.expected);
        for (int chunk : {1, 2, 7, 15, 16, 17, 4096}) {
            SplitterOptions o = s.options;
            o.chunks = {chunk};
            const auto events = run.Run(s.stream, o);
            ASSERT_EQ(events, whole) << s.name << " in chunks of " << chunk << ", " << FirstDifference(events, whole);
        }
    }
}

// The test encoder's frames against escapes written out here: every byte
// value in the payload, each escape alphabet (0: none; 1: 0x11, 0x13, 0x77
// as 77 01 / 77 02 / 77 03; 2: as 77 EE / 77 EC / 77 88), 0x55 frames with
// and without the payload's 0x5A escapes (A5 as 5A 01, 5A as 5A 5A).
TEST(commFrame, EncoderFramesEscapeEveryByteAsTheAlphabetSays) {
    // Written without the encoder, so the two can disagree. The flag turns the 0x5A pairs on for
    // one field at a time, which the PS frame below needs.
    auto escape = [](Bytes& out, uint8_t b, int mode, bool escapes5A) {
        if (escapes5A && b == 0xA5)
            out.insert(out.end(), {0x5A, 0x01});
        else if (escapes5A && b == 0x5A)
            out.insert(out.end(), {0x5A, 0x5A});
        else if (mode != 0 && b == 0x11)
            out.insert(out.end(), {0x77, static_cast<uint8_t>(mode == 1 ? 0x01 : 0xEE)});
        else if (mode != 0 && b == 0x13)
            out.insert(out.end(), {0x77, static_cast<uint8_t>(mode == 1 ? 0x02 : 0xEC)});
        else if (mode != 0 && b == 0x77)
            out.insert(out.end(), {0x77, static_cast<uint8_t>(mode == 1 ? 0x03 : 0x88)});
        else
            out.push_back(b);
    };
    Bytes payload;
    for (int b = 0; b < 256; ++b)
        payload.push_back(static_cast<uint8_t>(b));
    // The extra bytes put escapes side by side and one at the very end. The payload has 256 + 7 =
    // 263 bytes, so the length is 07 01 in the L1 frame and 01 08, one more, in the PS frame.
    payload.insert(payload.end(), {0x77, 0x77, 0x11, 0x13, 0x5A, 0xA5, 0x5A});
    for (const FrameEncoder* e : {&E0, &E1, &E2}) {
        SCOPED_TRACE(int{e->EscapeMode()});
        // The check runs over raw values, before escaping. All 256 values cancel out to 0 and the
        // seven extra bytes leave 0xA7, so the L1 check is A5 ^ 07 ^ 01 ^ A7 = 04.
        uint8_t x = 0;
        for (uint8_t b : payload)
            x ^= b;
        const uint8_t lo = static_cast<uint8_t>(payload.size()), hi = static_cast<uint8_t>(payload.size() >> 8);
        const int mode = e->EscapeMode();
        Bytes l1{0xA5};
        for (uint8_t b : Bytes{lo, hi})
            escape(l1, b, mode, false);
        for (uint8_t b : payload)
            escape(l1, b, mode, false);
        escape(l1, static_cast<uint8_t>(0xA5 ^ lo ^ hi ^ x), mode, false);
        EXPECT_EQ(e->L1Frame(payload), l1);
        // Appended behind bytes already there, twice.
        Bytes appended{0xEE};
        // The byte already in the buffer must stay, and the second frame must equal the first, so
        // no check or length carries over from one call to the next.
        e->AppendL1Frame(appended, payload.data(), payload.size());
        e->AppendL1Frame(appended, payload.data(), payload.size());
        EXPECT_EQ(appended, Concat({Bytes{0xEE}, l1, l1}));

        const uint32_t length = static_cast<uint32_t>(payload.size()) + 1;
        const uint8_t plo = static_cast<uint8_t>(length), phi = static_cast<uint8_t>(length >> 8);
        // The flag concerns the payload alone; length, type and check keep their 0x5A pairs in
        // both rounds. The length stays at 264 even with 0x77 pairs in the payload, so those count
        // as one byte each.
        for (const bool payload5A : {true, false}) {
            Bytes ps{0x55};
            for (uint8_t b : Bytes{phi, plo, 0x60})
                escape(ps, b, mode, true);
            for (uint8_t b : payload)
                escape(ps, b, mode, payload5A);
            escape(ps, static_cast<uint8_t>(0x55 ^ phi ^ plo ^ 0x60 ^ x), mode, true);
            // Checksum mode 2 with payload escape mode 2 leaves the payload's
            // 0x5A and 0xA5 unescaped (its length then counts each byte once).
            EXPECT_EQ(payload5A ? e->PsFrame(0x60, payload) : e->PsFrameCounted(0x60, payload, 2, 2), ps)
                << "payload escapes " << payload5A;
            // The append call is compared with the same escaped form that PsFrame gives, so it is
            // checked only in the round with payload escapes.
            if (payload5A) {
                Bytes appended{0xEE};
                e->AppendPsFrame(appended, 0x60, payload.data(), payload.size());
                EXPECT_EQ(appended, Concat({Bytes{0xEE}, ps}));
            }
        }
    }
}
