#pragma once
// One layer-1 validation test case as a form (CValidationDlg's logic without
// its window): a row per parameter of the test case, each an edit field or a
// list with check marks chosen by the parameter and its field's type in the
// target database; every combination of the checked list rows (the first
// list varies fastest); the local-parameter buffer of one combination; the
// values kept in the test case's parameter store.
#include <cstdint>
#include <string>
#include <vector>

#include "FieldFormat.h"
#include "SettingsTypes.h"
#include "TraceFilterSet.h"

class DataFormat;
class TargetTypeDB;

enum ValidationControlKind : int {
    kValidationUnsupported = 0,
    kValidationEdit = 1,
    kValidationOptionList = 2,
    kValidationEnumList = 3,
};

// The control of a field type: integer kinds (0..12) an edit when there are
// no options or the choice flag is 0, an option list for flag 1; an
// enumeration a list of its enumerators; a typedef as what it resolves to;
// anything else unsupported.
int GetControlKind(const TargetTypeDB& db, const FieldFormat* type, uint32_t choiceFlag, size_t optionCount);

// Combinations of the list rows' checked indices: rows with an empty list
// (edit rows) hold 0; list k takes R[(i / s) mod |R|] with s the product of
// the earlier lists' sizes. Empty when a list row has nothing checked.
std::vector<std::vector<int>> BuildValidationCombinations(const std::vector<std::vector<int>>& checkedPerRow,
                                                          const std::vector<bool>& isListRow);

struct ValidationChoice {
    std::string text;
    int64_t value = 0;
};

struct ValidationRow {
    std::string fieldName;
    std::string label;
    int kind = kValidationUnsupported;
    FieldFormat field;     // the member (offset, size)
    FieldFormat valueType; // its value type (an enumeration's storage type)
    std::vector<L1ParameterChoice> options;
    std::vector<ValidationChoice> choices; // list rows
    // The controls' state.
    std::string editText;
    int selected = -1;
    std::vector<bool> checked;
    std::vector<int> CheckedRows() const;
};

// What sending a combination needs of the program: the logging state, the
// document's stop of a running test case, the engine's injection.
class ValidationRunHost {
public:
    virtual ~ValidationRunHost() = default;
    virtual bool IsValidationMode() = 0;
    virtual bool IsValidating() = 0;
    virtual void StopValidation() = 0;
    virtual bool IsConnected() = 0;
    // The logging state's validation start; false: refused (nothing sent).
    virtual bool RequestStart() = 0;
    virtual void RestoreState() = 0;
    virtual bool Inject(int32_t destinationModule, int32_t messageId,
                        const std::vector<uint8_t>& localParameter) = 0;
    virtual void SetRunningModule(int32_t module) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // The debug dump file (none: nothing written).
    virtual bool DebugDumpOpen() { return false; }
    virtual void DebugDump(const std::string& /*text*/) {}
};

class ValidationForm {
public:
    static constexpr size_t kMaxRows = 100;

    // The rows of the test case on the structure; false (rows built so far
    // kept) with the failure's text. store: the test case's stored values.
    bool Build(const TargetTypeDB& db, const DataFormat& structure, const L1ValidationDef& testCase,
               const L1ParamData* store, std::string& message);
    bool Built() const { return built_; }
    std::vector<ValidationRow>& Rows() { return rows_; }
    const std::vector<ValidationRow>& Rows() const { return rows_; }
    // The longest enumerator name of the list rows.
    size_t LongestEnumerator() const { return longestEnumerator_; }

    // Start: the combinations of the checked rows; then the first is sent.
    bool Start(ValidationRunHost& host);
    // Next: the following combination selected, its buffer filled and sent.
    bool Next(ValidationRunHost& host);
    bool HasNext() const { return built_ && next_ < combinations_.size(); }
    const std::vector<std::vector<int>>& Combinations() const { return combinations_; }
    // The local parameter of the last send.
    const std::vector<uint8_t>& Buffer() const { return buffer_; }
    void FreeBuffer() { buffer_.clear(); }

    // The rows' values in a buffer of the structure's size; false with the
    // message (names are field names).
    bool FillBuffer(std::vector<uint8_t>& buffer, std::string& message) const;
    // Edit rows: their value (0 when empty); list rows: their checked rows.
    void SaveParameters(L1ParamData& store) const;
    // The row of that field name: an edit takes the text, a list selects and
    // checks only the row of that text (case-blind).
    void SetParameterText(const std::string& name, const std::string& text);

    // The debug-dump listing of a send.
    static std::string DebugDumpListing(const std::vector<uint8_t>& buffer, int32_t destinationModule,
                                        int32_t messageId);

private:
    const TargetTypeDB* db_ = nullptr;
    const L1ValidationDef* testCase_ = nullptr;
    int32_t structureSize_ = 0;
    std::vector<ValidationRow> rows_;
    size_t longestEnumerator_ = 0;
    bool built_ = false;
    std::vector<std::vector<int>> combinations_;
    size_t next_ = 0;
    std::vector<uint8_t> buffer_;
};

struct ValidationTexts {
    static constexpr const char* kNoStatic = "Failed to create static control.";
    static constexpr const char* kNoDataType = "Parameter %s: can't find its DataType from InternalDB.";
    static constexpr const char* kNoEdit = "Failed to create edit control.";
    static constexpr const char* kNoOption = "Failed to create option control.";
    static constexpr const char* kNoEnum = "Parameter %s: can't find its EnumContent from InternalDB.";
    static constexpr const char* kUnsupported = "The type of parameter is not supported.";
    static constexpr const char* kSelectOne = "Should at least select one value for every parameter.";
    static constexpr const char* kWrongMode = "Please change to L1 Validation mode.";
    static constexpr const char* kConnectFirst = "Please connect first.";
    static constexpr const char* kNoMemory = "Memory is insufficient.";
    static constexpr const char* kEditNotAssigned = "Parameter %s: is not assigned.";
    static constexpr const char* kListNotAssigned = "Parameter %s: not assigned.";
    static constexpr const char* kMustBe = "Parameter %s: must be\n.";
    static constexpr const char* kRangeLine = "   %d ~ %d\n";
    static constexpr const char* kNoFinalType = "Failed to get final DataType of %s.";
    static constexpr const char* kStartFailed = "Failed to start the validation.";
    static constexpr const char* kTooManyParameters = "The test case has more than 100 parameters.";
};
