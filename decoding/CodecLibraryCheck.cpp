/*
 * Decides whether a message codec library may be used, once from its file bytes and once by
 * calling it. The first check walks ELF header, section headers and dynamic symbols through a
 * reader that refuses ranges outside the file. The second asks the loaded library for its version
 * texts and compares them with two typedef entries of the target database. Both return false with
 * a refusal text for the caller to show.
 */
#include "CodecLibraryCheck.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "FieldFormat.h"
#include "RegularFile.h"
#include "TargetTypeDB.h"

namespace {

#if defined(__x86_64__)
constexpr int kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kHostMachine = EM_AARCH64;
#else
// A negative value switches off the machine comparison in FindElfExport.
constexpr int kHostMachine = -1; // not checked
#endif

// Owns the descriptor and closes it in the destructor; copying is deleted because two owners would
// close it twice.
class ElfFile {
public:
    // O_NONBLOCK keeps the open from waiting on a FIFO. Anything but a regular file keeps size 0,
    // so a read of one byte or more fails.
    explicit ElfFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
        struct stat st;
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode))
            size_ = static_cast<uint64_t>(st.st_size);
    }
    ~ElfFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ElfFile(const ElfFile&) = delete;
    ElfFile& operator=(const ElfFile&) = delete;

    uint64_t Size() const { return size_; }
    // Reads length bytes at offset; false unless they lie wholly in the file.
    bool Read(uint64_t offset, uint64_t length, void* out) const {
        // Comparing with the remainder avoids an overflowing offset + length, and the offset test
        // first keeps the subtraction from wrapping. In a 100-byte file, 20 bytes at offset 90
        // fail because 20 > 10.
        if (fd_ < 0 || offset > size_ || length > size_ - offset)
            return false;
        return ReadFileAt(fd_, offset, out, static_cast<size_t>(length));
    }

private:
    int fd_;
    uint64_t size_ = 0;
};

std::string VersionAlias(const TargetTypeDB* db, const char* alias) {
    const FieldFormat* f = db ? db->Typedefs().Find(alias) : nullptr;
    return f ? f->fieldName : std::string();
}

} // namespace

