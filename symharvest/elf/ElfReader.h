#pragma once
// A 32-bit ELF image of the target read through libelf: its sections (looked
// up by name or index without regard to case, and cached), its symbol table
// and the load version held in its version strings.
//
// Every read is bounded by the bytes libelf hands out: a name offset outside
// the string table, a symbol past the table's data or a version string outside
// its section is not used.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <libelf.h>

// One section of the image as the reader looked it up.
struct ElfSection {
    Elf_Scn* scn = nullptr;
    size_t index = 0;
    Elf32_Shdr header{};
    std::string name;
    // The section's first data as libelf returns it (null and 0 when there
    // is none, as for a section without bytes in the file).
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint32_t entrySize = 0;
};

// One entry of the symbol table (32-bit symbol fields).
struct ElfSymbol {
    std::string name;
    uint32_t value = 0;
    uint32_t size = 0;
    uint8_t info = 0;
    uint8_t other = 0;
    uint16_t sectionIndex = 0;
};

class ElfReader {
public:
    ElfReader() = default;
    ~ElfReader();
    ElfReader(const ElfReader&) = delete;
    ElfReader& operator=(const ElfReader&) = delete;

    // Opens a 32-bit image read-only; false when libelf is unusable, the file
    // cannot be opened or it is no 32-bit ELF image (its section table's
    // entry size included). An image still open is closed first.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return elf_ != nullptr; }
    bool IsArm() const { return arm_; }
    const std::string& Path() const { return path_; }

    // The first section whose name equals name without regard to case; null
    // when there is none. Records stay valid until Close.
    const ElfSection* GetSectionByName(std::string_view name);
    // The section at index; null when the index is not below the section count.
    const ElfSection* GetSectionByIndex(size_t index);

    // The symbols of ".symtab" in table order; false (with the reason in
    // error) when the image has no usable symbol or string table.
    bool ReadSymbols(std::vector<ElfSymbol>& symbols, std::string& error);

    // The version "(branch)(version)(flavor)(build_time)" of the image's
    // version strings, or "Failed to get version from this elf." when none
    // could be read. False, with the message in error, when the image has no
    // handle or lacks its symbol or string table.
    bool GetLoadVersion(std::string& version, std::string& error);

private:
    // Calls visit(symbol) for each symbol of the table in order while it
    // returns true (on an ARM image the "$m" rule applies when armSkip).
    template <typename Visit>
    bool WalkSymbols(bool armSkip, std::string& error, Visit&& visit);
    ElfSection* MakeRecord(Elf_Scn* scn, size_t index, const Elf32_Shdr& header, std::string name);
    size_t SectionCount() const;
    std::string SectionName(const Elf32_Shdr& header) const;

    int fd_ = -1;
    Elf* elf_ = nullptr;
    Elf32_Ehdr header_{};
    std::string path_;
    std::vector<std::unique_ptr<ElfSection>> sections_;
    bool arm_ = false;
};

// The dialog's check: the load version of the image at path, compared with
// the dump's load information.
struct ElfVersionCheck {
    enum class Result { Failed, Passed, PassedWithoutLoadInformation, Different };
    Result result = Result::Failed;
    std::string version; // the image's version (empty when it could not be read)
    std::string message; // the text shown to the user
};
ElfVersionCheck ReadElfLoadVersion(const std::string& path, const std::string& loadInformation);

// The result texts.
inline constexpr std::string_view kElfOpenFailed = "Could not open the elf file.";
inline constexpr std::string_view kElfNoVersion = "Failed to get version from this elf.";
inline constexpr std::string_view kElfPassNoLoadInformation = "Pass version check (No load information).";
inline constexpr std::string_view kElfPass = "Pass version check.";
inline constexpr std::string_view kElfDifferent = "Fail version check (Versions of bin and elf are different)!";
