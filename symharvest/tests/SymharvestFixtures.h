#pragma once
// Hand-made memory-dump containers for Symharvest's tests: versions 1 and 4
// through the main program's writers, versions 2 and 3 and the extended
// header "EDBGINFO" built here field by field.
#include <cstdint>
#include <string>
#include <vector>

struct FixtureEntry {
    std::string name;                 // plain
    std::vector<std::string> blocks;  // contents; one block but for "EDBGINFO" 1
};

// "DBGINFOV2", "DBGINFOV3" or "EDBGINFO" with version 2: plain entries.
std::string EntryContainer(const std::string& magic, const std::vector<FixtureEntry>& entries);
// "EDBGINFO" version 1: the table with block counts, then the data area.
// zeroBlock adds to every entry a block whose sizes are both 0.
std::string BlockContainer(const std::vector<FixtureEntry>& entries, bool zeroBlock = false);
// Version 4 through the main program's writer: one entry per block of a
// memory type, the contents given in order (sizes from them).
struct FixtureRegion {
    std::string type;
    uint32_t address = 0;
    std::string content;
};
std::string Version4Container(const std::vector<FixtureRegion>& regions, int trailerCode = -1);
// The legacy layout through the main program's writer.
struct LegacyFixture {
    std::string internalRam, externalRam;
    std::vector<std::string> registers;
    std::vector<FixtureEntry> sections; // one block each
};
std::string Version1Container(const LegacyFixture& fixture, int trailerCode = -1);

// Content of n bytes of a repeating pattern.
std::string PatternBytes(size_t n, uint8_t seed);

// Compiles C source into <folder>/<name>.o with gcc (32-bit unless wide),
// the strings in definition order behind a first one so that none sits at
// offset 0; a 'Q' in the long version-symbol names becomes '@' in the object.
// "" with the compiler's errors in error when it fails.
std::string CompileElfObject(const std::string& folder, const std::string& name, const std::string& source,
                             bool wide, std::string& error);
bool HaveCompiler();

// C source of the four short version strings, so that an image compiled from
// it has the version "(branch)(version)(flavor)(time)".
std::string VersionStringsSource(const std::string& branch, const std::string& version, const std::string& flavor,
                                 const std::string& time);
// The bytes of a dumped system memory holding "[LoadInfo]" and the text.
std::string SysMemWithLoadInfo(const std::string& text);
// n bytes zlib cannot shrink (a fixed pseudo-random sequence).
std::string NoiseBytes(size_t n, uint32_t seed);
