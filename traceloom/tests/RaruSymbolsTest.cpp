// Function symbols from ".sym" text files and from ELF objects compiled here,
// read through libsymvault.so and compared with readelf; the function lookup.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "RaruFileBuilder.h"
#include "RaruSymbols.h"
#include "RunProgram.h"
#include "SharedLibrary.h"
#include "Symvault.h"
#include "ElfImageBuilder.h"
#include "TraceloomTestSupport.h"

namespace {
// Far longer than an ordinary symbol, to show that the ".sym" reader does not cut a name or split
// its line.
const std::string kLongName(600, 'n');

struct ElfFunction {
    uint32_t value = 0;
    uint32_t size = 0;
};

// The FUNC rows of `readelf -sW object`: name -> value (low bit cleared) and size.
std::map<std::string, ElfFunction> ReadelfFunctions(const std::string& object) {
    // The W option keeps readelf from shortening long names, which would otherwise not match the
    // names read from the image.
    const ProgramRun run = RunCommand("/usr/bin/readelf", {"-sW", object}, "/");
    std::map<std::string, ElfFunction> out;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string num, value, size, type, bind, vis, ndx, name;
        // Title lines, blank lines and symbols without a name do not fill all eight fields and
        // drop out here, together with every type other than FUNC.
        if (!(fields >> num >> value >> size >> type >> bind >> vis >> ndx >> name) || type != "FUNC")
            continue;
        // The value column is hexadecimal without a prefix and needs base 16. Base 0 for the size
        // takes decimal as well as 0x-prefixed numbers.
        out[name] = {static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 16)) & ~1u,
                     static_cast<uint32_t>(std::strtoul(size.c_str(), nullptr, 0))};
    }
    return out;
}

// Compiles source (C, or assembler when the name ends in ".s") with gcc -m32 -c.
std::string Compile(const TempDir& dir, const std::string& name, const std::string& source) {
    const std::string path = dir.File(name);
    WriteWholeFile(path, source);
    const std::string object = path + ".o";
    // -m32 is needed because a 64-bit image is refused. -fno-pic keeps the compiler's helper
    // functions for position-independent code out of the object, and -O0 keeps static functions
    // that could otherwise be inlined away.
    const ProgramRun run = RunCommand("/usr/bin/gcc", {"-m32", "-fno-pic", "-c", "-O0", "-o", object, path}, dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return object;
}

// Turns the list's two maps into the form of ReadelfFunctions so they can be compared by name.
// at() throws when a function has no size, so this fits only lists read from an ELF image.
std::map<std::string, ElfFunction> ListFunctions(const RARUJobList& list) {
    std::map<std::string, ElfFunction> out;
    for (const auto& [address, name] : list.functionByAddress)
        out[name] = {address, list.functionSize.at(name)};
    return out;
}
} // namespace

TEST(RaruSymbols, SymFileKeepsFunctionsUntilAShortLine) {
    RecordedTexts texts;
    TempDir dir;
    // The title line, the type D line and the indented line are skipped, while a small d counts as
    // a function, also with 0X, a tab and a carriage return. At 0x1000 the first name wins.
    // "0x4000 T" has no name and ends the reading, so the last line is not reached.
    const std::string text = "header line\n"
                             "0x1000 T fa\n"
                             "0X1800\td small_data_is_a_function\r\n"
                             "0x2000 D data_symbol\n"
                             "0x3000 t " + kLongName + "\n"
                             "0x1000 T duplicate\n"
                             "   0x9000 T indented_is_ignored\n"
                             "0x4000 T\n"
                             "0x5000 T after_the_short_line\n";
    WriteWholeFile(dir.File("f.sym"), text);
    RARUJobList list;
    list.ReadSymFile(dir.File("f.sym"));
    const std::map<uint32_t, std::string> expected = {
        {0x1000, "fa"}, {0x1800, "small_data_is_a_function"}, {0x3000, kLongName}};
    EXPECT_EQ(list.functionByAddress, RaruFunctionMap(expected.begin(), expected.end()));
    // A ".sym" file gives no sizes, so lookups in such a list depend on the 2 MiB limit.
    EXPECT_TRUE(list.functionSize.empty());
    EXPECT_EQ(texts.debug, std::vector<std::string>{"[RARU] duplicate function address\n"});
    EXPECT_TRUE(RecordedTexts::Boxes().empty());
}

