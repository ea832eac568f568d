// Packing instances through the test codec library in its two modes (the
// struct family with ids from the PC-side "STRUCT_ID_" enumerators, and the
// by-name family of the older interface), and fields of structures decoded
// by it: every image it hands out is given back.
#include <dlfcn.h>

#include <mutex>
#include <string>
#include <vector>

#include "FakeCodecPaths.h"
#include "InstanceTestDb.h"
#include "DecodedFieldPrinting.h"
#include "LibraryInstanceCodec.h"

namespace {
struct LoadedFakeCodec {
    explicit LoadedFakeCodec(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        entries.path = path;
        if (!handle)
            return;
        entries.module = handle;
        entries.qln_get_structure_id = dlsym(handle, "qln_get_structure_id");
        entries.qln_pack = dlsym(handle, "qln_pack");
        entries.qln_unpack = dlsym(handle, "qln_unpack");
        entries.struct_dealloc = dlsym(handle, "struct_dealloc");
        entries.struct_pack = dlsym(handle, "struct_pack");
        entries.struct_unpack = dlsym(handle, "struct_unpack");
    }
    ~LoadedFakeCodec() {
        if (handle)
            dlclose(handle);
    }
    // Images struct_unpack handed out and struct_dealloc has not taken back.
    int LiveResults() const {
        auto live = reinterpret_cast<int (*)()>(dlsym(handle, "fake_codec_live_results"));
        return live ? live() : -1;
    }
    void* handle;
    CodecEntryPoints entries;
};
} // namespace

TEST(LibraryInstanceCodecTest, PacksInBothModes) {
    InstanceTestDb t;
    ASSERT_TRUE(t.loaded);
    for (const char* path : {LUMBRIX_FAKE_CODEC_FULL, LUMBRIX_FAKE_CODEC_OLD}) {
        LoadedFakeCodec library(path);
        ASSERT_NE(library.handle, nullptr) << dlerror();
        auto codec = std::make_shared<LibraryInstanceCodec>(library.entries, &t.pc);
        const bool structMode = path == std::string(LUMBRIX_FAKE_CODEC_FULL);
        EXPECT_EQ(codec->StructMode(), structMode);
        t.list.SetCodec(codec);
        // inst_point_struct is known by its upper-case enumerator (struct
        // mode) and by name (id mode).
        EXPECT_TRUE(t.list.IsCodecStructure("inst_point_struct")) << path;
        EXPECT_EQ(t.list.IsCodecStructure("vt_array_struct"), structMode) << path;
        EXPECT_FALSE(t.list.IsCodecStructure("vt_blocks_struct")) << "an id past 16 bits";
        EXPECT_FALSE(t.list.IsCodecStructure("vt_fields_struct"));
        ASSERT_TRUE(t.Build("pt", "inst_point_struct", "{ x = 0x1abc; };"));
        {
            std::lock_guard lock(t.list.Mutex());
            t.list.FindLocked("pt")->packable = true;
        }
        // 12 bits: two bytes.
        const std::vector<uint8_t>* packed = t.list.GetPackedBuffer("pt");
        ASSERT_NE(packed, nullptr) << path;
        EXPECT_EQ(*packed, (std::vector<uint8_t>{0xbc, 0x0a})) << path;
        // A structure the library refuses keeps no packed form and says why.
        ASSERT_TRUE(t.Build("arr", "vt_array_struct", "{ a = { 1, 2, 3 }; };"));
        std::lock_guard lock(t.list.Mutex());
        MsgInstance* arr = t.list.FindLocked("arr");
        arr->packable = true;
        EXPECT_EQ(t.list.PackedFormOf(*arr), nullptr);
        EXPECT_EQ(arr->pack_error, structMode ? "Can't pack struct vt_array_struct in qln\r\n"
                                              : "Can't get struct vt_array_struct in qln\r\n");
        t.list.SetCodec(nullptr);
    }
}

