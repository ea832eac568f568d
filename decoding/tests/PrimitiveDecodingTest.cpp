// Primitive decoding: the word run-length code, plain, compressed and
// container primitives field by field, their error texts, the MOD_BCHS drop,
// the raw-dump decode filter, Kiva messages and the identifier fields read
// with their enumeration's base type.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

#include "PrimitiveRle.h"
#include "PsDecoderTestSupport.h"

namespace {

// Lays each word out low byte first whatever the host's order, so 0xDDCCBBAA becomes AA BB CC DD.
// The run-length vectors below can then be written as words.
Bytes Words(std::initializer_list<uint32_t> words) {
    Bytes out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return out;
}

// A null buffer yields an empty result whatever the length says, so a comparison through Part
// cannot tell a missing buffer from a zero length. Callers compare the lengths separately. For a
// non-null buffer the length must not exceed what it holds.
Bytes Part(const std::unique_ptr<uint8_t[]>& buffer, uint16_t length) {
    return buffer ? Bytes(buffer.get(), buffer.get() + length) : Bytes();
}

// --- the run-length code ---

struct RleCase {
    const char* name;
    Bytes source;
    // The limit in bytes passed to the decoder. The buffer behind it is rounded up to whole words,
    // so 65535 is backed by 65536 bytes.
    int capacity;
    bool ok;
    Bytes output; // when ok
};

TEST(DecompressPrimitiveRle, Vectors) {
    const uint32_t D = 0xDDCCBBAA;
    // In these vectors the first source word is the wanted output size in bytes and the second
    // holds flags for up to 32 items, lowest bit first. A clear bit is one literal word; a set bit
    // is a value word followed by the number of extra copies. So {8, 1, D, 1} asks for 8 bytes and
    // writes D once plus one more time.
    const RleCase cases[] = {
        {"one word written twice", Words({8, 1, D, 1}), 65535, true, Words({D, D})},
        {"cut inside the repeat count", Words({8, 1, D}), 65535, false, {}},
        {"four bytes or fewer", Words({0}), 65535, false, {}},
        {"size rounded down to whole words", Words({6, 0, 1, 2}), 65535, true, Words({1})},
        {"a run finishes past the end mark", Words({4, 1, D, 2}), 65535, true, Words({D, D, D})},
        {"the end mark ends the group early", Words({8, 0, 1, 2, 3, 4}), 65535, true, Words({1, 2})},
        {"groups run out before the end mark", Words({16, 0, 1, 2}), 65535, false, {}},
        {"second group after 32 items",
         [] {
             // 33 literal words need 132 output bytes. One flag word covers 32 items, so the 33rd
             // word, 99, has to come after a second flag word, which the tail adds.
             Bytes b = Words({33 * 4, 0});
             for (uint32_t i = 0; i < 32; ++i) {
                 const Bytes w = Words({i});
                 b.insert(b.end(), w.begin(), w.end());
             }
             const Bytes tail = Words({0, 99});
             b.insert(b.end(), tail.begin(), tail.end());
             return b;
         }(),
         65535, true,
         [] {
             Bytes b;
             for (uint32_t i = 0; i < 32; ++i) {
                 const Bytes w = Words({i});
                 b.insert(b.end(), w.begin(), w.end());
             }
             const Bytes tail = Words({99});
             b.insert(b.end(), tail.begin(), tail.end());
             return b;
         }()},
        {"a run beyond the capacity", Words({64, 1, D, 100}), 16, false, {}},
        {"output reaching the capacity", Words({8, 1, D, 1}), 8, true, Words({D, D})},
        {"capacity below one more word", Words({12, 1, D, 2}), 8, false, {}},
        {"a trailing partial word",
         [] {
             Bytes b = Words({8, 0, 1});
             b.push_back(2);
             return b;
         }(),
         65535,
         false,
         {}},
        {"a huge repeat count stops at the capacity", Words({16, 1, D, 0xFFFFFFFF}), 65535, false, {}},
    };
    for (const RleCase& c : cases) {
        // The capacity is rounded up to whole words and followed by 64 guard bytes of 0x5A. A
        // capacity of 65535 puts the first guard byte at index 65536.
        std::vector<uint8_t> out(static_cast<size_t>((c.capacity + 3) / 4 * 4) + 64, 0x5A);
        // Starts as the opposite of the expected result, so the check fails if the decoder leaves
        // the flag untouched.
        bool ok = !c.ok;
        const int n = DecompressPrimitiveRLE(c.source.data(), out.data(), static_cast<int>(c.source.size()),
                                             c.capacity, ok);
        EXPECT_EQ(ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(Bytes(out.begin(), out.begin() + n), c.output) << c.name;
        } else {
            // A failed decode returns a length of 0 even when some words were already written, so
            // the content of the buffer is not compared here.
            EXPECT_EQ(n, 0) << c.name;
        }
        // Only the first guard byte is checked. That is enough for a decoder that writes words in
        // sequence, since any overrun passes through it.
        EXPECT_EQ(out[static_cast<size_t>((c.capacity + 3) / 4 * 4)], 0x5A)
            << c.name << ": wrote past the buffer";
    }
}

TEST(DecompressPrimitiveRle, DecodesWhatTheEncoderMakes) {
    // The fixed seed makes the same 50 inputs on each run, so a failing round number can be
    // reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        Bytes data;
        const int runs = static_cast<int>(rng() % 40);
        for (int r = 0; r < runs; ++r) {
            // With just three run values, neighbouring runs often share one and merge, which gives
            // repeats of many lengths. Replacing about one byte in four with a random one breaks
            // words up, so literals and runs mix.
            const uint8_t v = static_cast<uint8_t>(rng() % 3);
            const size_t n = rng() % 30;
            for (size_t i = 0; i < n; ++i)
                data.push_back(rng() % 4 == 0 ? static_cast<uint8_t>(rng()) : v);
        }
        // The code works in whole words, so the data is zero-padded to a multiple of four, for
        // example from 30 bytes to 32. Without this the decoded length could not equal the input
        // length.
        data.resize((data.size() + 3) / 4 * 4, 0);
        // All run lengths can be zero, or there may be no runs. Such a round uses one word instead
        // of an empty input.
        if (data.empty())
            data.assign(4, 1);
        const Bytes coded = PsFrameBuilder::EncodeRle(data);
        // At most 39 runs of 29 bytes make 1131 bytes, 1132 after padding, so the capacity is
        // never what ends a round.
        std::vector<uint8_t> out(65536);
        bool ok = false;
        const int n =
            DecompressPrimitiveRLE(coded.data(), out.data(), static_cast<int>(coded.size()), 65535, ok);
        ASSERT_TRUE(ok) << round;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + n), data) << round;
    }
}

