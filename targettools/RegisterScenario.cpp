/*
 * Loads register scenarios from text files, fills their current values from the target or from
 * saved results, and compares those with the golden values. ScanScenarioRoot parses the files into
 * a map by chip; ReadScenarioThread then reads the registers on a worker and reports value texts
 * by row index. SaveScenarioResult merges such texts into a copy of the scenario file, and
 * ReadScenarioResultTexts with ApplyScenarioTexts brings them back for CompareScenario. Row order
 * alone links texts to registers, so lists and files must keep the same order.
 */
#include "RegisterScenario.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// An unreadable file gives an empty text, and so a scenario without registers rather than an
// error. Binary mode keeps the bytes as stored; the line functions remove the '\r' characters at
// line ends.
std::string ScenarioFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool ScenarioBracketLine(const std::string& line) {
    // The size test comes first because front and back need a non-empty string. "[]" passes and
    // sets an empty type.
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// A line that is no comment, no type line and not empty: a register line
// (for the result file, counted on the line trimmed at the right).
bool ScenarioCommentLine(const std::string& line) {
    return line.rfind("//", 0) == 0;
}

// The left side is kept, since BuildScenarioResult counts columns from the start of the line.
std::string ScenarioRightTrimmed(std::string line) {
    while (!line.empty() &&
           (line.back() == ' ' || line.back() == '\r' || line.back() == '\n' || line.back() == '\t'))
        line.pop_back();
    return line;
}
} // namespace

std::vector<ScenarioRegister> ParseScenarioText(std::string_view content) {
    std::vector<ScenarioRegister> registers;
    std::string type;
    for (const std::string& raw : SplitRegisterFileLines(content)) {
        const std::string line = NormalizeRegisterLine(raw);
        if (line.empty() || ScenarioCommentLine(line))
            continue;
        if (ScenarioBracketLine(line)) {
            type = line.substr(1, line.size() - 2);
            continue;
        }
        const size_t blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        std::string address = line.substr(0, blank);
        if (address.size() >= 2 && address[0] == '0' && (address[1] == 'x' || address[1] == 'X'))
            address.erase(0, 2);
        address.erase(std::remove(address.begin(), address.end(), '_'), address.end());
        // Each search starts after the previous quote and passes npos on, so testing q4 alone
        // proves that all four quotes exist. In 1000_0000 "CTRL" "Main control" 0x0000_0001 the
        // pairs enclose CTRL and Main control; blanks inside quotes are kept.
        const size_t q1 = line.find('"', blank);
        const size_t q2 = q1 == std::string::npos ? q1 : line.find('"', q1 + 1);
        const size_t q3 = q2 == std::string::npos ? q2 : line.find('"', q2 + 1);
        const size_t q4 = q3 == std::string::npos ? q3 : line.find('"', q3 + 1);
        if (q4 == std::string::npos)
            continue;
        ScenarioRegister reg;
        reg.type = type;
        reg.address = RegisterValueText::ParseHex(address);
        reg.acronym = line.substr(q1 + 1, q2 - q1 - 1);
        reg.description = line.substr(q3 + 1, q4 - q3 - 1);
        // The golden value is the first token after the last quote, and anything behind it is
        // ignored. With nothing there, golden stays empty and the register is still added.
        size_t pos = line.find_first_not_of(' ', q4 + 1);
        if (pos != std::string::npos) {
            const size_t end = std::min(line.find(' ', pos), line.size());
            reg.golden = line.substr(pos, end - pos);
        }
        // Only the binary prefix is removed. "0x" stays because RegisterValueText::Hex writes it
        // too and CompareScenario compares the texts character by character.
        if (reg.golden.rfind("0b", 0) == 0) {
            reg.golden.erase(0, 2);
            reg.isBinary = true;
        }
        registers.push_back(std::move(reg));
    }
    return registers;
}

