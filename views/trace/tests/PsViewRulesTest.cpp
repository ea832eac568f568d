// The rules of the PS log views' commands as tables: which items of menu
// 163 are enabled and checked, what closing a PS frame does by its key, the
// walk from one PS comment to the next, and the compare marks and database
// warning kept per document.
#include <gtest/gtest.h>

#include "PsTestSource.h"
#include "PsViewContext.h"
#include "PsViewRules.h"
#include "RegData.h"

TEST(PsViewRules, MenuHoldsItsItemsInOrderWithoutTheComposerCopies) {
    // Default inputs will do, since only the ids and their order are looked at here, not the
    // states.
    const std::vector<PsMenuState> states = PsContextMenuStates({});
    std::vector<int> ids;
    for (const PsMenuState& s : states)
        ids.push_back(s.id);
    // The whole list is compared, zeros included, so an item added, dropped or moved in the menu
    // fails here.
    EXPECT_EQ(ids, (std::vector<int>{40018, 40215, 40126, 40316, 40020, 40315, 40063, 0, 40193, 40255, 40261,
                                     40242, 0, 40158, 40160, 0, 40244, 40245, 40248, 0, 40429}));
    // Compared letter by letter, so any edit of this label in the table has to be made here too.
    EXPECT_STREQ(kPsViewMenu[1].text, "Only Save Seleted to Lmg...");
}

// Each case starts from default inputs, changes only what its setter names, and looks at one item
// by its id. A case therefore shows which inputs an item depends on, and most rules come as a
// pair, one on each side of the condition.
TEST(PsViewRules, EnableRulesAsATable) {
    struct Case {
        const char* name;
        std::function<void(PsMenuInputs&)> set;
        int id;
        bool enabled;
        bool checked;
    };
    // The common start of the cases about a selected row: one row, a readable record, kind 1.
    // Cases that set only selectedCount leave recordReadable at its default and so stand for an
    // unreadable record.
    auto selectedPrimitive = [](PsMenuInputs& in) {
        in.selectedCount = 1;
        in.recordReadable = true;
        in.kind = 1;
    };
    const Case cases[] = {
        {"adjust time on an old container", [](PsMenuInputs&) {}, 40429, false, false},
        {"adjust time on the newer container", [](PsMenuInputs& in) { in.frameStoredLog = true; }, 40429, true,
         false},
        {"decimal checked", [](PsMenuInputs& in) { in.saveInDecimal = true; }, 40315, true, true},
        {"scroll checked", [](PsMenuInputs& in) { in.autoScroll = true; }, 40018, true, true},
        {"scroll unchecked", [](PsMenuInputs&) {}, 40018, true, false},
        {"save to lmg before 3.3", [](PsMenuInputs&) {}, 40126, false, false},
        {"save to lmg from 3.3", [](PsMenuInputs& in) { in.logAtLeast33 = true; }, 40126, true, false},
        {"add comment without selection", [](PsMenuInputs&) {}, 40158, false, false},
        {"add comment", selectedPrimitive, 40158, true, false},
        {"add comment, read-only",
         [&](PsMenuInputs& in) {
             // Everything that enables the item is set first, so that only the read-only flag can
             // explain the disabled result.
             selectedPrimitive(in);
             in.readOnly = true;
         },
         40158, false, false},
        {"modify without comment", selectedPrimitive, 40160, false, false},
        {"modify with comment",
         [&](PsMenuInputs& in) {
             selectedPrimitive(in);
             in.hasComment = true;
         },
         40160, true, false},
        {"modify, unreadable record",
         [](PsMenuInputs& in) {
             // The comment is there but recordReadable is not set, which shows that a comment
             // alone does not enable the item.
             in.selectedCount = 1;
             in.hasComment = true;
         },
         40160, false, false},
        {"unicode on a primitive", selectedPrimitive, 40242, false, false},
        {"unicode on a variable",
         [](PsMenuInputs& in) {
             in.selectedCount = 1;
             in.recordReadable = true;
             // Kind 9 enables the unicode item, while kind 1 in the case before leaves it disabled
             // with the same selection.
             in.kind = 9;
         },
         40242, true, false},
        // What acts on the selected rows waits for one.
        {"raw data without selection", [](PsMenuInputs&) {}, 40255, false, false},
        {"save text without selection", [](PsMenuInputs&) {}, 40020, false, false},
        {"save text", selectedPrimitive, 40020, true, false},
        {"save info text without selection", [](PsMenuInputs&) {}, 40316, false, false},
        {"save info text", selectedPrimitive, 40316, true, false},
        {"copy content without selection", [](PsMenuInputs&) {}, 40193, false, false},
        {"copy content of an unreadable record", [](PsMenuInputs& in) { in.selectedCount = 1; }, 40193, true,
         false},
        {"raw data of a primitive", selectedPrimitive, 40255, true, false},
        {"raw data of a trace",
         [](PsMenuInputs& in) {
             in.selectedCount = 1;
             in.recordReadable = true;
             // Readable and selected like the primitive above, so the kind alone disables the raw
             // data item.
             in.kind = 0;
         },
         40255, false, false},
        {"raw data, unreadable", [](PsMenuInputs& in) { in.selectedCount = 1; }, 40255, false, false},
        {"compare, mode off",
         [](PsMenuInputs& in) {
             // Two selected rows and five marks would be enough for comparing, so the mode being
             // off is what disables the item.
             in.selectedCount = 2;
             in.compareMarks = 5;
         },
         40244, false, false},
        {"compare, two selected",
         [](PsMenuInputs& in) {
             in.compareMarkMode = true;
             in.selectedCount = 2;
         },
         40244, true, false},
        {"compare, three selected",
         [](PsMenuInputs& in) {
             in.compareMarkMode = true;
             // Comparing the selection takes a pair: two rows enable it, three do not.
             in.selectedCount = 3;
         },
         40244, false, false},
        {"compare all, one mark",
         [](PsMenuInputs& in) {
             in.compareMarkMode = true;
             // Comparing all needs at least two marks, a base and a partner. The next case has the
             // two.
             in.compareMarks = 1;
         },
         40245, false, false},
        {"compare all, two marks",
         [](PsMenuInputs& in) {
             in.compareMarkMode = true;
             in.compareMarks = 2;
         },
         40245, true, false},
        {"uncheck all, mode off", [](PsMenuInputs& in) { in.compareMarks = 3; }, 40248, false, false},
        {"uncheck all, one mark",
         [](PsMenuInputs& in) {
             in.compareMarkMode = true;
             // Unlike comparing all, removing the marks is already possible with a single one.
             in.compareMarks = 1;
         },
         40248, true, false},
        {"uncheck all, no mark", [](PsMenuInputs& in) { in.compareMarkMode = true; }, 40248, false, false},
    };
    for (const Case& c : cases) {
        // Fresh inputs for each case, so no setting leaks from one row of the table into the next.
        PsMenuInputs in;
        c.set(in);
        const PsMenuState s = FindPsMenuState(PsContextMenuStates(in), c.id);
        // The case name is printed on failure, as all cases share these two lines.
        EXPECT_EQ(s.enabled, c.enabled) << c.name;
        EXPECT_EQ(s.checked, c.checked) << c.name;
    }
}