// --- primitives ---

class Primitives : public PsDecoderTest {
protected:
    // The delivered record against the stated one, field by field.
    static void ExpectRecord(const PS_Trc_Prim& expected, const PS_Trc_Prim& actual, int kind) {
        // The kind is passed in separately because it depends on the frame type the record
        // travelled in, not on the record the payload was built from.
        EXPECT_EQ(actual.kind, kind);
        EXPECT_EQ(actual.frameNumber, expected.frameNumber);
        EXPECT_EQ(actual.frameNumber2, expected.frameNumber2);
        EXPECT_EQ(actual.timeStamp, expected.timeStamp);
        EXPECT_EQ(actual.sfn, expected.sfn);
        // The low byte of the SFN is kept in a signed field of its own, so 0x1234 gives 0x34.
        // Being signed, it can also hold -1 for a frame without an SFN.
        EXPECT_EQ(actual.sfnLow, static_cast<int16_t>(expected.sfn & 0xFF));
        EXPECT_EQ(actual.srcModId, expected.srcModId);
        EXPECT_EQ(actual.destModId, expected.destModId);
        EXPECT_EQ(actual.sapId, expected.sapId);
        EXPECT_EQ(actual.msgId, expected.msgId);
        EXPECT_EQ(actual.localAddr, expected.localAddr);
        EXPECT_EQ(actual.peerAddr, expected.peerAddr);
        // The length is compared on its own because Part turns a null buffer into an empty one and
        // would hide a wrong length beside it.
        EXPECT_EQ(actual.localLen, expected.localLen);
        EXPECT_EQ(Part(actual.localParam, actual.localLen), Part(expected.localParam, expected.localLen));
        EXPECT_EQ(actual.peerLen, expected.peerLen);
        EXPECT_EQ(Part(actual.peerMsg, actual.peerLen), Part(expected.peerMsg, expected.peerLen));
    }
    // The one record delivered to the PS receiver.
    const PS_Trc_Prim& Delivered() {
        // EXPECT is used because the fatal ASSERT macros need a function that returns void. The
        // size check also catches records left from an earlier frame, so tests that decode several
        // frames clear out_ in between. The reference points into the receiver's records and must
        // be used before the next Clear.
        EXPECT_EQ(out_.ps.records.size(), 1u);
        // An unexpected information line usually carries the decoder's error text, so the first
        // one is printed with the failure.
        EXPECT_EQ(out_.info.count, 0u) << (out_.info.records.empty() ? "" : out_.info.records[0].text);
        static const PS_Trc_Prim none;
        return out_.ps.records.empty() ? none : out_.ps.records[0];
    }
    // The record is taken by value, so the caller's copy stays unchanged and calls can be nested
    // with WithPeer. The length is cast to 16 bits: more than 65535 bytes would be silently cut.
    static PS_Trc_Prim WithLocal(PS_Trc_Prim r, const Bytes& local) {
        r.SetLocalParam(local.data(), static_cast<uint16_t>(local.size()));
        return r;
    }
    static PS_Trc_Prim WithPeer(PS_Trc_Prim r, const Bytes& peer) {
        r.SetPeerMsg(peer.data(), static_cast<uint16_t>(peer.size()));
        return r;
    }
    // The first 8 bytes of every 24 are the plain seed and the other 16 count upwards, so the
    // run-length coder meets both repeated and changing words. With seed 4, bytes 0 to 7 are 4,
    // byte 8 is 12, byte 23 is 27 and byte 24 is 4 again.
    static Bytes Pattern(size_t n, uint8_t seed) {
        Bytes b(n);
        for (size_t i = 0; i < n; ++i)
            b[i] = static_cast<uint8_t>(i / 8 % 3 == 0 ? seed : seed + i);
        return b;
    }
    // Leaves exactly one feature set, or none when the argument is negative. The decoder receives
    // a pointer, which is why the capability object is a fixture member and not a local here.
    void UseCapability(int feature) {
        capability_.Clear();
        if (feature >= 0)
            capability_.Set(static_cast<uint32_t>(feature));
        decoder_.SetCapability(&capability_);
    }
    TargetCapability capability_;
};

TEST_F(Primitives, PlainPrimitiveFieldByField) {
    const PS_Trc_Prim prim = SamplePrimitive();
    const Bytes payload = build_.Primitive(prim);
    Live(96, payload);
    const PS_Trc_Prim& r = Delivered();
    ExpectRecord(prim, r, kPsPrimitive);
    EXPECT_EQ(r.frameType, 96);
    // The record also keeps the whole payload, header included, as it was before decoding.
    EXPECT_EQ(Part(r.rawFrame, static_cast<uint16_t>(r.rawLength)), payload);
}

