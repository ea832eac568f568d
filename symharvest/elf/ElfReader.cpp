/*
 * Reads a 32-bit ELF image through libelf and builds a load version string from the memory that
 * its version symbols point to. Open must succeed before sections or symbols can be read. Lookups
 * turn libelf sections into cached records, the symbol walk runs over the cached symbol and string
 * tables, and the version reader uses that walk to find addresses, then maps them back to section
 * bytes. The records borrow libelf's memory, so they end with the handle. The free function at the
 * end runs the whole sequence on one file and compares the outcome with a dump's load information.
 */
#include "ElfReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "ByteStream.h"
#include "RegularFile.h"

namespace {
// The size test must come first, since std::equal reads as many characters from b as a has. The
// casts keep bytes above 0x7F from reaching tolower as negative values, which is undefined.
bool ElfNamesEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y));
           });
}

// The zero-terminated string at offset of a string table; empty when the
// offset lies outside it. An unterminated last string ends with the table.
std::string_view ElfStringAt(const uint8_t* table, size_t size, uint32_t offset) {
    if (!table || offset >= size)
        return {};
    const char* start = reinterpret_cast<const char*>(table + offset);
    return std::string_view(start, strnlen(start, size - offset));
}

// The version strings, long names first; the first matching prefix wins.
constexpr std::array<std::string_view, 8> kVersionPrefixes = {
    "build_branch_str@release_branch_", "verno_str@release_verno_",
    "build_flavor_str@release_flavor_", "build_date_time_str@build_date_time_",
    "build_branch_str",                 "verno_str",
    "build_flavor_str",                 "build_date_time_str",
};
constexpr size_t kElfSymbolSize = 16; // name, value, size, info, other, section index
} // namespace

ElfReader::~ElfReader() { Close(); }

bool ElfReader::Open(const std::string& path) {
    // libelf requires this version handshake before its other calls. When it fails, an image that
    // is already open stays open.
    if (elf_version(EV_CURRENT) == EV_NONE)
        return false;
    Close();
    path_ = path;
    // A FIFO or a device would hold the reader for good: regular files only.
    FILE* file = OpenRegularFile(path);
    if (!file)
        return false;
    // libelf reads through the descriptor until elf_end, so a duplicate is kept that survives the
    // fclose below. The close-on-exec flag keeps it out of programs started later.
    fd_ = ::fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
    std::fclose(file);
    if (fd_ < 0)
        return false;
    elf_ = elf_begin(fd_, ELF_C_READ, nullptr);
    if (!elf_) {
        Close();
        return false;
    }
    // elf32_getehdr yields null for files that are not ELF and for 64-bit images, so this is also
    // the class check.
    const Elf32_Ehdr* header = elf32_getehdr(elf_);
    if (!header) {
        Close();
        return false;
    }
    header_ = *header;
    // A section table whose entries are not section headers is no image's:
    // libelf would read it as one all the same.
    if (header_.e_shoff != 0 && header_.e_shentsize != sizeof(Elf32_Shdr)) {
        Close();
        return false;
    }
    arm_ = header_.e_machine == EM_ARM;
    return true;
}

void ElfReader::Close() {
    // The order matters: records point into memory owned by elf_, and elf_ works on fd_, so each
    // goes before what it depends on. Resetting the members makes a repeated Close harmless, as
    // when Open fails and the destructor follows.
    sections_.clear();
    if (elf_)
        elf_end(elf_);
    elf_ = nullptr;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    arm_ = false;
}

// Without a handle the count is 0, which makes both section lookups return null before they pass
// elf_ to libelf.
size_t ElfReader::SectionCount() const {
    size_t count = 0;
    if (!elf_ || elf_getshdrnum(elf_, &count) != 0)
        return 0;
    return count;
}

std::string ElfReader::SectionName(const Elf32_Shdr& header) const {
    size_t names = 0;
    if (elf_getshdrstrndx(elf_, &names) != 0)
        return {};
    const char* name = elf_strptr(elf_, names, header.sh_name);
    return name ? std::string(name) : std::string();
}

