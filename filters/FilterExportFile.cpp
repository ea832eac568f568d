/*
 * Turns a trace filter into the four byte images of the export file and back, and carries those
 * bytes to and from disk. Export runs BuildFilterExportImages, then EncodeFilterExport inside
 * WriteFilterExportFile; import runs DecodeFilterExport inside ReadFilterExportFile, then
 * ApplyFilterExportImages, which starts with the size check. Both directions derive the section
 * sizes from the same two ids of the filter, so an image fits only a filter whose ids and layer-1
 * count give matching sizes. Multi-step results are gathered in locals and moved out at the end,
 * so a refusal part way leaves the caller's images as they were.
 */
#include "FilterExportFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "ByteStream.h"
#include "IniFile.h"
#include "TargetTypeDB.h"

namespace {

constexpr const char* kModuleEndName = "END_OF_MOD_ID";
constexpr const char* kLastSapName = "LAST_SAP_CODE";
// Also the stride between entries: entry i starts at byte 5 * i, so the third one occupies bytes
// 10 to 14.
constexpr size_t kL1ImageSize = 5;

// The id of "END_OF_MOD_ID" (smallest key of that name); false when absent or
// negative.
bool ModuleEnd(const TraceFilterSet& filter, int64_t& end) {
    int32_t id = 0;
    // A negative id has to stop here because the size helpers cast to size_t: -2 would give 2 * -2
    // + 2 = -2, a huge size.
    if (!filter.FindModuleId(kModuleEndName, id) || id < 0)
        return false;
    end = id;
    return true;
}

// Takes the map key of the SAP, not its sapValue, as the last id. A negative key is refused
// because callers use last + 1 as a byte count.
bool LastSap(const TraceFilterSet& filter, int64_t& last) {
    const auto it = FindSapByName(filter.psSaps, kLastSapName);
    if (it == filter.psSaps.end() || it->first < 0)
        return false;
    last = it->first;
    return true;
}

// One bit for each id from 0 to end inclusive, rounded up to whole bytes: end 7 needs 15 / 8 = 1
// byte, end 8 needs 16 / 8 = 2.
size_t ModuleSectionSize(int64_t end) {
    return static_cast<size_t>((end + 8) / 8);
}
// Two bytes for each id from 0 to end inclusive, so end 10 gives 22. The 64-bit parameter keeps 2
// * end from overflowing for a large 32-bit id.
size_t TraceSectionSize(int64_t end) {
    return static_cast<size_t>(2 * end + 2);
}

} // namespace

std::vector<uint8_t> EncodeFilterExport(const FilterExportImages& images) {
    // Magic, version and four counts, then the sections: written into a
    // buffer of exactly that size.
    std::vector<uint8_t> bytes(24 + images.l1.size() + images.modules.size() + images.traceClasses.size() +
                               images.sapLevels.size());
    ByteWriter out(bytes.data(), bytes.size());
    out.U32(kFilterExportMagic);
    out.U32(kFilterExportVersion);
    // Sections carry no name in the file, so this order must stay the same as the one in
    // DecodeFilterExport. With sections of 5, 2, 22 and 11 bytes the buffer is 24 + 40 = 64 bytes
    // and is filled exactly.
    for (const std::vector<uint8_t>* section : {&images.l1, &images.modules, &images.traceClasses, &images.sapLevels}) {
        out.U32(static_cast<uint32_t>(section->size()));
        out.Bytes(section->data(), section->size());
    }
    return bytes;
}

bool DecodeFilterExport(const uint8_t* data, size_t size, FilterExportImages& images, std::string& error) {
    ByteReader in(data, size);
    const uint32_t magic = in.U32();
    if (in.Failed() || magic != kFilterExportMagic) {
        error = kFilterFileBadFormat;
        return false;
    }
    const uint32_t version = in.U32();
    if (in.Failed()) {
        error = kFilterFileBadFormat;
        return false;
    }
    if (version >= 2) {
        error = kFilterFileNewerVersion;
        return false;
    }
    // Sections are collected here first; a bad count in the fourth one must not leave the caller
    // with three new sections and an old one.
    FilterExportImages read;
    for (std::vector<uint8_t>* section : {&read.l1, &read.modules, &read.traceClasses, &read.sapLevels}) {
        const uint32_t count = in.U32();
        // The count is trusted no further than the bytes present.
        if (in.Failed() || count > in.Remaining()) {
            error = kFilterFileBadFormat;
            return false;
        }
        // The pointer range is valid only because count was compared with Remaining() above: a
        // count of 5 with 3 bytes left never gets here. Skip then moves the reader on to the next
        // section's count.
        section->assign(in.Current(), in.Current() + count);
        in.Skip(count);
    }
    images = std::move(read);
    return true;
}