TEST_F(Primitives, KindFollowsTheFrameType) {
    // Types 96, 176 and 183 share one kind, while 103, 104, 105 and 112 each have their own. All
    // of them use the same plain header, so one builder serves every row.
    const std::pair<uint8_t, int> kinds[] = {{96, kPsPrimitive},  {103, kPsEmPrimitive}, {104, kPsSimData},
                                             {105, kPsException}, {112, kPsStatistics},  {176, kPsPrimitive},
                                             {183, kPsPrimitive}};
    for (auto [type, kind] : kinds) {
        out_.Clear();
        Live(type, build_.Primitive(SamplePrimitive()));
        // The type is cast to int for the message because a uint8_t would be printed as a
        // character.
        EXPECT_EQ(Delivered().kind, kind) << int(type);
    }
}

TEST_F(Primitives, EmptyBuffersAndOptionalFields) {
    PS_Trc_Prim prim = SamplePrimitive();
    // Buffer and length are cleared together, since the builder takes the part's size from the
    // record and the two have to agree.
    prim.localParam.reset();
    prim.localLen = 0;
    prim.peerMsg.reset();
    prim.peerLen = 0;
    Live(96, build_.Primitive(prim));
    const PS_Trc_Prim& r = Delivered();
    // A zero length must give a null pointer. Part would show an empty result either way, so the
    // pointers are tested directly.
    EXPECT_EQ(r.localParam, nullptr);
    EXPECT_EQ(r.peerMsg, nullptr);
    EXPECT_EQ(r.localLen, 0);
}

TEST_F(Primitives, BuffersPastThePayloadAreRefused) {
    PS_Trc_Prim prim = WithPeer(WithLocal(SamplePrimitive(), Pattern(10, 1)), {});
    Bytes payload = build_.Primitive(prim);
    // The header still announces 10 local bytes but only 9 follow it. With an empty peer message,
    // the missing byte belongs to the local parameter.
    payload.pop_back();
    Live(96, payload);
    EXPECT_TRUE(ReportedError("Incorrect local parameter and peer message."));
    // A refused frame must not leave its header values in the live work record, although the time
    // stamp had been present in the payload.
    EXPECT_EQ(LiveRecord().timeStamp, 0u);
}

TEST_F(Primitives, LengthsThatCannotBeRecordsAreRefused) {
    // local_len and peer_len declared wider than the record's 16-bit
    // lengths, one of them signed.
    std::string members = PsFrameBuilder::PrimitiveHeaderMembers();
    const std::string lengths = "kal_uint16 local_len; kal_uint16 peer_len";
    // The search text has to match the builder's member list exactly. If that list changes, find
    // returns npos and replace throws instead of quietly testing the ordinary header.
    members.replace(members.find(lengths), lengths.size(), "int local_len; unsigned int peer_len");
    TestTargetDb decl;
    PsFrameBuilder::DeclareHeaderTypes(decl);
    decl.Struct("tst_log_prim_header_struct", members);
    TargetTypeDB db;
    ASSERT_TRUE(decl.LoadInto(db));
    decoder_.SetPrimaryDb(&db);
    struct Case {
        int64_t local;
        int64_t peer;
    };
    // The pairs are chosen so that a careless sum or cast looks harmless: -1 and 2 add up to 1,
    // which fits the 100 bytes behind the header, 70000 cut to 16 bits is 4464, and 0xFFFFFFFE is
    // -2 when taken as a signed 32-bit value.
    for (const Case c : {Case{-1, 2}, Case{70000, 0}, Case{0, 0xFFFFFFFE}}) {
        out_.Clear();
        Bytes payload = PsFrameBuilder(db).Struct(
            "tst_log_prim_header_struct", {{"time_stamp", 5}, {"local_len", c.local}, {"peer_len", c.peer}});
        payload.resize(payload.size() + 100, 0);
        Live(96, payload);
        EXPECT_TRUE(ReportedError("Incorrect local parameter and peer message.")) << c.local << " " << c.peer;
    }
}

TEST_F(Primitives, ShortPayloadAndMissingStructure) {
    Bytes payload = build_.Primitive(SamplePrimitive());
    // Ten bytes are less than the plain header, so no field can be read.
    payload.resize(10);
    Live(96, payload);
    EXPECT_TRUE(ReportedError("Incorrect primitive frame."));

    const struct {
        uint8_t type;
        const char* text;
    } missing[] = {
        {96, "struct tst_log_prim_header_struct is not defined."},
        {133, "struct tst_log_prim_header_compressed_struct is not defined."},
        {132, "struct tst_log_prim_header_cphy_container_struct is not defined."},
    };
    // An empty database is not the same as none: here each frame type reports its missing
    // structure, whereas a null database gives no output. The payload is still the 10-byte stub,
    // which shows that the structure is looked up before the length is judged.
    TargetTypeDB empty;
    decoder_.SetPrimaryDb(&empty);
    for (const auto& m : missing) {
        out_.Clear();
        Live(m.type, payload);
        EXPECT_TRUE(ReportedError(m.text)) << int(m.type);
    }
}

TEST_F(Primitives, CompressedAndContainerFramesNeedTheDatabase) {
    // Without a database the header layouts are unknown, and the frames are passed over without a
    // record or an information line. The plain primitive behaves the same way as the other two.
    decoder_.SetPrimaryDb(nullptr);
    Live(133, build_.CompressedPrimitive(SamplePrimitive()));
    Live(132, build_.Container(SamplePrimitive(), 5, 4, {6}));
    Live(96, build_.Primitive(SamplePrimitive()));
    EXPECT_EQ(out_.Total(), 0u);
}