TEST(RaruSymbols, MissingSymFileStillReadsTheBinFile) {
    RecordedTexts texts;
    TempDir dir;
    RaruFileBuilder b;
    b.SamplingPeriod(1).Record(1000, "TSK1", 0x1000);
    WriteWholeFile(dir.File("t.bin"), b.Version640());
    RARUJobList list;
    // "ELF" in capitals is not an ELF image: read as a (missing) ".sym" file.
    list.ReadFile(dir.File("image.ELF"), dir.File("t.bin"));
    // The failed symbol file is reported, but reading goes on with the bin file; its job then has
    // no function to find.
    EXPECT_EQ(RecordedTexts::Boxes(), std::vector<std::string>{"Failed to open sym file.\n"});
    EXPECT_EQ(JobsText(list), "TSK1:Unknown:0:1");
}

TEST(RaruSymbols, LookupBySizeOrTwoMebibytes) {
    RARUJobList list;
    // Three kinds of symbol: a size of 0x10 covers 0x1000 to 0x100F; a size of 0 sets no limit, so
    // "zero" reaches up to the next symbol; one missing from functionSize reaches 0x200000 bytes,
    // here to 0x101FFFFF.
    list.functionByAddress = {{0x1000, "sized"}, {0x8000, "zero"}, {0x10000000, "nosize"}};
    list.functionSize = {{"sized", 0x10}, {"zero", 0}};
    struct Case {
        uint32_t address;
        const char* function; // "" for none
    } cases[] = {
        {0x0FFF, ""},           {0x1000, "sized"},     {0x100F, "sized"},         {0x1010, ""},
        {0x8000, "zero"},       {0x0FFFFFFF, "zero"},  {0x10000000, "nosize"},    {0x101FFFFF, "nosize"},
        {0x10200000, ""},       {0xFFFFFFFF, ""},
    };
    for (const Case& c : cases) {
        const auto it = list.FindFunction(c.address);
        EXPECT_EQ(it == list.functionByAddress.end() ? std::string() : it->second, c.function) << c.address;
    }
    // The reader finds the same functions for samples at these addresses,
    // visited forwards, backwards and twice (one job each: the tasks alternate).
    RaruFileBuilder b;
    b.SamplingPeriod(1).StartTimes(10, 0);
    std::vector<const Case*> order;
    for (const Case& c : cases)
        order.push_back(&c);
    // The walk turns round at 0xFFFFFFFF, so that address is sampled twice in a row. Going both
    // ways makes sure that a result does not depend on the address looked up before it.
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it)
        order.push_back(&*it);
    uint32_t time = 1000;
    for (const Case* c : order) {
        // Times are multiples of 1000, so the odd ones give TSKA and the even ones TSKB.
        // Neighbours then never merge, and job i belongs to sample i.
        b.Record(time, time % 2000 ? "TSKA" : "TSKB", c->address);
        time += 1000;
    }
    TempDir dir;
    WriteWholeFile(dir.File("t.bin"), b.Version640());
    // Only the bin file is read here, so that the symbols and sizes set by hand above stay in the
    // list.
    list.ReadBinFile(dir.File("t.bin"));
    ASSERT_EQ(list.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const std::string expected = *order[i]->function ? order[i]->function : "Unknown";
        EXPECT_EQ(list.FunctionNameOf(list[i]), expected) << order[i]->address;
    }
    RARUJobList none;
    EXPECT_EQ(none.FindFunction(5), none.functionByAddress.end());
}

