/*
 * Reads memory blocks from a connected target and writes them to disk as one container file, as
 * one file per entry, or in the legacy layout. The two MemoryTypesFrom functions turn the target's
 * binary reports into block lists, taking field offsets from the target's type database.
 * MemoryDumpWorker::Run passes such a list, or a set of legacy ranges, to the matching writer, and
 * EndDump then reports the outcome. Both writers fetch chunks of up to 16 steps through
 * ReadDumpBlock, under a time limit. They share MemoryDumpState, whose running flag is looked at
 * before each chunk, so clearing it ends the dump early.
 */
#include "MemoryDump.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "TargetCapability.h"
#include "TargetTypeDB.h"
#include "TextFormat.h"
#include "WatchdogCall.h"

// Passed as the separate hint of a read error, and appended to the message text when the RAZE
// configuration can't be had.
const char* const kMemoryDumpHint =
    "If Lumbrix always fails to take memory dump, please check the following items:\n"
    "1. If you use a USB-serial (Prolific) cable, update the cable's PC driver.\n"
    "2. If you use a USB-serial (Prolific) cable, connect the UART cable directly to the UART1 test point of "
    "the board rather than through the IO connector.";

namespace {
// Parts the type's name from its size in an enumerator name: "sys_mem__size__0x100" gives the name
// "sys_mem" and the size 0x100.
constexpr std::string_view kSizeMark = "__size__";

// The length test comes first because size() is unsigned: for a string shorter than the tail the
// subtraction would wrap to a huge position.
bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A folder counts as existing too, and a stat that fails for whatever reason counts as absent.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// An unsigned field of the report at the struct's member offset; false when
// the report bytes do not hold it.
bool ReportField(const std::string& report, const FieldFormat& field, uint32_t& value) {
    // A field wider than four bytes gives its low four bytes; one of size 0 or with a negative
    // offset is refused. The sum is made in 64 bits so that a large offset can't wrap past the
    // length test.
    const uint32_t size = uint32_t(std::clamp(field.byteSize, 0, 4));
    if (field.offset < 0 || size == 0 || uint64_t(field.offset) + size > report.size())
        return false;
    // Little-endian whatever the host's byte order: the bytes 34 12 of a two-byte field give
    // 0x1234.
    value = 0;
    for (uint32_t i = 0; i < size; ++i)
        value |= uint32_t(uint8_t(report[size_t(field.offset) + i])) << (8 * i);
    return true;
}

// A little-endian word at a byte position. There is no bounds test here: callers must have checked
// that at + 4 lies within the report.
uint32_t Word(const std::string& report, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(report[at + size_t(i)])) << (8 * i);
    return v;
}

std::string NotDefined(const char* field, const char* structName) {
    std::string text = field;
    text += " is not defined in ";
    text += structName;
    return text;
}

// The RAZE ring as two blocks: from the write pointer to the end, then from
// the start to the write pointer. A write pointer outside the buffer fails.
bool AddRazeRing(CMemoryTypeInfo& type, uint32_t address, uint32_t length, uint32_t pointer, std::string& error) {
    // The pointer may equal the end of the buffer; the first block then has size 0 and the second
    // covers the whole ring. The 64-bit sum keeps a buffer at the top of the address space from
    // wrapping.
    if (pointer < address || uint64_t(pointer) > uint64_t(address) + length) {
        error = FormatText("The RAZE write pointer 0x%08X lies outside the buffer at 0x%08X of 0x%08X bytes.",
                           pointer, address, length);
        return false;
    }
    // This order puts a wrapped ring back in the order it was written. For a buffer at 0x1000 of
    // 0x100 bytes with the pointer at 0x1040, the blocks are 0x1040 of 0xC0 bytes, then 0x1000 of
    // 0x40. WriteLegacyMemoryDump takes them by index 0 and 1, so keep both the order and the
    // count.
    type.AddBlock(pointer, address + length - pointer);
    type.AddBlock(address, pointer - address);
    return true;
}
} // namespace

// A time of zero or less selects the default. Only the default for reading depends on the port: 10
// seconds on a fast one, 20 otherwise.
void ApplyDumpTimeouts(MemoryDumpState& state, int32_t readMs, int32_t queryMs, int32_t razeMs, bool fastPort) {
    state.readTimeoutMs = readMs > 0 ? readMs : (fastPort ? 10000 : 20000);
    state.queryTimeoutMs = queryMs > 0 ? queryMs : 5000;
    state.razeTimeoutMs = razeMs > 0 ? razeMs : 10000;
}

