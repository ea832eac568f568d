// The composed buffer an instance is sent to the target in, byte for byte:
// slot header, patched image, segments; the peer header and tail splice;
// reference cycles and buffers too large to describe.
#include <mutex>
#include <string>
#include <vector>

#include "FrameEncoder.h"
#include "InstanceTestDb.h"

namespace {
using ComposeBytes = std::vector<uint8_t>;

// Packs every packable instance into the same three bytes.
class FixedPackCodec : public InstanceCodec {
public:
    // Takes every structure, so in these tests an instance's packable flag alone decides whether
    // it goes out packed.
    bool IsCodecStructure(const std::string&) const override { return true; }
    bool Pack(const MsgInstance&, std::vector<uint8_t>& out, std::string&) override {
        out = {0x11, 0x22, 0x33};
        return true;
    }
};

// Lowest byte first, whatever the order of the host: 12 gives 0C 00 00 00.
ComposeBytes ComposeLe32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

class TargetBufferComposerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(t.loaded);
        t.list.SetCodec(codec);
    }
    // The instance must have been built before, because the result is a reference to it. What is
    // changed through it, such as packable = true, counts for the next Compose.
    MsgInstance& Inst(const std::string& name) {
        MsgInstance* inst = t.list.FindLocked(name);
        EXPECT_NE(inst, nullptr) << name;
        return *inst;
    }
    // Composes the named instance; the texts land in texts.
    bool Compose(const std::string& name, ComposeBytes& out) { return t.list.ComposeMsgBuff(name, out, texts); }
    // Returns a copy, so a test can write lengths into the expected image while the instance keeps
    // its own bytes.
    ComposeBytes Image(const std::string& name) { return Inst(name).data; }

    InstanceTestDb t;
    std::shared_ptr<FixedPackCodec> codec = std::make_shared<FixedPackCodec>();
    ComposeTexts texts;
};
} // namespace

