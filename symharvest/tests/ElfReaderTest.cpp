// ElfReader and the load-version check on images gcc and ld make in the test
// (32-bit objects and a linked image; a 64-bit object), some of them changed
// in their bytes afterwards.
#include <gtest/gtest.h>

#include <sstream>

#include "ElfReader.h"
#include "RunProgram.h"
#include "SymharvestFixtures.h"
#include "TempDir.h"

namespace {
// Each of these names begins with the matching short name below, and the two sources hold
// different values, so the version that comes back shows which set of names was used.
const char* kLongSource = "const char build_branch_strQrelease_branch_x[] = \"MAIN\";\n"
                          "const char verno_strQrelease_verno_x[] = \"W10.1\";\n"
                          "const char build_flavor_strQrelease_flavor_x[] = \"DEFAULT\";\n"
                          "const char build_date_time_strQbuild_date_time_x[] = \"2026/12/01\";\n";
const char* kShortSource = "const char build_branch_str[] = \"SHORT\";\n"
                           "const char verno_str[] = \"S1\";\n"
                           "const char build_flavor_str[] = \"SF\";\n"
                           "const char build_date_time_str[] = \"ST\";\n";

// gtest builds a new fixture for each test, so the tests do not share a folder and may reuse file
// names.
class ElfImages : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp keeps the test body from running, so the tests may take gcc for
        // granted.
        if (!HaveCompiler())
            GTEST_SKIP() << "gcc is not installed";
    }
    // Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed
    // compilation the test goes on with an empty path.
    std::string Object(const std::string& name, const std::string& source, bool wide = false) {
        std::string error;
        const std::string o = CompileElfObject(dir_.Path(), name, source, wide, error);
        EXPECT_FALSE(o.empty()) << error;
        return o;
    }
    // Replaces the first match and leaves the original file alone. Both strings must have the same
    // length, or the file offsets stored in the image no longer fit. A second call for the same
    // path overwrites the earlier copy, so use one copy before making the next.
    std::string Changed(const std::string& path, const std::string& from, const std::string& to) {
        std::string bytes = ReadWholeFile(path);
        const size_t at = bytes.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        bytes.replace(at, from.size(), to);
        const std::string out = path + ".changed";
        EXPECT_TRUE(WriteWholeFile(out, bytes));
        return out;
    }
    // {ok, version or error}
    std::pair<bool, std::string> Version(const std::string& path) {
        // A new reader for each call, so nothing carries over from an image read before. "not
        // opened" is this helper's own text and tells a failed Open from an error of
        // GetLoadVersion.
        ElfReader reader;
        if (!reader.Open(path))
            return {false, "not opened"};
        std::string version, error;
        const bool ok = reader.GetLoadVersion(version, error);
        // An image without version symbols still counts as ok: the "Failed to get version" text
        // then arrives in version, not in error.
        return {ok, ok ? version : error};
    }

    TempDir dir_;
};
} // namespace

TEST_F(ElfImages, VersionStringsOfEachKindOfImage) {
    struct Case {
        const char* what;
        std::string source;
        std::string version;
    };
    // The parts stand in the order branch, verno, flavor, date and time. A part with no symbol
    // leaves empty parentheses, as in "(PX)(VY)()()"; when all four are missing, the message
    // replaces the whole string.
    const std::vector<Case> cases = {
        {"long names", kLongSource, "(MAIN)(W10.1)(DEFAULT)(2026/12/01)"},
        {"short names", kShortSource, "(SHORT)(S1)(SF)(ST)"},
        {"both: the long ones", std::string(kShortSource) + kLongSource, "(MAIN)(W10.1)(DEFAULT)(2026/12/01)"},
        // Three long names are not enough: the short ones count.
        {"mixed",
         std::string(kShortSource) + "const char build_branch_strQrelease_branch_x[] = \"L\";\n"
                                     "const char verno_strQrelease_verno_x[] = \"L\";\n"
                                     "const char build_flavor_strQrelease_flavor_x[] = \"L\";\n",
         "(SHORT)(S1)(SF)(ST)"},
        // A name is matched by its beginning; a short name alone misses one.
        {"prefixes", "const char build_branch_str_x[] = \"PX\";\nconst char verno_str_y[] = \"VY\";\n", "(PX)(VY)()()"},
        {"none", "const char unrelated[] = \"x\";\n", "Failed to get version from this elf."},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // Names the case in failures raised inside Object as well.
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(Version(Object("case" + std::to_string(i), cases[i].source)),
                  std::make_pair(true, cases[i].version));
    }
}

