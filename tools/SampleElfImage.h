#pragma once
// A small 32-bit little-endian ARM ELF image written through libelf for the
// sample inputs: the sections given (after the null section), their symbols
// in ".symtab" with their names in ".strtab", and ".shstrtab".
#include <cstdint>
#include <string>
#include <vector>

struct SampleElfSection {
    std::string name;
    uint32_t type = 0;    // SHT_PROGBITS, SHT_NOBITS
    uint32_t flags = 0;   // SHF_ALLOC ...
    uint32_t address = 0;
    std::string bytes;    // the section's contents (none for SHT_NOBITS)
    uint32_t size = 0;    // SHT_NOBITS: its size
};

struct SampleElfSymbol {
    std::string name;
    uint32_t value = 0;
    uint32_t size = 0;
    unsigned char type = 0; // STT_FUNC, STT_OBJECT
    size_t section = 0;     // index into the sections given
};

// False when the file cannot be written.
bool WriteSampleElf(const std::string& path, const std::vector<SampleElfSection>& sections,
                    const std::vector<SampleElfSymbol>& symbols);
