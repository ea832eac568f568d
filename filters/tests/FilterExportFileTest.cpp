// "lumbrix_filter.bin": the bytes written for a filter, the refusals of bad
// files and the round trip through the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FilterExportFile.h"
#include "FilterItems.h"
#include "HexBytes.h"
#include "TargetTypeDB.h"
#include "TempDir.h"

namespace {

// Builds on Module and then writes the id into the item. The callers pass the same number as the
// map key, so key and moduleId agree in these samples.
PsModuleItem ModuleAt(const std::string& name, int32_t id, uint8_t on, std::initializer_list<int> classes = {}) {
    PsModuleItem m = Module(name, on, classes);
    m.moduleId = id;
    return m;
}

// Two layer-1 modules, the modules 0 and 3 and the module end at moduleEnd,
// SAPs 0 and 1 and "LAST_SAP_CODE" at 2.
TraceFilterSet SampleFilter(int32_t moduleEnd) {
    // A0 and A2 on give the class word binary 101, or 5, and B1 alone gives 2. L1_B is off but
    // keeps a class on, so the module flag and the class flags must be written separately.
    TraceFilterSet f;
    f.l1Modules = {L1Module("L1_A", 1, {{"A0", 1}, {"A1", 0}, {"A2", 1}}), L1Module("L1_B", 0, {{"B0", 0}, {"B1", 1}})};
    // Class 9 falls in the second of the module's two class bytes, as bit 1, so MOD_A is written
    // as 01 02. This pins the byte order as well as the bit order.
    f.psModules[0] = ModuleAt("MOD_A", 0, 1, {0, 9});
    f.psModules[3] = ModuleAt("MOD_B", 3, 0, {1});
    // This entry's number sizes the module and class sections: an end of 7 means ids 0 to 7, so 8
    // flag bits and 8 times 2 class bytes.
    f.psModules[moduleEnd] = ModuleAt("END_OF_MOD_ID", moduleEnd, 0);
    // The low three bits of flags are the level. The export writes a level n as n low bits set, so
    // 0x02 becomes 03 and 0x0C, level 4 with a size bit, becomes 0F.
    f.psSaps[0] = Sap("A_SAP", 0x02);
    f.psSaps[1] = Sap("B_SAP", 0x0C);
    f.psSaps[2] = Sap("LAST_SAP_CODE", 0x00);
    return f;
}

// The filter with every flag cleared (what an import must fill again).
TraceFilterSet Cleared(TraceFilterSet f) {
    // The parameter is a copy, so the caller's filter keeps its flags. Names, keys and ids stay,
    // because an import is checked against the module end and the last SAP of its target.
    SetAllL1Filters(f.l1Modules, 0);
    for (auto& [key, m] : f.psModules) {
        m.on = 0;
        m.classOn.fill(0);
    }
    for (auto& [key, s] : f.psSaps)
        s.flags = 0;
    return f;
}

std::vector<uint8_t> Export(const TraceFilterSet& f, int32_t sapStructSize) {
    FilterExportImages images;
    std::string error;
    // EXPECT_TRUE is used because the ASSERT macros return without a value and so do not compile
    // in a function that returns a vector.
    EXPECT_TRUE(BuildFilterExportImages(f, sapStructSize, images, error)) << error;
    return EncodeFilterExport(images);
}

// Magic, then version 1 and the layer-1 byte count, both little-endian. The count 0A is 10: two
// modules of 5 bytes, each an on byte and a 32-bit class word, here 5 and 2.
const char* const kHeadAndL1 = "CDAB5424 01000000 | 0A000000 0105000000 0002000000";

TEST(FilterExportFile, BytesForModuleEndSevenAndEight) {
    struct Case {
        int32_t moduleEnd;
        int32_t sapStructSize;
        std::string rest; // after the layer-1 section
    };
    // With L the number of LAST_SAP_CODE, here 2, the SAP count is the larger of s4 and L + 1. So
    // 5 gives two padding bytes, while 1 and -1 both give 3.
    const Case cases[] = {
        // E = 7: 1 module byte, 16 class bytes; s4 5 above L + 1 = 3: zero padding.
        {7, 5,
         "01000000 01 | 10000000 0102000000000200 0000000000000000 | 05000000 030F000000"},
        // s4 below L + 1: the count covers the three levels written.
        {7, 1, "01000000 01 | 10000000 0102000000000200 0000000000000000 | 03000000 030F00"},
        // No structure in the database: L + 1.
        {7, -1, "01000000 01 | 10000000 0102000000000200 0000000000000000 | 03000000 030F00"},
        // E = 8: 2 module bytes, 18 class bytes.
        {8, 3, "02000000 0100 | 12000000 0102000000000200 0000000000000000 0000 | 03000000 030F00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "E " << c.moduleEnd << " s4 " << c.sapStructSize);
        EXPECT_EQ(Export(SampleFilter(c.moduleEnd), c.sapStructSize),
                  HexBytes(std::string(kHeadAndL1) + " | " + c.rest));
    }
}

TEST(FilterExportFile, SapStructSizeFromTheDatabase) {
    TargetTypeDB db;
    // An empty database answers -1, the value that BuildFilterExportImages takes as no known
    // structure size.
    EXPECT_EQ(SapFilterStructSize(db), -1);
    DataFormat format;
    format.name = "tst_set_prim_sap_filter_struct";
    format.byteSize = 16;
    db.InsertStruct(format.name, format);
    EXPECT_EQ(SapFilterStructSize(db), 16);
}

TEST(FilterExportFile, BuildRefusals) {
    struct Case {
        const char* what;
        void (*change)(TraceFilterSet&);
        const char* message;
    };
    // Each change breaks one thing in a valid sample, so the message points to one check. 33
    // classes exceed the 32 bits of the class word, module 9 lies past the end at 7, and level 5
    // is above the highest level, 4.
    const Case cases[] = {
        {"no module end", [](TraceFilterSet& f) { f.psModules.erase(7); }, kNoModuleEndText},
        {"no last SAP", [](TraceFilterSet& f) { f.psSaps.erase(2); }, kNoLastSapText},
        {"33 layer-1 classes",
         [](TraceFilterSet& f) { f.l1Modules[1].classes.resize(33); }, kCantBuildL1Text},
        {"module past the end", [](TraceFilterSet& f) { f.psModules[9] = ModuleAt("MOD_X", 9, 1); },
         kCantBuildPsText},
        {"SAP level 5", [](TraceFilterSet& f) { f.psSaps[1].flags = 5; }, kCantBuildPsText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraceFilterSet f = SampleFilter(7);
        c.change(f);
        FilterExportImages images;
        // A marker that no successful build of this sample would leave. Finding it afterwards
        // shows that a refused build does not touch the caller's images.
        images.l1 = {9};
        std::string error;
        EXPECT_FALSE(BuildFilterExportImages(f, 5, images, error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(images.l1, std::vector<uint8_t>{9});
    }
}

TEST(FilterExportFile, DecodeRefusesBadFilesAndKeepsTheImages) {
    const std::string good = std::string(kHeadAndL1) + "01000000 01 | 02000000 0000 | 03000000 000000";
    struct Case {
        const char* what;
        std::string hex;
        const char* message; // null: read
    };
    // FFFFFFFF counts as a newer version, not as -1. Four zero counts are enough for a valid file.
    // Cutting two hex digits from the good text removes one byte, so the SAP section announces 3
    // bytes and holds 2.
    const Case cases[] = {
        {"version 1", good, nullptr},
        {"version 0", "CDAB5424 00000000 00000000 00000000 00000000 00000000", nullptr},
        {"version 2", "CDAB5424 02000000 00000000 00000000 00000000 00000000", kFilterFileNewerVersion},
        {"version FFFFFFFF", "CDAB5424 FFFFFFFF 00000000 00000000 00000000 00000000", kFilterFileNewerVersion},
        {"bad magic", "CDAB5425 01000000 00000000 00000000 00000000 00000000", kFilterFileBadFormat},
        {"empty", "", kFilterFileBadFormat},
        {"magic only", "CDAB5424", kFilterFileBadFormat},
        {"no sections", "CDAB5424 01000000", kFilterFileBadFormat},
        {"three sections", "CDAB5424 01000000 00000000 00000000 00000000", kFilterFileBadFormat},
        {"count past the end", "CDAB5424 01000000 FFFFFFFF 00", kFilterFileBadFormat},
        {"ends inside the SAP section", good.substr(0, good.size() - 2), kFilterFileBadFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = HexBytes(c.hex);
        FilterExportImages images;
        images.sapLevels = {42};
        std::string error;
        const bool read = DecodeFilterExport(bytes.data(), bytes.size(), images, error);
        if (!c.message) {
            EXPECT_TRUE(read) << error;
        } else {
            EXPECT_FALSE(read);
            EXPECT_EQ(error, c.message);
            EXPECT_EQ(images.sapLevels, std::vector<uint8_t>{42});
        }
    }
    // Bytes after the four sections do not matter.
    const std::vector<uint8_t> longer = HexBytes(good + "EEEE");
    FilterExportImages images;
    std::string error;
    ASSERT_TRUE(DecodeFilterExport(longer.data(), longer.size(), images, error));
    EXPECT_EQ(images.l1, HexBytes("0105000000 0002000000"));
    EXPECT_EQ(images.sapLevels, HexBytes("000000"));
}

TEST(FilterExportFile, SizeChecksInOrderAndNothingApplied) {
    struct Case {
        const char* what;
        void (*change)(FilterExportImages&, TraceFilterSet&);
        const char* message;
    };
    // The valid sizes for this sample are 10, 1, 16 and 3 bytes. Each case spoils one section of
    // the images or removes one marker entry from the target, leaving the rest valid.
    const Case cases[] = {
        {"no module end", [](FilterExportImages&, TraceFilterSet& f) { f.psModules.erase(7); }, kNoModuleEndText},
        {"layer-1 count", [](FilterExportImages& i, TraceFilterSet&) { i.l1.resize(15); }, kL1CountMismatchText},
        {"module size", [](FilterExportImages& i, TraceFilterSet&) { i.modules.resize(2); }, kModuleCountMismatchText},
        {"class size", [](FilterExportImages& i, TraceFilterSet&) { i.traceClasses.resize(18); },
         kTraceCountMismatchText},
        {"no last SAP", [](FilterExportImages&, TraceFilterSet& f) { f.psSaps.erase(2); }, kNoLastSapText},
        {"short SAP section", [](FilterExportImages& i, TraceFilterSet&) { i.sapLevels.resize(2); },
         kSapCountMismatchText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FilterExportImages images;
        std::string error;
        ASSERT_TRUE(BuildFilterExportImages(SampleFilter(7), -1, images, error));
        TraceFilterSet target = Cleared(SampleFilter(7));
        c.change(images, target);
        // Taken after the change, so an erased entry is part of the expected state. In the short
        // SAP case the first three sections would fit, and the comparison shows that they were not
        // applied either.
        const TraceFilterSet before = target;
        EXPECT_FALSE(ApplyFilterExportImages(images, target, error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(target, before);
    }
}

TEST(FilterExportFile, ExportThenImportReproducesTheFilter) {
    TempDir dir;
    const std::string path = dir.File(kFilterExportFileName);
    // Size 12 pads the SAP section from 3 to 12 bytes and -1 leaves it at 3, so the import has to
    // accept both lengths.
    for (int32_t sapStructSize : {12, -1}) {
        SCOPED_TRACE(sapStructSize);
        const TraceFilterSet original = SampleFilter(8);
        FilterExportImages images;
        std::string error;
        ASSERT_TRUE(BuildFilterExportImages(original, sapStructSize, images, error));
        ASSERT_TRUE(WriteFilterExportFile(path, images, error)) << error;
        FilterExportImages read;
        ASSERT_TRUE(ReadFilterExportFile(path, read, error)) << error;
        EXPECT_EQ(read, images);
        // Starting from cleared flags means that every flag found set afterwards came from the
        // file.
        TraceFilterSet target = Cleared(original);
        ASSERT_TRUE(ApplyFilterExportImages(read, target, error)) << error;
        EXPECT_EQ(target.l1Modules, original.l1Modules);
        EXPECT_EQ(target.psModules, original.psModules);
        // SAPs come back as level plus 0xF8 (size code 7, both options).
        EXPECT_EQ(target.psSaps.at(0).flags, 0xFA);
        // 0x0C is level 4, and 4 + 0xF8 is 0xFC. The original size code and options are not in the
        // file, so the SAPs can't be compared as whole maps like the modules.
        EXPECT_EQ(target.psSaps.at(1).flags, 0xFC);
        EXPECT_EQ(target.psSaps.at(2).flags, 0xF8);
    }
}

TEST(FilterExportFile, HandMadeVersionZeroFileWithALongerSapSection) {
    FilterExportImages images;
    std::string error;
    ASSERT_TRUE(ReadFilterExportFile(std::string(LUMBRIX_TEST_DATA_DIR) + "/lumbrix_filter_v0.bin", images, error))
        << error;
    // The sample is not cleared here, so both directions are tested: L1_A and MOD_A must go off,
    // while L1_B and the module end must come on.
    TraceFilterSet f = SampleFilter(7);
    ASSERT_TRUE(ApplyFilterExportImages(images, f, error)) << error;
    EXPECT_EQ(f.l1Modules[0].on, 0);
    EXPECT_EQ(f.l1Modules[1].on, 1);
    EXPECT_EQ(f.l1Modules[0].classes[0].on, 1);
    EXPECT_EQ(f.l1Modules[0].classes[2].on, 0);
    EXPECT_EQ(f.l1Modules[1].classes[1].on, 0);
    EXPECT_EQ(f.psModules.at(0), ModuleAt("MOD_A", 0, 0));
    // Classes 0 to 7 and 15 correspond to the class bytes FF 80 in the bit order of the export.
    // The module stays off although its classes are set.
    EXPECT_EQ(f.psModules.at(3), ModuleAt("MOD_B", 3, 0, {0, 1, 2, 3, 4, 5, 6, 7, 15}));
    EXPECT_EQ(f.psModules.at(7).on, 1);
    EXPECT_EQ(f.psSaps.at(0).flags, 0xFC);
    EXPECT_EQ(f.psSaps.at(1).flags, 0xF8);
    EXPECT_EQ(f.psSaps.at(2).flags, 0xFB);
}

TEST(FilterExportFile, FileFailures) {
    TempDir dir;
    FilterExportImages images;
    images.l1 = {1, 2};
    std::string error;
    EXPECT_FALSE(ReadFilterExportFile(dir.File("missing.bin"), images, error));
    EXPECT_EQ(error, kFilterFileOpenFailed);
    // A file that can't be opened leaves the caller's images as they were, as a refused decode
    // does.
    EXPECT_EQ(images.l1, (std::vector<uint8_t>{1, 2}));
    error.clear();
    EXPECT_FALSE(WriteFilterExportFile(dir.File("no/such/folder/x.bin"), images, error));
    EXPECT_EQ(error, kFilterFileExportFailed);
}

} // namespace