TEST(RaruSymbols, ReaderFindsTheLookupsFunctionsAmongManySymbols) {
    // A dense run of symbols, a sparse run with gaps wider than 2 MiB and
    // two far away: samples just below, at, inside and past every start.
    std::vector<uint32_t> starts;
    for (uint32_t i = 0; i < 300; ++i)
        starts.push_back(0x10000 + i * 8);
    for (uint32_t i = 1; i <= 40; ++i)
        starts.push_back(0x200000 + i * i * 0x1000);
    starts.push_back(0x7FFFFFF0);
    starts.push_back(0xFFFFFFF0);
    std::string symbols;
    std::vector<uint32_t> addresses = {0, 0xFFFF, 0xFFFFFFFF};
    for (uint32_t start : starts) {
        char line[64];
        std::snprintf(line, sizeof line, "0x%X T f_%X\n", start, start);
        symbols += line;
        // Each offset probes an edge: just below the start, the start itself, inside, 8 bytes on
        // where the next dense symbol begins, the last address within 2 MiB and the first one
        // beyond. The sums wrap at 32 bits, so 0xFFFFFFF0 + 0x1FFFFF becomes 0x1FFFEF, one more
        // address to look up.
        for (uint32_t offset : {-1u, 0u, 1u, 7u, 8u, 0x1FFFFFu, 0x200000u})
            addresses.push_back(start + offset);
    }
    RaruFileBuilder b;
    b.SamplingPeriod(1).StartTimes(10, 0);
    // The tasks alternate so that no two samples merge; the loop below relies on list[i] being the
    // job of addresses[i].
    for (size_t i = 0; i < addresses.size(); ++i)
        b.Record(static_cast<uint32_t>(1000 * (i + 1)), i % 2 ? "TSKA" : "TSKB", addresses[i]);
    RARUJobList list;
    ReadBytes(list, b.Version640(), symbols);
    ASSERT_EQ(list.functionByAddress.size(), starts.size());
    ASSERT_EQ(list.size(), addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i) {
        // FindFunction is the reference here, its own results being fixed by the test before this
        // one. The reader has to agree with it for every sample.
        const auto it = list.FindFunction(addresses[i]);
        EXPECT_EQ(list.FunctionNameOf(list[i]), it == list.functionByAddress.end() ? "Unknown" : it->second)
            << std::hex << addresses[i];
    }
}

TEST(RaruSymbols, ElfObjectsMatchReadelf) {
    TempDir dir;
    const std::string longName(200, 'L');
    // beta is static and data_value is no function, so the comparison shows that local functions
    // are listed and data is left out.
    const std::string c = Compile(dir, "code.c",
                                  "int alpha(int x) { return x + 1; }\n"
                                  "static int beta(int x) { return x * alpha(x); }\n"
                                  "int " + longName + "(void) { return beta(2); }\n"
                                  "int data_value = 3;\n");
    // A function at an odd address is stored at the even one below.
    const std::string s = Compile(dir, "odd.s",
                                  ".text\n.byte 0x90\n.globl oddfn\n.type oddfn, @function\n"
                                  "oddfn:\nret\n.size oddfn, .-oddfn\n");
    for (const std::string& object : {c, s}) {
        SCOPED_TRACE(object);
        // ReadFile takes the ELF route by the ".elf" ending, so the object has to be renamed. The
        // file size in the name keeps the two images apart.
        const std::string image = dir.File("image_" + std::to_string(object.size()) + ".elf");
        std::rename(object.c_str(), image.c_str());
        const auto expected = ReadelfFunctions(image);
        ASSERT_FALSE(expected.empty());
        RecordedTexts texts;
        RARUJobList list;
        TempDir empty;
        // A bin file with a header and no records lets ReadFile run to its end without adding jobs
        // or failing on a missing file.
        WriteWholeFile(empty.File("t.bin"), RaruFileBuilder().SamplingPeriod(1).Version640());
        list.ReadFile(image, empty.File("t.bin"));
        const auto read = ListFunctions(list);
        // Equal counts together with the search for each expected name rule out extra functions as
        // well as missing ones.
        EXPECT_EQ(read.size(), expected.size());
        for (const auto& [name, function] : expected) {
            const auto found = read.find(name);
            ASSERT_NE(found, read.end()) << name;
            EXPECT_EQ(found->second.value, function.value) << name;
            EXPECT_EQ(found->second.size, function.size) << name;
        }
        EXPECT_TRUE(texts.debug.empty());
    }
}