ElfSection* ElfReader::MakeRecord(Elf_Scn* scn, size_t index, const Elf32_Shdr& header, std::string name) {
    auto record = std::make_unique<ElfSection>();
    record->scn = scn;
    record->index = index;
    record->header = header;
    record->name = std::move(name);
    record->entrySize = header.sh_entsize;
    // A null second argument asks for the section's first data block. Only the pointer is stored,
    // not a copy of the bytes.
    if (Elf_Data* data = elf_getdata(scn, nullptr); data && data->d_buf) {
        record->data = static_cast<const uint8_t*>(data->d_buf);
        record->size = data->d_size;
    }
    // Each record is allocated on its own, so its address holds when the vector grows. WalkSymbols
    // relies on this: it keeps the .symtab record while looking up .strtab.
    sections_.push_back(std::move(record));
    return sections_.back().get();
}

const ElfSection* ElfReader::GetSectionByName(std::string_view name) {
    for (const auto& record : sections_)
        if (ElfNamesEqual(record->name, name))
            return record.get();
    const size_t count = SectionCount();
    for (size_t i = 0; i < count; ++i) {
        Elf_Scn* scn = elf_getscn(elf_, i);
        const Elf32_Shdr* header = scn ? elf32_getshdr(scn) : nullptr;
        if (!header)
            continue;
        std::string sectionName = SectionName(*header);
        if (ElfNamesEqual(sectionName, name))
            return MakeRecord(scn, i, *header, std::move(sectionName));
    }
    return nullptr;
}

const ElfSection* ElfReader::GetSectionByIndex(size_t index) {
    if (index >= SectionCount())
        return nullptr;
    // The cache is searched by index too: two sections may share a name.
    for (const auto& record : sections_)
        if (record->index == index)
            return record.get();
    Elf_Scn* scn = elf_getscn(elf_, index);
    const Elf32_Shdr* header = scn ? elf32_getshdr(scn) : nullptr;
    if (!header)
        return nullptr;
    return MakeRecord(scn, index, *header, SectionName(*header));
}

// False means a table is missing or empty, with the reason in error. A walk that visit ends early
// still returns true and leaves error alone.
template <typename Visit>
bool ElfReader::WalkSymbols(bool armSkip, std::string& error, Visit&& visit) {
    if (!elf_) {
        error = "The handle of Elf is NULL.";
        return false;
    }
    const ElfSection* symtab = GetSectionByName(".symtab");
    if (!symtab) {
        error = "Cannot find the .symtab section.";
        return false;
    }
    if (!symtab->data || symtab->entrySize == 0) {
        error = "The symbol table is empty";
        return false;
    }
    const ElfSection* strtab = GetSectionByName(".strtab");
    if (!strtab) {
        error = "Cannot find the .strtab section.";
        return false;
    }
    if (!strtab->data) {
        error = "The string table is empty.";
        return false;
    }
    // An entry smaller than a symbol cannot be read as one: no symbols.
    if (symtab->entrySize < kElfSymbolSize)
        return true;
    // Starting out as used switches the "$m" rule off for other machines and for callers that want
    // the full table.
    bool skipRuleUsed = !armSkip || !arm_;
    // The bound is on the 16 bytes read, not on the entry size. With 40 bytes and 16-byte entries,
    // offsets 0 and 16 are visited; at 32 only 8 bytes remain and the loop ends.
    for (size_t offset = 0; offset <= symtab->size && symtab->size - offset >= kElfSymbolSize;
         offset += symtab->entrySize) {
        const uint8_t* p = symtab->data + offset;
        ElfSymbol symbol;
        symbol.name = ElfStringAt(strtab->data, strtab->size, LoadLe32(p));
        symbol.value = LoadLe32(p + 4);
        symbol.size = LoadLe32(p + 8);
        symbol.info = p[12];
        symbol.other = p[13];
        symbol.sectionIndex = LoadLe16(p + 14);
        if (!skipRuleUsed && ElfNamesEqual(symbol.name, "$m")) {
            // The first mapping symbol tells how many of the following
            // symbols to pass over (0: all that remain).
            skipRuleUsed = true;
            // The loop's own increment adds one more entry, hence the minus 1. With 100 entries
            // and "$m" at entry 10, left is 90; value 5 gives skip 4, so the walk goes on at entry
            // 15. Value 0 or anything above 90 ends it.
            const uint64_t left = (symtab->size - offset) / symtab->entrySize;
            const uint64_t skip = symbol.value == 0 ? left : uint64_t(symbol.value) - 1;
            if (skip >= left)
                break;
            offset += size_t(skip) * symtab->entrySize;
            continue;
        }
        if (!visit(symbol))
            break;
        // Tested before the increment, so a huge entry size cannot carry offset past the table or
        // wrap it.
        if (symtab->entrySize > symtab->size - offset)
            break;
    }
    return true;
}