// Each buffer opens with a slot count and one 16-bit offset per slot, low byte first; then come
// the image and the segments. For m, {2, 20, 0, 32, 0} means two slots, at offsets 20 and 32. A
// slot with no pointer set holds 0xFFFF, as the last two of one do. A segment starts with a slot
// count of its own, here 0.
TEST_F(TargetBufferComposerTest, ByteLayoutsOfTheComposedBuffer) {
    ASSERT_TRUE(t.Build("p", "inst_point_struct", "{ x = 1; y = 2; };"));
    ASSERT_TRUE(t.Build("L", "inst_point_struct", "{ x = 7; };"));
    ASSERT_TRUE(t.Build("P", "inst_point_struct", "{ z = 9; };"));
    Inst("P").packable = true;
    ASSERT_TRUE(t.Build("m", "ilmessage",
                        "{ msg_id = 5; local_params.local_params_ptr = L; peer_buff.peer_buff_ptr = P; };"));
    ASSERT_TRUE(t.Build("one", "vt_ptrs_struct", "{ p1 = { 1, 2, 3, 4 }; };"));
    ASSERT_TRUE(t.Build("nul", "vt_ptrs_struct", "{ p2 = NULL; };"));
    // A pointer set to NULL still leaves an entry in target_ptrs, which is why the header expected
    // for nul lists offset 4 although no segment follows the image.
    ASSERT_EQ(Inst("nul").target_ptrs.size(), 1u);

    // The ilmessage's image: local_params_ptr (offset 20) holds L's length,
    // peer_buff_ptr (32) and its no_ length field (30) the packed length.
    ComposeBytes ilm = Image("m");
    // L's image is three 32-bit fields, so 12 bytes. The 0 that opens a segment is not counted,
    // neither here nor in the packed length 3.
    const ComposeBytes twelve = ComposeLe32(12), three = ComposeLe32(3);
    std::copy(twelve.begin(), twelve.end(), ilm.begin() + 20);
    std::copy(three.begin(), three.end(), ilm.begin() + 32);
    ilm[30] = 3;
    ilm[31] = 0;
    ComposeBytes inline4 = Image("one");
    // The pointer field p1 at offset 0 carries the length of its four inline bytes.
    inline4[0] = 4;

    const struct {
        const char* name;
        ComposeBytes expected;
    } cases[] = {
        {"p", Concat({{0}, ComposeLe32(1), ComposeLe32(2), ComposeLe32(0)})},
        {"m", Concat({{2, 20, 0, 32, 0}, ilm, {0}, Image("L"), {0, 0x11, 0x22, 0x33}})},
        {"one", Concat({{3, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, inline4, {0, 1, 2, 3, 4}})},
        {"nul", Concat({{3, 4, 0, 0xFF, 0xFF, 0xFF, 0xFF}, Image("nul")})},
    };
    for (const auto& c : cases) {
        ComposeBytes out;
        EXPECT_TRUE(Compose(c.name, out)) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
    EXPECT_EQ(texts.result, "");
    EXPECT_EQ(texts.console, "");
}

TEST_F(TargetBufferComposerTest, PeerHeaderAndTailAroundThePackedPeerBuffer) {
    t.list.SetDatabases({&t.target, &t.pc, &t.engine, true});
    ASSERT_TRUE(t.Build("P", "inst_point_struct", "{ z = 9; };"));
    Inst("P").packable = true;
    ASSERT_TRUE(t.Build("m", "ilmessage",
                        "{ peer_buff.header_len = 2; peer_buff.tail_len = 1; peer_buff.peer_buff_ptr = P; };"));
    ComposeBytes out;
    // Lengths without their bytes.
    EXPECT_FALSE(Compose("m", out));
    EXPECT_EQ(texts.result, "Error! Peer header length 2 but buffer is NULL in ilm m");
    Inst("m").peer_header_data = {0xaa, 0xbb};
    Inst("m").peer_tail_data = {0xcc};
    texts = {};
    ASSERT_TRUE(Compose("m", out)) << texts.result;
    ComposeBytes ilm = Image("m");
    // peer_buff_ptr holds 2 + 3 + 1 = 6, the header, packed bytes and tail together, while the
    // length field at offset 30 stays at the packed length 3.
    const ComposeBytes six = ComposeLe32(6);
    std::copy(six.begin(), six.end(), ilm.begin() + 32);
    ilm[30] = 3;
    EXPECT_EQ(out, Concat({{2, 0xFF, 0xFF, 32, 0}, ilm, {0, 0xaa, 0xbb, 0x11, 0x22, 0x33, 0xcc}}));
    // Without the capability the areas stay out of the buffer.
    t.list.SetDatabases({&t.target, &t.pc, &t.engine, false});
    ASSERT_TRUE(Compose("m", out));
    // The 0 that opens the segment stands right before the packed bytes and 0x33 is last, so
    // neither header nor tail was put in.
    EXPECT_EQ(ComposeBytes(out.end() - 4, out.end()), (ComposeBytes{0, 0x11, 0x22, 0x33}));
}

TEST_F(TargetBufferComposerTest, ACycleFailsTheSameWayEveryTime) {
    ASSERT_TRUE(t.Build("B", "vt_ptrs_struct", "{ p1 = { 1 }; };"));
    // A is built after B because it names B; the way back from B to A is then written into B by
    // hand.
    ASSERT_TRUE(t.Build("A", "vt_ptrs_struct", "{ p1 = B; };"));
    {
        PointerBuffer& back = Inst("B").target_ptrs[0];
        // A reference has no bytes of its own: the data is emptied, len is -1 and ref_name gives
        // the instance to follow.
        back.data.clear();
        back.len = -1;
        back.ref_name = "A";
    }
    for (int round = 0; round < 2; ++round) {
        texts = {};
        // Starts with one byte, so that the check for an empty buffer shows the failed call
        // clearing it.
        ComposeBytes out = {1};
        EXPECT_FALSE(Compose("A", out));
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(texts.console, "Error Msg Instance!! Some Pointers in Msg Instance A are recusive");
        EXPECT_EQ(texts.result, "Error when ComposeMsgBuff() in ComposeTargetBuf\n"
                                "Error when ComposeMsgBuff() in ComposeTargetBuf\n");
        // The marks have to be down again after a failure, or the next compose could take a
        // leftover mark for a cycle.
        EXPECT_FALSE(Inst("A").composing);
        EXPECT_FALSE(Inst("B").composing);
    }
}

// Each element brings three pointers: 85 elements make 255 slots, the largest number the one-byte
// count can hold, and 86 make 258.
TEST_F(TargetBufferComposerTest, MoreSlotsThanTheHeaderCountsAreRefused) {
    ASSERT_TRUE(t.Build("big", "vt_ptrs_struct", "{ p1 = { 1 }; };"));
    ComposeBytes out;
    Inst("big").elem_count = 85; // 255 slots: still listed
    EXPECT_TRUE(Compose("big", out));
    EXPECT_EQ(out[0], 255);
    Inst("big").elem_count = 86; // 258
    EXPECT_FALSE(Compose("big", out));
    EXPECT_EQ(texts.result,
              "Error! Msg Instance big has 258 pointer slots, more than the 255 a composed buffer can list.\r\n");
}

TEST_F(TargetBufferComposerTest, InjectionSendsOnlyComposedIlmessages) {
    ASSERT_TRUE(t.Build("p", "inst_point_struct", "{ x = 1; };"));
    ASSERT_TRUE(t.Build("m", "ilmessage", "{ msg_id = 5; local_params.local_params_ptr = { 1, 2 }; };"));
    std::vector<ComposeBytes> sent;
    // The sender holds this by reference, so setting it to false later makes the same sender
    // refuse.
    bool accept = true;
    const InjectSender send = [&](const uint8_t* bytes, int length) {
        sent.emplace_back(bytes, bytes + length);
        return accept;
    };
    EXPECT_FALSE(t.list.InjectMsg("p", send, texts));
    EXPECT_EQ(texts.result, "Injectmsg Error! Not a ilmessage!\r\n");
    texts = {};
    EXPECT_FALSE(t.list.InjectMsg("none", send, texts));
    EXPECT_EQ(texts.result, "Injectmsg Error! ComposeMsgBuff Error!\r\n");
    EXPECT_TRUE(sent.empty());
    texts = {};
    ComposeBytes composed;
    ASSERT_TRUE(Compose("m", composed));
    EXPECT_TRUE(t.list.InjectMsg("m", send, texts));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], composed);
    accept = false;
    EXPECT_FALSE(t.list.InjectMsg("m", send, texts));
    // rfind from position 0 tests for a prefix; the clock times that follow differ from run to
    // run.
    EXPECT_EQ(texts.result.rfind("Injectmsg Error! LumbrixTran InjectMessage Error!\r\nTime:from ", 0), 0u)
        << texts.result;
    // A buffer over the 65,531 bytes a frame carries is never sent.
    {
        // data and len are raised together. The 65600 bytes are over the limit by themselves,
        // before header and image are added.
        PointerBuffer& local = Inst("m").target_ptrs[0];
        local.data.assign(65600, 1);
        local.len = 65600;
    }
    texts = {};
    sent.clear();
    EXPECT_FALSE(t.list.InjectMsg("m", send, texts));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(texts.result.rfind("Injectmsg Error! The composed buffer of ", 0), 0u) << texts.result;
}