// Brings a path into the form the mode needs. For a single file "/d" becomes "/d/MemoryDump.bin",
// while "/d/x.bin" stays. For one file per entry "/d/MemoryDump.bin" and "/d" both become "/d/",
// and the closing slash matters because the writer appends entry names directly. An empty path
// stays empty, which HaveDumpPath takes as not chosen yet.
std::string NormalizeOutputPath(std::string path, bool singleMode, bool createFolders) {
    static constexpr std::string_view kName = "MemoryDump.bin";
    if (!path.empty()) {
        if (!singleMode) {
            if (EndsWith(path, kName))
                path.erase(path.size() - kName.size());
            else if (path.back() != '/')
                path += '/';
        } else if (!EndsWith(path, ".bin")) {
            if (path.back() != '/')
                path += '/';
            path += kName;
        }
    }
    // Makes each parent in turn, the outermost first: "/a/b/MemoryDump.bin" makes "/a" and then
    // "/a/b". The search starts at 1 to pass over the root's slash. A folder that already exists
    // also makes mkdir fail, so the result says little; a folder that is really missing shows up
    // when the file is opened.
    if (createFolders)
        for (size_t i = path.find('/', 1); i != std::string::npos; i = path.find('/', i + 1))
            ::mkdir(path.substr(0, i).c_str(), 0777); // failures ignored
    return path;
}

// The text of a numbered dump status; a number outside 0 to 6 gives an empty string.
std::string DumpStatusLine(int n, const std::string& dumpPath, const std::string& writtenPath) {
    switch (n) {
    case 0: return "[Memory Dump] Start.";
    case 1: return "[Memory Dump] Can't query memory.";
    case 2: {
        std::string line = "[Memory Dump] Finish.";
        // A path ending in a slash means one file per entry, so the folder is named. Otherwise the
        // written path is shown, as NumberedPath may have changed the one asked for.
        if (dumpPath.empty() || dumpPath.back() != '/') {
            line += "Please see ";
            line += writtenPath;
        } else {
            line += " Please see *.bin in ";
            line += dumpPath;
        }
        line += '.';
        return line;
    }
    case 3: return "[Memory Dump] Failed. Exit before dump finished.";
    case 4: return "[Memory Dump] Inject \"assert_callback\" string to MOD_SST_COMMON.";
    case 5: return "[Memory Dump] Retry.";
    case 6: return "[Memory Dump] Cancel retry.";
    }
    return {};
}

// The log gets every message; the user sees it only in an interactive dump.
void DumpContext::ReportDumpMessage(const std::string& text) const {
    host.LogLumInfo(text);
    if (state.interactive)
        host.ShowDumpInfo(text);
}

void DumpContext::PostDumpError(const std::string& error, const std::string& hint) const {
    if (state.interactive)
        host.PostDumpError(error, hint);
}

void DumpContext::LogDumpStatus(int n) const { host.LogLumInfo(DumpStatusLine(n, state.dumpPath, state.writtenPath)); }

// One read under the read time limit, with AbortWait as the way to end a wait that lasts too long.
// It succeeds only if the guarded call returns true and the engine's own result is 0. There is no
// retry at this level: DumpReading::ReadChunk adds that, while the legacy writer gives up on the
// first failure.
bool ReadDumpBlock(const DumpContext& dump, uint32_t size, uint32_t address, uint32_t step, uint8_t* buffer,
                   bool fcore, uint32_t typeValue) {
    int out = 0;
    WatchdogCall guard(dump.state.readTimeoutMs, [&dump] { dump.engine.AbortWait(); });
    const bool ok = guard.Run([&] { return dump.engine.ReadMemory(address, size, step, buffer, fcore, typeValue, &out); });
    if (!ok || out != 0) {
        dump.host.SetTclDumpError();
        return false;
    }
    return true;
}

// The buffer must hold kRazeConfigRoom bytes, and a reply length that is negative or above that is
// refused, so callers can use the length as it comes. A failure is reported here; both writers
// then go on without the configuration block instead of failing the dump.
bool GetRazeConfig(const DumpContext& dump, uint8_t* buffer, int* length) {
    int out = 0;
    WatchdogCall guard(dump.state.razeTimeoutMs, [&dump] { dump.engine.AbortWait(); });
    const bool ok = guard.Run([&] { return dump.engine.QueryRazeHeader(buffer, length, &out); });
    if (ok && out == 0 && *length >= 0 && uint32_t(*length) <= DumpContainer::kRazeConfigRoom)
        return true;
    dump.ReportDumpMessage(FormatText("Can't get the RAZE config.\n\n%s", kMemoryDumpHint));
    return false;
}

