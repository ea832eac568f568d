/*
 * Holds one ELF image in a global and serves its named function symbols to C callers by index.
 * Opening replaces the global and keeps only whether the file opened; initialising filters the
 * symbol table into a list that lookups then copy from. Calls must therefore run open, initialise,
 * look up, close, and a step out of order returns false.
 */
#include "Symvault.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ElfReader.h"

namespace {
struct OpenImage {
    ElfReader reader;
    bool opened = false;
    bool ready = false;
    std::vector<ElfSymbol> functions;
};
std::unique_ptr<OpenImage> g_image;
} // namespace

extern "C" {

void symvOpenFile(const char* path, int /*mode*/) {
    g_image = std::make_unique<OpenImage>();
    if (path)
        g_image->opened = g_image->reader.Open(path);
}

bool symvInitFunctionSymbols(unsigned* count) {
    if (!count || !g_image || !g_image->opened)
        return false;
    std::vector<ElfSymbol> symbols;
    std::string error;
    // Reads into a local list, so a failed read leaves an earlier list and its ready flag as they
    // were.
    if (!g_image->reader.ReadSymbols(symbols, error))
        return false;
    g_image->functions.clear();
    for (ElfSymbol& symbol : symbols)
        if (ELF32_ST_TYPE(symbol.info) == STT_FUNC && !symbol.name.empty())
            g_image->functions.push_back(std::move(symbol));
    g_image->ready = true;
    *count = static_cast<unsigned>(g_image->functions.size());
    return true;
}

bool symvGetFunctionSymbol(unsigned index, char* name, unsigned* nameLength, uint32_t* address, uint32_t* size) {
    if (!g_image || !g_image->ready || !name || !nameLength || !address || !size ||
        index >= g_image->functions.size())
        return false;
    const ElfSymbol& symbol = g_image->functions[index];
    // Counts the terminator: the name "main" needs 5 bytes.
    const size_t needed = symbol.name.size() + 1;
    if (needed > *nameLength) {
        *nameLength = static_cast<unsigned>(needed);
        return false;
    }
    std::memcpy(name, symbol.name.c_str(), needed);
    *address = symbol.value & ~1u;
    *size = symbol.size;
    return true;
}

void symvCloseFile(void) {
    g_image.reset();
}

} // extern "C"
