/*
 * Decides, from plain values and without touching a window, what the PS view commands may do. One
 * static table gives the menu its order, and the state list is built by walking that table, so the
 * two stay in step. The close rule and the comment walk are independent functions that depend on
 * their arguments alone.
 */
#include "PsViewRules.h"

const PsMenuItem kPsViewMenu[] = {
    {kPsCmdScroll, "&Scroll"},
    {kPsCmdSaveSelectedLmg, "Only Save Seleted to Lmg..."},
    {kPsCmdSaveLmg, "Save to &Lmg ..."},
    {kPsCmdSaveInfoText, "Only Save Message Info to Text..."},
    {kPsCmdSaveText, "Save to &Text ..."},
    {kPsCmdSaveDecimal, "Save in Decimal"},
    {kPsCmdCustomize, "Customize ..."},
    {0, nullptr},
    {kPsCmdCopyContent, "Only Copy Message Content"},
    {kPsCmdCopyRawData, "Only Copy Message Raw Data"},
    {kPsCmdCopyStructure, "Copy Message Structure"},
    {kPsCmdUnicode, "Display Unicode String"},
    {kPsCmdMscKeepHeader, "Copy Selected to MSC Composer (Keep Header of Peer Buffer)"},
    {kPsCmdMscNoHeader, "Copy Selected to MSC Composer (Not Keep Header of Peer Buffer)"},
    {0, nullptr},
    {kPsCmdAddComment, "Add / Delete Comment..."},
    {kPsCmdModifyComment, "Modify Comment..."},
    {0, nullptr},
    {kPsCmdCompare, "Compare"},
    {kPsCmdCompareAll, "Compare All ..."},
    {kPsCmdUncheckAll, "Uncheck All Selected"},
    {0, nullptr},
    {kPsCmdAdjustTime, "Adjust Local Time..."},
};
// Taken from the array itself, so a new entry needs no second edit.
const int kPsViewMenuCount = static_cast<int>(sizeof kPsViewMenu / sizeof kPsViewMenu[0]);

std::vector<PsMenuState> PsContextMenuStates(const PsMenuInputs& in) {
    std::vector<PsMenuState> states;
    for (int i = 0; i < kPsViewMenuCount; ++i) {
        const int id = kPsViewMenu[i].id;
        if (id == kPsCmdMscKeepHeader || id == kPsCmdMscNoHeader)
            continue;
        // Starts enabled and unchecked; a case below changes only what its command depends on.
        // Separators (id 0) and commands without a case keep these defaults.
        PsMenuState s;
        s.id = id;
        switch (id) {
        case kPsCmdAdjustTime:
            s.enabled = in.frameStoredLog;
            break;
        case kPsCmdSaveDecimal:
            s.checked = in.saveInDecimal;
            break;
        case kPsCmdScroll:
            s.checked = in.autoScroll;
            break;
        case kPsCmdSaveLmg:
            s.enabled = in.logAtLeast33;
            break;
        case kPsCmdAddComment:
            s.enabled = !in.readOnly && in.selectedCount > 0;
            break;
        case kPsCmdModifyComment:
            s.enabled = !in.readOnly && in.selectedCount > 0 && in.recordReadable && in.hasComment;
            break;
        case kPsCmdUnicode:
            s.enabled = in.selectedCount > 0 && in.recordReadable && in.kind == 9;
            break;
        // The commands on the selected rows: nothing to act on without one.
        case kPsCmdSaveText:
        case kPsCmdSaveInfoText:
        case kPsCmdCopyContent:
            s.enabled = in.selectedCount > 0;
            break;
        case kPsCmdCopyRawData:
            s.enabled = in.selectedCount > 0 && in.recordReadable && (in.kind == 1 || in.kind == 9);
            break;
        // Compare works from the selected rows and needs exactly two, while the next two commands
        // look at the mark list, whatever is selected.
        case kPsCmdCompare:
            s.enabled = in.compareMarkMode && in.selectedCount == 2;
            break;
        case kPsCmdCompareAll:
            s.enabled = in.compareMarkMode && in.compareMarks >= 2;
            break;
        case kPsCmdUncheckAll:
            s.enabled = in.compareMarkMode && in.compareMarks >= 1;
            break;
        default:
            break;
        }
        states.push_back(s);
    }
    return states;
}

// Returns the first match, so asking for id 0 gives the first separator rather than a particular
// one.
PsMenuState FindPsMenuState(const std::vector<PsMenuState>& states, int id) {
    for (const PsMenuState& s : states) {
        if (s.id == id)
            return s;
    }
    PsMenuState none;
    none.id = id;
    return none;
}

// The order of the tests matters: -100 destroys its results before any other rule is looked at,
// and -1 and -50 hide even when marked for removal. Of the rest, -5 hides while unmarked but also
// forgets its window once marked, as -30 or a positive key does in either case.
PsCloseAction PsCloseRule(int32_t key, bool markedForRemoval) {
    if (key < -99)
        return PsCloseAction::DestroyResults;
    if (key == -1 || key == -50)
        return PsCloseAction::Hide;
    if (key >= -21 && key <= -2 && !markedForRemoval)
        return PsCloseAction::Hide;
    return PsCloseAction::HideAndForget;
}

// The list is scanned in the order given, not sorted, so the answer is the first match and not the
// nearest record. With {30, 12, 5}, going forward from 10 gives 30, not 12; going backward from 20
// starts at the end and gives 5, not 12. The selected record itself never matches.
std::optional<int64_t> NextPsCommentRecord(const std::vector<int64_t>& commented, int64_t selected,
                                           bool forward) {
    if (forward) {
        for (int64_t record : commented) {
            if (record > selected)
                return record;
        }
        return std::nullopt;
    }
    for (auto it = commented.rbegin(); it != commented.rend(); ++it) {
        if (*it < selected)
            return *it;
    }
    return std::nullopt;
}

// Takes the ends of the list as they stand, which need not be the lowest and highest record.
std::optional<int64_t> WrapPsCommentRecord(const std::vector<int64_t>& commented, bool forward) {
    if (commented.empty())
        return std::nullopt;
    return forward ? commented.front() : commented.back();
}