// The step for reading a memory type, taken from its enumerator name. The size is the hex number
// after the first "0x", and counts only if the size mark is there too. With a read step of 0x400,
// a name ending in "__size__0x100" gives 0x100, and a name without a size gives 0x400.
uint32_t MemoryTypeStep(const std::string& enumeratorName, uint32_t readStep, bool relayLimited, bool astCapable) {
    uint32_t size = 0;
    const size_t hex = enumeratorName.find("0x");
    if (enumeratorName.find(kSizeMark) != std::string::npos && hex != std::string::npos)
        size = uint32_t(std::strtoul(enumeratorName.c_str() + hex + 2, nullptr, 16));
    uint32_t step = readStep;
    // Over the relay a type without a size keeps the read step.
    if (!astCapable && relayLimited && size != 0)
        step = std::min(size, kRelayStepLimit);
    // The step never exceeds the type's own size when the name states one.
    if (size != 0 && step >= size)
        step = size;
    return step;
}

bool MemoryTypesFromElementCounts(const TargetTypeDB& db, const std::string& report, const std::string* fcoreReport,
                                  uint32_t readStep, std::vector<CMemoryTypeInfo>& types, std::string& error) {
    // Cleared first, but after a failure the list can still hold the types parsed up to that
    // point, so use it only when the result is true.
    types.clear();
    // One report: its counts of words in "buf", checked against the bytes.
    auto parse = [&](const std::string& bytes, const char* structName, std::vector<const char*> countNames,
                     std::vector<const char*> typeNames, const char* razeName, uint8_t fcore) {
        const DataFormat* format = db.FindStruct(structName, true);
        if (!format) {
            error = FormatText("struct %s is not defined.", structName);
            return false;
        }
        // The order of the names fixes the order of the values: the counts first, then address,
        // length and pointer of the ring. "buf" gives only its offset and adds no value, so
        // values[i] belongs to countNames[i].
        std::vector<const char*> names{"buf"};
        names.insert(names.end(), countNames.begin(), countNames.end());
        for (const char* n : {"address_softLA", "length_softLA", "ptr_softLA"})
            names.push_back(n);
        std::vector<uint32_t> values;
        size_t bufOffset = 0;
        for (const char* name : names) {
            const FieldFormat* field = format->FindField(name);
            if (!field) {
                error = NotDefined(name, structName);
                return false;
            }
            if (std::strcmp(name, "buf") == 0) {
                bufOffset = size_t(std::max(field->offset, 0));
                continue;
            }
            uint32_t value = 0;
            if (!ReportField(bytes, *field, value)) {
                error = FormatText("The report %s is too short for %s.", structName, name);
                return false;
            }
            values.push_back(value);
        }
        // The counts are added in 64 bits so that their sum can't wrap. In a report of 40 bytes
        // with buf at offset 16 there is room for (40 - 16) / 4 = 6 words. This test is what
        // allows the unchecked Word calls below.
        uint64_t words = 0;
        for (size_t i = 0; i < countNames.size(); ++i)
            words += values[i];
        if (bufOffset > bytes.size() || words > (bytes.size() - bufOffset) / 4) {
            error = FormatText("The report %s counts %llu words in buf but holds %llu.", structName,
                               (unsigned long long)words,
                               (unsigned long long)(bufOffset > bytes.size() ? 0 : (bytes.size() - bufOffset) / 4));
            return false;
        }
        size_t at = bufOffset;
        for (size_t i = 0; i < countNames.size(); ++i) {
            CMemoryTypeInfo type(typeNames[i], 0);
            type.step = readStep;
            type.fcore = fcore;
            const uint32_t count = values[i];
            // Words come in pairs of address and size. With a count of 5 the loop makes two blocks
            // and leaves the fifth word out.
            for (uint32_t w = 0; w + 1 < count; w += 2)
                type.AddBlock(Word(bytes, at + 4 * w), Word(bytes, at + 4 * (w + 1)));
            // Moves on by the full count, an odd last word included, since the next type's words
            // start right after it.
            at += 4 * size_t(count);
            types.push_back(std::move(type));
        }
        // The three ring values follow the counts: with three counts they are values[3], values[4]
        // and values[5].
        const uint32_t address = values[countNames.size()], length = values[countNames.size() + 1],
                       pointer = values[countNames.size() + 2];
        // A length of 0 means there is no ring, and then the pointer isn't checked either.
        if (length != 0) {
            CMemoryTypeInfo raze(razeName, 0);
            raze.step = readStep;
            raze.fcore = fcore;
            if (!AddRazeRing(raze, address, length, pointer, error))
                return false;
            types.push_back(std::move(raze));
        }
        return true;
    };
    if (!parse(report, "tst_query_memory_range_report_struct",
               {"noOfSystemElement", "noOfDspElement", "noOfMcuElement"}, {"sys_mem", "dsp_mem", "bb_reg"}, "raze",
               0))
        return false;
    // The second report is optional: a null pointer leaves the list as the first report made it.
    if (fcoreReport &&
        !parse(*fcoreReport, "tst_query_fcore_memory_range_report_struct", {"noOfFCoreElement"}, {"fcore_mem"},
               "fcore_raze", 1))
        return false;
    return true;
}