// Each required field missing from its structure stops decoding with a text
// that names the field and the structure.
TEST_F(Primitives, MissingRequiredFieldsAreNamed) {
    // One header layout with the fields its frame type cannot do without. The loops below remove
    // these fields one at a time and load a new database for each, so every error text is tied to
    // a single missing field.
    struct Form {
        uint8_t type;
        const char* structName;
        std::string members;
        std::vector<std::string> required;
    };
    const Form forms[] = {
        {96,
         "tst_log_prim_header_struct",
         PsFrameBuilder::PrimitiveHeaderMembers(),
         {"time_stamp", "src_mod_id", "dest_mod_id", "sap_id", "msg_id", "local_len", "peer_len"}},
        {133,
         "tst_log_prim_header_compressed_struct",
         PsFrameBuilder::CompressedHeaderMembers(),
         {"time_stamp", "src_mod_id", "dest_mod_id", "sap_id", "msg_id", "local_len", "peer_len", "offset",
          "org_len"}},
        {132,
         "tst_log_prim_header_cphy_container_struct",
         PsFrameBuilder::ContainerHeaderMembers(5),
         {"time_stamp", "src_mod_id", "dest_mod_id", "sap_id", "msg_id", "local_len", "peer_len", "offset",
          "cpr_len", "org_len"}},
    };
    for (const Form& form : forms) {
        for (const std::string& field : form.required) {
            // The members without the field.
            std::string members;
            size_t start = 0;
            while (start < form.members.size()) {
                // Splits the member list at the semicolons. The last member may have none after
                // it, in which case the end of the string closes it and the loop stops.
                size_t end = form.members.find(';', start);
                if (end == std::string::npos)
                    end = form.members.size();
                const std::string member = form.members.substr(start, end - start);
                const std::string name = member.substr(member.find_last_of(' ') + 1);
                // The name is the word after the last space, cut at an opening bracket, so an
                // array member such as offset[2] is matched by "offset". Whole names are compared,
                // so dropping local_len leaves other members with a similar ending in place.
                if (name.substr(0, name.find('[')) != field)
                    members += (members.empty() ? "" : ";") + member;
                start = end + 1;
            }
            TestTargetDb decl;
            PsFrameBuilder::DeclareHeaderTypes(decl);
            decl.Struct(form.structName, members);
            TargetTypeDB db;
            ASSERT_TRUE(decl.LoadInto(db));
            decoder_.SetPrimaryDb(&db);
            out_.Clear();
            // Zeros will do as content because decoding stops at the missing field before any
            // value matters.
            Bytes payload(200, 0);
            Live(form.type, payload);
            EXPECT_TRUE(ReportedError("There isn't field \"" + field + "\" in " + form.structName + "."))
                << form.structName << " without " << field;
        }
    }
}

TEST_F(Primitives, MissingOptionalFieldsLeaveTheRecordFieldsAlone) {
    TestTargetDb slim;
    PsFrameBuilder::DeclareHeaderTypes(slim);
    slim.Struct("tst_log_prim_header_struct",
                "kal_uint32 time_stamp; module_type src_mod_id; module_type dest_mod_id; sap_type sap_id; "
                "msg_type msg_id; kal_uint16 local_len; kal_uint16 peer_len");
    TargetTypeDB slimDb;
    ASSERT_TRUE(slim.LoadInto(slimDb));

    // This frame is decoded only for what it leaves in the live work record. The slim header that
    // follows has no frame numbers and no SFN, so those values show through in the next record.
    Live(96, build_.Primitive(SamplePrimitive())); // frame numbers and SFN of a full header
    decoder_.SetPrimaryDb(&slimDb);
    out_.Clear();
    Live(96, PsFrameBuilder(slimDb).Struct("tst_log_prim_header_struct",
                                           {{"time_stamp", 9}, {"src_mod_id", 0x12}, {"msg_id", 3}}));
    const PS_Trc_Prim& r = Delivered();
    EXPECT_EQ(r.timeStamp, 9u);
    EXPECT_EQ(r.srcModId, 0x12u);
    EXPECT_EQ(r.frameNumber, SamplePrimitive().frameNumber) << "kept from the previous record";
    EXPECT_EQ(r.sfn, SamplePrimitive().sfn);
    // Unlike sfn, which keeps its earlier value, sfnLow is set anew for the frame, so it tells a
    // reader whether the SFN belongs to this record.
    EXPECT_EQ(r.sfnLow, -1) << "no SFN in this frame";
    EXPECT_EQ(r.localAddr, 0u);
}

TEST_F(Primitives, IdentifierFieldsUseTheirEnumerationsBaseType) {
    // module_id_t is declared 4 bytes wide; its enumeration's base type has 2.
    TestTargetDb decl;
    decl.Typedef("kal_uint16", "unsigned short");
    decl.Typedef("kal_uint32", "unsigned int");
    decl.Enum("module_type", "MOD_NIL = 0, MOD_L4C = 0x10", 2);
    // The alias is built by hand so that its own size of 4 can differ from the 2 bytes of the
    // enumeration it names. The structure reserves 4 bytes per field, but only the base type's 2
    // are to be read.
    FieldFormat alias;
    alias.flags = FieldFormat::kEnum | FieldFormat::kUnsigned;
    alias.typeName = "module_type";
    alias.byteSize = 4;
    alias.alignment = 4;
    decl.AddTypedef("module_id_t", alias);
    decl.Struct("tst_log_prim_header_struct",
                "kal_uint32 time_stamp; module_id_t src_mod_id; module_id_t dest_mod_id; kal_uint32 sap_id; "
                "kal_uint32 msg_id; kal_uint16 local_len; kal_uint16 peer_len");
    TargetTypeDB db;
    ASSERT_TRUE(decl.LoadInto(db));
    decoder_.SetPrimaryDb(&db);
    Live(96, PsFrameBuilder(db).Struct("tst_log_prim_header_struct", {{"time_stamp", 1},
                                                                      {"src_mod_id", 0x7FFF0010},
                                                                      {"dest_mod_id", 0x12340011},
                                                                      {"sap_id", 0x55660005},
                                                                      {"msg_id", 0x10000101}}));
    const PS_Trc_Prim& r = Delivered();
    // The field holds 0x7FFF0010 and its first two little-endian bytes give 0x0010. The
    // destination works the same way, and its result 0x11 shows that a value need not be one of
    // the enumerators.
    EXPECT_EQ(r.srcModId, 0x10u);
    EXPECT_EQ(r.destModId, 0x11u);
    EXPECT_EQ(r.sapId, 0x55660005u) << "a plain field is read whole";
    EXPECT_EQ(r.msgId, 0x10000101u);
}

