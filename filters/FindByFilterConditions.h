#pragma once
// What the find-by-filter dialog does to one view kind's state, without a
// window: the add and combine buttons, deleting conditions (their codes cut
// out of the criterion), the groups (save, rename, load, delete), and the
// closing, which on Cancel puts back the conditions, codes and criterion of
// the opening.
//
// A stored filter setting that a deleted condition or group used is
// released (removed from the store of the kind) only when the dialog
// closes, and only when no condition and no group uses it then: a condition
// put back by Cancel never refers to a setting that is gone.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FindByFilterGroupFile.h"

// The six combine buttons: "ADD", "ADD NOT", "&AND", "AND NOT", "&OR",
// "OR NOT". On an empty list each acts as ADD (or ADD NOT).
enum class CombineOp { Add, AddNot, And, AndNot, Or, OrNot };

class FindByFilterConditions {
public:
    // conditions, codes and groups are required; the file state's stores
    // are those of the kind (may both be null).
    FindByFilterConditions(std::vector<std::string>& conditions, std::vector<std::string>& codes,
                           const FindByFilterFileState& state)
        : conditions_(conditions), codes_(codes), state_(state) {}

    // Takes the copies Cancel puts back.
    void Open(const std::string& criterion);
    // Appends condition with code "0" or the next code and combines the
    // criterion with it.
    void Combine(CombineOp op, const std::string& condition, std::string& criterion);
    // Deletes the rows (any order), cutting their codes from the criterion.
    void DeleteRows(std::vector<int> rows, std::string& criterion);
    // "&Save": stores the current conditions under "undefined%d", the counter
    // going on past taken names; the new name. With maxTries > 0 at most that
    // many numbers are tried: "" (nothing stored) when all are taken.
    std::string SaveGroup(const std::string& criterion, int32_t caseSensitive, int maxTries = 0);
    // Renames a group. False when newName is another group's ("Group's name
    // already exists"); true otherwise (also when nothing was to be done).
    bool RenameGroup(const std::string& oldName, const std::string& newName);
    // "&Load": the group's conditions, codes, criterion and case option; false
    // without such a group.
    bool LoadGroup(const std::string& name, std::string& criterion, int32_t& caseSensitive);
    // "D&elete" of a group.
    void DeleteGroup(const std::string& name);
    // Closing: accepted ("Find &next", "&Find all") keeps the conditions and
    // takes them as the new copies; otherwise the copies come back into
    // criterion, conditions and codes. Then pending settings are released.
    void Close(bool accepted, std::string& criterion);

    // Whether any condition or group uses the setting name.
    bool SettingInUse(const std::string& name) const;
    int NameCounter() const { return nameCounter_; }

private:
    void Release(const std::string& condition);

    std::vector<std::string>& conditions_;
    std::vector<std::string>& codes_;
    FindByFilterFileState state_;
    std::vector<std::string> savedConditions_, savedCodes_;
    std::string savedCriterion_;
    std::set<std::string> pendingRelease_;
    int nameCounter_ = 1;
};
