// RAZE file kinds, the header and the choice of the byte range to read.
// Every length and size of a header is checked against the bytes the file
// still holds before it is trusted.
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>

#include "CaptureSideFiles.h"
#include "ByteStream.h"
#include "McuJobList.h"
#include "TargetTypeDB.h"

namespace {

// These texts are appended to the caller's string without a separator, so one failure can leave
// two in a row, such as kNoClockEnum followed by kHeaderFailed.
constexpr const char* kCannotOpen = "Could not open the file";
// A file shorter than any kind's identifier is damaged; without a text the
// read would fail without a word.
constexpr const char* kTooShort = "The file is too short for a RAZE file: it is damaged.";
constexpr const char* kVersionRefused = "The RAZE version is not supported. Please use the latest Lumbrix.";
constexpr const char* kSpecialFormat = "Please use Lumbrix V3.0933.01 for this bin file with special format.";
constexpr const char* kNoClockEnum = "Failed to get \"Lumbrix_RAZE_Clock\" structure from database.";
constexpr const char* kNoClockValue = "Failed to get wrap or rate value from database.";
constexpr const char* kHeaderFailed = "Failed to parse RAZE header.";
constexpr const char* kNoTarskInfo = "Failed to Tarsk information from header. (context id, frame no and time stamp)";
constexpr const char* kNoRange = "Failed to find correct range of parsing unit";
constexpr const char* kCannotOpenPath = "Could not open the file: ";
constexpr const char* kNoIdentifier = "Failed to read header identifier";
constexpr const char* kWrongIdentifier = "Failed to read correct identifier in the header file: ";
constexpr const char* kRawDataFailed = "Failed to parse raw data file:";
constexpr const char* kUnmatchedInit = "Get some unmatched init data!";

constexpr int kValues = 259;
constexpr int kTwoRatios = 260;
constexpr int kTaskOverhead = 261;
constexpr int kFunctionOverhead = 262;
constexpr uint32_t kTarskTimeStamp = 0x10000001u;
constexpr uint32_t kTarskContextId = 0x10000003u;
constexpr uint32_t kTarskCounter = 0x1000000Du;
// Both ends belong to the range, see IsPluginType.
constexpr uint32_t kFirstPlugin = 65542;
constexpr uint32_t kLastPlugin = 65551;

// On a short read v keeps its old value, so callers must test the result.
bool ReadU32(FILE* f, uint32_t& v) {
    uint8_t b[4];
    if (std::fread(b, 1, 4, f) != 4)
        return false;
    v = LoadLe32(b);
    return true;
}

// A failed fstat counts as an empty file, which makes the length checks built on BytesLeft refuse
// any length above zero.
int64_t FileSize(FILE* f) {
    struct stat st {};
    if (::fstat(fileno(f), &st) != 0)
        return 0;
    return static_cast<int64_t>(st.st_size);
}

// Bytes from the current position to the end of the file.
int64_t BytesLeft(FILE* f) {
    // ftello gives -1 on failure, and a seek may have gone past the end. Both yield 0 rather than
    // a negative count.
    const int64_t pos = ftello(f);
    const int64_t size = FileSize(f);
    return pos < 0 || size < pos ? 0 : size - pos;
}

bool IsPluginType(uint32_t type) {
    return type >= kFirstPlugin && type <= kLastPlugin;
}

} // namespace