TEST_F(Primitives, BigEndianTargetReadsFieldsInItsOrder) {
    TestTargetDb decl;
    decl.SetByteOrder(1);
    PsFrameBuilder::DeclareHeaders(decl);
    TargetTypeDB db;
    ASSERT_TRUE(decl.LoadInto(db));
    decoder_.SetPrimaryDb(&db);
    PsFrameBuilder build(db);
    const PS_Trc_Prim prim = SamplePrimitive();
    const Bytes payload = build.CompressedPrimitive(prim, {true, 3, 5}, {true, 0, 0});
    const FieldFormat* ts =
        db.FindStruct("tst_log_prim_header_compressed_struct", false)->FindField("time_stamp");
    ASSERT_NE(ts, nullptr);
    // 123456 is 0x1E240, so its low byte 0x40 must be the last of the four. This check on the
    // builder is needed because the comparison below would also pass if both builder and decoder
    // ignored the byte order.
    EXPECT_EQ(payload[static_cast<size_t>(ts->offset) + 3], 123456 & 0xFF) << "the header is big-endian";
    Live(133, payload);
    ExpectRecord(prim, Delivered(), kPsPrimitive);
}

TEST_F(Primitives, HeaderLookupsFollowTheDatabaseContent) {
    const PS_Trc_Prim prim = SamplePrimitive();
    // Both ways of decoding run once with the original layout first, so anything either of them
    // remembers about the header is in place before the content changes. Delivered also confirms
    // that the second, stored decode added no record.
    Live(96, build_.Primitive(prim));
    Redecode(96, build_.Primitive(prim));
    ExpectRecord(prim, Delivered(), kPsPrimitive);

    // The same database object takes other content: the header's fields in
    // the opposite order.
    const uint64_t before = primary_.ContentGeneration();
    TestTargetDb reordered;
    PsFrameBuilder::DeclareHeaderTypes(reordered);
    reordered.Struct(
        "tst_log_prim_header_struct",
        "kal_uint32 peer_addr; kal_uint32 local_addr; kal_uint16 peer_len; kal_uint16 local_len; "
        "msg_type msg_id; sap_type sap_id; module_id_t dest_mod_id; module_id_t src_mod_id; "
        "kal_uint16 sfn; kal_uint32 time_stamp; kal_uint32 frame_number_2; kal_uint32 frame_number");
    ASSERT_TRUE(reordered.LoadInto(primary_));
    EXPECT_NE(primary_.ContentGeneration(), before);
    // Two databases must not share a generation, otherwise a lookup made in one could be taken as
    // valid for the other.
    EXPECT_NE(primary_.ContentGeneration(), secondary_.ContentGeneration());

    // The record differs from the first in message id, frame number and local parameter, so values
    // left over from the earlier decode cannot satisfy the comparison.
    PS_Trc_Prim next = WithLocal(prim, Pattern(5, 1));
    next.msgId = 0x102;
    next.frameNumber = 31;
    const Bytes payload = PsFrameBuilder(primary_).Primitive(next);
    out_.Clear();
    Live(96, payload);
    ExpectRecord(next, Delivered(), kPsPrimitive);
    Redecode(96, payload);
    // A stored frame is not delivered, so its result is read from the work record of the read-back
    // area.
    ExpectRecord(next, decoder_.PsWorkRecord(DecodeWorkArea::kViewReadBack), kPsPrimitive);

    // Emptied: the structure is gone.
    primary_.Clear();
    out_.Clear();
    Live(96, payload);
    EXPECT_TRUE(ReportedError("struct tst_log_prim_header_struct is not defined."));
}

TEST_F(Primitives, KivaMessageIsAnInformationLineOnly) {
    Live(96, PsFrameBuilder::KivaMessage({0xAB}));
    EXPECT_EQ(out_.ps.count, 0u);
    // The line lists the complete message: 14 leading bytes and then the one payload byte, ab.
    EXPECT_EQ(InfoTexts(),
              std::vector<std::string>{"[LumInfo] Get Kiva message: 00 01 02 03 04 05 06 07 a1 00 a3 "
                                       "a2 02 00 ab "});
    ASSERT_EQ(out_.info2.records.size(), 1u);
    // Thirteen bytes are too few for the signature test.
    out_.Clear();
    // Without a payload byte the message is 14 bytes long, and removing one gives 13. The frame is
    // then handled as an ordinary primitive and fails because it is shorter than the header.
    Bytes shortKiva = PsFrameBuilder::KivaMessage();
    shortKiva.pop_back();
    Live(96, shortKiva);
    EXPECT_TRUE(ReportedError("Incorrect primitive frame."));
}