ScenarioChipMap ScanScenarioRoot(const std::string& root) {
    ScenarioChipMap chips;
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable root from throwing; it gives an empty
    // map.
    if (root.empty() || !fs::is_directory(root, ec))
        return chips;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, ec)) {
        std::error_code typeError;
        if (!entry.is_directory(typeError))
            continue;
        const std::string chip = entry.path().filename().string();
        std::vector<std::string> names;
        std::error_code listError;
        for (const fs::directory_entry& file : fs::directory_iterator(entry.path(), listError)) {
            const std::string name = file.path().filename().string();
            std::error_code fileError;
            // More than four characters are needed, so a file named just ".txt" is no scenario.
            // Subfolders are not entered, which keeps the results under "tmp" out of the list.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0 &&
                file.is_regular_file(fileError))
                names.push_back(name.substr(0, name.size() - 4));
        }
        // A directory listing has no defined order, so the names are sorted to give the same list
        // each time.
        std::sort(names.begin(), names.end());
        // The lookup creates the entry, so a chip folder without scenario files still appears,
        // with an empty list.
        std::vector<Scenario>& scenarios = chips[chip];
        for (const std::string& name : names)
            scenarios.push_back(
                {name, ParseScenarioText(ScenarioFileText(ScenarioFilePath(root, chip, name)))});
    }
    return chips;
}

std::string ScenarioFilePath(const std::string& root, const std::string& chip, const std::string& scenario) {
    // No separator is put after root, so it must end in '/', as the path from ScenarioRootFolder
    // does.
    return root + chip + "/" + scenario + ".txt";
}

std::string ScenarioResultPath(const std::string& root, const std::string& chip, const std::string& scenario,
                               int slot) {
    // For chip "A", scenario "boot" and slot 2 this gives root + "A/tmp/boot_tmp2.txt". The slot
    // is not checked against the range 1 to 5.
    return root + chip + "/tmp/" + scenario + "_tmp" + std::to_string(slot) + ".txt";
}

std::string BuildScenarioResult(std::string_view scenarioContent,
                                const std::vector<std::string>& currentTexts) {
    std::string out;
    size_t column = ScenarioTexts::kDefaultValueColumn;
    size_t row = 0;
    for (const std::string& raw : SplitRegisterFileLines(scenarioContent)) {
        std::string line = ScenarioRightTrimmed(raw);
        // The heading is searched in every line, comments included, and moves the column for its
        // own line and those after it.
        const size_t mark = line.find("Current_Value");
        if (mark != std::string::npos)
            column = mark;
        // The normalized copy serves to classify the line; the output keeps the original
        // indentation and tabs. A tab counts as one character for the column.
        const std::string normal = NormalizeRegisterLine(line);
        if (!normal.empty() && !ScenarioCommentLine(line) && !ScenarioBracketLine(normal)) {
            // With the column at 140, a line of 30 characters gets 110 blanks, so the values line
            // up under their heading.
            if (line.size() < column)
                line.append(column - line.size(), ' ');
            // Rows without a text are still padded and counted, so the following rows keep their
            // index.
            if (row < currentTexts.size())
                line += currentTexts[row];
            ++row;
        }
        out += line;
        out += '\n';
    }
    return out;
}

