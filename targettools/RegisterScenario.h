#pragma once
// Register scenarios (CScenarioPage's logic without its window): named sets
// of registers with their golden values, one text file per scenario in one
// folder per chip under the scenario root; the result files of the five
// temporary slots ("<chip>/tmp/<scenario>_tmpN.txt"); Load and the textual
// Compare; and the reader that fills the current values from the target.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "RegisterAccess.h"

struct ScenarioRegister {
    std::string type;
    uint32_t address = 0;
    std::string acronym;
    std::string description;
    std::string golden; // without "0b"
    uint32_t currentValue = 0;
    std::string currentText;
    bool isBinary = false;
    bool operator==(const ScenarioRegister&) const = default;
};

struct Scenario {
    std::string name;
    std::vector<ScenarioRegister> registers;
};

// Chip name -> its scenarios.
using ScenarioChipMap = std::map<std::string, std::vector<Scenario>>;

// The registers of one scenario file. The register type starts empty for
// each file; "[type]" lines set it for the register lines after them.
std::vector<ScenarioRegister> ParseScenarioText(std::string_view content);

// Every folder under root is a chip; its "*.txt" files (by name) are its
// scenarios, read at once. Chip and scenario names are single path
// components (entries with a separator are never made by a listing).
ScenarioChipMap ScanScenarioRoot(const std::string& root);

// The scenario file and the result file of slot 1..5.
std::string ScenarioFilePath(const std::string& root, const std::string& chip, const std::string& scenario);
std::string ScenarioResultPath(const std::string& root, const std::string& chip, const std::string& scenario,
                               int slot);

// The result file's content: the scenario file's lines (trimmed at the
// right), each register line padded to the value column and followed by
// its current text (row order). The column is 140 until a line holding
// "Current_Value" moves it to that word's position.
std::string BuildScenarioResult(std::string_view scenarioContent,
                                const std::vector<std::string>& currentTexts);
// Writes the result file of the slot (the chip's "tmp" folder made when
// needed); false, nothing written, when a file cannot be opened.
bool SaveScenarioResult(const std::string& root, const std::string& chip, const std::string& scenario,
                        int slot, const std::vector<std::string>& currentTexts);

// The value texts of a result file in order (the text after the last blank
// of each register line, a leading "0b" removed).
std::vector<std::string> ReadScenarioResultTexts(std::string_view content);
// Takes the loaded texts as the registers' current texts and values; a text
// that is neither "0x..." nor 32 binary digits clears both. Rows beyond the
// texts keep their text (the list cell was not written).
void ApplyScenarioTexts(std::vector<ScenarioRegister>& registers, const std::vector<std::string>& texts);

// The rows whose current text differs from the golden value: empty current
// texts and "NA" goldens are never marked, underscores are ignored, a
// lower-case 'x' of the golden value matches anything.
std::vector<int> CompareScenario(const std::vector<ScenarioRegister>& registers);

// The scenario root of this installation: "RegisterRW/" in the program
// folder, seeded from a "RegisterRW" folder beside the executable when the
// program folder has none yet. Empty when there is no program folder.
std::string ScenarioRootFolder(const std::string& programFolder, const std::string& executableFolder);

// The current values and texts emptied (the start of a read).
void ClearScenarioValues(std::vector<ScenarioRegister>& registers);
// The scenario page's reader (on its worker), over a copy of the
// registers: each in order until it answers; value(n, word, text) after each
// successful read while the flag is still set (any thread: the page hands it
// to the UI thread).
using ScenarioValueSink = std::function<void(size_t row, uint32_t value, const std::string& text)>;
void ReadScenarioThread(RegisterWorker& worker, RegisterRWSheet& sheet,
                        std::vector<ScenarioRegister> registers, int retryMs, const ScenarioValueSink& value);

struct ScenarioTexts {
    static constexpr const char* kMissingResult = "File doesn't exist.\n%s";
    static constexpr const char* kTempSlotFormat = "tmp %d";
    static constexpr int kSlots = 5;
    static constexpr size_t kDefaultValueColumn = 140;
};