// The key decides first. The mark changes the result for -21 but not for -1, and a key of -100 or
// below destroys the results even when marked.
TEST(PsViewRules, CloseRulesByKey) {
    struct Case {
        int32_t key;
        bool marked;
        PsCloseAction action;
    };
    // The neighbours -21 and -22, and -99 and -100, pin the borders between the actions. The keys
    // are not simply ordered: -50 only hides, though it lies between -22 and -99, which both
    // forget.
    const Case cases[] = {
        {-1, false, PsCloseAction::Hide},          {-1, true, PsCloseAction::Hide},
        {-50, false, PsCloseAction::Hide},         {-2, false, PsCloseAction::Hide},
        {-21, false, PsCloseAction::Hide},         {-21, true, PsCloseAction::HideAndForget},
        {-22, false, PsCloseAction::HideAndForget}, {0, false, PsCloseAction::HideAndForget},
        {17, false, PsCloseAction::HideAndForget}, {-99, false, PsCloseAction::HideAndForget},
        {-100, false, PsCloseAction::DestroyResults}, {-150, true, PsCloseAction::DestroyResults},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PsCloseRule(c.key, c.marked), c.action) << c.key << " " << c.marked;
}

TEST(PsViewRules, CommentWalkInTableOrder) {
    const std::vector<int64_t> table = {40, 10, 30}; // table order, not record order
    // Forward takes the first table entry with a larger record number. From 20 that is 40,
    // although 30 is nearer, because 40 stands first in the table.
    EXPECT_EQ(NextPsCommentRecord(table, 20, true), 40);
    EXPECT_EQ(NextPsCommentRecord(table, 35, true), 40);
    // The comparison is strict, so the walk does not stay on the record it starts from.
    EXPECT_EQ(NextPsCommentRecord(table, 40, true), std::nullopt);
    // Backward goes through the table from its end and takes the first smaller number: from 35
    // that is 30, not 10.
    EXPECT_EQ(NextPsCommentRecord(table, 35, false), 30);
    EXPECT_EQ(NextPsCommentRecord(table, 10, false), std::nullopt);
    // Wrapping ignores the record numbers: forward restarts at the first table entry, backward at
    // the last.
    EXPECT_EQ(WrapPsCommentRecord(table, true), 40);
    EXPECT_EQ(WrapPsCommentRecord(table, false), 30);
    EXPECT_EQ(WrapPsCommentRecord({}, true), std::nullopt);
}

TEST(PsViewRules, MarkColumnAndPerDocumentState) {
    // The column covers 18 to 34, both ends included, and the four checks sit on either side of
    // each end.
    EXPECT_FALSE(IsInPsMarkColumn(17));
    EXPECT_TRUE(IsInPsMarkColumn(18));
    EXPECT_TRUE(IsInPsMarkColumn(34));
    EXPECT_FALSE(IsInPsMarkColumn(35));

    PsTestSource source;
    RegData settings;
    PsViewContext context(source, settings);
    // ToggleMark returns the new state: 4 and 2 are set, then the second toggle of 4 removes it
    // and only 2 is left.
    EXPECT_TRUE(context.ToggleMark(4));
    EXPECT_TRUE(context.ToggleMark(2));
    EXPECT_FALSE(context.ToggleMark(4));
    EXPECT_EQ(context.CompareMarks(), std::vector<int32_t>{2});
    EXPECT_FALSE(context.CompareMarkMode()); // no setting: off
    int shown = 0;
    context.Hooks().showDatabaseWarning = [&] { ++shown; };
    // More calls than the limit are needed here, or the count would not show that the warnings
    // stop.
    for (int i = 0; i < 10; ++i)
        context.WarnDatabase();
    EXPECT_EQ(shown, PsViewContext::kMaxWarnings);
}