TEST_F(Primitives, BchsPrimitivesAreCountedButNotDelivered) {
    PS_Trc_Prim from = SamplePrimitive();
    from.srcModId = kModBchs;
    PS_Trc_Prim to = SamplePrimitive();
    to.destModId = kModBchs;
    // The drop compares against the id set here. The three frames cover the module as source in a
    // plain and a container frame and as destination in a compressed one.
    decoder_.SetBchsModuleId(static_cast<int32_t>(kModBchs));
    Live(96, build_.Primitive(from));
    Live(133, build_.CompressedPrimitive(to));
    Live(132, build_.Container(from, 5, 10, {}));
    EXPECT_EQ(out_.Total(), 0u);
    StatisticsItem item;
    // Statistics are kept per frame type and module, and a dropped frame still has to be counted
    // there. Only the two frames with the module as source are looked up.
    ASSERT_TRUE(stats_.GetMessageItem(132, static_cast<int>(kModBchs), item));
    EXPECT_EQ(item.count, 1);
    ASSERT_TRUE(stats_.GetMessageItem(96, static_cast<int>(kModBchs), item));
    EXPECT_EQ(item.count, 1);
}

TEST_F(Primitives, RawDumpDecodeFilter) {
    struct Case {
        const char* name;
        uint8_t type;
        uint32_t src, dest, sap;
        // Whether the frame is delivered in raw-dump mode. Outside that mode the filter has no
        // effect and every case is delivered.
        bool passes;
    };
    const Case cases[] = {
        {"source listed", 96, kModL4c, kModRrc, 1, true},
        {"destination listed", 96, kModMm, kModL4c, 1, true},
        {"SAP listed", 96, kModMm, kModRrc, 6, true},
        {"nothing listed", 96, kModMm, kModRrc, 1, false},
        {"statistics pass regardless", 112, kModMm, kModRrc, 1, true},
        {"compressed: no statistics exception", 133, kModMm, kModRrc, 1, false},
        {"container: SAP listed", 132, kModMm, kModRrc, 6, true},
        {"container: nothing listed", 132, kModMm, kModRrc, 1, false},
    };
    // One listed module and one listed SAP. A frame passes when its source or its destination is
    // the module, or when its SAP is 6; one match is enough.
    decoder_.SetDecodeFilters({{kModL4c, 0x0001}}, {6});
    for (bool rawDump : {false, true}) {
        decoder_.SetRawDumpMode(rawDump);
        for (const Case& c : cases) {
            out_.Clear();
            PS_Trc_Prim p = SamplePrimitive();
            p.srcModId = c.src;
            p.destModId = c.dest;
            p.sapId = c.sap;
            const Bytes payload = c.type == 133   ? build_.CompressedPrimitive(p)
                                  : c.type == 132 ? build_.Container(p, 5, 10, {})
                                                  : build_.Primitive(p);
            Live(c.type, payload);
            // The conditional operator binds last, so this reads as (not raw dump, or passes) ? 1
            // : 0.
            EXPECT_EQ(out_.ps.count, !rawDump || c.passes ? 1u : 0u)
                << c.name << (rawDump ? " (raw dump)" : "");
            // A reader decodes whatever was stored.
            Redecode(c.type, payload);
            // Stored frames bypass the filter, so the read-back record must be filled even for the
            // cases that were not delivered live.
            EXPECT_EQ(decoder_.PsWorkRecord(DecodeWorkArea::kViewReadBack).msgId, p.msgId) << c.name;
        }
    }
}

// The user interface changes the filters while live frames are decoded: a
// frame sees the old filters or the new ones, never a map being replaced.
TEST_F(Primitives, DecodeFiltersChangeWhileFramesAreDecoded) {
    decoder_.SetRawDumpMode(true);
    PS_Trc_Prim p = SamplePrimitive();
    p.srcModId = kModL4c;
    p.destModId = kModRrc;
    p.sapId = 1;
    const Bytes payload = build_.Primitive(p);
    decoder_.SetDecodeFilters({{kModL4c, 0x0001}}, {});
    std::atomic<bool> done{false};
    // The thread uses locals of this test by reference and must be joined before they go away.
    // Destroying a joinable thread ends the process, so no fatal assertion may stand between here
    // and the join.
    std::thread ui([&] {
        for (uint32_t i = 0; !done.load(); ++i) {
            std::map<uint32_t, uint16_t> modules;
            for (uint32_t m = 0; m < 64; ++m)
                modules[m * 3 + i % 2] = 0xFFFF;
            // The frame's source is in every map, so each frame must pass whichever filter it
            // sees. A frame that met a half-replaced map could be dropped, and the final count
            // would fall short of 20000.
            modules[kModL4c] = 0x0001;
            decoder_.SetDecodeFilters(std::move(modules), {i});
        }
    });
    constexpr int kFrames = 20000;
    for (int i = 0; i < kFrames; ++i)
        Live(96, payload);
    done.store(true);
    ui.join();
    EXPECT_EQ(out_.ps.count, static_cast<uint32_t>(kFrames)) << "the source is listed in every filter";
}

TEST_F(Primitives, RedecodingFillsTheAreaOnly) {
    const PS_Trc_Prim prim = SamplePrimitive();
    const Bytes payload = build_.Primitive(prim);
    Redecode(96, payload, DecodeWorkArea::kReplay);
    ExpectRecord(prim, decoder_.PsWorkRecord(DecodeWorkArea::kReplay), kPsPrimitive);
    // Nothing may be queued for delivery either; the decoded record exists in the replay area
    // alone.
    EXPECT_EQ(decoder_.PendingCount(DecodeWorkArea::kReplay), 0u);
    EXPECT_EQ(out_.Total(), 0u);
}

// --- compressed primitives ---

