#pragma once
// The commands of the PS log views: the context menu (menu 163, "View_PS")
// with the rules that enable and check its items, the command ids, the
// geometry of the compare-mark column, the PS frame's close rule per key and
// the walk from one PS comment to the next.
#include <cstdint>
#include <optional>
#include <vector>

enum PsCommand : int {
    kPsCmdScroll = 40018,
    kPsCmdSaveSelectedLmg = 40215,
    kPsCmdSaveLmg = 40126,
    kPsCmdSaveInfoText = 40316,
    kPsCmdSaveText = 40020,
    kPsCmdSaveDecimal = 40315,
    kPsCmdCustomize = 40063,
    kPsCmdCopyContent = 40193,
    kPsCmdCopyRawData = 40255,
    kPsCmdCopyStructure = 40261,
    kPsCmdUnicode = 40242,
    kPsCmdMscKeepHeader = 40353,
    kPsCmdMscNoHeader = 40431,
    kPsCmdAddComment = 40158,
    kPsCmdModifyComment = 40160,
    kPsCmdCompare = 40244,
    kPsCmdCompareAll = 40245,
    kPsCmdUncheckAll = 40248,
    kPsCmdAdjustTime = 40429,
    kPsCmdCopy = 57634,
    kPsCmdSelectAll = 57642,
    kPsCmdGoto = 40102,
    kPsCmdFind = 57636,
    kPsCmdFindNext = 40022,
    kPsCmdFindPrevious = 40056,
    kPsCmdFindByFilter = 40170,
};

// Menu 163 in order; id 0 is a separator.
struct PsMenuItem {
    int id;
    const char* text;
};
extern const PsMenuItem kPsViewMenu[];
extern const int kPsViewMenuCount;

// What the enable rules look at.
struct PsMenuInputs {
    bool frameStoredLog = false; // the open log uses the newer container ("LDXP")
    bool saveInDecimal = false;
    bool autoScroll = false;
    bool logAtLeast33 = false;
    bool readOnly = false;
    int selectedCount = 0;
    bool recordReadable = false; // the record of the first selected row
    int32_t kind = 0;            // its kind
    bool hasComment = false;     // a PS comment for it
    bool compareMarkMode = false;
    int64_t compareMarks = 0; // records in the compare-mark list
};

struct PsMenuState {
    int id = 0; // 0: separator
    bool enabled = true;
    bool checked = false;
};

// The popup as shown: menu 163 without 40353 and 40431, each item with its
// state.
std::vector<PsMenuState> PsContextMenuStates(const PsMenuInputs& in);
// The state of one item of that list (an enabled, unchecked state for an id
// it does not hold).
PsMenuState FindPsMenuState(const std::vector<PsMenuState>& states, int id);

// The compare-mark column: x (relative to the list's left edge) minus 18
// within 0..16.
constexpr int kPsMarkColumnLeft = 18;
constexpr int kPsMarkColumnWidth = 16;
inline bool IsInPsMarkColumn(int x) {
    return x - kPsMarkColumnLeft >= 0 && x - kPsMarkColumnLeft <= kPsMarkColumnWidth;
}

// What closing a PS frame does by its key.
enum class PsCloseAction {
    Hide,           // -1, -50, the filter views -21..-2: hidden, the entry stays
    HideAndForget,  // other keys of -99 and above: hidden, the entry loses its window
    DestroyResults, // find-all results (below -99): list emptied, frame destroyed
};
PsCloseAction PsCloseRule(int32_t key, bool markedForRemoval);

// F2 / Shift+F2: the record of the first PS comment (table order) whose
// record is above the selected one (forward), or the last whose record is
// below it (backward); nothing when there is none.
std::optional<int64_t> NextPsCommentRecord(const std::vector<int64_t>& commented, int64_t selected,
                                           bool forward);
// The PS comment a wrap goes to: the first (forward) or last of the table.
std::optional<int64_t> WrapPsCommentRecord(const std::vector<int64_t>& commented, bool forward);