TEST(RaruSymbols, SymvaultAsksForRoomAndRefusesBadIndexes) {
    TempDir dir;
    // The name of 150 characters is chosen to be longer than the first buffer length of 128
    // offered below, but to fit the real array of 160.
    const std::string object = Compile(dir, "f.c", "int " + std::string(150, 'q') + "(void) { return 0; }\n");
    SharedLibraryHandle library = LoadSharedLibrary(SymvaultPath());
    ASSERT_TRUE(library);
    const auto open = SharedLibraryFunction<decltype(&symvOpenFile)>(library, "symvOpenFile");
    const auto init = SharedLibraryFunction<decltype(&symvInitFunctionSymbols)>(library, "symvInitFunctionSymbols");
    const auto get = SharedLibraryFunction<decltype(&symvGetFunctionSymbol)>(library, "symvGetFunctionSymbol");
    const auto close = SharedLibraryFunction<decltype(&symvCloseFile)>(library, "symvCloseFile");
    ASSERT_TRUE(open && init && get && close);
    unsigned count = 0;
    EXPECT_FALSE(init(&count)); // nothing open
    open(object.c_str(), 1);
    ASSERT_TRUE(init(&count));
    ASSERT_EQ(count, 1u);
    char name[160];
    unsigned length = 128;
    uint32_t address = 7, size = 7;
    // The length is both input and output: 128 is too small, so the call fails and stores the room
    // needed, 150 characters and the terminator. The next call passes that 151 straight back and
    // succeeds.
    EXPECT_FALSE(get(0, name, &length, &address, &size));
    EXPECT_EQ(length, 151u);
    EXPECT_TRUE(get(0, name, &length, &address, &size));
    EXPECT_EQ(std::string(name), std::string(150, 'q'));
    length = 128;
    // A bad index fails too, but leaves the length alone. That is how a caller tells it from a
    // buffer that is too small, and why the length is set anew before the call.
    EXPECT_FALSE(get(1, name, &length, &address, &size));
    EXPECT_EQ(length, 128u);
    close();
    // Closing drops the open file, so the state is the same as before the first open. An open that
    // fails, as below, also leaves nothing for init to read.
    EXPECT_FALSE(init(&count));
    open((dir.Path() + "/absent.o").c_str(), 1);
    EXPECT_FALSE(init(&count));
    close();
    // The four function pointers lead into the library, so it may be released only after the last
    // call through them.
    FreeSharedLibrary(library);
}

TEST(RaruSymbols, WithoutSymvaultNoFunctionNames) {
    RecordedTexts texts;
    TempDir dir;
    // The temporary folder holds no library, so loading fails before the image is looked at; the
    // image does not exist either, and yet only one text is recorded.
    SetSymvaultFolder(dir.Path());
    RARUJobList list;
    list.ReadElfFile(dir.File("image.elf"));
    // The setting is changed back ahead of the checks, because a failing ASSERT leaves the test at
    // once and would keep the folder for the tests after it.
    SetSymvaultFolder("");
    EXPECT_TRUE(list.functionByAddress.empty());
    ASSERT_EQ(texts.debug.size(), 1u);
    EXPECT_EQ(texts.debug[0], "\n Failed to load Symvault.dll: error: 2");
}

