// Packing instances through the test codec library in its two modes: the
// struct family with ids from the PC-side "STRUCT_ID_" enumerators, and the
// by-name family of the older interface.
#include <dlfcn.h>

#include <mutex>
#include <string>
#include <vector>

#include "FakeCodecPaths.h"
#include "InstanceTestDb.h"
#include "LibraryInstanceCodec.h"

namespace {
struct LoadedFakeCodec {
    explicit LoadedFakeCodec(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        entries.path = path;
        if (!handle)
            return;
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
    CodecEntryPoints named;
    named.path = "/opt/codec.so";
    LibraryInstanceCodec withPath(named, nullptr);
    LibraryInstanceCodec without({}, nullptr);
    std::string out;
    EXPECT_FALSE(withPath.PrintUnpackedField({}, "a.b", "s", -1, out));
    EXPECT_EQ(out, "[RUZIRU Error] Failed to process pack value for structure s field a.b: /opt/codec.so.");
    out.clear();
    EXPECT_FALSE(without.PrintUnpackedField({}, "a.b", "s", -1, out));
    EXPECT_EQ(out, "[RUZIRU Error] Failed to process pack value for structure s field a.b: No qlndll");
}