ElfExport FindElfExport(const std::string& path, const std::string& name) {
    ElfFile file(path);
    Elf64_Ehdr header;
    if (!file.Read(0, sizeof header, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_type != ET_DYN || (kHostMachine >= 0 && header.e_machine != kHostMachine))
        return ElfExport::kNotElf;
    // A valid shared object without section headers offers no symbol table to search, so the name
    // counts as missing rather than the file as broken.
    if (header.e_shoff == 0)
        return ElfExport::kMissing;
    if (header.e_shentsize != sizeof(Elf64_Shdr))
        return ElfExport::kNotElf;
    uint64_t count = header.e_shnum;
    if (count == 0) { // more sections than the header field holds: the count is in section 0
        Elf64_Shdr first;
        if (!file.Read(header.e_shoff, sizeof first, &first))
            return ElfExport::kNotElf;
        count = first.sh_size;
    }
    // Bounds the allocation below by the file's size and keeps count * sizeof from overflowing: a
    // 6400-byte file can hold at most 100 headers of 64 bytes.
    if (count > file.Size() / sizeof(Elf64_Shdr))
        return ElfExport::kNotElf;
    std::vector<Elf64_Shdr> sections(static_cast<size_t>(count));
    if (count > 0 && !file.Read(header.e_shoff, count * sizeof(Elf64_Shdr), sections.data()))
        return ElfExport::kNotElf;
    for (const Elf64_Shdr& table : sections) {
        if (table.sh_type != SHT_DYNSYM)
            continue;
        // sh_link is tested before it indexes the sections, and the table size before it sets the
        // size of a vector.
        if (table.sh_entsize != sizeof(Elf64_Sym) || table.sh_link >= count ||
            table.sh_size > file.Size())
            return ElfExport::kNotElf;
        const Elf64_Shdr& strings = sections[table.sh_link];
        if (strings.sh_type != SHT_STRTAB || strings.sh_size > file.Size())
            return ElfExport::kNotElf;
        std::vector<char> names(static_cast<size_t>(strings.sh_size));
        std::vector<Elf64_Sym> symbols(static_cast<size_t>(table.sh_size / sizeof(Elf64_Sym)));
        if (!file.Read(strings.sh_offset, names.size(), names.data()) ||
            !file.Read(table.sh_offset, symbols.size() * sizeof(Elf64_Sym), symbols.data()))
            return ElfExport::kNotElf;
        for (const Elf64_Sym& symbol : symbols) {
            // An undefined section index marks a symbol that the library imports, which does not
            // count as an export.
            if (symbol.st_name >= names.size() || symbol.st_shndx == SHN_UNDEF)
                continue;
            const unsigned binding = ELF64_ST_BIND(symbol.st_info);
            const unsigned visibility = ELF64_ST_VISIBILITY(symbol.st_other);
            // Local, hidden and internal symbols are skipped, since a lookup by name after loading
            // would not find them.
            if ((binding != STB_GLOBAL && binding != STB_WEAK) ||
                (visibility != STV_DEFAULT && visibility != STV_PROTECTED))
                continue;
            const char* text = names.data() + symbol.st_name;
            // The string table may lack a final NUL, so the scan stops at its end.
            const size_t length = strnlen(text, names.size() - symbol.st_name);
            if (length == name.size() && std::memcmp(text, name.data(), length) == 0)
                return ElfExport::kExported;
        }
    }
    return ElfExport::kMissing;
}

bool PrecheckCarriedCodecLibrary(const std::string& path, std::string& error) {
    switch (FindElfExport(path, "get_ruziru_verno")) {
    case ElfExport::kExported:
        return true;
    case ElfExport::kMissing:
        error = kCodecVersionCallMissing;
        return false;
    case ElfExport::kNotElf:
        break;
    }
    error = kCodecNotASharedObject;
    return false;
}

bool CheckCodecLibraryVersion(get_ruziru_verno_fn verno, const TargetTypeDB* db, bool carried,
                              std::string& error) {
    // Without the call no version can be compared: a carried library is refused, another one is
    // accepted with error left untouched.
    if (!verno) {
        if (carried)
            error = kCodecVersionCallMissing;
        return !carried;
    }
    std::vector<char> sw(kCodecVersionBuffer, 0), hw(kCodecVersionBuffer, 0);
    int swLength = static_cast<int>(sw.size()), hwLength = static_cast<int>(hw.size());
    bool ok = verno(sw.data(), &swLength, hw.data(), &hwLength) != 0;
    // A failed call may have stored the room it needs in the lengths. If it asks for 80 bytes, one
    // second call gets an 80-byte buffer; a request above the maximum is not retried and ends as a
    // failed call.
    if (!ok && (swLength > kCodecVersionBuffer || hwLength > kCodecVersionBuffer) &&
        swLength <= kCodecMaxVersionLength && hwLength <= kCodecMaxVersionLength) {
        // One length may have come back as zero or negative while the other grew, so each buffer
        // gets at least one byte.
        sw.assign(static_cast<size_t>(std::max(swLength, 1)), 0);
        hw.assign(static_cast<size_t>(std::max(hwLength, 1)), 0);
        swLength = static_cast<int>(sw.size());
        hwLength = static_cast<int>(hw.size());
        ok = verno(sw.data(), &swLength, hw.data(), &hwLength) != 0;
    }
    if (!ok) {
        error = kCodecVersionCallFailed;
        return false;
    }
    // The texts end at their NUL or at the buffer's end, whatever the library says.
    const std::string librarySw(sw.data(), strnlen(sw.data(), sw.size()));
    // Cut to six characters like the database's text below, so longer hardware names compare by
    // their first six.
    const std::string libraryHw = std::string(hw.data(), strnlen(hw.data(), hw.size())).substr(0, 6);
    const std::string dbHw = VersionAlias(db, "KVN_TARGET_HW_VERSION_FOR_LUMBRIX").substr(0, 6);
    const std::string dbSw = VersionAlias(db, "KVN_TARGET_SW_VERSION_FOR_LUMBRIX");
    // One missing database text is enough to accept the library, because there is nothing complete
    // to compare with.
    if (dbHw.empty() || dbSw.empty() || (librarySw == dbSw && libraryHw == dbHw))
        return true;
    char text[1024];
    std::snprintf(text, sizeof text,
                  "Incorrect RUZIRU.dll! DataBase version -- HW: %s, SW: %s. RUZIRU version -- HW: %s, SW: %s.",
                  dbHw.c_str(), dbSw.c_str(), libraryHw.c_str(), librarySw.c_str());
    error = text;
    return false;
}
