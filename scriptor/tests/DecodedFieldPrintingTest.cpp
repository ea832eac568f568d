// Fields of structures the codec library decoded: pointers counted by their
// sibling fields ("no_" before "Len"), pointers to structures packed element
// by element, sub-structures as packed bytes or as structure text, array
// elements; and the same through an ilmessage instance's buffers.
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "DecodedFieldPrinting.h"
#include "InstanceTestDb.h"

namespace {
// Hands out one prepared image for every structure and packs an
// "inst_point_struct" image into its x; counts what it hands out and takes
// back.
class ImageCodec : public InstanceCodec {
public:
    // Everything except ilmessage counts as known to the library, so the tests decide through the
    // names they use whether the codec is asked.
    bool IsCodecStructure(const std::string& name) const override { return name != "ilmessage"; }
    // The instance is ignored and a single fixed byte returned. That is enough for callers that
    // need some packed buffer, because Unpack below ignores the bytes it gets.
    bool Pack(const MsgInstance&, std::vector<uint8_t>& out, std::string&) override {
        out = {0xEE};
        return true;
    }
    // Copies the first four bytes, where inst_point_struct keeps x. A packed point is therefore
    // recognisable by its x alone: x = 7 gives 07 00 00 00. Any other structure is refused with a
    // message.
    bool PackImage(const std::string& name, const uint8_t* bytes, uint32_t, std::vector<uint8_t>& out,
                   std::string& error) override {
        if (name != "inst_point_struct") {
            error = "Can't pack struct " + name + " in qln\r\n";
            return false;
        }
        out.assign(bytes, bytes + 4);
        return true;
    }
    bool Unpack(const std::string&, const uint8_t*, size_t, size_t size,
                const std::function<void(const uint8_t*)>& use, std::string&) override {
        ++handedOut;
        // Grows the image to the size asked for, filled with zeros, so the callback can read that
        // many bytes even if a test prepared fewer. It never shrinks, and the prepared bytes stay.
        image.resize(std::max(image.size(), size));
        use(image.data());
        ++givenBack;
        return true;
    }
    std::vector<uint8_t> image;
    // The two counters must be equal after a test. A difference would mean that a callback didn't
    // return normally.
    int handedOut = 0;
    int givenBack = 0;
};

class DecodedFieldPrintingTest : public testing::Test {
protected:
    // A failed fatal assertion here keeps the test body from running, so no test works with
    // structures that were not loaded.
    void SetUp() override { ASSERT_TRUE(t.loaded); }
    // The lookup takes the path before the structure name, the reverse of this helper. Both are
    // strings, so a swap would still compile.
    int32_t Offset(const std::string& structName, const std::string& path) {
        return t.pc.GetFieldOffset(path, structName, 0);
    }
    // Copies the bytes with memcpy because an offset into a byte vector needn't be aligned for a
    // 32-bit access. The image grows when the field lies beyond its end.
    void Put32(int32_t at, uint32_t v) {
        codec.image.resize(std::max<size_t>(codec.image.size(), at + 4u));
        std::memcpy(codec.image.data() + at, &v, 4);
    }
    // Stores a real address of this process, which the printer follows. The data behind it has to
    // outlive the Print calls.
    void PutAddress(int32_t at, const void* address) {
        codec.image.resize(std::max<size_t>(codec.image.size(), at + sizeof address));
        std::memcpy(codec.image.data() + at, &address, sizeof address);
    }
    // One field printed from the buffer variant; the text it leaves.
    std::string Print(const std::string& structName, const std::string& path, int32_t index, bool textFlag,
                      bool* ok = nullptr) {
        FieldFormat f;
        EXPECT_TRUE(t.pc.FindFieldByPath(path, structName, f, 0)) << path;
        std::string out, box;
        // The packed input {1} is only a placeholder, since ImageCodec hands out its image
        // whatever it is given.
        const bool printed = DecodedFieldPrinter(&t.pc, &codec)
                                 .PrintUnpackedFieldFromBuffer({1}, path, structName, f, Offset(structName, path),
                                                               index, textFlag, out, box);
        if (ok)
            *ok = printed;
        // Holds for refused fields too: their message belongs in out, never in box.
        EXPECT_EQ(box, "");
        return out;
    }