// Fills info only when all three values are present and the ratio is above zero. With a rate of 26
// and an origin rate of 13, clockRatio becomes 2.0. ReadHeader divides by this ratio, so it must
// not be zero.
bool McuJobList::ReadClockValues(HeaderInfo& info, std::string& error) {
    const EnumContent* clock = findEnumContent ? findEnumContent("Lumbrix_RAZE_Clock") : nullptr;
    if (!clock) {
        error += kNoClockEnum;
        return false;
    }
    int32_t wrap = 0;
    int32_t originRate = 0;
    int32_t rate = 0;
    if (!clock->GetValue("RAZE_Clock_Wrap", wrap) || !clock->GetValue("RAZE_Clock_Origin_Rate", originRate) ||
        !clock->GetValue("RAZE_Clock_Rate", rate) || originRate == 0 ||
        static_cast<float>(rate) / static_cast<float>(originRate) <= 0.0f) {
        // A zero or negative ratio would make every time difference meaningless.
        error += kNoClockValue;
        return false;
    }
    info.clockWrap = static_cast<uint32_t>(wrap);
    // Both sides are converted before the division; as integers, 13 / 26 would give 0.
    info.clockRatio = static_cast<float>(rate) / static_cast<float>(originRate);
    return true;
}

void McuJobList::WriteTarskPrefixHeader(FILE* file) {
    if (file)
        WriteRazePrefixHeader(file);
}

// The common exit for a bad header. It appends the general text after any specific one, frees the
// plug-ins while infoItems still holds their handles, then empties the list and closes the file.
// Callers must not use or close the file afterwards. It returns false so that it can stand
// directly in a return statement.
bool McuJobList::ParsingHeaderFail(FILE* file, std::string& error) {
    error += kHeaderFailed;
    ReleaseParsingModules();
    infoItems.clear();
    if (file)
        std::fclose(file);
    return false;
}

// Picks the reader by the first eight bytes. The path is taken by value, so it stays intact
// whatever Clear does to this object's own strings. Without a registered database it returns false
// and adds no text.
bool McuJobList::ReadFile(std::string path, std::string& error) {
    if (!dbRegistered)
        return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error += kCannotOpen;
        return false;
    }
    // Comes after the open, so a path that cannot be opened leaves the earlier results in place.
    Clear();
    fileName = path;
    char magic[8];
    if (std::fread(magic, 1, 8, file) != 8) {
        error += kTooShort;
        std::fclose(file);
        return false;
    }
    // The identifier has no terminating zero, hence memcmp with a fixed length instead of a string
    // compare.
    if (std::memcmp(magic, "RAZE_BIN", 8) == 0)
        return ReadFileWithHeader(path, file, 1, error);
    if (std::memcmp(magic, "RAZEBIN2", 8) == 0)
        return ReadFileWithHeader(path, file, 2, error);
    if (std::memcmp(magic, "RAZEBINV", 8) == 0) {
        uint32_t version = 0;
        if (!ReadU32(file, version))
            return ParsingHeaderFail(file, error);
        // Versions above 3 (read unsigned) are refused; 0 keeps the records
        // directly after the header, as version 1 does.
        if (version > 3) {
            error += kVersionRefused;
            std::fclose(file);
            return false;
        }
        return ReadFileWithHeader(path, file, static_cast<int>(version), error);
    }
    if (std::memcmp(magic, "EMI_CONF", 8) == 0) {
        error += kSpecialFormat;
        std::fclose(file);
        return false;
    }
    // Any other identifier goes to the legacy reader, with the file positioned just after the
    // eight bytes already read.
    return ReadLegacyFile(file, path, error);
}

