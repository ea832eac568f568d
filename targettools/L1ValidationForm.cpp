/*
 * Turns a test case's parameters into form rows, then builds and injects one message for each
 * combination of the ticked list choices. Build must succeed first; Start then forms the
 * combinations and sends the first, and each call of Next sends one more. Next copies a
 * combination into the rows' selected entries, and FillBuffer reads those and the edit texts to
 * write the message bytes. SaveParameters stores the rows under the same keys from which Build
 * reads them back.
 */
#include "L1ValidationForm.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "CommonHelpers.h" // IsInAnyRange
#include "FieldReading.h"
#include "TargetTypeDB.h"
#include "TypedValue.h"

namespace {
// The pattern with its "%s" replaced by name.
std::string ValidationNamed(const char* pattern, const std::string& name) {
    std::string text = pattern;
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

std::string ValidationRangeLine(int64_t from, int64_t to) {
    return "   " + std::to_string(from) + " ~ " + std::to_string(to) + "\n";
}

// The type a typedef stands for (a non-typedef type is itself); null when
// the alias cannot be resolved.
const FieldFormat* ValidationResolved(const TargetTypeDB& db, const FieldFormat* type) {
    if (type && GetTypeValueKind(type) == kValueKindTypedef)
        return db.Typedefs().Resolve(type->typeName, true);
    return type;
}

bool ValidationSameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    // The cast matters because tolower is undefined for negative char values other than EOF.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
} // namespace

int GetControlKind(const TargetTypeDB& db, const FieldFormat* type, uint32_t choiceFlag, size_t optionCount) {
    // The limit of 32 steps ends a chain of typedefs that leads back to itself; an alias that
    // resolves to null also leaves the loop, and both count as unsupported.
    for (int depth = 0; type && depth < 32; ++depth) {
        const unsigned kind = GetTypeValueKind(type);
        if (kind <= kValueKindBit24) {
            // A plain number becomes a list only when it has choices and the flag is 1. With no
            // choices the flag is not looked at, and with choices any flag other than 0 or 1 is
            // unsupported.
            if (optionCount == 0 || choiceFlag == 0)
                return kValidationEdit;
            return choiceFlag == 1 ? kValidationOptionList : kValidationUnsupported;
        }
        if (kind == kValueKindEnum)
            return kValidationEnumList;
        if (kind != kValueKindTypedef)
            return kValidationUnsupported;
        type = db.Typedefs().Resolve(type->typeName, true);
    }
    return kValidationUnsupported;
}

// Forms every combination of the ticked choices, the first list row changing fastest. Ticked {0,2}
// and {1,3,4} give 2 * 3 = 6: the first row runs 0,2,0,2,0,2 with stride 1 and the second
// 1,1,3,3,4,4 with stride 2. Edit rows keep a 0 that Next ignores. Both vectors must have the same
// length.
std::vector<std::vector<int>> BuildValidationCombinations(const std::vector<std::vector<int>>& checkedPerRow,
                                                          const std::vector<bool>& isListRow) {
    // Starting from 1 gives a form with only edit rows exactly one combination, while a list row
    // with nothing ticked makes the product 0.
    size_t count = 1;
    for (size_t k = 0; k < checkedPerRow.size(); ++k)
        if (isListRow[k])
            count *= checkedPerRow[k].size();
    std::vector<std::vector<int>> combinations(count, std::vector<int>(checkedPerRow.size(), 0));
    size_t stride = 1;
    // The test of count also keeps the modulo below from dividing by an empty row's size.
    for (size_t k = 0; k < checkedPerRow.size() && count > 0; ++k) {
        if (!isListRow[k])
            continue;
        const std::vector<int>& rows = checkedPerRow[k];
        for (size_t i = 0; i < count; ++i)
            combinations[i][k] = rows[(i / stride) % rows.size()];
        stride *= rows.size();
    }
    return combinations;
}

std::vector<int> ValidationRow::CheckedRows() const {
    std::vector<int> rows;
    for (size_t i = 0; i < checked.size(); ++i)
        if (checked[i])
            rows.push_back(static_cast<int>(i));
    return rows;
}

// Fills the rows from the test case, with values from store or, when it is null, from the
// defaults. The form keeps pointers to db and testCase, so both must outlive its use. On failure
// message is set, built_ stays false and the rows made so far remain, which is why Start and
// SaveParameters test built_.
bool ValidationForm::Build(const TargetTypeDB& db, const DataFormat& structure,
                           const L1ValidationDef& testCase, const L1ParamData* store, std::string& message) {
    built_ = false;
    rows_.clear();
    combinations_.clear();
    next_ = 0;
    longestEnumerator_ = 0;
    db_ = &db;
    testCase_ = &testCase;
    structureSize_ = structure.byteSize;
    if (testCase.parameters.size() > kMaxRows) {
        message = ValidationTexts::kTooManyParameters;
        return false;
    }
    for (const L1ParameterItem& item : testCase.parameters) {
        ValidationRow row;
        row.fieldName = item.fieldName;
        row.label = item.paramKey;
        row.options = item.choices;
        const FieldFormat* field = structure.FindField(item.fieldName);
        if (!field) {
            message = ValidationNamed(ValidationTexts::kNoDataType, item.fieldName);
            return false;
        }
        row.field = *field;
        row.kind = GetControlKind(db, field, item.kind, item.choices.size());
        const IntVec* stored = store ? store->Find(item.paramKey) : nullptr;
        const FieldFormat* resolved = ValidationResolved(db, field);
        if (resolved)
            row.valueType = *resolved;
        switch (row.kind) {
        case kValidationEdit:
            // With a store, a parameter it lacks gives an empty text rather than the default, and
            // FillBuffer refuses an empty text.
            if (store)
                row.editText = stored && !stored->empty() ? std::to_string((*stored)[0]) : std::string();
            else
                row.editText = std::to_string(int32_t(item.defaultValue));
            break;
        case kValidationOptionList:
            // The step through int32_t keeps the sign: a value of 0xFFFFFFFF becomes -1, not
            // 4294967295.
            for (const L1ParameterChoice& choice : item.choices)
                row.choices.push_back({choice.name, int64_t(int32_t(choice.value))});
            break;
        case kValidationEnumList: {
            const EnumContent* content = resolved ? db.FindEnum(resolved->typeName) : nullptr;
            if (!content) {
                message = ValidationNamed(ValidationTexts::kNoEnum, item.fieldName);
                return false;
            }
            // The value is written as the enum's underlying integer, so the base type replaces the
            // enum type set above.
            row.valueType = content->baseType;
            for (const Enumerator& e : content->enumerators) {
                row.choices.push_back({e.name, e.value});
                longestEnumerator_ = std::max(longestEnumerator_, e.name.size());
            }
            break;
        }
        default:
            message = ValidationTexts::kUnsupported;
            return false;
        }
        if (row.kind != kValidationEdit) {
            row.checked.assign(row.choices.size(), false);
            const int count = static_cast<int>(row.choices.size());
            if (store) {
                // Stored numbers are positions in the choice list, not values. The first becomes
                // the selection, and positions outside the present list are dropped, as can happen
                // when the definition has changed since saving.
                if (stored && !stored->empty() && (*stored)[0] >= 0 && (*stored)[0] < count)
                    row.selected = (*stored)[0];
                for (int32_t index : stored ? *stored : IntVec())
                    if (index >= 0 && index < count)
                        row.checked[size_t(index)] = true;
            } else if (int64_t(item.defaultValue) < count) {
                row.selected = int(item.defaultValue);
            }
        }
        rows_.push_back(std::move(row));
    }
    built_ = true;
    return true;
}

bool ValidationForm::Start(ValidationRunHost& host) {
    if (!built_)
        return false;
    std::vector<std::vector<int>> checked;
    std::vector<bool> isList;
    for (const ValidationRow& row : rows_) {
        if (row.kind < kValidationEdit || row.kind > kValidationEnumList)
            return false;
        isList.push_back(row.kind != kValidationEdit);
        // An edit row adds an empty entry so that index k means the same row in checked, isList
        // and rows_.
        checked.push_back(row.kind == kValidationEdit ? std::vector<int>{} : row.CheckedRows());
    }
    combinations_ = BuildValidationCombinations(checked, isList);
    next_ = 0;
    // No combinations means that some list row has nothing ticked.
    if (combinations_.empty()) {
        host.ShowMessage(ValidationTexts::kSelectOne);
        return false;
    }
    return Next(host);
}

// Sends the next combination and returns true only once it is injected. The mode and connection
// are tested before a combination is taken, so a refusal there leaves it for the next call.
bool ValidationForm::Next(ValidationRunHost& host) {
    if (!HasNext())
        return false;
    if (!host.IsValidationMode()) {
        host.ShowMessage(ValidationTexts::kWrongMode);
        return false;
    }
    if (host.IsValidating())
        host.StopValidation();
    // Asked again after the stop request, since the host may still be validating.
    if (host.IsValidating() || !host.IsConnected()) {
        host.ShowMessage(ValidationTexts::kConnectFirst);
        return false;
    }
    // The combination is used up from here on, even if filling or injecting fails.
    const std::vector<int>& combination = combinations_[next_++];
    for (size_t k = 0; k < rows_.size(); ++k)
        if (rows_[k].kind != kValidationEdit)
            rows_[k].selected = combination[k];
    buffer_.clear();
    std::string message;
    // Filled apart from buffer_, which therefore stays empty when FillBuffer refuses a row
    // partway.
    std::vector<uint8_t> buffer;
    if (!FillBuffer(buffer, message)) {
        host.ShowMessage(message);
        return false;
    }
    buffer_ = buffer;
    const int32_t destination = int32_t(testCase_->value2);
    const int32_t messageId = int32_t(testCase_->messageId);
    if (host.DebugDumpOpen())
        host.DebugDump(DebugDumpListing(buffer_, destination, messageId));
    if (!host.RequestStart())
        return false;
    // By now RequestStart has succeeded, so a failed injection has to restore the host's state;
    // the running module is set only after success.
    if (!host.Inject(destination, messageId, buffer_)) {
        host.ShowMessage(ValidationTexts::kStartFailed);
        host.RestoreState();
        return false;
    }
    host.SetRunningModule(destination);
    return true;
}

// Writes each row's value at its field's offset in a buffer of the structure's size. It starts as
// zeros, so members without a row are sent as 0. The first row that is refused ends the work with
// a message, leaving the buffer partly filled.
bool ValidationForm::FillBuffer(std::vector<uint8_t>& buffer, std::string& message) const {
    buffer.assign(size_t(std::max<int32_t>(structureSize_, 0)), 0);
    for (const ValidationRow& row : rows_) {
        int64_t value = 0;
        if (row.kind == kValidationEdit) {
            if (row.editText.empty()) {
                message = ValidationNamed(ValidationTexts::kEditNotAssigned, row.fieldName);
                return false;
            }
            // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE
            // would be taken for this number's. A number beyond 64 bits counts as 0 and must still
            // pass the range test.
            errno = 0;
            char* end = nullptr;
            const long long parsed = std::strtoll(row.editText.c_str(), &end, 10);
            value = errno == ERANGE ? 0 : parsed;
            if (!IsInAnyRange(value, row.options)) {
                message = ValidationNamed(ValidationTexts::kMustBe, row.fieldName);
                for (const L1ParameterChoice& option : row.options)
                    message += ValidationRangeLine(int32_t(option.min), int32_t(option.max));
                return false;
            }
        } else {
            if (row.selected < 0 || size_t(row.selected) >= row.choices.size()) {
                message = ValidationNamed(ValidationTexts::kListNotAssigned, row.fieldName);
                return false;
            }
            value = row.choices[size_t(row.selected)].value;
        }
        const FieldFormat* type = &row.valueType;
        // A type that is still a typedef here, as an enum's base type could be, needs resolving
        // before SetTypedValue can go by its kind.
        if (GetTypeValueKind(type) == kValueKindTypedef)
            type = db_ ? db_->Typedefs().Resolve(type->typeName, true) : nullptr;
        if (!type) {
            message = ValidationNamed(ValidationTexts::kNoFinalType, row.fieldName);
            return false;
        }
        TypedValue typed;
        SetTypedValue(type, value, typed);
        // A number the member cannot hold is refused, not cut to its width.
        const int width = std::min<int>(TypedValue::KindWidth(typed.kind), row.field.byteSize);
        // Only typed numbers are tested. Width 8 is left out because an int64_t cannot exceed it
        // and the shift by 64 bits would be undefined.
        if (row.kind == kValidationEdit && width > 0 && width < 8) {
            const bool isSigned = TypedValue::IsSignedKind(typed.kind);
            const int64_t low = isSigned ? -(int64_t(1) << (width * 8 - 1)) : 0;
            const int64_t high =
                isSigned ? (int64_t(1) << (width * 8 - 1)) - 1 : (int64_t(1) << (width * 8)) - 1;
            // The test accepts the signed and unsigned ranges together: for one byte -128 to 255
            // passes, while -129 and 256 are refused. The message names only the range of the
            // type's own sign, 0 ~ 255 or -128 ~ 127.
            const int64_t widest = (int64_t(1) << (width * 8)) - 1;
            if (value < -(int64_t(1) << (width * 8 - 1)) || value > widest) {
                message =
                    ValidationNamed(ValidationTexts::kMustBe, row.fieldName) + ValidationRangeLine(low, high);
                return false;
            }
        }
        SetFieldValueAt(row.field, buffer.data(), buffer.size(), row.field.offset, typed);
    }
    return true;
}

// Replaces the store's entry for each row. An edit row saves its number cut to 32 bits, an empty
// text as 0; a list row saves the ticked positions in ascending order, so the lowest one is the
// selection when Build reads them back. Saved positions shift in meaning if the choices are
// reordered.
void ValidationForm::SaveParameters(L1ParamData& store) const {
    if (!built_)
        return;
    for (const ValidationRow& row : rows_) {
        IntVec values;
        if (row.kind == kValidationEdit)
            values.push_back(int32_t(std::strtoll(row.editText.c_str(), nullptr, 10)));
        else
            for (int index : row.CheckedRows())
                values.push_back(index);
        store[row.label] = std::move(values);
    }
}

// Sets the first row of that field name as if the user had entered text. The field name must match
// exactly, a choice in any letter case. A text that matches no choice leaves the row as it was.
void ValidationForm::SetParameterText(const std::string& name, const std::string& text) {
    for (ValidationRow& row : rows_) {
        if (row.fieldName != name)
            continue;
        if (row.kind == kValidationEdit) {
            row.editText = text;
        } else if (row.kind == kValidationOptionList || row.kind == kValidationEnumList) {
            for (size_t i = 0; i < row.choices.size(); ++i) {
                if (!ValidationSameText(row.choices[i].text, text))
                    continue;
                row.selected = int(i);
                // Clears the other ticks, so this row adds just one choice to the combinations
                // Start builds.
                row.checked.assign(row.choices.size(), false);
                row.checked[i] = true;
                break;
            }
        }
        return;
    }
}

// Lists the length, each byte in decimal with its index, then the destination, the message id and
// the length again, each on its own line.
std::string ValidationForm::DebugDumpListing(const std::vector<uint8_t>& buffer, int32_t destinationModule,
                                             int32_t messageId) {
    std::string text = "Validation total len: " + std::to_string(buffer.size()) + "\n";
    for (size_t i = 0; i < buffer.size(); ++i)
        text += "\tBuf[" + std::to_string(i) + "] = " + std::to_string(buffer[i]) + "\n";
    text += std::to_string(destinationModule) + "\n";
    text += std::to_string(messageId) + "\n";
    text += std::to_string(buffer.size()) + "\n";
    return text;
}