bool ElfReader::ReadSymbols(std::vector<ElfSymbol>& symbols, std::string& error) {
    symbols.clear();
    return WalkSymbols(false, error, [&](const ElfSymbol& symbol) {
        symbols.push_back(symbol);
        return true;
    });
}

// Works in two passes: the walk notes where each version symbol lies, then the texts are fetched
// from the sections. Slots 0 to 3 belong to the long names and 4 to 7 to the short ones, both in
// the order branch, version, flavor, build time.
bool ElfReader::GetLoadVersion(std::string& version, std::string& error) {
    struct Slot {
        uint32_t value = 0;
        uint32_t size = 0;
        uint16_t sectionIndex = 0;
        std::string text;
    };
    std::array<Slot, kVersionPrefixes.size()> slots;
    const bool ok = WalkSymbols(true, error, [&](const ElfSymbol& symbol) {
        for (size_t i = 0; i < kVersionPrefixes.size(); ++i) {
            // A long name also begins with its short form, so the array order decides:
            // "verno_str@release_verno_X" lands in slot 1 and never reaches slot 5. A later symbol
            // with the same prefix overwrites the slot.
            if (symbol.name.compare(0, kVersionPrefixes[i].size(), kVersionPrefixes[i]) != 0)
                continue;
            slots[i].value = symbol.value;
            slots[i].size = symbol.size;
            slots[i].sectionIndex = symbol.sectionIndex;
            // Only a complete long set ends the walk. Short names do not, because long ones may
            // still follow and take precedence.
            return !(slots[0].value && slots[1].value && slots[2].value && slots[3].value);
        }
        return true;
    });
    if (!ok)
        return false;
    bool any = false;
    for (Slot& slot : slots) {
        if (slot.value == 0)
            continue;
        const ElfSection* section = GetSectionByIndex(slot.sectionIndex);
        if (!section || !section->data || slot.value < section->header.sh_addr)
            continue;
        // Turns the target address into an offset: value 0x8010 in a section at 0x8000 gives 0x10.
        // The size is then compared with what remains after the offset, which avoids a sum that
        // could overflow.
        const uint64_t offset = slot.value - section->header.sh_addr;
        if (offset > section->size || slot.size > section->size - offset)
            continue;
        const char* start = reinterpret_cast<const char*>(section->data + offset);
        slot.text.assign(start, strnlen(start, slot.size));
        any = true;
    }
    if (!any) {
        version = kElfNoVersion;
        return true;
    }
    // The choice rests on the addresses found, not on the texts read. If one long name is missing,
    // all four parts come from the short names; a part whose text could not be read appears as
    // "()".
    const bool longNames = slots[0].value && slots[1].value && slots[2].value && slots[3].value;
    version.clear();
    for (size_t i = longNames ? 0 : 4, end = i + 4; i < end; ++i) {
        version += '(';
        version += slots[i].text;
        version += ')';
    }
    return true;
}

// The result starts as Failed, so the early returns need to set only the message.
ElfVersionCheck ReadElfLoadVersion(const std::string& path, const std::string& loadInformation) {
    ElfVersionCheck check;
    ElfReader reader;
    if (!reader.Open(path)) {
        check.message = kElfOpenFailed;
        return check;
    }
    std::string error;
    if (!reader.GetLoadVersion(check.version, error)) {
        check.message = error;
        return check;
    }
    reader.Close();
    if (loadInformation.empty()) {
        check.result = ElfVersionCheck::Result::PassedWithoutLoadInformation;
        check.message = kElfPassNoLoadInformation;
    } else if (loadInformation == check.version) {
        check.result = ElfVersionCheck::Result::Passed;
        check.message = kElfPass;
    } else {
        check.result = ElfVersionCheck::Result::Different;
        check.message = kElfDifferent;
    }
    return check;
}