TEST_F(Primitives, CompressedPrimitiveBothPartsCoded) {
    // 301 and 57 bytes are not whole words while the code yields whole words, so the wanted parts
    // have to be cut out of larger decoded buffers by offset and org_len.
    const PS_Trc_Prim prim = WithPeer(WithLocal(SamplePrimitive(), Pattern(301, 4)), Pattern(57, 9));
    Live(133, build_.CompressedPrimitive(prim, {true, 7, 13}, {true, 200, 3}));
    ExpectRecord(prim, Delivered(), kPsPrimitive);
}

TEST_F(Primitives, CompressedPrimitiveWithAPlainPart) {
    // org_len[0] = 0: the local parameter stands as it is in the frame.
    const PS_Trc_Prim prim = WithPeer(WithLocal(SamplePrimitive(), Pattern(21, 4)), Pattern(40, 2));
    Live(133, build_.CompressedPrimitive(prim, {false}, {true, 0, 0}));
    ExpectRecord(prim, Delivered(), kPsPrimitive);
    out_.Clear();
    // The opposite pairing, with the local parameter coded and the peer message plain, so each
    // part is shown to follow its own org_len entry.
    Live(133, build_.CompressedPrimitive(prim, {true, 1, 0}, {false}));
    ExpectRecord(prim, Delivered(), kPsPrimitive);
}

TEST_F(Primitives, CompressedPrimitiveFailures) {
    static constexpr const char* kName = "tst_log_prim_header_compressed_struct";
    const PS_Trc_Prim prim = WithPeer(WithLocal(SamplePrimitive(), Pattern(40, 4)), Pattern(16, 2));
    // The header size comes from the loaded structure, so the tests below can find where the local
    // part begins even if the layout changes.
    const int header = primary_.FindStruct(kName, false)->byteSize;
    {
        SCOPED_TRACE("a coded local part that ends early");
        Bytes payload = build_.CompressedPrimitive(prim, {true, 0, 0}, {false});
        // Cut the coded local part: local_len shrinks by 4, the coded words end early.
        const Bytes local(payload.begin() + header, payload.end() - 16);
        Bytes cut(payload.begin(), payload.begin() + header);
        // Eight coded bytes are removed from both the length field and the data. The lengths still
        // match the payload, so the length check passes and the failure comes from the run-length
        // code itself.
        build_.SetField(cut, kName, "local_len", static_cast<int64_t>(local.size() - 8));
        cut.insert(cut.end(), local.begin(), local.end() - 8);
        cut.insert(cut.end(), payload.end() - 16, payload.end());
        Live(133, cut);
        EXPECT_TRUE(ReportedError("Decode compressed buffer in primitive fail (I)!"));
        EXPECT_EQ(LiveRecord().timeStamp, 0u);
    }
    {
        SCOPED_TRACE("wanted bytes past the decoded peer buffer");
        out_.Clear();
        Bytes payload = build_.CompressedPrimitive(prim, {false}, {true, 4, 0});
        // 16 wanted bytes at offset 4 exactly fill the 20 decoded bytes. Asking for 17 ends at
        // byte 21, one past the buffer.
        build_.SetField(payload, kName, "org_len[1]", 17);
        Live(133, payload);
        EXPECT_TRUE(ReportedError("Decode compressed buffer in primitive fail (II)!"));
        EXPECT_EQ(LiveRecord().timeStamp, 0u);
    }
    {
        SCOPED_TRACE("parts past the payload");
        out_.Clear();
        Bytes payload = build_.CompressedPrimitive(prim);
        // One missing peer byte is reported as a length error and not as a decode failure, so the
        // parts are measured against the payload before any decoding.
        payload.pop_back();
        Live(133, payload);
        EXPECT_TRUE(ReportedError("Incorrect local parameter and peer message."));
    }
}

// --- container primitives ---

TEST_F(Primitives, ContainerSlotCountFollowsTheTarget) {
    UseCapability(-1);
    EXPECT_EQ(decoder_.ContainerSlotCount(), 5);
    UseCapability(TargetCapability::kR5R6CphyContainerStruct);
    EXPECT_EQ(decoder_.ContainerSlotCount(), 9);
    UseCapability(TargetCapability::kR7CphyContainerStruct);
    EXPECT_EQ(decoder_.ContainerSlotCount(), 10);
}

TEST_F(Primitives, ContainerOfEverySlotCount) {
    // The last slot carries the peer message, which leaves 4, 8 or 9 slots for chunks of the local
    // parameter. The header's arrays and the capability must name the same count, so both are set
    // from this table.
    const std::pair<int, int> slotsByFeature[] = {{5, -1},
                                                  {9, TargetCapability::kR5R6CphyContainerStruct},
                                                  {10, TargetCapability::kR7CphyContainerStruct}};
    for (auto [slots, feature] : slotsByFeature) {
        TestTargetDb decl;
        PsFrameBuilder::DeclareHeaders(decl, slots);
        TargetTypeDB db;
        ASSERT_TRUE(decl.LoadInto(db));
        decoder_.SetPrimaryDb(&db);
        UseCapability(feature);
        PsFrameBuilder build(db);
        std::vector<size_t> chunks;
        // The first 12 bytes of the local parameter travel uncoded ahead of the chunks. With 5
        // slots the chunks are 16, 0, 24 and 29 bytes, so the total is 81.
        size_t total = 12;
        for (int i = 0; i < slots - 1; ++i) {
            // Slot 1 carries no chunk; lengths that are no whole words too.
            chunks.push_back(i == 1 ? 0 : static_cast<size_t>(16 + 4 * i + (i % 2)));
            total += chunks.back();
        }
        const PS_Trc_Prim prim = WithPeer(WithLocal(SamplePrimitive(), Pattern(total, 3)), Pattern(33, 8));
        out_.Clear();
        Live(132, build.Container(prim, slots, 12, chunks, {true, 5, 2}));
        SCOPED_TRACE(slots);
        ExpectRecord(prim, Delivered(), kPsPrimitive);
    }
}