// Builds the list from reports that name their types. After mem_type_num, "buf" holds one record
// per type: the type value, the block count, then an address and a size per block. The words 2, 1,
// 0x1000, 0x20 are type 2 with one block of 0x20 bytes at 0x1000. Several reports add to one list,
// and as above it is complete only when the result is true.
bool MemoryTypesFromTypeReports(const TargetTypeDB& db, const std::vector<std::string>& reports, uint32_t readStep,
                                bool relayLimited, bool astFastDump, std::vector<CMemoryTypeInfo>& types,
                                std::string& error) {
    types.clear();
    static constexpr const char* kStruct = "tst_query_memory_range_report_struct";
    const DataFormat* format = db.FindStruct(kStruct, true);
    if (!format) {
        error = FormatText("struct %s is not defined.", kStruct);
        return false;
    }
    const FieldFormat* countField = format->FindField("mem_type_num");
    if (!countField) {
        error = NotDefined("mem_type_num", kStruct);
        return false;
    }
    const FieldFormat* bufField = format->FindField("buf");
    if (!bufField) {
        error = NotDefined("buf", kStruct);
        return false;
    }
    const EnumContent* names = db.FindEnum("tst_mem_type_string_enum");
    if (!names) {
        error = "Failed to find tst_mem_type_string_enum in database.";
        return false;
    }
    // One enumerator whose name begins with "ast_mem" is enough to lift the relay limit for the
    // types of all reports. With astFastDump set the names aren't looked at and the limit stays.
    bool astCapable = false;
    if (!astFastDump)
        for (const Enumerator& e : names->enumerators)
            astCapable = astCapable || e.name.compare(0, 7, "ast_mem") == 0;

    // Looks through the type being built as well as the finished ones, as the current type joins
    // the list only after its last block.
    auto knownAddress = [&types](const CMemoryTypeInfo& current, uint32_t address) {
        auto has = [address](const CMemoryTypeInfo& t) {
            return std::find(t.blockAddresses.begin(), t.blockAddresses.end(), address) != t.blockAddresses.end();
        };
        return has(current) || std::any_of(types.begin(), types.end(), has);
    };
    for (const std::string& report : reports) {
        uint32_t count = 0;
        if (!ReportField(report, *countField, count)) {
            error = FormatText("The report %s is too short for mem_type_num.", kStruct);
            return false;
        }
        size_t at = size_t(std::max(bufField->offset, 0));
        // True if n more words follow the read position. Dividing the remaining bytes, rather than
        // multiplying n, keeps a large n from overflowing.
        auto words = [&](size_t n) { return at <= report.size() && n <= (report.size() - at) / 4; };
        for (uint32_t t = 0; t < count; ++t) {
            if (!words(2)) {
                error = FormatText("The report %s counts %u memory types but holds fewer.", kStruct, count);
                return false;
            }
            const uint32_t value = Word(report, at), blocks = Word(report, at + 4);
            at += 8;
            // Doubling the block count could overflow where size_t has 32 bits. There a count
            // above 0x0FFFFFFF is replaced by SIZE_MAX, which no report can hold, so the test
            // fails as it should.
            if (!words(uint64_t(blocks) * 2 > SIZE_MAX / 8 ? SIZE_MAX : size_t(blocks) * 2)) {
                error = FormatText("The report %s counts %u blocks but holds fewer.", kStruct, blocks);
                return false;
            }
            const std::string* enumerator = names->NameOf(int32_t(value));
            if (!enumerator) {
                error = "Failed to get memory type.";
                return false;
            }
            const size_t mark = enumerator->find(kSizeMark);
            if (mark == std::string::npos) {
                error = "Failed to get memory size.";
                return false;
            }
            // The name is the part before the mark. It decides the zero-size rule below and
            // appears in read errors, while the numeric value is what goes to the engine with each
            // read.
            CMemoryTypeInfo type(enumerator->substr(0, mark), value);
            type.step = MemoryTypeStep(*enumerator, readStep, relayLimited, astCapable);
            for (uint32_t b = 0; b < blocks; ++b) {
                const uint32_t address = Word(report, at), size = Word(report, at + 4);
                at += 8;
                // An empty "sys_mem" block is dropped when its address is already listed, in this
                // type or an earlier one, from this report or a previous one. Empty blocks of
                // other types, or at new addresses, are passed on.
                if (size == 0 && type.name == "sys_mem" && knownAddress(type, address))
                    continue;
                type.AddBlock(address, size);
            }
            // A type left without blocks is not listed.
            if (!type.blockSizes.empty())
                types.push_back(std::move(type));
        }
    }
    return true;
}

// ------------------------------------------------------------ reading

namespace {
// The chunks of one dump: reading with retries and progress.
class DumpReading {
public:
    // The context is kept by reference and must outlive this object; the total is the number of
    // memory bytes expected, for the progress.
    DumpReading(const DumpContext& dump, uint64_t total) : dump_(dump), total_(total) {}

