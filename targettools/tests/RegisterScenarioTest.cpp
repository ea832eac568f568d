// Register scenarios over hand-made chip folders: parsing, the result file
// byte for byte, Load and the textual Compare.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "RegisterScenario.h"
#include "TempDir.h"

namespace {

// Eight input lines yield three registers: comments, type lines and lines without both quoted
// fields and a golden value are dropped without an error. A bracketed type applies to the
// registers below it until the next one replaces it.
TEST(RegisterScenarioParse, RegisterLinesTypesAndBinaryGoldens) {
    // Addresses are hexadecimal with or without 0x, and underscores in them are skipped. Blanks
    // and tabs both separate fields, and whatever follows the golden value is ignored.
    const std::string text = "// header\n"
                             "[Clock]\n"
                             "0x1000_0000 \"CTRL\" \"control word\" 0x0000_00xx ignored\n"
                             "\t10000004\t\"STAT\"  \"status\"   0b0000_0000_0000_0000_0000_0000_0000_0001\n"
                             "10000008 \"ONLYONE\"\n"
                             "lonely\n"
                             "[Power]\n"
                             "2000 \"PWR\" \"\" NA\n";
    const std::vector<ScenarioRegister> regs = ParseScenarioText(text);
    ASSERT_EQ(regs.size(), 3u);
    EXPECT_EQ(regs[0].type, "Clock");
    EXPECT_EQ(regs[0].address, 0x10000000u);
    EXPECT_EQ(regs[0].acronym, "CTRL");
    EXPECT_EQ(regs[0].description, "control word");
    // The golden value stays text because its x digits are wildcards that no number could hold.
    // The 0x prefix is kept, whereas 0b is cut off and survives only as isBinary.
    EXPECT_EQ(regs[0].golden, "0x0000_00xx");
    EXPECT_FALSE(regs[0].isBinary);
    EXPECT_EQ(regs[1].golden, "0000_0000_0000_0000_0000_0000_0000_0001");
    EXPECT_TRUE(regs[1].isBinary);
    EXPECT_EQ(regs[2].type, "Power");
    EXPECT_EQ(regs[2].golden, "NA");
    // Each file starts without a type.
    EXPECT_EQ(ParseScenarioText("3000 \"A\" \"b\" 0x0000_0000\n")[0].type, "");
}

// Builds a register as it stands after a read, with the value formatted in the notation of its
// golden text. With read set to false the text stays empty, and that empty text, not the value 0,
// marks the register as unread.
ScenarioRegister ReadRegister(const char* golden, uint32_t value, bool binary = false, bool read = true) {
    ScenarioRegister reg;
    reg.golden = golden;
    reg.isBinary = binary;
    reg.currentValue = value;
    reg.currentText = read ? RegisterValueText::Format(value, binary) : std::string();
    return reg;
}

TEST(RegisterScenarioCompare, GoldenValuesTextually) {
    // The position in this list is the index that CompareScenario reports. Entry 1 reads
    // 0x0000_01AB, whose 1 meets a fixed 0 of the golden value. In entry 8 the golden 0x1234
    // agrees with the start of 0x12340000, so only the length check can tell them apart.
    const std::vector<ScenarioRegister> regs = {
        ReadRegister("0x0000_00xx", 0x000000AB),                          // 0 wildcard match
        ReadRegister("0x0000_00xx", 0x000001AB),                          // 1 upper digits differ
        ReadRegister("0x0000_00ab", 0x000000AB),                          // 2 lower-case letters never match
        ReadRegister("NA", 0x12345678),                                   // 3 never marked
        ReadRegister("0x1234_5678", 0, false, false),                     // 4 not read: never marked
        ReadRegister("0000_0000_0000_0000_0000_0000_0000_0001", 1, true), // 5 binary match
        ReadRegister("0000_0000_0000_0000_0000_0000_0000_0001", 3, true), // 6 binary differs
        ReadRegister("0x12345678", 0x12345678),                           // 7 underscores ignored
        ReadRegister("0x1234", 0x12340000),                               // 8 length differs
    };
    EXPECT_EQ(CompareScenario(regs), (std::vector<int>{1, 2, 6, 8}));
}

// A header comment with "Current_Value" at column 100, a type line, two
// register lines (one with trailing blanks) and an empty line.
const std::string kScenarioFile = "// Address   Acronym   Description" + std::string(100 - 34, ' ') +
                                  "Current_Value\n"
                                  "[Clock]\n"
                                  "10000000 \"CTRL\" \"control\" 0x0000_00xx   \n"
                                  "\n"
                                  "10000004 \"STAT\" \"status\" NA\n";

// Each text goes to the next register line in order, while the header, type and empty lines are
// copied without using one up. Trailing blanks of a register line are removed before padding,
// otherwise the values would not line up.
TEST(RegisterScenarioSave, ValueColumnFromTheHeaderOrDefault) {
    const std::string header = kScenarioFile;
    const size_t column = header.find("Current_Value");
    // Guards the fixture: the header's 34 characters and 66 blanks must put the title at 100, or
    // the paddings below would be wrong.
    ASSERT_EQ(column, 100u);
    const std::vector<std::string> texts = {"0x0000_0012", "0x8000_0000"};
    // The first register line has 37 characters without its trailing blanks, so it gets 63 blanks;
    // the second has 27 and gets 73.
    const std::string pad100a(100 - std::string("10000000 \"CTRL\" \"control\" 0x0000_00xx").size(), ' ');
    const std::string pad100b(100 - std::string("10000004 \"STAT\" \"status\" NA").size(), ' ');
    EXPECT_EQ(BuildScenarioResult(kScenarioFile, texts),
              header.substr(0, header.find('\n') + 1) + "[Clock]\n" +
                  "10000000 \"CTRL\" \"control\" 0x0000_00xx" + pad100a + "0x0000_0012\n\n" +
                  "10000004 \"STAT\" \"status\" NA" + pad100b + "0x8000_0000\n");
    // Without a Current_Value header the column falls back to 140, so this line of 22 characters
    // gets 118 blanks.
    const std::string plain = "10000000 \"CTRL\" \"c\" NA\n";
    EXPECT_EQ(BuildScenarioResult(plain, {"0x0000_0001"}),
              "10000000 \"CTRL\" \"c\" NA" + std::string(140 - 22, ' ') + "0x0000_0001\n");
    // A line longer than the column gets the text without a separator.
    const std::string longLine = "1 \"A\" \"" + std::string(150, 'd') + "\" NA";
    // The line is 161 characters long, already past column 140, so the padding is zero.
    EXPECT_EQ(BuildScenarioResult(longLine + "\n", {"0x0000_0001"}), longLine + "0x0000_0001\n");
}

// Follows one scenario through the whole cycle on disk: scan, save to a slot, read the texts back
// and apply them to the scanned registers.
TEST(RegisterScenarioFolders, ScanSaveLoadOverChipFolders) {
    TempDir dir;
    // The root ends with a slash, since folder names are appended to it directly.
    const std::string root = dir.Path() + "/RegisterRW/";
    ::mkdir(root.c_str(), 0755);
    ::mkdir((root + "ChipA").c_str(), 0755);
    ::mkdir((root + "Empty").c_str(), 0755);
    // Boot is written before Alpha, so the order checked below comes from sorting by name and not
    // from creation.
    WriteWholeFile(root + "ChipA/Boot.txt", kScenarioFile);
    WriteWholeFile(root + "ChipA/Alpha.txt", "[T]\n1 \"A\" \"a\" NA\n");
    WriteWholeFile(root + "ChipA/notes.md", "not a scenario");
    // Read after Alpha and Boot, whose types must not carry over.
    WriteWholeFile(root + "ChipA/Zed.txt", "5 \"Z\" \"z\" NA\n");
    WriteWholeFile(root + "Empty/readme", "x");

    ScenarioChipMap chips = ScanScenarioRoot(root);
    // Two entries mean that a folder without any .txt scenario still counts as a chip, with an
    // empty list.
    ASSERT_EQ(chips.size(), 2u);
    ASSERT_EQ(chips["ChipA"].size(), 3u);
    EXPECT_EQ(chips["ChipA"][0].name, "Alpha");
    EXPECT_EQ(chips["ChipA"][1].name, "Boot");
    EXPECT_EQ(chips["ChipA"][1].registers.size(), 2u);
    ASSERT_EQ(chips["ChipA"][2].registers.size(), 1u);
    EXPECT_EQ(chips["ChipA"][2].registers[0].type, "");
    EXPECT_TRUE(chips["Empty"].empty());

    // A slot never saved.
    const std::string slot2 = ScenarioResultPath(root, "ChipA", "Boot", 2);
    EXPECT_EQ(slot2, root + "ChipA/tmp/Boot_tmp2.txt");
    struct stat st {};
    // Working out a slot's path must not create its file.
    EXPECT_NE(::stat(slot2.c_str(), &st), 0);

    // The test never makes ChipA/tmp, so saving has to create that folder itself.
    ASSERT_TRUE(SaveScenarioResult(root, "ChipA", "Boot", 2,
                                   {"0x0000_0012", "0001_0000_0000_0000_0000_0000_0000_0000"}));
    const std::vector<std::string> texts = ReadScenarioResultTexts(ReadWholeFile(slot2));
    EXPECT_EQ(texts, (std::vector<std::string>{"0x0000_0012", "0001_0000_0000_0000_0000_0000_0000_0000"}));
    // A reference, so that applying the texts changes the registers held in the chip map.
    std::vector<ScenarioRegister>& regs = chips["ChipA"][1].registers;
    ApplyScenarioTexts(regs, texts);
    EXPECT_EQ(regs[0].currentValue, 0x12u);
    // The text has 32 binary digits with only bit 28 set, which gives 0x10000000.
    EXPECT_EQ(regs[1].currentValue, 0x10000000u);
    // Unreadable texts must clear what the previous call stored: 0x12 goes back to 0 with an empty
    // text, the state that Compare treats as not read.
    ApplyScenarioTexts(regs, {"garbage", "0b"});
    EXPECT_EQ(regs[0].currentText, "");
    EXPECT_EQ(regs[0].currentValue, 0u);
    // ChipA has no scenario of this name to build a result from, so saving reports failure.
    EXPECT_FALSE(SaveScenarioResult(root, "ChipA", "Missing", 1, {}));
}

// The program folder starts without a RegisterRW folder, so the one beside the executable is
// copied there, chip subfolders and file contents included.
TEST(RegisterScenarioFolders, RootSeededFromBesideTheExecutable) {
    TempDir dir;
    const std::string exe = dir.Path() + "/bin";
    ::mkdir(exe.c_str(), 0755);
    ::mkdir((exe + "/RegisterRW").c_str(), 0755);
    ::mkdir((exe + "/RegisterRW/ChipX").c_str(), 0755);
    WriteWholeFile(exe + "/RegisterRW/ChipX/S.txt", "1 \"A\" \"a\" NA\n");
    const std::string program = dir.Path() + "/program";
    ::mkdir(program.c_str(), 0755);
    const std::string root = ScenarioRootFolder(program, exe);
    EXPECT_EQ(root, program + "/RegisterRW/");
    EXPECT_EQ(ReadWholeFile(root + "ChipX/S.txt"), "1 \"A\" \"a\" NA\n");
    // With no program folder there is no place for a root, and the empty result says so.
    EXPECT_EQ(ScenarioRootFolder("", exe), "");
}

} // namespace