bool SaveScenarioResult(const std::string& root, const std::string& chip, const std::string& scenario,
                        int slot, const std::vector<std::string>& currentTexts) {
    // The mkdir result below is not tested, since the folder usually exists already; if it really
    // cannot be made, opening the result file fails instead.
    if (root.empty())
        return false;
    ::mkdir((root + chip + "/tmp").c_str(), 0755);
    // The scenario is opened before the result file is truncated, so a missing scenario leaves an
    // earlier result of this slot untouched.
    std::ifstream in(ScenarioFilePath(root, chip, scenario), std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    std::ofstream out(ScenarioResultPath(root, chip, scenario, slot), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << BuildScenarioResult(text.str(), currentTexts);
    // Flushing here brings buffered write errors into the stream state, so they are returned as
    // false.
    return static_cast<bool>(out.flush());
}

std::vector<std::string> ReadScenarioResultTexts(std::string_view content) {
    std::vector<std::string> texts;
    for (const std::string& raw : SplitRegisterFileLines(content)) {
        const std::string line = NormalizeRegisterLine(raw);
        if (line.empty() || ScenarioCommentLine(line) || ScenarioBracketLine(line))
            continue;
        // The line is already trimmed, so the last blank stands directly before the last token,
        // where BuildScenarioResult puts the current text.
        const size_t blank = line.rfind(' ');
        if (blank == std::string::npos)
            continue;
        std::string text = line.substr(blank + 1);
        if (text.rfind("0b", 0) == 0)
            text.erase(0, 2);
        texts.push_back(std::move(text));
    }
    return texts;
}

void ApplyScenarioTexts(std::vector<ScenarioRegister>& registers, const std::vector<std::string>& texts) {
    for (size_t n = 0; n < registers.size(); ++n) {
        ScenarioRegister& reg = registers[n];
        if (n < texts.size())
            reg.currentText = texts[n];
        // This also runs for rows beyond the loaded texts: their value is derived again from the
        // text they already have. "0x1234_ABCD" loses its underscore and "0x" and gives
        // 0x1234ABCD, while currentText keeps the written form.
        std::string digits = reg.currentText;
        digits.erase(std::remove(digits.begin(), digits.end(), '_'), digits.end());
        if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
            reg.currentValue = RegisterValueText::ParseHex(std::string_view(digits).substr(2));
        } else if (digits.size() == 32) {
            reg.currentValue = RegisterValueText::ParseBits(digits);
        } else {
            reg.currentText.clear();
            reg.currentValue = 0;
        }
    }
}

std::vector<int> CompareScenario(const std::vector<ScenarioRegister>& registers) {
    std::vector<int> marked;
    for (size_t n = 0; n < registers.size(); ++n) {
        const ScenarioRegister& reg = registers[n];
        if (reg.currentText.empty() || reg.golden == "NA")
            continue;
        std::string current = reg.currentText, golden = reg.golden;
        // Underscores go from copies, so the registers' own texts stay as shown.
        current.erase(std::remove(current.begin(), current.end(), '_'), current.end());
        golden.erase(std::remove(golden.begin(), golden.end(), '_'), golden.end());
        // Different lengths always differ, which also keeps the loop below within both strings.
        // Golden "0xxxxx_0001" matches current "0x1234_0001": both have ten characters, and the x
        // positions accept any digit. Letter case counts in all other positions.
        bool differs = current.size() != golden.size();
        for (size_t i = 0; !differs && i < golden.size(); ++i)
            differs = golden[i] != 'x' && golden[i] != current[i];
        if (differs)
            marked.push_back(static_cast<int>(n));
    }
    return marked;
}

std::string ScenarioRootFolder(const std::string& programFolder, const std::string& executableFolder) {
    if (programFolder.empty())
        return {};
    std::string root = programFolder;
    if (root.back() != '/')
        root += '/';
    root += "RegisterRW/";
    std::error_code ec;
    // Seeding happens only while the folder does not exist, so files already there are not
    // overwritten. Copy errors end up in ec and the path is returned anyway; ScanScenarioRoot
    // gives an empty map if the folder is still missing.
    if (!fs::exists(root, ec) && !executableFolder.empty()) {
        const fs::path seed = fs::path(executableFolder) / "RegisterRW";
        if (fs::is_directory(seed, ec))
            fs::copy(seed, root, fs::copy_options::recursive, ec);
    }
    return root;
}

// Golden values and descriptions stay. An empty currentText also keeps CompareScenario from
// marking the row before it has been read.
void ClearScenarioValues(std::vector<ScenarioRegister>& registers) {
    for (ScenarioRegister& reg : registers) {
        reg.currentValue = 0;
        reg.currentText.clear();
    }
}

void ReadScenarioThread(RegisterWorker& worker, RegisterRWSheet& sheet,
                        std::vector<ScenarioRegister> registers, int retryMs,
                        const ScenarioValueSink& value) {
    for (size_t n = 0; n < registers.size(); ++n) {
        uint32_t word = 0;
        // One silent register holds up those after it, since it is retried every retryMs until it
        // answers or the worker is cancelled.
        while (!sheet.ReadRegister(registers[n].address, word))
            if (!worker.Running() || !worker.SleepRetry(retryMs))
                return;
        // A cancel during a successful read lands here, so no value is reported for a run that was
        // given up.
        if (!worker.Running())
            return;
        if (value)
            value(n, word, RegisterValueText::Format(word, registers[n].isBinary));
    }
}