    InstanceTestDb t;
    ImageCodec codec;
};
} // namespace

TEST_F(DecodedFieldPrintingTest, PointersCountedBySiblings) {
    // Three bytes with no_data = 2 and dataLen = 3 make the chosen count visible: two printed
    // bytes mean that no_data was used, three would mean dataLen.
    const std::vector<uint8_t> data = {0xaa, 0xbb, 0xcc};
    // Two points behind p: x = 1 and x = 2 (12 bytes each).
    std::vector<uint8_t> points(24, 0);
    points[0] = 1;
    points[12] = 2;
    codec.image.assign(t.pc.FindStruct("vt_counted_struct", false)->byteSize, 0);
    codec.image[Offset("vt_counted_struct", "no_data")] = 2;
    codec.image[Offset("vt_counted_struct", "dataLen")] = 3;
    codec.image[Offset("vt_counted_struct", "no_p")] = 2;
    PutAddress(Offset("vt_counted_struct", "data"), data.data());
    PutAddress(Offset("vt_counted_struct", "p"), points.data());
    // Index -1 prints all elements. Others count from 0, so with a count of 2 index 1 is the last
    // valid one and 2 is refused. Points lie 12 bytes apart but print as 4 bytes each, because
    // PackImage returns only x.
    const struct {
        const char* path;
        int32_t index;
        bool ok;
        const char* out;
    } cases[] = {
        {"data", -1, true, "aa bb "}, // no_data before dataLen
        {"data", 1, true, "bb "},
        {"data", 2, false, "The index is out of the size of the pointer!\r\n"},
        {"p", -1, true, "01 00 00 00 02 00 00 00 "},
        {"p", 1, true, "02 00 00 00 "},
        {"p", 2, false, "The index is out of the size of the pointer!\r\n"},
        {"no_p", -1, true, "0x02 "},
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(Print("vt_counted_struct", c.path, c.index, false, &ok), c.out) << c.path << c.index;
        EXPECT_EQ(ok, c.ok) << c.path << c.index;
    }
    // The counts are still set, so only the null address can cause this message.
    PutAddress(Offset("vt_counted_struct", "data"), nullptr);
    EXPECT_EQ(Print("vt_counted_struct", "data", -1, false), "Can't get the address of the pointer buffer data\n");
    codec.image.assign(t.pc.FindStruct("vt_octs_only_struct", false)->byteSize, 0);
    EXPECT_EQ(Print("vt_octs_only_struct", "octs", -1, false),
              "Can't get the size of the pointer: octetLen, This is not a special pointer!!\r\n");
    EXPECT_EQ(codec.handedOut, codec.givenBack);
    // Seven cases and the two calls after them make nine. Refused fields are counted too, so each
    // of these calls decodes the structure exactly once.
    EXPECT_EQ(codec.handedOut, 9);
}

TEST_F(DecodedFieldPrintingTest, SubStructuresAndArrays) {
    codec.image.assign(t.pc.FindStruct("vt_holder_struct", false)->byteSize, 0);
    Put32(Offset("vt_holder_struct", "inner.x"), 7);
    Put32(Offset("vt_holder_struct", "arr[0]"), 5);
    Put32(Offset("vt_holder_struct", "arr[1]"), 6);
    Put32(Offset("vt_holder_struct", "pts[1].x"), 9);
    const struct {
        const char* path;
        int32_t index;
        bool textFlag;
        bool ok;
        std::string out;
    } cases[] = {
        {"inner", -1, false, true, "07 00 00 00 "},
        {"inner", -1, true, true, "   x = 0x00000007;\r\n   y = 0x00000000;\r\n   z = 0x00000000;\r\n"},
        {"inner", 0, false, false, "Error, Use index for non-pointer(array) type"},
        {"arr", -1, false, true, "05 00 00 00 06 00 00 00 "},
        {"arr", 1, false, true, "0x00000006 "},
        {"arr", 2, false, false, "Field name arr[2] is invalid in Structure vt_holder_struct\r\n"},
        {"pts", 1, false, true, "09 00 00 00 "},
        {"inner.y", 3, false, false, "Error, Use index for non-pointer(array) type"},
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(Print("vt_holder_struct", c.path, c.index, c.textFlag, &ok), c.out) << c.path << c.index;
        EXPECT_EQ(ok, c.ok) << c.path << c.index;
    }
    EXPECT_EQ(codec.handedOut, codec.givenBack);
}