    // Stopped means the running flag was cleared. Cancelled means the user declined a retry or, in
    // a script, the connection was gone.
    enum class Result { Ok, Stopped, Cancelled };
    // Reads one chunk, asking (or, for a script, retrying) on failure.
    Result ReadChunk(const CMemoryTypeInfo& type, uint32_t blockAddress, uint32_t blockSize, uint32_t address,
                     uint32_t size, uint8_t* buffer) {
        // Each retry reads the same address and size into the same buffer, so a partial first
        // attempt is overwritten and no byte is counted twice.
        for (;;) {
            if (!dump_.state.running)
                return Result::Stopped;
            if (ReadDumpBlock(dump_, size, address, type.step, buffer, type.fcore != 0, type.typeValue))
                return Result::Ok;
            const bool script = dump_.state.scriptStarted;
            if (!script) {
                dump_.PostDumpError(FormatText("Can't read memory.\n(start address: 0x%08X, size: 0x%08X, type: "
                                               "%s,\nstart address of block: 0x%08X, size of block: 0x%08X)",
                                               address, size, type.name.c_str(), blockAddress, blockSize),
                                    kMemoryDumpHint);
            }
            dump_.host.LogLumInfo(FormatText("[Memory Dump] Can't read memory.\n(start address: 0x%08X, size: "
                                             "0x%08X, type: %s, start address of block: 0x%08X, size of block: "
                                             "0x%08X)",
                                             address, size, type.name.c_str(), blockAddress, blockSize));
            // A script isn't asked: it tries again for as long as the target is connected, with no
            // limit on the number of tries. Otherwise the host puts the question.
            const bool retry = script ? dump_.engine.Connected() : dump_.host.AskRetry(dump_.state.running);
            // The flag is tested again because a stop can come while the question is open; it then
            // counts as Stopped, whatever the answer was.
            if (!retry || !dump_.state.running) {
                if (!dump_.state.running)
                    return Result::Stopped;
                dump_.LogDumpStatus(6);
                return Result::Cancelled;
            }
            dump_.LogDumpStatus(5);
        }
    }

