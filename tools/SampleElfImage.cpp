/*
 * Writes an ELF file through libelf in one pass: the header, the caller's sections in order, then
 * the symbol strings, the symbol table and the section names, until elf_update lays the image out
 * and writes it. Section names are gathered before the first section is made, and the string and
 * symbol buffers are filled before libelf gets pointers to them, because growing one afterwards
 * could move its bytes.
 */
#include "SampleElfImage.h"

#include <fcntl.h>
#include <libelf.h>
#include <unistd.h>

#include <cstring>

bool WriteSampleElf(const std::string& path, const std::vector<SampleElfSection>& sections,
                    const std::vector<SampleElfSymbol>& symbols) {
    // libelf demands this version handshake before its other calls.
    if (elf_version(EV_CURRENT) == EV_NONE)
        return false;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    Elf* elf = elf_begin(fd, ELF_C_WRITE, nullptr);
    Elf32_Ehdr* eh = elf ? elf32_newehdr(elf) : nullptr;
    if (!eh) {
        if (elf)
            elf_end(elf);
        close(fd);
        return false;
    }
    eh->e_ident[EI_DATA] = ELFDATA2LSB;
    eh->e_type = ET_EXEC;
    eh->e_machine = EM_ARM;
    eh->e_version = EV_CURRENT;

    // Offset 0 is the empty name. With ".text" as the first section, nameOf returns 1 for it and 7
    // for the next name: five characters and a NUL further on.
    std::string sectionNames(1, '\0');
    const auto nameOf = [&sectionNames](const std::string& name) {
        const auto at = static_cast<uint32_t>(sectionNames.size());
        sectionNames += name;
        sectionNames += '\0';
        return at;
    };
    // libelf keeps pointers to the bytes until elf_update.
    std::vector<uint32_t> nameOffsets;
    for (const SampleElfSection& s : sections)
        nameOffsets.push_back(nameOf(s.name));
    const uint32_t strtabName = nameOf(".strtab");
    const uint32_t symtabName = nameOf(".symtab");
    const uint32_t shstrtabName = nameOf(".shstrtab");

    const auto section = [&](uint32_t name, uint32_t type, const void* bytes, size_t size) {
        Elf_Scn* scn = elf_newscn(elf);
        Elf_Data* data = elf_newdata(scn);
        data->d_buf = const_cast<void*>(bytes);
        data->d_size = size;
        data->d_type = type == SHT_SYMTAB ? ELF_T_SYM : ELF_T_BYTE;
        data->d_align = type == SHT_SYMTAB ? 4 : 1;
        data->d_version = EV_CURRENT;
        Elf32_Shdr* sh = elf32_getshdr(scn);
        sh->sh_name = name;
        sh->sh_type = type;
        return scn;
    };
    std::vector<Elf_Scn*> made;
    for (size_t i = 0; i < sections.size(); ++i) {
        const SampleElfSection& s = sections[i];
        const bool nobits = s.type == SHT_NOBITS;
        Elf_Scn* scn = section(nameOffsets[i], s.type, nobits ? nullptr : s.bytes.data(), nobits ? 0 : s.bytes.size());
        Elf32_Shdr* header = elf32_getshdr(scn);
        header->sh_flags = s.flags;
        header->sh_addr = s.address;
        if (nobits)
            header->sh_size = s.size;
        made.push_back(scn);
    }
    std::string strings(1, '\0');
    // Entry 0 is the reserved null symbol, so the first given symbol has index 1.
    std::vector<Elf32_Sym> table(1);
    for (const SampleElfSymbol& symbol : symbols) {
        Elf32_Sym sym{};
        sym.st_name = static_cast<Elf32_Word>(strings.size());
        sym.st_value = symbol.value;
        sym.st_size = symbol.size;
        sym.st_info = ELF32_ST_INFO(STB_GLOBAL, symbol.type);
        // The given sections count from 0 but ELF has its null section in front, so libelf is
        // asked for the real index; at() throws when symbol.section lies outside the list.
        sym.st_shndx = static_cast<Elf32_Half>(elf_ndxscn(made.at(symbol.section)));
        table.push_back(sym);
        strings += symbol.name;
        strings += '\0';
    }
    Elf_Scn* strtab = section(strtabName, SHT_STRTAB, strings.data(), strings.size());
    Elf_Scn* symtab = section(symtabName, SHT_SYMTAB, table.data(), table.size() * sizeof(Elf32_Sym));
    Elf32_Shdr* symHeader = elf32_getshdr(symtab);
    symHeader->sh_link = static_cast<Elf32_Word>(elf_ndxscn(strtab));
    // Index of the first symbol that is not local: only the null symbol stands before the globals.
    symHeader->sh_info = 1;
    symHeader->sh_entsize = sizeof(Elf32_Sym);
    Elf_Scn* names = section(shstrtabName, SHT_STRTAB, sectionNames.data(), sectionNames.size());
    eh->e_shstrndx = static_cast<Elf32_Half>(elf_ndxscn(names));
    const bool ok = elf_update(elf, ELF_C_WRITE) >= 0;
    elf_end(elf);
    close(fd);
    return ok;
}