bool McuJobList::ReadFileWithHeader(const std::string& path, FILE* file, int version, std::string& error) {
    HeaderInfo info;
    // ReadHeader has already closed the file when it fails, so it must not be closed again here.
    if (!ReadHeader(file, info, version, error))
        return false;
    // Stays 0 for versions other than 2, and also when the tag or its eight bytes are absent.
    int64_t checkpoint = 0;
    if (version == 2) {
        char tag[4];
        if (std::fread(tag, 1, 4, file) == 4 && std::memcmp(tag, "WHCP", 4) == 0) {
            uint8_t b[8];
            if (std::fread(b, 1, 8, file) == 8)
                checkpoint = static_cast<int64_t>(LoadLe64(b));
        }
        // Done whether or not the tag was found: in version 2 the records start at byte 512, not
        // where the last read stopped.
        fseeko(file, 512, SEEK_SET);
    } else if (version == 3) {
        fseeko(file, kTarskPrefixHeaderSize, SEEK_SET);
    }
    int64_t start = 0;
    int64_t end = 0;
    // Needs the file to stand at the first record, because GetSplitFileInfo takes the current
    // position as the default start. Unlike ReadHeader it leaves the file open on failure, so the
    // plug-ins and the file are released here.
    if (!GetSplitFileInfo(path, file, info, start, end, checkpoint, error)) {
        ReleaseParsingModules();
        infoItems.clear();
        std::fclose(file);
        return false;
    }
    // The chosen range may begin later than the first record, and the chooser was given the file
    // and may have moved its position.
    fseeko(file, start, SEEK_SET);
    return ReadRawData(file, info, end, error);
}