    // Called after a chunk has been written, not when it was read. The RAZE configuration is not
    // counted, as the total covers memory blocks only.
    void Done(uint64_t bytes) {
        done_ += bytes;
        dump_.host.Progress(total_ ? int(done_ * 100 / total_) : 100);
    }

private:
    const DumpContext& dump_;
    uint64_t total_;
    uint64_t done_ = 0;
};

// The read buffer of a type: 16 steps. Null when it cannot be had.
bool ChunkBuffer(const CMemoryTypeInfo& type, std::vector<uint8_t>& buffer) {
    // Computed in 64 bits so that a large step can't wrap. A step of 0x400 gives 16384 bytes, and
    // exactly 1 GiB is still accepted. A step of 0 is refused because a chunk of no bytes would
    // never move the reading loop forward.
    const uint64_t chunk = uint64_t(type.step) * 16;
    if (type.step == 0 || chunk > (uint64_t(1) << 30))
        return false;
    try {
        buffer.resize(size_t(chunk));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Keeps an earlier dump from being overwritten: if "/d/MemoryDump.bin" exists,
// "/d/MemoryDump_1.bin" is tried, then "_2" and so on. The four characters cut off are the ".bin"
// that NormalizeOutputPath gives the path in single mode.
std::string NumberedPath(const std::string& path) {
    if (!FileExists(path))
        return path;
    const std::string stem = path.substr(0, path.size() >= 4 ? path.size() - 4 : 0);
    std::string candidate;
    for (int n = 1; n <= 9999; ++n) {
        candidate = stem;
        candidate += FormatText("_%d.bin", n);
        if (!FileExists(candidate))
            break;
    }
    return candidate;
}
} // namespace

// A dump without a path asks for one; the chosen path is normalised and its
// folders made. False when the user cancelled: nothing is written, and a dump
// that wrote nothing is no success.
static bool HaveDumpPath(const DumpContext& dump) {
    MemoryDumpState& state = dump.state;
    if (!state.dumpPath.empty())
        return true;
    const std::string chosen = dump.host.ChooseDumpPath(state.running);
    if (chosen.empty())
        return false;
    // The normalised path stays in the state, so a later dump on the same state doesn't ask again.
    state.dumpPath = NormalizeOutputPath(chosen, state.singleMode, true);
    return true;
}

// Writes the types as one container in single mode, otherwise as one file per entry. A null file
// marks the second mode from here to the end. Container failures go into code, where a negative
// value means none so far, and failures with separate files go into ok; each loop watches both.
bool WriteMemoryDumpV4(const DumpContext& dump, const std::vector<CMemoryTypeInfo>& types) {
    MemoryDumpState& state = dump.state;
    if (!HaveDumpPath(dump))
        return false;
    uint64_t total = 0;
    for (const CMemoryTypeInfo& type : types)
        total += type.TotalSize();

    FILE* file = nullptr;
    if (state.singleMode) {
        state.writtenPath = NumberedPath(state.dumpPath);
        file = std::fopen(state.writtenPath.c_str(), "wb");
        if (!file) {
            dump.ReportDumpMessage(FormatText("Could not open the file: %s", state.dumpPath.c_str()));
            return false;
        }
    } else {
        state.writtenPath = state.dumpPath;
    }
    // With nothing to read, a single file is left holding just the magic, and the dump counts as
    // failed.
    if (total == 0) {
        if (file) {
            std::fwrite(DumpContainer::kMagicV4.data(), 1, DumpContainer::kMagicV4.size(), file);
            std::fclose(file);
        }
        dump.ReportDumpMessage("The total length of memory is zero.");
        return false;
    }

    DumpReading reading(dump, total);
    std::string error;
    int code = -1;
    DumpContainerWriter container;
    if (file && !container.Open(file, BuildDumpTable(types), error)) {
        dump.ReportDumpMessage(error);
        code = DumpContainer::kWriteFailed;
    }
    // Both modes go through the same kind of entry table. An entry is a run of blocks of one type,
    // so a type can be spread over several entries.
    const std::vector<MemoryDumpEntry> planned = file ? container.Entries() : BuildDumpTable(types);
    std::vector<uint8_t> buffer;
    bool ok = true;
    for (size_t e = 0; code < 0 && ok && e < planned.size(); ++e) {
        const MemoryDumpEntry& entry = planned[e];
        const CMemoryTypeInfo& type = types[entry.typeIndex];
        if (!ChunkBuffer(type, buffer)) {
            dump.ReportDumpMessage(FormatText("Incorrect size %d, type: %s", int(entry.uncompressedSize),
                                              type.name.c_str()));
            if (file)
                std::fclose(file);
            return false;
        }
        // The RAZE configuration opens "sla_mem.bin".
        std::vector<uint8_t> config;
        // Tied to the entry's name, so a RAZE type's entries under other names get no
        // configuration. If the query fails, config stays empty and the entry is written without
        // it.
        if (type.IsRaze() && entry.name == "sla_mem.bin" &&
            dump.engine.HasFeature(TargetCapability::kRazeEmiQueryEnable)) {
            uint8_t reply[DumpContainer::kRazeConfigRoom];
            int length = 0;
            if (GetRazeConfig(dump, reply, &length))
                config = RazeConfigBlock(reply, uint32_t(length));
        }
        FILE* raw = nullptr;
        if (file) {
            // The table was built from the memory types alone, so the extra bytes are announced
            // before the entry is begun. In the other mode they are simply written at the head of
            // the file.
            container.AddToNextEntry(uint32_t(config.size()));
            if (!container.BeginEntry(error) || !container.Append(config.data(), config.size(), error)) {
                dump.ReportDumpMessage(error);
                code = config.empty() ? DumpContainer::kWriteFailed : DumpContainer::kRazeConfigFailed;
                break;
            }
        } else {
            std::string path = state.dumpPath;
            path += entry.name;
            raw = std::fopen(path.c_str(), "wb");
            if (!raw) {
                dump.ReportDumpMessage("Could not open the bin file");
                ok = false;
                break;
            }
            if (!config.empty() && std::fwrite(config.data(), 1, config.size(), raw) != config.size()) {
                dump.ReportDumpMessage("Failed to write RAZE Config.");
                std::fclose(raw);
                ok = false;
                break;
            }
        }
        for (size_t b = entry.firstBlock; ok && code < 0 && b < entry.firstBlock + entry.blockCount; ++b) {
            const uint32_t blockAddress = type.blockAddresses[b], blockSize = type.blockSizes[b];
            // The offset moves on only after a chunk has been both read and written. With a buffer
            // of 0x4000 bytes, a block of 0x5000 is read as 0x4000 and then 0x1000; an empty block
            // reads nothing.
            for (uint32_t offset = 0; offset < blockSize;) {
                std::this_thread::yield();
                const uint32_t chunk = std::min<uint32_t>(blockSize - offset, uint32_t(buffer.size()));
                const DumpReading::Result r =
                    reading.ReadChunk(type, blockAddress, blockSize, blockAddress + offset, chunk, buffer.data());
                if (r != DumpReading::Result::Ok) {
                    const bool stopped = r == DumpReading::Result::Stopped;
                    if (file) {
                        // The reason is kept for Finish, which still has to run on the container;
                        // leaving the function here would skip it.
                        code = stopped ? DumpContainer::kStopped : DumpContainer::kReadFailed;
                        break;
                    }
                    // One file per entry: a stop keeps the files written.
                    std::fclose(raw);
                    // A stop gives true, and EndDump then uses the cancel flag to choose its
                    // message; a declined retry gives false.
                    return stopped;
                }
                if (file) {
                    if (!container.Append(buffer.data(), chunk, error)) {
                        dump.ReportDumpMessage(error);
                        code = DumpContainer::kWriteFailed;
                        break;
                    }
                } else {
                    const size_t written = std::fwrite(buffer.data(), 1, chunk, raw);
                    if (written != chunk) {
                        dump.ReportDumpMessage(FormatText("write: %u, return: %u, errcode: %d\nFailed to write file.",
                                                          chunk, unsigned(written), errno));
                        ok = false;
                        break;
                    }
                }
                offset += chunk;
                reading.Done(chunk);
            }
        }
        // An entry is ended only if all its blocks went in; after a failure Finish gets the code
        // instead.
        if (file && code < 0 && !container.EndEntry(error)) {
            dump.ReportDumpMessage(error);
            code = DumpContainer::kWriteFailed;
        }
        if (raw)
            std::fclose(raw);
    }
    if (!file)
        return ok;
    // Runs after success and failure alike. Earlier errors have been reported where they arose, so
    // a message is added only if the table itself fails at this point.
    const int final = container.Finish(code, error);
    if (final == DumpContainer::kTableFailed && code != DumpContainer::kTableFailed)
        dump.ReportDumpMessage(error);
    // Buffered data may reach the disk only at fclose, so a failure there makes the dump fail too.
    const bool closed = std::fclose(file) == 0;
    return final < 0 && closed;
}

// Writes the fixed legacy layout straight to the dump path, replacing a file of that name. Unlike
// the container writer it has no retry: the first failed read ends the dump.
bool WriteLegacyMemoryDump(const DumpContext& dump, const LegacyRanges& ranges) {
    MemoryDumpState& state = dump.state;
    if (!HaveDumpPath(dump))
        return false;
    uint64_t total = uint64_t(ranges.internalSize) + ranges.externalSize;
    for (const auto& block : ranges.dspBlocks)
        total += block.second;
    for (const auto& block : ranges.registerBlocks)
        total += block.second;
    state.writtenPath = state.dumpPath;
    FILE* file = std::fopen(state.dumpPath.c_str(), "wb");
    if (!file) {
        dump.ReportDumpMessage("Could not open the file");
        return false;
    }
    LegacyDumpWriter out(file);
    CMemoryTypeInfo plain("legacy", 0);
    plain.step = state.readStep;
    // Needs a read step above 0, since the buffer's size sets the chunk length that moves region
    // forward.
    std::vector<uint8_t> buffer(size_t(plain.step) * 16);
    uint64_t done = 0;
    enum { kOk, kRead, kWrite, kStop } result = kOk;
    // Copies one address range into the file. Once result has left kOk each later call does
    // nothing and returns false, so the chains below stop at the first failure.
    auto region = [&](uint32_t address, uint32_t size) {
        for (uint32_t offset = 0; result == kOk && offset < size;) {
            if (!state.running) {
                result = kStop;
                break;
            }
            const uint32_t chunk = std::min<uint32_t>(size - offset, uint32_t(buffer.size()));
            if (!ReadDumpBlock(dump, chunk, address + offset, plain.step, buffer.data(), false, 0)) {
                result = kRead;
                break;
            }
            if (!out.Bytes(buffer.data(), chunk)) {
                result = kWrite;
                break;
            }
            offset += chunk;
            done += chunk; // the total leaves the RAZE ring out: it may pass 100
            dump.host.Progress(total ? int(done * 100 / total) : 100);
        }
        return result == kOk;
    };
    // Turns a failed write into a result but keeps an earlier cause, so a failed read isn't
    // reported as a failed write.
    auto write = [&](bool ok) {
        if (!ok && result == kOk)
            result = kWrite;
        return ok;
    };
    // The order of these calls is the order of the bytes in the file. The size calls take the
    // external size first, although the internal memory is written first. The register count is
    // written even when it is 0.
    bool go = write(out.Magic() && out.FirstSizes(ranges.externalSize, ranges.internalSize)) &&
              region(ranges.internalStart, ranges.internalSize) &&
              write(out.SecondSizes(ranges.externalSize, ranges.internalSize)) &&
              region(ranges.externalStart, ranges.externalSize) &&
              write(out.RegisterCount(uint32_t(ranges.registerBlocks.size())));
    for (size_t i = 0; go && i < ranges.registerBlocks.size(); ++i)
        go = write(out.RegisterSize(ranges.registerBlocks[i].second)) &&
             region(ranges.registerBlocks[i].first, ranges.registerBlocks[i].second);
    // Each DSP block gets a section of its own, named after its start address: a block at 0x1000
    // becomes "dsp_mem_0x00001000".
    for (size_t i = 0; go && i < ranges.dspBlocks.size(); ++i)
        go = write(out.BeginSection(FormatText("dsp_mem_0x%08X", ranges.dspBlocks[i].first))) &&
             region(ranges.dspBlocks[i].first, ranges.dspBlocks[i].second) && write(out.EndSection());
    if (go && ranges.razeLength != 0) {
        CMemoryTypeInfo raze("raze", 0);
        std::string error;
        if (!AddRazeRing(raze, ranges.razeStart, ranges.razeLength, ranges.razeWrite, error)) {
            dump.ReportDumpMessage(error);
            std::fclose(file);
            return false;
        }
        // The section is begun before the configuration is queried, so the configuration comes
        // first in it and the two parts of the ring follow.
        go = write(out.BeginSection("sla_mem"));
        if (go && dump.engine.HasFeature(TargetCapability::kRazeEmiQueryEnable)) {
            uint8_t reply[DumpContainer::kRazeConfigRoom];
            int length = 0;
            if (GetRazeConfig(dump, reply, &length)) {
                const std::vector<uint8_t> block = RazeConfigBlock(reply, uint32_t(length));
                go = write(out.Bytes(block.data(), block.size()));
            }
        }
        go = go && region(raze.blockAddresses[0], raze.blockSizes[0]) &&
             region(raze.blockAddresses[1], raze.blockSizes[1]) && write(out.EndSection());
    }
    // A stop and a failed read share one message and one trailer code. After success no trailer is
    // written.
    if (result == kRead || result == kStop) {
        dump.ReportDumpMessage("Failed to Memory Dump.");
        out.Trailer(DumpContainer::kReadFailed);
    } else if (result == kWrite) {
        dump.ReportDumpMessage("Failed to write file.");
        out.Trailer(DumpContainer::kWriteFailed);
    } else {
        dump.host.Progress(100);
    }
    const bool closed = std::fclose(file) == 0;
    return result == kOk && closed;
}

// Closes a dump towards the host and the Tcl side, which is told the outcome in both cases. On
// failure the Tcl error is set before the finish call, so it is in place when the dump is declared
// over.
void EndDump(const DumpContext& dump, bool success) {
    if (success) {
        dump.host.SetDumpInProgress(false);
        dump.host.FinishTclMemoryDump(true);
        // The writer can return true although the dump was stopped, as with one file per entry.
        // The log then says the dump ended early, and neither the injection nor the finish message
        // follows.
        if (dump.state.cancel) {
            dump.LogDumpStatus(3);
            return;
        }
        dump.LogDumpStatus(2);
        if (dump.engine.HasFeature(TargetCapability::kAssertCallbackEnable)) {
            dump.host.InjectAssertCallback();
            dump.LogDumpStatus(4);
        }
        dump.ReportDumpMessage("Finish Memory Dump.");
        return;
    }
    dump.LogDumpStatus(3);
    dump.host.SetDumpInProgress(false);
    dump.host.SetTclDumpError();
    dump.host.FinishTclMemoryDump(false);
}

// ------------------------------------------------------------ worker

MemoryDumpWorker::MemoryDumpWorker(DumpEngine& engine, DumpHost& host, MemoryDumpState& state,
                                   std::vector<CMemoryTypeInfo> types)
    : engine_(engine), host_(host), state_(state), types_(std::move(types)) {}

// Selects the legacy writer for Run. As in the other constructor, engine, host and state are kept
// by reference and must outlive the worker.
MemoryDumpWorker::MemoryDumpWorker(DumpEngine& engine, DumpHost& host, MemoryDumpState& state, LegacyRanges ranges)
    : engine_(engine), host_(host), state_(state), ranges_(std::move(ranges)), legacy_(true) {}

// The thread must be joined here: Run uses this class's members, which are gone by the time a base
// class destructor runs.
MemoryDumpWorker::~MemoryDumpWorker() { Stop(); }

// Doesn't set the running flag itself: it must be true beforehand, or the first chunk already
// counts as stopped. finished_ is set last, after succeeded_ and the closing reports, and from
// then on Stop no longer aborts a wait.
int MemoryDumpWorker::Run() {
    const DumpContext dump{engine_, host_, state_};
    host_.SetDumpInProgress(true);
    const bool ok = legacy_ ? WriteLegacyMemoryDump(dump, ranges_) : WriteMemoryDumpV4(dump, types_);
    EndDump(dump, ok);
    succeeded_ = ok;
    finished_ = true;
    return ok ? 0 : 1;
}

void MemoryDumpWorker::Stop() {
    // Cleared before the wait is aborted, so that the read which then fails finds the flag down
    // and ends as stopped instead of being tried again.
    state_.running = false;
    // A read waiting for the target ends now, not at its time-out.
    if (IsStarted() && !finished_)
        engine_.AbortWait();
    Join();
}
