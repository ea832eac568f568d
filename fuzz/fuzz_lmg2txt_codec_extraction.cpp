// Lmg2Txt's extraction of the codec library a log carries ("-qln" without a
// path) on arbitrary bytes, and the check that runs on the copy before it
// may be loaded: the ELF reader that looks for "get_ruziru_verno" in the
// dynamic symbol table (decoding/CodecLibraryCheck.cpp). The first four
// bytes are the copy's position in the log (little-endian), the rest is the
// log. The copy is never larger than the log, a failed extraction leaves no
// file, and the reader answers the same on the copy and on the input read
// as a file of its own.
#include <elf.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CodecLibraryCheck.h"
#include "FuzzSeeds.h"
#include "MessageCodecLibrary.h"

namespace {

using fuzz_seeds::Check;

int64_t SizeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

#if defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#else
constexpr uint16_t kMachine = EM_X86_64;
#endif

template <class T> void Put(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A minimal shared object: a dynamic symbol table that exports the names
// (defined in a one-byte text section) and its string table.
std::string SharedObject(const std::vector<std::string>& exports) {
    std::string names(1, '\0'), symbols;
    Put(symbols, Elf64_Sym{});
    for (const std::string& name : exports) {
        Elf64_Sym s{};
        s.st_name = static_cast<Elf64_Word>(names.size());
        s.st_info = ELF64_ST_INFO(STB_GLOBAL, STT_FUNC);
        s.st_shndx = 3;
        names += name + '\0';
        Put(symbols, s);
    }
    const std::string sectionNames = std::string("\0.dynsym\0.dynstr\0.text\0.shstrtab\0", 34);
    std::string body = symbols + names + std::string(1, '\xC3') + sectionNames;
    const uint64_t symAt = sizeof(Elf64_Ehdr), strAt = symAt + symbols.size(), textAt = strAt + names.size(),
                   shstrAt = textAt + 1, sectionsAt = shstrAt + sectionNames.size();
    Elf64_Ehdr h{};
    std::memcpy(h.e_ident, ELFMAG, SELFMAG);
    h.e_ident[EI_CLASS] = ELFCLASS64;
    h.e_ident[EI_DATA] = ELFDATA2LSB;
    h.e_ident[EI_VERSION] = EV_CURRENT;
    h.e_type = ET_DYN;
    h.e_machine = kMachine;
    h.e_version = EV_CURRENT;
    h.e_ehsize = sizeof(Elf64_Ehdr);
    h.e_shoff = sectionsAt;
    h.e_shentsize = sizeof(Elf64_Shdr);
    h.e_shnum = 5;
    h.e_shstrndx = 4;
    std::string out;
    Put(out, h);
    out += body;
    auto section = [&](uint32_t name, uint32_t type, uint64_t offset, uint64_t size, uint32_t link,
                       uint64_t entsize) {
        Elf64_Shdr s{};
        s.sh_name = name;
        s.sh_type = type;
        s.sh_offset = offset;
        s.sh_size = size;
        s.sh_link = link;
        s.sh_entsize = entsize;
        Put(out, s);
    };
    section(0, SHT_NULL, 0, 0, 0, 0);
    section(1, SHT_DYNSYM, symAt, symbols.size(), 2, sizeof(Elf64_Sym));
    section(9, SHT_STRTAB, strAt, names.size(), 0, 0);
    section(17, SHT_PROGBITS, textAt, 1, 0, 0);
    section(23, SHT_STRTAB, shstrAt, sectionNames.size(), 0, 0);
    return out;
}

// A log image whose copy of the library starts at 64: [position][log].
std::string LogCarrying(const std::string& library) {
    std::string log(64, 'L');
    Put(log, static_cast<uint32_t>(library.size()));
    log += library;
    std::string input;
    Put(input, static_cast<uint32_t>(64));
    return input + log;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        write("with_version", LogCarrying(SharedObject({"qln_init", "get_ruziru_verno", "msg_peer_unpack"})));
        write("without_version", LogCarrying(SharedObject({"qln_init"})));
        write("no_copy", std::string(4, '\0') + std::string(32, 'L'));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    uint32_t position;
    std::memcpy(&position, data, 4);
    const std::string log = fuzz_seeds::ScratchFile("carrier.lmg", data + 4, size - 4);
    const std::string copy = fuzz_seeds::ScratchFolder() + "/ruziru_0.dll";
    std::remove(copy.c_str());
    if (ExtractEmbeddedDll(log, copy, position)) {
        Check(SizeOf(copy) >= 0 && SizeOf(copy) <= static_cast<int64_t>(size - 4));
        std::string error;
        const bool accepted = PrecheckCarriedCodecLibrary(copy, error);
        Check(accepted == error.empty());
        Check(accepted == (FindElfExport(copy, "get_ruziru_verno") == ElfExport::kExported));
    } else {
        Check(SizeOf(copy) < 0);
    }
    // The reader on the whole input as a file.
    const std::string whole = fuzz_seeds::ScratchFile("whole.so", data, size);
    FindElfExport(whole, "get_ruziru_verno");
    FindElfExport(whole, "");
    return 0;
}
