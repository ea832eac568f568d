/*
 * Edits a list of conditions and a parallel list of their codes, both held by reference, along
 * with a criterion string the caller passes in. Position i in the two lists must stay the same
 * condition, so adding and deleting touch both. Open takes the copies that a Close without
 * acceptance restores, so it has to run first. Deleting merely queues setting names, and Close
 * works through that queue. Group changes act on the shared groups at once, and Close does not
 * undo them.
 */
#include "FindByFilterConditions.h"

#include <algorithm>

#include "FindByFilterCriteria.h"

void FindByFilterConditions::Open(const std::string& criterion) {
    savedConditions_ = conditions_;
    savedCodes_ = codes_;
    savedCriterion_ = criterion;
}

void FindByFilterConditions::Combine(CombineOp op, const std::string& condition, std::string& criterion) {
    // Add on a non-empty list also comes here: the criterion becomes the new code alone, while the
    // earlier conditions stay listed.
    if (conditions_.empty() || op == CombineOp::Add || op == CombineOp::AddNot) {
        // "ADD" and "ADD NOT" are shown only while the list is empty.
        const bool negate = op == CombineOp::AddNot || op == CombineOp::AndNot || op == CombineOp::OrNot;
        // The first code is fixed at "0" because NextConditionCode gives at least "1". The
        // emptiness test needs the list as it was before the push below.
        codes_.push_back(conditions_.empty() ? "0" : NextConditionCode(codes_));
        conditions_.push_back(condition);
        criterion = negate ? "!" + codes_.back() : codes_.back();
        return;
    }
    const std::string code = NextConditionCode(codes_);
    conditions_.push_back(condition);
    codes_.push_back(code);
    const char* join = op == CombineOp::And || op == CombineOp::AndNot ? "&" : "|";
    const bool negate = op == CombineOp::AndNot || op == CombineOp::OrNot;
    // The brackets keep the earlier criterion one operand, as the language has no precedence: "0"
    // with And and code 1 gives (0&1), then OrNot with code 2 gives ((0&1)|!2).
    std::string combined = "(";
    combined += criterion;
    combined += join;
    if (negate)
        combined += '!';
    combined += code;
    combined += ')';
    criterion = std::move(combined);
}

void FindByFilterConditions::DeleteRows(std::vector<int> rows, std::string& criterion) {
    // Ascending order without duplicates lets removed serve as the shift: rows 3, 1, 1 become 1,
    // 3, and row 3 is erased at index 2. A repeated 1 would otherwise erase row 0.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    int removed = 0;
    for (int row : rows) {
        const int at = row - removed;
        if (at < 0 || at >= static_cast<int>(conditions_.size()) || at >= static_cast<int>(codes_.size()))
            continue;
        RemoveCodeFromCriterion(criterion, codes_[at]);
        // Copied since the erase destroys the element whose name Release still needs.
        const std::string condition = conditions_[at];
        conditions_.erase(conditions_.begin() + at);
        codes_.erase(codes_.begin() + at);
        Release(condition);
        ++removed;
    }
}

std::string FindByFilterConditions::SaveGroup(const std::string& criterion, int32_t caseSensitive, int maxTries) {
    FindByFilterGroups& groups = *state_.groups;
    std::string name;
    int tried = 0;
    do {
        // With maxTries 2 the third pass returns. The counter keeps its advance, so a later call
        // goes on with fresh numbers.
        if (maxTries > 0 && tried++ == maxTries)
            return {};
        name = "undefined" + std::to_string(nameCounter_++);
    } while (groups.count(name));
    FindByFilterGroup& group = groups[name];
    group.name = name;
    group.criterion = criterion;
    group.conditions = conditions_;
    group.codes = codes_;
    group.caseSensitive = caseSensitive;
    return name;
}

bool FindByFilterConditions::RenameGroup(const std::string& oldName, const std::string& newName) {
    FindByFilterGroups& groups = *state_.groups;
    // An unchanged name has to be caught here, or the next test would report the group as its own
    // rival.
    if (oldName.empty() || newName == oldName || !groups.count(oldName))
        return true;
    if (groups.count(newName))
        return false;
    FindByFilterGroup group = std::move(groups.at(oldName));
    groups.erase(oldName);
    group.name = newName;
    groups[newName] = std::move(group);
    return true;
}

bool FindByFilterConditions::LoadGroup(const std::string& name, std::string& criterion, int32_t& caseSensitive) {
    const auto it = state_.groups->find(name);
    if (it == state_.groups->end())
        return false;
    conditions_ = it->second.conditions;
    codes_ = it->second.codes;
    criterion = it->second.criterion;
    caseSensitive = it->second.caseSensitive;
    return true;
}

void FindByFilterConditions::DeleteGroup(const std::string& name) {
    const auto it = state_.groups->find(name);
    if (it == state_.groups->end())
        return;
    const std::vector<std::string> conditions = it->second.conditions;
    state_.groups->erase(it);
    for (const std::string& condition : conditions)
        Release(condition);
}

void FindByFilterConditions::Close(bool accepted, std::string& criterion) {
    if (accepted) {
        Open(criterion);
    } else {
        conditions_ = savedConditions_;
        codes_ = savedCodes_;
        criterion = savedCriterion_;
    }
    // Runs after the lists are settled, since SettingInUse reads them. A name still in use leaves
    // the queue too, until a later deletion queues it again.
    for (const std::string& name : pendingRelease_) {
        if (SettingInUse(name))
            continue;
        if (state_.l1Store)
            state_.l1Store->erase(name);
        if (state_.psStore)
            state_.psStore->erase(name);
    }
    pendingRelease_.clear();
}

bool FindByFilterConditions::SettingInUse(const std::string& name) const {
    if (std::find(conditions_.begin(), conditions_.end(), name) != conditions_.end())
        return true;
    for (const auto& [groupName, group] : *state_.groups) {
        if (std::find(group.conditions.begin(), group.conditions.end(), name) != group.conditions.end())
            return true;
    }
    return false;
}

void FindByFilterConditions::Release(const std::string& condition) {
    if (condition.find(kFindByFilterSettingPrefix) != std::string::npos)
        pendingRelease_.insert(condition);
}