// Reads the header strictly in file order: four lengths, flags, optional frame fields, record
// size, items, init data. Each failure leaves through ParsingHeaderFail, which closes the file; on
// success the file stays open just after the init data. The identifier, and the version number of
// a RAZEBINV file, must already have been read.
bool McuJobList::ReadHeader(FILE* file, HeaderInfo& info, int version, std::string& error) {
    info.useFrames = 1;
    uint32_t headerLength = 0;
    uint32_t fixedLength = 0;
    uint32_t itemsLength = 0;
    uint32_t initLength = 0;
    uint32_t flags = 0;
    if (!ReadU32(file, headerLength) || !ReadU32(file, fixedLength) || !ReadU32(file, itemsLength) ||
        !ReadU32(file, initLength))
        return ParsingHeaderFail(file, error);
    // The sum is made in 64 bits so that large lengths cannot wrap round to a match. Fixed 12,
    // items 32 and init 16 need a header length of 76.
    if (static_cast<uint64_t>(headerLength) !=
        static_cast<uint64_t>(itemsLength) + initLength + fixedLength + 16)
        return ParsingHeaderFail(file, error);
    if (!ReadU32(file, flags))
        return ParsingHeaderFail(file, error);

    bool newClock = false;
    // Bit 28 selects TARSK mode, which always uses the new clock; the low four bits are then not
    // looked at. Otherwise those bits must be 1 for the old clock or 2 for the new one. tarskMode
    // has to be settled before the items, since InitParsingDllFunc chooses the functions by it.
    if (flags & (1u << 28)) {
        tarskMode = true;
        info.tarsk = true;
        newClock = true;
    } else {
        tarskMode = false;
        const uint32_t clock = flags & 0xF;
        if (clock == 1) {
            info.oldClock = true;
            oldClock = true;
        } else if (clock == 2) {
            newClock = true;
        } else {
            return ParsingHeaderFail(file, error);
        }
    }
    if (newClock) {
        info.oldClock = false;
        info.useFrames = 0;
        oldClock = false;
        if (!ReadClockValues(info, error))
            return ParsingHeaderFail(file, error);
    }
    // Modes 0 and 1 are accepted without setting anything, 2 sets the flag, and 3 to 15 are
    // refused.
    const uint32_t returnMode = (flags >> 4) & 0xF;
    if (returnMode == 2)
        info.irqReturnsToTask = true;
    else if (returnMode > 1)
        return ParsingHeaderFail(file, error);
    // These two words are in the file only when bits 8 to 11 hold 1 and the log is not TARSK. They
    // come before the record size, so reading them wrongly would shift all that follows.
    if (((flags >> 8) & 0xF) == 1 && !info.tarsk) {
        info.hasFrameNo = false;
        if (!ReadU32(file, info.firstFrameNo) || !ReadU32(file, info.frameCounter))
            return ParsingHeaderFail(file, error);
        const EnumContent* clock = findEnumContent ? findEnumContent("Lumbrix_RAZE_Clock") : nullptr;
        if (!clock) {
            error += kNoClockEnum;
            return ParsingHeaderFail(file, error);
        }
        int32_t ratio = 0;
        if (!clock->GetValue("RAZE_TimeStamp_Ratio", ratio) || ratio == 0) {
            error += kNoClockValue;
            return ParsingHeaderFail(file, error);
        }
        info.timeStampRatio = static_cast<uint32_t>(ratio);
    }
    uint32_t jobSize = 0;
    if (!ReadU32(file, jobSize))
        return ParsingHeaderFail(file, error);
    // Version 1 allows only 12-byte records. Other versions may have any size from 1 to
    // kMaxRecordSize.
    if ((version == 1 && jobSize != 12) || jobSize == 0 || jobSize > kMaxRecordSize)
        return ParsingHeaderFail(file, error);
    info.jobSize = jobSize;

    // Information items.
    if (itemsLength > BytesLeft(file) || itemsLength % 16 != 0)
        return ParsingHeaderFail(file, error);
    // Filled in TARSK mode with every item, including those not kept in infoItems, because the
    // plug-ins receive the whole list further down.
    std::vector<TarskHeaderItem> rawItems;
    bool hasContextId = false;
    bool hasCounter = false;
    int64_t extraSize = 0;
    // The offset grows by the size written in the file for each item, kept or not, while extraSize
    // adds up only the kept ones. A 16-byte item followed by an 8-byte one gives offsets 0 and 16.
    // The cap at 2^40 keeps the sum far from overflow.
    int64_t runningOffset = 0;
    for (int64_t left = itemsLength; left > 0; left -= 16) {
        uint8_t raw[16];
        if (std::fread(raw, 1, 16, file) != 16)
            return ParsingHeaderFail(file, error);
        const uint32_t type = LoadLe32(raw);
        const uint32_t size = LoadLe32(raw + 4);
        const uint32_t parameter = LoadLe32(raw + 8);
        if (info.tarsk) {
            TarskHeaderItem item{};
            item.type = type;
            item.size = size;
            std::memcpy(item.parameter0, raw + 8, 4);
            std::memcpy(item.parameter1, raw + 12, 4);
            rawItems.push_back(item);
        }
        if (size > kMaxRecordSize)
            return ParsingHeaderFail(file, error);
        ExtraParsingInfo item;
        item.type = static_cast<int>(type);
        item.size = static_cast<int>(size);
        // A plain cast of a huge sum could turn negative and pass the range check below. Clamped,
        // it fails that check and the item is disabled.
        item.offset = static_cast<int>(std::min<int64_t>(runningOffset, INT32_MAX));
        bool keep = false;
        if (type == kValues) {
            item.enabled = true;
            item.count = static_cast<int>(size / 4);
            keep = true;
        } else if (type == kTwoRatios) {
            item.enabled = true;
            // The size is fixed at 12 whatever the file says, and the item always yields two
            // values.
            item.size = 12;
            item.count = 2;
            keep = true;
        } else if (type == kTaskOverhead || type == kFunctionOverhead) {
            uint32_t overhead = parameter;
            if (newClock) {
                // Overheads are brought to the new clock: 100 with a ratio of 2.0 becomes 50. The
                // limit is tested before the cast, because converting a double too large for
                // uint32_t is undefined.
                const double scaled = static_cast<double>(overhead) / info.clockRatio;
                overhead = scaled >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(scaled);
            }
            (type == kTaskOverhead ? taskOverhead : functionOverhead) = overhead;
        } else if (type == kTarskTimeStamp) {
            info.timeStampOffset = static_cast<uint16_t>(parameter);
            info.hasTimeStamp = parameter <= 0xFFFF;
            if (parameter > 0xFFFF)
                return ParsingHeaderFail(file, error);
        } else if (type == kTarskContextId) {
            if (parameter > 0xFFFF)
                return ParsingHeaderFail(file, error);
            info.contextIdOffset = static_cast<uint16_t>(parameter);
            hasContextId = true;
        } else if (type == kTarskCounter) {
            if (parameter > 0xFFFF)
                return ParsingHeaderFail(file, error);
            info.counterOffset = static_cast<uint16_t>(parameter);
            hasCounter = true;
        } else if (type >= 0x10000002u && type <= 0x1000000Cu) {
            // ignored
        } else if (IsPluginType(type)) {
            item.enabled = true;
            keep = true;
            // Stored before binding, so that the handle and functions are written to the element
            // in the list and ParsingHeaderFail can find and free them. The reference taken next
            // holds only until another push_back.
            infoItems.push_back(item);
            ExtraParsingInfo& bound = infoItems.back();
            // A plug-in reads its values from the item's bytes: an item of no
            // bytes gives it none to read.
            if (size == 0 || !InitParsingDllFunc(bound, RazeName(raw + 8, 8)))
                bound.enabled = false;
            // Counted even if the plug-in could not be bound. A missing plug-in disables its item
            // but does not fail the header.
            extraSize += item.size;
            runningOffset = std::min<int64_t>(runningOffset + size, INT64_C(1) << 40);
            // Skips the common code below, which would store the item a second time.
            continue;
        } else {
            keep = true; // unknown: kept disabled
        }
        if (keep) {
            infoItems.push_back(item);
            extraSize += item.size;
        }
        runningOffset = std::min<int64_t>(runningOffset + size, INT64_C(1) << 40);
        if (extraSize > kMaxRecordSize)
            return ParsingHeaderFail(file, error);
    }
    // Repeated after the loop because plug-in items leave their pass early and miss the check
    // there.
    if (extraSize > kMaxRecordSize)
        return ParsingHeaderFail(file, error);
    info.extraSize = static_cast<int>(extraSize);
    if (info.tarsk) {
        // The context id and the counter are required in TARSK mode; the time stamp is optional.
        if (!hasContextId || !hasCounter) {
            error += kNoTarskInfo;
            return ParsingHeaderFail(file, error);
        }
        // Each field takes four bytes of the record: with 16-byte records offset 12 fits and 13 is
        // refused.
        if (info.contextIdOffset + 4u > info.jobSize || info.counterOffset + 4u > info.jobSize ||
            (info.hasTimeStamp && info.timeStampOffset + 4u > info.jobSize))
            return ParsingHeaderFail(file, error);
    } else {
        // Outside TARSK mode the extra values are added to the basic record, so 12 bytes with 16
        // extra make 28. In TARSK mode the size from the file stays as it is.
        info.jobSize += static_cast<uint32_t>(info.extraSize);
        if (info.jobSize > kMaxRecordSize)
            return ParsingHeaderFail(file, error);
    }
    // An item must lie inside the bytes a record gives it.
    const int64_t recordBytes = info.tarsk ? static_cast<int64_t>(info.jobSize) : info.extraSize;
    for (ExtraParsingInfo& item : infoItems)
        if (item.enabled && static_cast<int64_t>(item.offset) + item.size > recordBytes)
            item.enabled = false;

    // Init data.
    if (initLength > BytesLeft(file))
        return ParsingHeaderFail(file, error);
    // Names by item type. Several init entries of one type add to the same list.
    std::map<int, std::vector<std::string>> initNames;
    for (int64_t left = initLength; left > 0;) {
        uint32_t type = 0;
        uint32_t size = 0;
        // An entry lies inside the init data: its head and its bytes.
        if (left < 8 || !ReadU32(file, type) || !ReadU32(file, size) || size > left - 8 ||
            size > BytesLeft(file))
            return ParsingHeaderFail(file, error);
        // Taken off before the branches below, so that the ones using continue still make
        // progress. With 40 bytes left, an entry of size 24 leaves 8.
        left -= static_cast<int64_t>(size) + 8;
        ExtraParsingInfo* item = nullptr;
        for (ExtraParsingInfo& candidate : infoItems)
            if (candidate.type == static_cast<int>(type)) {
                item = &candidate;
                break;
            }
        if (!item || !item->enabled) {
            // Not needed: stepped over, not read.
            if (size && fseeko(file, static_cast<off_t>(size), SEEK_CUR) != 0)
                return ParsingHeaderFail(file, error);
            continue;
        }
        // The size has been checked against the init data and the file, so a damaged header cannot
        // ask for more memory than the file has bytes.
        std::vector<char> data(size);
        if (size && std::fread(data.data(), 1, size, file) != size)
            return ParsingHeaderFail(file, error);
        if (IsPluginType(type)) {
            // A plug-in that rejects its data is disabled and the rest of the header is still
            // read. The buffer lives only for this pass, so a plug-in must copy whatever it wants
            // to keep.
            if (!item->Init_Config || !item->Init_Config(size, data.data()))
                item->enabled = false;
            continue;
        }
        if (size % 8 != 0) {
            // The rest of the init data is left unread: step over it.
            if (left > 0)
                fseeko(file, std::min<int64_t>(left, BytesLeft(file)), SEEK_CUR);
            break;
        }
        // Each name fills eight bytes, so an entry of 24 bytes gives three names.
        for (uint32_t at = 0; at < size; at += 8)
            initNames[static_cast<int>(type)].push_back(
                RazeName(reinterpret_cast<const uint8_t*>(data.data()) + at, 8));
    }

    // Value names and ranges.
    int extraNumber = 0;
    int ratioNumber = 0;
    for (ExtraParsingInfo& item : infoItems) {
        if (!item.enabled)
            continue;
        if (item.type == kValues || item.type == kTwoRatios) {
            const bool values = item.type == kValues;
            auto named = initNames.find(item.type);
            // Names are used only when there is exactly one for each value. An item of 12 bytes
            // has three values; with two names it gets generic texts and its names stay in the
            // map.
            const bool useNames = named != initNames.end() && named->second.size() == static_cast<size_t>(item.count);
            for (int v = 0; v < item.count; ++v) {
                if (useNames) {
                    extraInfoNames.push_back(named->second[static_cast<size_t>(v)]);
                    ++extraNumber;
                } else {
                    char text[32];
                    if (values)
                        std::snprintf(text, sizeof text, "ExtraInfo[%d]", extraNumber++);
                    else
                        std::snprintf(text, sizeof text, "TwoRatios[%d]", ratioNumber++);
                    extraInfoNames.push_back(text);
                }
                // Plain values start with the minimum above the maximum, which marks a range with
                // nothing in it yet. Ratios get the fixed range 0 to 100.
                extraInfoMin.push_back(values ? 99999999 : 0);
                extraInfoMax.push_back(values ? 0 : 100);
            }
            // What is left in the map after the loop counts as unmatched.
            if (useNames)
                initNames.erase(named);
        } else if (IsPluginType(static_cast<uint32_t>(item.type))) {
            // Asked only now, after any init data has gone to Init_Config.
            const InfoList* list = item.Get_InfoNum ? item.Get_InfoNum() : nullptr;
            // The list comes from foreign code, so its count is limited and its entries checked
            // before the loop follows them. An empty list is accepted and leaves the item enabled
            // without values.
            if (!list || list->count > RAZE_PLUGIN_MAX_VALUES || (list->count > 0 && !list->entries)) {
                item.enabled = false;
                continue;
            }
            item.count = static_cast<int>(list->count);
            for (uint32_t v = 0; v < list->count; ++v) {
                const RazeInfoEntry& entry = list->entries[v];
                extraInfoNames.push_back(RazeName(reinterpret_cast<const uint8_t*>(entry.name), 8));
                extraInfoMin.push_back(entry.minimum);
                extraInfoMax.push_back(entry.maximum);
            }
            if (info.tarsk && item.Parsing_Header_TARSK)
                item.Parsing_Header_TARSK(rawItems.data(), static_cast<int>(rawItems.size()));
        }
    }
    // This is a notice, not a failure: the function still returns true, so callers must go by the
    // result and not by whether error is empty.
    if (!initNames.empty())
        error += kUnmatchedInit;
    return true;
}