TEST_F(Primitives, ContainerWithoutChunksOrPeer) {
    const PS_Trc_Prim prim = WithPeer(WithLocal(SamplePrimitive(), Pattern(9, 3)), {});
    // All 9 local bytes are in the uncoded part, so the record must be complete without any slot
    // contributing to it.
    Live(132, build_.Container(prim, 5, 9, {}));
    ExpectRecord(prim, Delivered(), kPsPrimitive);
}

// Starts from one valid container and breaks it in a single respect per case. Of the 20 local
// bytes, 4 are uncoded and 16 come from slot 0, which is where the numbers in the expected texts
// come from.
class ContainerFailures : public Primitives {
protected:
    static constexpr const char* kName = "tst_log_prim_header_cphy_container_struct";
    // A container whose slot 0 carries the coded form of 16 bytes, slot 4
    // (the peer) 8 coded bytes.
    Bytes Frame(std::initializer_list<std::pair<std::string, int64_t>> changes, int dropTail = 0) {
        const PS_Trc_Prim prim = WithPeer(WithLocal(SamplePrimitive(), Pattern(20, 3)), Pattern(8, 1));
        Bytes payload = build_.Container(prim, 5, 4, {16}, {true, 0, 0});
        for (const auto& [field, value] : changes)
            build_.SetField(payload, kName, field, value);
        // The tail is cut after the fields are set. The coded peer stands last in the payload, so
        // dropped bytes are taken from it while the header keeps its lengths unless a change
        // adjusts them too.
        payload.resize(payload.size() - static_cast<size_t>(dropTail));
        return payload;
    }
};

TEST_F(ContainerFailures, Texts) {
    const std::string detailed =
        "Decode compressed buffer in container message fail (II)! Slot 0 takes 17 bytes at "
        "offset 0 of 16 decoded bytes.";
    struct Case {
        const char* name;
        Bytes payload;
        std::string error;
    };
    // A coded length of 8 leaves room for just the size and flag words, so the chunk or peer fails
    // to decode (I). The (II) texts come from offset plus wanted length exceeding the decoded
    // size: 0 + 17 and 1 + 16 both end at 17 of 16 bytes.
    const Case cases[] = {
        {"chunks longer than the local part", Frame({{"cpr_len[1]", 100}}),
         "Decode compressed buffer in container message fail!"},
        {"a chunk that does not decode", Frame({{"cpr_len[0]", 8}, {"cpr_len[1]", 4}}),
         "Decode compressed buffer in container message fail (I)!"},
        {"wanted bytes past the decoded chunk", Frame({{"org_len[0]", 17}}), detailed},
        {"an offset past the decoded chunk", Frame({{"offset[0]", 1}}),
         "Decode compressed buffer in container message fail (II)! Slot 0 takes 16 bytes at offset 1 of 16 "
         "decoded bytes."},
        {"a slot without a chunk that wants bytes", Frame({{"org_len[2]", 1}}),
         "Decode compressed buffer in container message fail (II)! Slot 2 takes 1 bytes at offset 0 of 0 "
         "decoded "
         "bytes."},
        {"wanted peer bytes past the decoded peer", Frame({{"org_len[4]", 9}}),
         "Decode compressed buffer in container message fail (II)! Slot 4 takes 9 bytes at offset 0 of 8 "
         "decoded "
         "bytes."},
        {"the coded peer past the payload", Frame({}, 1), "Incorrect local parameter and peer message."},
        {"a coded peer that does not decode", Frame({{"cpr_len[4]", 8}}, 8),
         "Decode compressed buffer in container message fail (I)!"},
    };
    for (const Case& c : cases) {
        out_.Clear();
        Live(132, c.payload);
        EXPECT_TRUE(ReportedError(c.error)) << c.name;
        EXPECT_EQ(LiveRecord().timeStamp, 0u) << c.name;
    }
}

TEST_F(ContainerFailures, LocalParameterBeyondSixteenBits) {
    // Two chunks of 40,000 decoded bytes each.
    const Bytes chunk = PsFrameBuilder::EncodeRle(Bytes(40000, 0x11));
    // The frame is put together by hand because a record's length has 16 bits: through WithLocal,
    // 80000 would become 14464. Each chunk alone stays below 65535, so only the sum of the two can
    // trigger the error.
    Bytes payload = build_.Struct(kName, {{"time_stamp", 1},
                                          {"local_len", static_cast<int64_t>(2 * chunk.size())},
                                          {"cpr_len[0]", static_cast<int64_t>(chunk.size())},
                                          {"org_len[0]", 40000},
                                          {"cpr_len[1]", static_cast<int64_t>(chunk.size())},
                                          {"org_len[1]", 40000}});
    payload.insert(payload.end(), chunk.begin(), chunk.end());
    payload.insert(payload.end(), chunk.begin(), chunk.end());
    Live(132, payload);
    EXPECT_TRUE(
        ReportedError("Decode compressed buffer in container message fail (III)! The local parameter of "
                      "80000 bytes exceeds 65535 bytes."));
}

TEST_F(ContainerFailures, PeerWithoutCodedBytesIsEmpty) {
    // The peer slot still wants its 8 bytes, but with a coded length of 0 the message counts as
    // empty and is no error. A local slot differs: wanting bytes without a chunk is refused, as
    // the slot 2 case above shows.
    Live(132, Frame({{"cpr_len[4]", 0}}, 8));
    const PS_Trc_Prim& r = Delivered();
    EXPECT_EQ(r.peerMsg, nullptr);
    // The 4 uncoded bytes and the 16 from slot 0 are still delivered.
    EXPECT_EQ(r.localLen, 20);
}

} // namespace
