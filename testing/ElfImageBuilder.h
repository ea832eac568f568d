#pragma once
// A small little-endian 32-bit ELF image made byte by byte, for tests that
// damage one field of it: the header, five section headers (none, .text
// without bytes, .strtab, .symtab, .shstrtab) and two function symbols,
// "alpha" at 0x1001 (a Thumb address) and "beta" at 0x2000.
//
//   ElfImageBuilder image;
//   image.SetSection32(ElfImageBuilder::kSymtab, ElfImageBuilder::kShEntsize, 0);
//   WriteWholeFile(path, image.bytes);
#include <cstddef>
#include <cstdint>
#include <string>

class ElfImageBuilder {
public:
    // Section indexes.
    enum : size_t { kText = 1, kStrtab = 2, kSymtab = 3, kShstrtab = 4, kSections = 5 };
    // Offsets of section-header fields.
    enum : size_t { kShName = 0, kShType = 4, kShOffset = 16, kShSize = 20, kShLink = 24, kShEntsize = 36 };
    // Offsets of header fields.
    enum : size_t { kEiClass = 4, kEiData = 5, kEMachine = 18, kEShoff = 32, kEShentsize = 46, kEShstrndx = 50 };
    static constexpr size_t kHeaderSize = 52, kSectionHeaderSize = 40, kSymbolSize = 16;
    static constexpr uint16_t kMachineArm = 40;

    ElfImageBuilder() {
        bytes.assign(kHeaderSize, '\0');
        const std::string sectionNames("\0.text\0.strtab\0.symtab\0.shstrtab\0", 34);
        const std::string names("\0alpha\0beta\0", 12);
        shstrtabOffset = Append(sectionNames);
        strtabOffset = Append(names);
        Align();
        symtabOffset = bytes.size();
        bytes.append(kSymbolSize, '\0'); // the null symbol
        AppendSymbol(1, 0x1001, 0x10);
        AppendSymbol(7, 0x2000, 0x20);
        Align();
        sectionHeaders = bytes.size();
        bytes.append(kSections * kSectionHeaderSize, '\0');
        Section(kText, 1, 8 /* NOBITS */, 0, 0x3000, 0, 0);
        Set32(SectionField(kText, 12), 0x1000); // sh_addr
        Section(kStrtab, 7, 3 /* STRTAB */, strtabOffset, names.size(), 0, 0);
        Section(kSymtab, 15, 2 /* SYMTAB */, symtabOffset, 3 * kSymbolSize, kStrtab, kSymbolSize);
        Set32(SectionField(kSymtab, 28), 1); // sh_info: the first global
        Section(kShstrtab, 23, 3, shstrtabOffset, sectionNames.size(), 0, 0);

        bytes.replace(0, 7, std::string("\x7f" "ELF\x01\x01\x01", 7));
        Set16(16, 2);                 // e_type: executable
        Set16(kEMachine, kMachineArm);
        Set32(20, 1);                 // e_version
        Set32(kEShoff, static_cast<uint32_t>(sectionHeaders));
        Set16(40, kHeaderSize);       // e_ehsize
        Set16(kEShentsize, kSectionHeaderSize);
        Set16(48, kSections);         // e_shnum
        Set16(kEShstrndx, kShstrtab);
    }

    // Where a field of section index's header lies in bytes.
    size_t SectionField(size_t index, size_t field) const {
        return sectionHeaders + index * kSectionHeaderSize + field;
    }
    void SetSection32(size_t index, size_t field, uint32_t value) { Set32(SectionField(index, field), value); }
    // Where a field of symbol index (1: alpha, 2: beta) lies.
    size_t SymbolField(size_t index, size_t field) const { return symtabOffset + index * kSymbolSize + field; }

    void Set16(size_t at, uint32_t value) {
        bytes[at] = static_cast<char>(value & 0xFF);
        bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    }
    void Set32(size_t at, uint32_t value) {
        Set16(at, value & 0xFFFF);
        Set16(at + 2, value >> 16);
    }

    std::string bytes;
    size_t shstrtabOffset = 0, strtabOffset = 0, symtabOffset = 0, sectionHeaders = 0;

private:
    size_t Append(const std::string& data) {
        const size_t at = bytes.size();
        bytes += data;
        return at;
    }
    void Align() {
        while (bytes.size() % 4)
            bytes += '\0';
    }
    void AppendSymbol(uint32_t name, uint32_t value, uint32_t size) {
        const size_t at = bytes.size();
        bytes.append(kSymbolSize, '\0');
        Set32(at, name);
        Set32(at + 4, value);
        Set32(at + 8, size);
        bytes[at + 12] = 0x12; // global function
        Set16(at + 14, kText);
    }
    void Section(size_t index, uint32_t name, uint32_t type, size_t offset, size_t size, uint32_t link,
                 uint32_t entrySize) {
        SetSection32(index, kShName, name);
        SetSection32(index, kShType, type);
        SetSection32(index, kShOffset, static_cast<uint32_t>(offset));
        SetSection32(index, kShSize, static_cast<uint32_t>(size));
        SetSection32(index, kShLink, link);
        SetSection32(index, 32, 1); // sh_addralign
        SetSection32(index, kShEntsize, entrySize);
    }
};
