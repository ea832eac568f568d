// lumbrix_make_sample_raru TRACE.bin IMAGE.elf: a sample software trace as
// the main program writes it while logging (version 640) and a small 32-bit
// ARM ELF image whose symbol table names the functions the samples ran in,
// for Tools > "Display Software Tracer...".
#include <fcntl.h>
#include <libelf.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "RaruFileBuilder.h"
#include "TempDir.h"

namespace {
struct Function {
    const char* name;
    uint32_t address; // Thumb code: the lowest bit set
    uint32_t size;
};

const Function kFunctions[] = {
    {"L1_FrameHandler", 0x00100001, 0x400},     {"L1_MeasureServingCell", 0x00100401, 0x300},
    {"RRC_ProcessMessage", 0x00200001, 0x800},  {"RRC_CellReselection", 0x00200801, 0x600},
    {"MM_LocationUpdate", 0x00300001, 0x500},   {"NAS_SendAttachRequest", 0x00400001, 0x300},
    {"DSP_EqualizeBurst", 0x00500001, 0x900},   {"SIM_ReadRecord", 0x00600001, 0x200},
};

// The ELF image: .text (no bytes), .symtab, .strtab, .shstrtab.
bool WriteElf(const std::string& path) {
    if (elf_version(EV_CURRENT) == EV_NONE)
        return false;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    Elf* elf = elf_begin(fd, ELF_C_WRITE, nullptr);
    Elf32_Ehdr* eh = elf ? elf32_newehdr(elf) : nullptr;
    if (!eh) {
        close(fd);
        return false;
    }
    eh->e_ident[EI_DATA] = ELFDATA2LSB;
    eh->e_type = ET_EXEC;
    eh->e_machine = EM_ARM;
    eh->e_version = EV_CURRENT;

    static const char kSectionNames[] = "\0.text\0.strtab\0.symtab\0.shstrtab";
    auto section = [&](uint32_t name, uint32_t type, const void* bytes, size_t size) {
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
    Elf_Scn* text = section(1, SHT_NOBITS, nullptr, 0);
    Elf32_Shdr* textHeader = elf32_getshdr(text);
    textHeader->sh_flags = SHF_ALLOC | SHF_EXECINSTR;
    textHeader->sh_addr = 0x00100000;
    textHeader->sh_size = 0x00600000;
    std::string strings(1, '\0');
    std::vector<Elf32_Sym> symbols(1);
    for (const Function& f : kFunctions) {
        Elf32_Sym sym{};
        sym.st_name = static_cast<Elf32_Word>(strings.size());
        sym.st_value = f.address;
        sym.st_size = f.size;
        sym.st_info = ELF32_ST_INFO(STB_GLOBAL, STT_FUNC);
        sym.st_shndx = static_cast<Elf32_Half>(elf_ndxscn(text));
        symbols.push_back(sym);
        strings += f.name;
        strings += '\0';
    }
    Elf_Scn* strtab = section(7, SHT_STRTAB, strings.data(), strings.size());
    Elf_Scn* symtab = section(15, SHT_SYMTAB, symbols.data(), symbols.size() * sizeof(Elf32_Sym));
    Elf32_Shdr* symHeader = elf32_getshdr(symtab);
    symHeader->sh_link = static_cast<Elf32_Word>(elf_ndxscn(strtab));
    symHeader->sh_info = 1;
    symHeader->sh_entsize = sizeof(Elf32_Sym);
    Elf_Scn* names = section(23, SHT_STRTAB, kSectionNames, sizeof kSectionNames);
    eh->e_shstrndx = static_cast<Elf32_Half>(elf_ndxscn(names));
    const bool ok = elf_update(elf, ELF_C_WRITE) >= 0;
    elf_end(elf);
    close(fd);
    return ok;
}

// Ten frames' worth of samples a period of 1 (4615 counts a frame, 1000 a
// unit): the layer-1 task every frame, protocol tasks in between, idle time.
std::string SampleTrace() {
    RaruFileBuilder b;
    b.SamplingPeriod(1).StartTimes(1200, 0).TimeScale(4615000);
    struct Run {
        const char* task;
        int function; // index into kFunctions, -1 for idle
        int units;
    } const pattern[] = {
        {"L1", 0, 3}, {"L1", 1, 2}, {"IDLE", -1, 4}, {"RRC", 2, 6}, {"RRC", 3, 3}, {"L1", 0, 2},
        {"MM", 4, 5}, {"DSP", 6, 4}, {"IDLE", -1, 6}, {"NAS", 5, 3}, {"SIM", 7, 2}, {"L1", 1, 3},
        {"IDLE", -1, 5},
    };
    uint32_t time = 1000;
    for (int round = 0; round < 24; ++round) {
        for (const Run& run : pattern) {
            const uint32_t address = run.function < 0 ? 0 : (kFunctions[run.function].address & ~1u) + 0x10;
            for (int i = 0; i < run.units + (round % 3 == 1 && run.function == 2 ? 4 : 0); ++i) {
                b.Record(time, run.task, address);
                time += 1000;
            }
        }
        if (round == 11)
            b.Lost(96);
    }
    return b.Version640();
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: lumbrix_make_sample_raru TRACE.bin IMAGE.elf\n");
        return 2;
    }
    if (!WriteWholeFile(argv[1], SampleTrace())) {
        std::fprintf(stderr, "lumbrix_make_sample_raru: cannot write %s\n", argv[1]);
        return 1;
    }
    if (!WriteElf(argv[2])) {
        std::fprintf(stderr, "lumbrix_make_sample_raru: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