// getfldvalue of a codec structure and getfldvalfrominst_peer read the
// fields the library decodes; the instance must be an ilmessage for the
// latter.
TEST_F(DecodedFieldPrintingTest, FieldsOfInstancesDecodedByTheLibrary) {
    auto shared = std::make_shared<ImageCodec>();
    t.list.SetCodec(shared);
    ImageCodec& c = *shared;
    c.image.assign(t.pc.FindStruct("vt_holder_struct", false)->byteSize, 0);
    // Put32 would write into the fixture's own codec, but the list uses the shared one, so the
    // value is copied into that image directly.
    std::memcpy(c.image.data() + Offset("vt_holder_struct", "arr[1]"), "\x06\0\0\0", 4);
    ASSERT_TRUE(t.Build("h", "vt_holder_struct", "{};"));
    {
        // FindLocked expects the list's mutex to be held. The block ends the lock before the next
        // call on the list.
        std::lock_guard lock(t.list.Mutex());
        t.list.FindLocked("h")->packable = true;
    }
    // h has to exist already, because m refers to it by name as its peer buffer.
    ASSERT_TRUE(t.Build("m", "ilmessage", "{ peer_buff.peer_buff_ptr = h; };"));
    std::string out, box;
    EXPECT_TRUE(t.list.GetFieldValue("h", "arr", "vt_holder_struct", 1, out));
    EXPECT_EQ(out, "0x00000006 ");
    out.clear();
    // Only arr[1] was set in the image, so inner prints as zeros.
    EXPECT_TRUE(t.list.PrintInstFieldUnpacked("m", "inner", "vt_holder_struct", true, true, out, box));
    EXPECT_EQ(out, "   x = 0x00000000;\r\n   y = 0x00000000;\r\n   z = 0x00000000;\r\n");
    // The first row uses an instance the codec could decode, so it is refused for its type alone.
    // In the last one the instance is fine and the structure name is unknown.
    const struct {
        const char* name;
        const char* structName;
        const char* out;
    } refused[] = {
        {"h", "vt_holder_struct", "The Structure of the instance must be ilmessage.\r\n"},
        {"nobody", "vt_holder_struct", "The Instance: nobody is not defined.\r\n"},
        {"m", "no_such_struct", "Error! Failed to find the structure no_such_struct in database!\r\n"},
    };
    for (const auto& r : refused) {
        out.clear();
        EXPECT_FALSE(t.list.PrintInstFieldUnpacked(r.name, "arr", r.structName, true, true, out, box)) << r.name;
        EXPECT_EQ(out, r.out) << r.name;
    }
    // No local parameter: nothing to decode.
    out.clear();
    EXPECT_FALSE(t.list.PrintInstFieldUnpacked("m", "arr", "vt_holder_struct", false, true, out, box));
    EXPECT_EQ(box, "");
    EXPECT_EQ(c.handedOut, c.givenBack);
    t.list.SetCodec(nullptr);
}

// A descriptor of a segmented peer buffer has no packed form, whatever the
// library knows.
TEST_F(DecodedFieldPrintingTest, ADescriptorOfASegmentedPeerBufferIsNeverPacked) {
    t.list.SetCodec(std::make_shared<ImageCodec>());
    ASSERT_TRUE(t.Build("d", "peer_buff_ps_dscr_data_struct", "{ len = 2; };"));
    ASSERT_TRUE(t.Build("h", "vt_holder_struct", "{};"));
    // Both instances are marked packable, so the flag can't explain the different results. h is
    // the counterpart that shows the codec does deliver a buffer.
    for (const char* name : {"d", "h"}) {
        std::lock_guard lock(t.list.Mutex());
        t.list.FindLocked(name)->packable = true;
    }
    EXPECT_EQ(t.list.GetPackedBuffer("d"), nullptr);
    EXPECT_NE(t.list.GetPackedBuffer("h"), nullptr);
    t.list.SetCodec(nullptr);
}