TEST(LibraryInstanceCodecTest, DecodedFieldsWithoutALibraryNameIt) {
    InstanceTestDb t;
    ASSERT_TRUE(t.loaded);
    CodecEntryPoints named;
    named.path = "/opt/codec.so";
    LibraryInstanceCodec withPath(named, &t.pc);
    std::string out;
    EXPECT_FALSE(PrintStreamFieldUnpacked(&t.pc, &withPath, {}, "bc 0a", "x", "inst_point_struct", -1, out));
    EXPECT_EQ(out, "[RUZIRU Error] Failed to process pack value for structure inst_point_struct field x: "
                   "/opt/codec.so.");
    out.clear();
    EXPECT_FALSE(PrintStreamFieldUnpacked(&t.pc, nullptr, {}, "bc 0a", "x", "inst_point_struct", -1, out));
    EXPECT_EQ(out, "[RUZIRU Error] Failed to process pack value for structure inst_point_struct field x: No qlndll");
    // The path is resolved first.
    out.clear();
    EXPECT_FALSE(PrintStreamFieldUnpacked(&t.pc, nullptr, {}, "bc 0a", "w", "inst_point_struct", -1, out));
    EXPECT_EQ(out, "Field name w is invalid in Structure inst_point_struct\r\n");
}

// Packed streams decoded by the library in both modes: scalars, the bytes
// behind "octs" and "buf" (counted by octetLen and bufLen), the texts of
// refused input, and not one image left with the library.
TEST(LibraryInstanceCodecTest, FieldsOfPackedStreamsInBothModes) {
    InstanceTestDb t;
    ASSERT_TRUE(t.loaded);
    for (const char* path : {LUMBRIX_FAKE_CODEC_FULL, LUMBRIX_FAKE_CODEC_OLD}) {
        SCOPED_TRACE(path);
        LoadedFakeCodec library(path);
        ASSERT_NE(library.handle, nullptr) << dlerror();
        auto codec = std::make_shared<LibraryInstanceCodec>(library.entries, &t.pc);
        t.list.SetCodec(codec);
        // The packed form the library makes of an instance reads back.
        ASSERT_TRUE(t.Build("o", "inst_octs_struct", "{ octetLen = 3; octs = { 1, 2, 3 }; bufLen = 2; buf = { 4, 5 }; };"));
        {
            std::lock_guard lock(t.list.Mutex());
            t.list.FindLocked("o")->packable = true;
        }
        const std::vector<uint8_t>* packed = t.list.GetPackedBuffer("o");
        ASSERT_NE(packed, nullptr);
        EXPECT_EQ(*packed, (std::vector<uint8_t>{3, 1, 2, 3, 2, 0, 4, 5}));
        const std::string octs = "03 01 02 03\r\n02 00 04 05";
        const struct {
            std::string stream;
            const char* field;
            const char* structName;
            int32_t index;
            bool ok;
            std::string out;
        } cases[] = {
            {"bc 0a", "x", "inst_point_struct", -1, true, "0x00000abc "},
            {"bc0a $$1\r\n11", "y", "inst_point_struct", -1, true, "0x00000000 "},
            {"bc 0a", "x", "inst_point_struct", 0, false, "Error, Use index for non-pointer(array) type"},
            {octs, "octs", "inst_octs_struct", -1, true, "01 02 03 "},
            {octs, "octs", "inst_octs_struct", 2, true, "03 "},
            {octs, "octs", "inst_octs_struct", 3, false, "The index is out of the size of the pointer!\r\n"},
            {octs, "buf", "inst_octs_struct", -1, true, "04 05 "},
            {octs, "octetLen", "inst_octs_struct", -1, true, "0x03 "},
            {"BC 0A", "x", "inst_point_struct", -1, false, "Wrong Chars Input!"},
            {" \r\n", "x", "inst_point_struct", -1, false, ""},
            {"bc", "x", "inst_point_struct", -1, false, "qln return error when unpacking struct inst_point_struct\r\n"},
            {"0100", "half", "vt_fields_struct", -1, false, "Can't get struct vt_fields_struct in qln\r\n"},
        };
        for (const auto& c : cases) {
            std::string out;
            EXPECT_EQ(PrintStreamFieldUnpacked(&t.pc, codec.get(), {}, c.stream, c.field, c.structName, c.index, out),
                      c.ok)
                << c.field << " " << c.index;
            EXPECT_EQ(out, c.out) << c.field << " " << c.index;
        }
        if (path == std::string(LUMBRIX_FAKE_CODEC_FULL))
            EXPECT_EQ(library.LiveResults(), 0);
        t.list.SetCodec(nullptr);
    }
}