// An image whose symbols cannot be read, or that names no function, says so
// with its path instead of leaving every function "Unknown" without a word;
// an image of another machine than ARM keeps its names and says that they
// may not fit. One damage each to a small image made byte by byte.
TEST(RaruSymbols, EachDamagedElfImageIsReported) {
    using B = ElfImageBuilder;
    TempDir dir;
    const std::string path = dir.File("image.elf");
    // The path ends the message, so every case writes its image to the same file and this one text
    // serves them all.
    const std::string damaged = kRaruElfDamaged + path;
    const B good;
    // Starts from a new good image each time, so that a case carries its own damage only and
    // nothing from the one before.
    const auto changed = [&](auto change) {
        B image;
        change(image);
        return image.bytes;
    };
    const auto section = [&](size_t index, size_t field, uint32_t value) {
        return changed([&](B& image) { image.SetSection32(index, field, value); });
    };
    // Lies beyond the end of the image whether it is used as an offset or as a size.
    const uint32_t past = static_cast<uint32_t>(good.bytes.size() + 4096);
    char otherMachine[160];
    // The number has to be the machine value that the last case writes into the header, since the
    // message quotes it.
    std::snprintf(otherMachine, sizeof otherMachine, kRaruElfOtherMachineFormat, 62u);
    const struct {
        const char* name;
        std::string bytes;
        std::string box;
        size_t functions;
    } cases[] = {
        {"empty", "", damaged, 0},
        {"one byte", "\x7f", damaged, 0},
        {"header cut short", good.bytes.substr(0, 30), damaged, 0},
        {"64-bit class", changed([](B& i) { i.bytes[B::kEiClass] = 2; }), damaged, 0},
        {"no byte order", changed([](B& i) { i.bytes[B::kEiData] = 0; }), damaged, 0},
        {"section table past the end", changed([&](B& i) { i.Set32(B::kEShoff, past); }), damaged, 0},
        {"section table cut", good.bytes.substr(0, good.sectionHeaders + 2 * B::kSectionHeaderSize + 7), damaged,
         0},
        {"section header size wrong", changed([](B& i) { i.Set16(B::kEShentsize, 20); }), damaged, 0},
        {"section names index out of range", changed([](B& i) { i.Set16(B::kEShstrndx, 50); }), damaged, 0},
        {"symbol table past the end", section(B::kSymtab, B::kShOffset, past), damaged, 0},
        {"symbol table longer than the file", section(B::kSymtab, B::kShSize, past), damaged, 0},
        {"symbol entry size 0", section(B::kSymtab, B::kShEntsize, 0), damaged, 0},
        {"symbol entry size 8", section(B::kSymtab, B::kShEntsize, 8), damaged, 0},
        {"string table past the end", section(B::kStrtab, B::kShOffset, past), damaged, 0},
        {"empty string table", section(B::kStrtab, B::kShSize, 0), damaged, 0},
        {"names outside the string table", changed([](B& i) {
             // Both symbols get a name offset outside the table, because the report is for an
             // image that yields no function name at all.
             i.Set32(i.SymbolField(1, 0), 0x7FFF);
             i.Set32(i.SymbolField(2, 0), 0x7FFF);
         }),
         damaged, 0},
        {"no function symbols", changed([](B& i) {
             // The byte holds the binding in its high half and the type in its low half: 0x11 is a
             // global object, where a global function would be 0x12.
             i.bytes[i.SymbolField(1, 12)] = 0x11; // global objects
             i.bytes[i.SymbolField(2, 12)] = 0x11;
         }),
         damaged, 0},
        {"another machine", changed([](B& i) { i.Set16(B::kEMachine, 62); }), otherMachine + path, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedTexts texts;
        ASSERT_TRUE(WriteWholeFile(path, c.bytes));
        RARUJobList list;
        list.ReadElfFile(path);
        EXPECT_EQ(list.functionByAddress.size(), c.functions);
        // Comparing the whole list asks for exactly one box, so a damaged image must not be
        // reported a second time by a later step.
        EXPECT_EQ(RecordedTexts::Boxes(), std::vector<std::string>{c.box});
    }
    // The whole image: both names, no word.
    RecordedTexts texts;
    // The last case left its altered image in the file, so the good one has to be written again
    // before this read.
    ASSERT_TRUE(WriteWholeFile(path, good.bytes));
    RARUJobList list;
    list.ReadElfFile(path);
    EXPECT_EQ(list.functionByAddress, RaruFunctionMap({{0x1000, "alpha"}, {0x2000, "beta"}}));
    EXPECT_TRUE(RecordedTexts::Boxes().empty());
}

TEST(RaruSymbols, SymvaultIsFoundBesideTheExecutable) {
    const std::string path = SymvaultPath();
    ASSERT_FALSE(path.empty());
    // An absolute path means that the library is found whatever the working directory is.
    EXPECT_EQ(path.front(), '/');
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "libsymvault.so");
}