// Proposes everything from the current position to the end of the file and lets the chooser, if
// one is set, narrow it. The file is never closed here.
bool McuJobList::GetSplitFileInfo(const std::string& path, FILE* file, HeaderInfo& info, int64_t& start,
                                  int64_t& end, int64_t checkpoint, std::string& error) {
    start = ftello(file);
    if (start < 0)
        start = 0;
    end = FileSize(file);
    // Rounded up to whole units of 1024 bytes, so 2049 bytes count as 3.
    const int64_t units = end > start ? (end - start + 1023) / 1024 : 0;
    if (splitChooser_) {
        // The chooser works on copies, so a refused choice leaves the remembered mode and unit
        // size unchanged. No text is added here in that case.
        int mode = splitMode;
        std::string unitSize = splitUnitSize;
        if (!splitChooser_->ChooseRange(path, file, units, info, checkpoint, mode, unitSize, start, end))
            return false;
        splitMode = mode;
        splitUnitSize = unitSize;
    }
    // Holds for the chooser's range as well as the default one. A file that ends right after its
    // header stops here.
    if (end > start)
        return true;
    error += kNoRange;
    return false;
}

// Takes the header from one file and the records from another, which are read from its first byte
// by default. Only RAZE_BIN and RAZEBINV headers are accepted. Clear runs before the first open,
// so unlike ReadFile even a wrong path drops the earlier results.
bool McuJobList::ReadFileWithAnotherHeader(const std::string& headerPath, const std::string& dataPath,
                                           std::string& error) {
    if (!dbRegistered)
        return false;
    Clear();
    FILE* header = std::fopen(headerPath.c_str(), "rb");
    if (!header) {
        error += kCannotOpenPath + headerPath;
        return false;
    }
    char magic[8];
    if (std::fread(magic, 1, 8, header) != 8) {
        error += kNoIdentifier;
        std::fclose(header);
        return false;
    }
    int version = 0;
    if (std::memcmp(magic, "RAZE_BIN", 8) == 0) {
        version = 1;
    } else if (std::memcmp(magic, "RAZEBINV", 8) == 0) {
        uint32_t v = 0;
        if (!ReadU32(header, v)) {
            // Closes the header file, as does a failed ReadHeader below; neither place may close
            // it again.
            ParsingHeaderFail(header, error);
            Clear();
            return false;
        }
        if (v > 3) {
            error += kVersionRefused;
            std::fclose(header);
            return false;
        }
        version = static_cast<int>(v);
    } else {
        error += kWrongIdentifier + headerPath;
        std::fclose(header);
        return false;
    }
    HeaderInfo info;
    if (!ReadHeader(header, info, version, error)) {
        Clear();
        return false;
    }
    // After success ReadHeader leaves the file open, and nothing more is needed from it.
    std::fclose(header);
    fileName = dataPath;
    FILE* data = std::fopen(dataPath.c_str(), "rb");
    if (!data) {
        error += kCannotOpenPath + dataPath;
        Clear();
        return false;
    }
    int64_t start = 0;
    int64_t end = 0;
    // The checkpoint is 0 because the version 2 layout that carries one is not accepted here.
    if (!GetSplitFileInfo(dataPath, data, info, start, end, 0, error)) {
        std::fclose(data);
        Clear();
        return false;
    }
    fseeko(data, start, SEEK_SET);
    if (!ReadRawData(data, info, end, error)) {
        error += kRawDataFailed + dataPath;
        Clear();
        return false;
    }
    return true;
}