// In a linked image the symbols' values are addresses: the text lies at the
// value less the section's address.
TEST_F(ElfImages, LinkedImage) {
    const std::string o = Object("linked", kShortSource);
    const std::string image = dir_.File("linked.elf");
    // The object is 32-bit, hence elf_i386. It defines no start symbol, so the entry is given as
    // 0.
    const ProgramRun run =
        RunCommand("/usr/bin/ld", {"-m", "elf_i386", "-e", "0", "-Ttext", "0x10000", "-o", image, o}, dir_.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Version(image), std::make_pair(true, std::string("(SHORT)(S1)(SF)(ST)")));
    ElfReader reader;
    ASSERT_TRUE(reader.Open(image));
    const ElfSection* rodata = reader.GetSectionByName(".RODATA");
    ASSERT_NE(rodata, nullptr);
    // In an unlinked object this address is 0 and subtracting it changes nothing. A non-zero
    // address makes the version check above depend on the subtraction.
    EXPECT_NE(rodata->header.sh_addr, 0u);
    // Compares pointers: both lookups must return the same section, not equal copies.
    EXPECT_EQ(reader.GetSectionByIndex(rodata->index), rodata);
    EXPECT_EQ(reader.GetSectionByIndex(100000), nullptr);
}

TEST_F(ElfImages, SectionsAndFailures) {
    const std::string o = Object("plain", kShortSource);
    // Section names are matched without regard to case.
    EXPECT_EQ(Version(Changed(o, std::string(".symtab\0", 8), std::string(".SYMTAB\0", 8))),
              std::make_pair(true, std::string("(SHORT)(S1)(SF)(ST)")));
    EXPECT_EQ(Version(Changed(o, std::string(".symtab\0", 8), std::string(".nosymt\0", 8))),
              std::make_pair(false, std::string("Cannot find the .symtab section.")));
    // The leading dot matters: ".shstrtab" also ends in "strtab", but has an "h" before it.
    EXPECT_EQ(Version(Changed(o, std::string(".strtab\0", 8), std::string(".nostrt\0", 8))),
              std::make_pair(false, std::string("Cannot find the .strtab section.")));
    // A 64-bit image, a file that is no image and a missing file do not open.
    EXPECT_EQ(Version(Object("wide", kShortSource, true)).second, "not opened");
    ASSERT_TRUE(WriteWholeFile(dir_.File("text.elf"), "not an image"));
    EXPECT_EQ(Version(dir_.File("text.elf")).second, "not opened");
    EXPECT_EQ(Version(dir_.File("missing.elf")).second, "not opened");
    ElfReader closed;
    std::string version, error;
    EXPECT_FALSE(closed.GetLoadVersion(version, error));
    EXPECT_EQ(error, "The handle of Elf is NULL.");
}

// Hostile fields: a name offset outside the string table and sizes beyond the
// section are not used.
TEST_F(ElfImages, OutOfBoundsFieldsAreNotUsed) {
    const std::string o = Object("bounds", kShortSource);
    ElfReader reader;
    ASSERT_TRUE(reader.Open(o));
    std::vector<ElfSymbol> symbols;
    std::string error;
    // The symbols are read before the damage, because their positions in this list locate the
    // entries to overwrite.
    ASSERT_TRUE(reader.ReadSymbols(symbols, error));
    // The offset is copied out while the reader is open; the section pointer is not used after
    // Close.
    const size_t symtab = reader.GetSectionByName(".symtab")->header.sh_offset;
    reader.Close();
    std::string bytes = ReadWholeFile(o);
    for (size_t i = 0; i < symbols.size(); ++i) {
        // A 32-bit symbol entry takes 16 bytes: name offset at 0, value at 4, size at 8. Symbol 5
        // thus starts 80 bytes into the table.
        char* entry = bytes.data() + symtab + 16 * i;
        if (symbols[i].name == "build_branch_str")
            std::memset(entry, 0xF0, 4); // the name offset
        // All four names contain "_str", so each gets the size 0x7F7F7F7F; the branch symbol has a
        // bad name offset too. With none of them usable, the result is the "Failed to get version"
        // text.
        if (symbols[i].name.find("_str") != std::string::npos)
            std::memset(entry + 8, 0x7F, 4); // the size
    }
    ASSERT_TRUE(WriteWholeFile(o, bytes));
    EXPECT_EQ(Version(o), std::make_pair(true, std::string("Failed to get version from this elf.")));
}

