// The function symbols of the job list: a ".sym" text file or an ELF image
// read through libsymvault.so.
#include "RaruSymbols.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <elf.h>
#include <unistd.h>
#include <vector>

#include "ByteStream.h"
#include "DebugOutput.h"
#include "ProgramFolder.h"
#include "RARUJobList.h"
#include "SharedLibrary.h"

namespace {
std::string g_symvaultFolder;

using OpenFileFn = void (*)(const char*, int);
using InitFunctionSymbolsFn = bool (*)(unsigned*);
using GetFunctionSymbolFn = bool (*)(unsigned, char*, unsigned*, uint32_t*, uint32_t*);
using CloseFileFn = void (*)();

// One line of any length, without its line end; false at the end of the file.
bool ReadLine(FILE* f, std::string& line) {
    line.clear();
    int c;
    // Tells an empty line, which still counts, from the end of the file; a last line without a
    // line end is returned too.
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n')
            return true;
        line.push_back(static_cast<char>(c));
    }
    return any;
}

// Compares the characters directly, so the locale has no say and a byte above 127 is not blank.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Up to three blank-separated tokens of the line.
int SplitTokens(const std::string& line, std::string (&tokens)[3]) {
    int n = 0;
    size_t i = 0;
    while (n < 3) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i >= line.size())
            break;
        const size_t begin = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        tokens[n++] = line.substr(begin, i - begin);
    }
    return n;
}

// The machine number of a little-endian 32-bit ELF image's header; false when
// the file holds no such header (the symbol reader then tells why).
bool ElfMachineOf(const std::string& path, unsigned& machine) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    // The machine field is the two bytes at offset 18, so 20 bytes are enough. Byte 4 equal to 1
    // marks a 32-bit image and byte 5 equal to 1 a little-endian one.
    uint8_t header[20];
    const bool read = std::fread(header, 1, sizeof header, f) == sizeof header;
    std::fclose(f);
    if (!read || std::memcmp(header, "\x7f" "ELF", 4) != 0 || header[4] != 1 || header[5] != 1)
        return false;
    machine = LoadLe16(header + 18);
    return true;
}

constexpr unsigned kElfMachineArm = EM_ARM;
} // namespace

std::string SymvaultPath() {
    const std::string folder = g_symvaultFolder.empty() ? GetExecutableFolder() : g_symvaultFolder;
    return folder + "/" + kSymvaultFileName;
}

void SetSymvaultFolder(const std::string& folder) {
    g_symvaultFolder = folder;
}

void RARUJobList::ReadSymFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        RaruShowMessage(kRaruSymOpenFailed);
        return;
    }
    ReadSymStream(f);
    std::fclose(f);
}

// Reads from the stream's current position and leaves closing it to the caller. A line counts only
// when it begins with 0x or 0X in its first column: "0x1000 T main" enters main at address 0x1000,
// and further tokens are ignored.
void RARUJobList::ReadSymStream(FILE* f) {
    std::string line;
    std::string tokens[3];
    while (ReadLine(f, line)) {
        if (line.size() < 2 || line[0] != '0' || (line[1] != 'x' && line[1] != 'X'))
            continue;
        // An address line with fewer than three tokens ends the reading, while lines without an
        // address are just passed over.
        if (SplitTokens(line, tokens) < 3)
            break;
        if (tokens[1] == "D")
            continue;
        const uint32_t address = static_cast<uint32_t>(std::strtoul(tokens[0].c_str() + 2, nullptr, 16));
        // The first name for an address stays; a later one is only reported.
        if (functionByAddress.count(address))
            OutputDebugString(kRaruDuplicateAddress);
        else
            functionByAddress.emplace(address, tokens[2]);
    }
}

// Loads the symbol library for this one call, enters the names and sizes it gives into the job
// list's tables and unloads it again.
void RARUJobList::ReadElfFile(const std::string& path) {
    const std::string libraryPath = SymvaultPath();
    // Cleared so that a value found after the load attempt comes from that attempt.
    errno = 0;
    SharedLibraryHandle library = LoadSharedLibrary(libraryPath);
    if (!library) {
        // The loader keeps no error code: the file's own, else "not loadable".
        int code = errno;
        if (code == 0)
            code = access(libraryPath.c_str(), R_OK) == 0 ? ENOEXEC : errno;
        char text[80];
        std::snprintf(text, sizeof text, kRaruSymvaultLoadFailedFormat, code);
        OutputDebugString(text);
        return;
    }
    const auto open = SharedLibraryFunction<OpenFileFn>(library, "symvOpenFile");
    const auto init = SharedLibraryFunction<InitFunctionSymbolsFn>(library, "symvInitFunctionSymbols");
    const auto get = SharedLibraryFunction<GetFunctionSymbolFn>(library, "symvGetFunctionSymbol");
    const auto close = SharedLibraryFunction<CloseFileFn>(library, "symvCloseFile");
    if (!open || !init || !get || !close) {
        FreeSharedLibrary(library);
        return;
    }
    // The table may already hold names, so growth from here on, not its size, shows whether this
    // image gave any.
    const size_t known = functionByAddress.size();
    open(path.c_str(), 1);
    unsigned count = 0;
    const bool ready = init(&count);
    if (ready) {
        std::vector<char> name;
        for (unsigned i = 0; i < count; ++i) {
            constexpr unsigned kFirstRoom = 128;
            name.assign(kFirstRoom, '\0');
            unsigned length = kFirstRoom;
            uint32_t address = 0, size = 0;
            if (!get(i, name.data(), &length, &address, &size)) {
                // A failed call that changed length is repeated once with a buffer of that length,
                // for instance 200 bytes; one that left it at 128 ends the loop.
                if (length == kFirstRoom)
                    break;
                name.assign(length, '\0');
                if (!get(i, name.data(), &length, &address, &size))
                    break;
            }
            // In ARM images bit 0 of a function symbol's address marks Thumb code. Clearing it
            // turns 0x8001 into 0x8000, where the code lies, and makes both forms count as one
            // address.
            address &= ~1u;
            // Stops at the buffer's end should the name carry no terminator.
            const std::string text(name.data(), strnlen(name.data(), name.size()));
            if (functionByAddress.count(address)) {
                OutputDebugString(kRaruDuplicateAddress);
                continue;
            }
            functionByAddress.emplace(address, text);
            functionSize.emplace(text, size);
        }
    }
    // Runs after a failed init as well, and must come before the unload, which makes the function
    // pointers invalid.
    close();
    FreeSharedLibrary(library);
    // No name at all, whatever the reason, is said; so is an image of
    // another machine, whose names come but hardly fit.
    unsigned machine = 0;
    if (functionByAddress.size() == known) {
        RaruShowMessage(kRaruElfDamaged + path);
    } else if (ElfMachineOf(path, machine) && machine != kElfMachineArm) {
        char text[160];
        std::snprintf(text, sizeof text, kRaruElfOtherMachineFormat, machine);
        RaruShowMessage(text + path);
    }
}