bool WriteFilterExportFile(const std::string& path, const FilterExportImages& images, std::string& error) {
    const std::vector<uint8_t> bytes = EncodeFilterExport(images);
    // An empty path is turned down before the write is tried, and both cases give the same
    // message.
    if (path.empty() || !WriteFileAtomically(path, std::string(bytes.begin(), bytes.end()))) {
        error = kFilterFileExportFailed;
        return false;
    }
    return true;
}

bool ReadFilterExportFile(const std::string& path, FilterExportImages& images, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = kFilterFileOpenFailed;
        return false;
    }
    // The whole file is loaded before decoding. An empty file is no open failure: it reaches
    // DecodeFilterExport with size 0 and is refused there as a bad format.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        error = kFilterFileOpenFailed;
        return false;
    }
    return DecodeFilterExport(bytes.data(), bytes.size(), images, error);
}

int32_t SapFilterStructSize(const TargetTypeDB& database) {
    const DataFormat* format = database.FindStruct("tst_set_prim_sap_filter_struct", false);
    return format ? format->byteSize : -1;
}

bool BuildFilterExportImages(const TraceFilterSet& filter, int32_t sapStructSize, FilterExportImages& images,
                             std::string& error) {
    int64_t end = 0;
    if (!ModuleEnd(filter, end)) {
        error = kNoModuleEndText;
        return false;
    }
    int64_t last = 0;
    if (!LastSap(filter, last)) {
        error = kNoLastSapText;
        return false;
    }
    FilterExportImages built;
    built.l1.assign(kL1ImageSize * filter.l1Modules.size(), 0);
    built.modules.assign(ModuleSectionSize(end), 0);
    built.traceClasses.assign(TraceSectionSize(end), 0);
    // L = 10 gives 11 levels. A structure size of 16 then makes a section of 16 bytes with 5 zero
    // bytes at the end, while a size of -1 counts as 0 and leaves the section at 11.
    const size_t levels = static_cast<size_t>(last + 1);
    built.sapLevels.assign(std::max(levels, static_cast<size_t>(std::max(sapStructSize, 0))), 0);
    for (size_t i = 0; i < filter.l1Modules.size(); ++i) {
        if (!filter.l1Modules[i].BuildClassMask(built.l1.data() + kL1ImageSize * i)) {
            error = kCantBuildL1Text;
            return false;
        }
    }
    // BuildSapLevels gets the number of levels, not the section size, so the padding behind them
    // keeps the zeros from assign.
    if (!filter.BuildModuleBitmap(built.modules.data(), built.modules.size()) ||
        !filter.BuildTraceClassBitmap(built.traceClasses.data(), built.traceClasses.size()) ||
        !filter.BuildSapLevels(built.sapLevels.data(), levels)) {
        error = kCantBuildPsText;
        return false;
    }
    images = std::move(built);
    return true;
}

bool CheckFilterExportSizes(const TraceFilterSet& filter, const FilterExportImages& images, std::string& error) {
    int64_t end = 0;
    if (!ModuleEnd(filter, end)) {
        error = kNoModuleEndText;
        return false;
    }
    // The first three sections must match exactly, as a different length means other ids or
    // another number of entries.
    if (images.l1.size() != kL1ImageSize * filter.l1Modules.size()) {
        error = kL1CountMismatchText;
        return false;
    }
    if (images.modules.size() != ModuleSectionSize(end)) {
        error = kModuleCountMismatchText;
        return false;
    }
    if (images.traceClasses.size() != TraceSectionSize(end)) {
        error = kTraceCountMismatchText;
        return false;
    }
    int64_t last = 0;
    if (!LastSap(filter, last)) {
        error = kNoLastSapText;
        return false;
    }
    // A lower bound only, because the section may be padded: with L = 10, sections of 11 and 16
    // bytes pass and one of 10 is refused.
    if (images.sapLevels.size() < static_cast<size_t>(last + 1)) {
        error = kSapCountMismatchText;
        return false;
    }
    return true;
}

bool ApplyFilterExportImages(const FilterExportImages& images, TraceFilterSet& filter, std::string& error) {
    // Must come before any change: the loop below reads 5 bytes at 5 * i without a check of its
    // own, and a later refusal would leave the filter half updated.
    if (!CheckFilterExportSizes(filter, images, error))
        return false;
    for (size_t i = 0; i < filter.l1Modules.size(); ++i)
        filter.l1Modules[i].ApplyClassMask(images.l1.data() + kL1ImageSize * i, kL1ImageSize);
    filter.ApplyModuleBitmap(images.modules.data(), images.modules.size());
    filter.ApplyTraceClassBitmap(images.traceClasses.data(), images.traceClasses.size());
    filter.ApplySapLevels(images.sapLevels.data(), images.sapLevels.size());
    return true;
}