// On an ARM image the first "$m" symbol with value 0 hides every symbol after
// it; on other images it is an ordinary symbol.
TEST_F(ElfImages, MappingSymbolOnArmImages) {
    // The assembler makes Qm a local symbol with value 0. ELF places local symbols before global
    // ones, so it stands ahead of the four version symbols.
    const std::string o = Object("arm", std::string("__asm__(\"Qm = 0\");\n") + kShortSource);
    // The NULs on both sides confine the match to the complete name in the string table.
    const std::string mapped = Changed(o, std::string("\0Qm\0", 4), std::string("\0$m\0", 4));
    EXPECT_EQ(Version(mapped), std::make_pair(true, std::string("(SHORT)(S1)(SF)(ST)")));
    std::string bytes = ReadWholeFile(mapped);
    // The field is two bytes, low byte first: 40 + 0 * 256 = 40. Nothing else changes, so the
    // different result comes from the machine type alone.
    bytes[18] = 40; // e_machine: ARM
    bytes[19] = 0;
    ASSERT_TRUE(WriteWholeFile(mapped, bytes));
    ElfReader reader;
    ASSERT_TRUE(reader.Open(mapped));
    EXPECT_TRUE(reader.IsArm());
    EXPECT_EQ(Version(mapped), std::make_pair(true, std::string("Failed to get version from this elf.")));
}

// The symbols read agree with readelf's listing.
TEST_F(ElfImages, SymbolsAgreeWithReadelf) {
    const std::string o = Object("listing", std::string(kShortSource) + kLongSource);
    // -W keeps readelf from shortening long names to fit the line.
    const ProgramRun run = RunCommand("/usr/bin/readelf", {"-sW", o}, dir_.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> expected;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string num, value, size, type, bind, vis, ndx, name;
        fields >> num >> value >> size >> type >> bind >> vis >> ndx;
        // Keeps rows such as "5:". The heading "Num:" ends in a colon too, but does not start with
        // a digit.
        if (num.empty() || num.back() != ':' || !std::isdigit(uint8_t(num[0])))
            continue;
        // The name is the rest of the line and may be missing, as for the null symbol at index 0;
        // it then stays empty.
        std::getline(fields >> std::ws, name);
        // readelf prints the value in hexadecimal without a prefix, so "00000010" becomes "16",
        // the decimal form built from the reader's symbols below.
        expected.push_back(std::to_string(std::stoul(value, nullptr, 16)) + ' ' + size + ' ' + name);
    }
    ElfReader reader;
    ASSERT_TRUE(reader.Open(o));
    std::vector<ElfSymbol> symbols;
    std::string error;
    ASSERT_TRUE(reader.ReadSymbols(symbols, error));
    std::vector<std::string> read;
    for (const ElfSymbol& symbol : symbols)
        read.push_back(std::to_string(symbol.value) + ' ' + std::to_string(symbol.size) + ' ' + symbol.name);
    // The sources define eight symbols and the table starts with a null one, so at least nine must
    // be read. This also rules out two empty lists agreeing.
    EXPECT_GT(read.size(), 8u);
    EXPECT_EQ(read, expected);
}

// ReadElfLoadVersion compares the image's version with the dump's load information exactly,
// including case. Empty load information passes with a result of its own, and an error from
// reading the symbols becomes the check's message unchanged.
TEST_F(ElfImages, CheckResults) {
    const std::string o = Object("check", kShortSource);
    const std::string version = "(SHORT)(S1)(SF)(ST)";
    struct Case {
        std::string path, load;
        ElfVersionCheck::Result result;
        std::string message;
    };
    const std::vector<Case> cases = {
        {o, version, ElfVersionCheck::Result::Passed, "Pass version check."},
        {o, "(short)(S1)(SF)(ST)", ElfVersionCheck::Result::Different,
         "Fail version check (Versions of bin and elf are different)!"},
        {o, "", ElfVersionCheck::Result::PassedWithoutLoadInformation, "Pass version check (No load information)."},
        {dir_.File("missing.elf"), version, ElfVersionCheck::Result::Failed, "Could not open the elf file."},
        {Changed(o, std::string(".symtab\0", 8), std::string(".nosymt\0", 8)), version,
         ElfVersionCheck::Result::Failed, "Cannot find the .symtab section."},
    };
    for (const Case& c : cases) {
        const ElfVersionCheck check = ReadElfLoadVersion(c.path, c.load);
        EXPECT_EQ(check.result, c.result) << c.message;
        EXPECT_EQ(check.message, c.message);
    }
}
