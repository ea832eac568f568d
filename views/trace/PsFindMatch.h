#pragma once
// The operand match of find by filter on PS records (the PS log frame's
// MatchOperand), the element search inside a record's local parameter or
// peer buffer (MatchElement, with the walk of the single-GPD message's peer
// buffer) and the test of a record against a saved PS filter (MatchFilter).
//
// One matcher per thread: it keeps the record it read last, so the operands
// of one criterion read the record once.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "DecodedRecords.h"

class PsRecordSource;
struct FilterSetting;

struct PsFindMatchSettings {
    bool caseSensitive = false;
    // The application's list of criterion operands (false: out of range).
    std::function<bool(int32_t index, std::string& operand)> operandAt;
    // The saved PS filter an operand "DefaultFilter_..." names; null when none.
    std::function<const FilterSetting*(const std::string& operand)> savedFilter;
    // The message id of the GPD message (-1: the database has none).
    int32_t gpdMessageId = -1;
};

class PsFindMatcher {
public:
    static constexpr const char* kSavedFilterPrefix = "DefaultFilter_";

    PsFindMatcher(PsRecordSource& source, PsFindMatchSettings settings);
    PsFindMatcher(const PsFindMatcher&) = delete;
    PsFindMatcher& operator=(const PsFindMatcher&) = delete;

    // The operand of index on the record.
    bool MatchOperand(int64_t record, int32_t operandIndex);
    // -1 for no match, 1 for a match.
    int MatchElement(int64_t record, bool local, std::string_view path, std::string_view value);
    // The record, or -1.
    int64_t MatchFilter(int64_t record, const FilterSetting& filter);
    static bool MatchFilter(const PS_Trc_Prim& record, const FilterSetting& filter);
    // Takes a record the caller has read as the one read last.
    void Adopt(int64_t record, PS_Trc_Prim&& read) {
        record_ = std::move(read);
        current_ = &record_;
        loaded_ = record;
    }
    // The same for a record the caller keeps (held must outlive its use
    // here: until the next Hold, Adopt or read).
    void Hold(int64_t record, const PS_Trc_Prim& held) {
        current_ = &held;
        loaded_ = record;
    }
    // MatchOperand for the records of a run: the operand's text is asked
    // for and told apart once a matcher (the first time its index comes),
    // not once a record; a text operand is looked for in text, the record's
    // text as PsRecordSource::HeldRecordTexts gives it for all columns with
    // its GPD suffix (null: the store's search is asked as MatchOperand
    // asks it).
    bool MatchOperandIn(int64_t record, int32_t operandIndex, const std::string* text);
    // The column flags of a text operand's search: every column.
    static const bool* AllColumns() {
        static const bool kAll[8] = {true, true, true, true, true, true, true, true};
        return kAll;
    }
    // The operand form "L,path,value" / "P,path,value": what its parts are;
    // false when the operand is not of that form.
    static bool SplitElementOperand(std::string_view operand, bool& local, std::string_view& path,
                                    std::string_view& value);

    const PsFindMatchSettings& Settings() const { return settings_; }

private:
    // Reads the record unless it is the one read last; false when it
    // cannot be read.
    bool Load(int64_t record);
    bool MatchTextOperand(int64_t record, const std::string& operand);
    // An operand as MatchOperandIn keeps it.
    struct Operand {
        enum class Kind { Unknown, Missing, Element, SavedFilter, Text } kind = Kind::Unknown;
        std::string text;
        std::string needle; // a text operand as the search folds it
    };
    // Operand indexes kept; a larger one is asked for each time.
    static constexpr int32_t kKeptOperands = 4096;
    // Null for an index that is not kept.
    const Operand* OperandOf(int32_t index);
    int MatchPeerElement(std::string_view rest, std::string_view value);
    int MatchField(std::string_view typeName, const uint8_t* bytes, size_t length, std::string_view path,
                   std::string_view value);

    PsRecordSource& source_;
    PsFindMatchSettings settings_;
    PS_Trc_Prim record_;
    const PS_Trc_Prim* current_ = &record_; // the record read last (record_ or a held one)
    int64_t loaded_ = -1;
    std::vector<Operand> operands_;
};

// A value read from target bytes compared with a value text: in hex when
// the text begins with "0x" (without regard to case), else in decimal
// (signed or unsigned reading).
bool PsValueMatches(uint64_t raw, int32_t size, std::string_view value);
