// The colour tree of the filter pages, driven headless.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QStandardItemModel>
#include <QTest>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CColorTreeCtrl.h"
#include "FakeControlChooser.h"
#include "QtTestEnvironment.h"

namespace {
using Image = CColorTreeCtrl::CheckImage;

// A shown tree whose items are found by their (unique) names.
struct TreeFixture {
    // Without a colour map the tree has no colour source, a case with its own behaviour. The tree
    // is not shown here, so tests that click call Show() after adding their items.
    explicit TreeFixture(TraceClassColorMap* colors = nullptr) : tree(colors) { tree.resize(320, 480); }

    // The name is the key in items, so a second item of the same name would replace the first
    // there. Tests that need equal texts insert into the tree directly and store the item under
    // another key.
    QStandardItem* Add(const std::string& name, QStandardItem* parent, bool on, int module = -1,
                       int cls = -1) {
        QStandardItem* item = tree.InsertCheckItem(name, ColorTreeItem(module, cls, on), parent);
        items[name] = item;
        return item;
    }
    // Expands first, because a row inside a closed branch has no rectangle to click on.
    void Show() {
        tree.expandAll();
        tree.show();
        QApplication::processEvents();
    }
    // at() throws for an unknown name, so a typing error in a test ends it instead of adding a
    // null item.
    QStandardItem* operator[](const std::string& name) { return items.at(name); }
    QPoint Centre(const std::string& name) { return tree.visualRect(items.at(name)->index()).center(); }
    // Aims at the check box, which switches the item; Click() below aims at the middle of the row,
    // which selects it.
    void ClickBox(const std::string& name) {
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.CheckBoxRect(items.at(name)).center());
    }
    void Click(const std::string& name, Qt::KeyboardModifiers modifiers = {},
               Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(tree.viewport(), button, modifiers, Centre(name));
    }
    // The tree's own selection in its own order, which the tests rely on: the anchor of a range
    // comes first.
    std::vector<std::string> Selected() const {
        std::vector<std::string> names;
        for (QStandardItem* item : tree.SelectedItems())
            names.push_back(item->text().toStdString());
        return names;
    }
    // "on/image" of the item: "1C", "0U", "0-" (no box).
    std::string State(const std::string& name) {
        // The flag and the picture are kept apart on purpose. An item can be on while its box is
        // hidden because a parent is off, which reads "1-".
        QStandardItem* item = items.at(name);
        const char image = tree.GetCheckImage(item) == Image::Checked     ? 'C'
                           : tree.GetCheckImage(item) == Image::Unchecked ? 'U'
                                                                          : '-';
        return std::string(tree.IsItemOn(item) ? "1" : "0") + image;
    }
    // Joins the states in the order asked for, as in "G=1C M=0U", so a failure shows the whole
    // tree at once.
    std::string States(const std::vector<std::string>& names) {
        std::string out;
        for (const auto& name : names)
            out += (out.empty() ? "" : " ") + name + "=" + State(name);
        return out;
    }

    CColorTreeCtrl tree;
    // Handles for lookup only; nothing here deletes the items.
    std::map<std::string, QStandardItem*> items;
};

// ---------------------------------------------------------------- MOD_MMI
struct MmiCase {
    std::vector<std::string> modules; // all off; the last one is clicked
    bool mmiSwitchedOn;
};
// Found by the test framework through the type's namespace, to print the case readably.
void PrintTo(const MmiCase& c, std::ostream* out) {
    for (const auto& name : c.modules)
        *out << name << ' ';
}

class MmiRule : public testing::TestWithParam<MmiCase> {};

// Checking a module whose name starts with "MOD_MMI_" also checks a sibling named exactly
// "MOD_MMI" that stands before it. The bare prefix "MOD_MMI_" is enough, "MOD_MMIX" lacks the
// underscore, and the comparison minds upper and lower case.
TEST_P(MmiRule, CheckingAModuleChecksAnEarlierMmiSiblingOnlyForTheMmiPrefix) {
    TraceClassColorMap colors;
    TreeFixture t(&colors);
    int id = 0;
    // The modules are roots, all off, numbered from 1 in the order of the case.
    for (const auto& name : GetParam().modules)
        t.Add(name, nullptr, false, ++id);
    t.Show();
    const std::string clicked = GetParam().modules.back();
    t.ClickBox(clicked);
    EXPECT_EQ(t.State(clicked), "1C");
    EXPECT_TRUE(t.tree.IsModified());
    // Two of the cases have no item of that exact name, and looking it up would throw.
    if (t.items.count("MOD_MMI"))
        EXPECT_EQ(t.State("MOD_MMI"), GetParam().mmiSwitchedOn ? "1C" : "0U");
}

// In the fourth case MOD_MMI stands before the clicked MOD_B, but MOD_B lacks the prefix, so it
// stays off. The last two cases have only a near miss, "mod_mmi" or "MOD_MMIA", and check that the
// clicked module still switches on.
INSTANTIATE_TEST_SUITE_P(Cases, MmiRule,
                         testing::Values(MmiCase{{"MOD_MMI", "MOD_A", "MOD_MMI_X"}, true},
                                         MmiCase{{"MOD_MMI", "MOD_MMI_"}, true},
                                         MmiCase{{"MOD_MMI", "MOD_MMIX"}, false},
                                         MmiCase{{"MOD_MMI_X", "MOD_MMI", "MOD_B"}, false},
                                         MmiCase{{"mod_mmi", "MOD_MMI_X"}, false},
                                         MmiCase{{"MOD_MMIA", "MOD_MMI_X"}, false}));

// Switching a parent off hides the boxes below it but leaves the flags, so switching it on again
// brings back the former picture. M off gives A=1- B=0-, M on gives A=1C B=0U, and G off hides the
// box of M as well as those two levels down.
TEST(ColorTreeCheckBox, UncheckingHidesTheChildBoxesAndCheckingShowsThemByTheirFlags) {
    TreeFixture t;
    auto* group = t.Add("G", nullptr, true);
    auto* module = t.Add("M", group, true);
    t.Add("A", module, true);
    t.Add("B", module, false);
    t.Show();
    t.ClickBox("M");
    EXPECT_EQ(t.States({"G", "M", "A", "B"}), "G=1C M=0U A=1- B=0-");
    t.ClickBox("M");
    EXPECT_EQ(t.States({"G", "M", "A", "B"}), "G=1C M=1C A=1C B=0U");
    t.ClickBox("G");
    EXPECT_EQ(t.States({"G", "M", "A", "B"}), "G=0U M=1- A=1- B=0-");
    // A click where no box is shown does nothing.
    t.tree.SetModified(false);
    // A keeps its flag but has no box, as G is off. The modified flag was cleared just before, so
    // even a silent change would show.
    t.ClickBox("A");
    EXPECT_EQ(t.State("A"), "1-");
    EXPECT_FALSE(t.tree.IsModified());
}

// The box is settled at insertion from the parent's state, while the flag is stored as given:
// UnderOff is on yet has no box.
TEST(ColorTreeInsert, ChildrenOfAnOffParentShowNoBox) {
    TreeFixture t;
    auto* on = t.Add("On", nullptr, true);
    auto* off = t.Add("Off", nullptr, false);
    t.Add("UnderOn", on, false);
    t.Add("UnderOff", off, true);
    EXPECT_EQ(t.States({"On", "Off", "UnderOn", "UnderOff"}), "On=1C Off=0U UnderOn=0U UnderOff=1-");
}

// ---------------------------------------------------------------- colours
// Module 1 "MOD_TST" (classes TRACE_ERROR, TRACE_WARNING), module 2 "MOD_X"
// (TRACE_WARNING) and module 3 "Mod_Tst" (trace_warning).
struct ColorFixture : testing::Test {
    // The map goes from a module number to its colours, indexed by class number: {10, 11} are
    // classes 0 and 1 of module 1. The start values are small and all different, so any write to
    // the wrong place shows.
    ColorFixture() : t(&colors) {
        colors.colors = {{1, {10, 11}}, {2, {20}}, {3, {30}}};
        auto* tst = t.Add("MOD_TST", nullptr, true, 1);
        t.Add("TRACE_ERROR", tst, true, 1, 0);
        t.Add("TRACE_WARNING", tst, true, 1, 1);
        auto* x = t.Add("MOD_X", nullptr, true, 2);
        // "TRACE_WARNING" is already a key in items, so this one is stored as "X_WARNING"; the
        // text in the tree stays the same.
        t.items["X_WARNING"] = t.tree.InsertCheckItem("TRACE_WARNING", ColorTreeItem(2, 0, true), x);
        auto* lower = t.Add("Mod_Tst", nullptr, true, 3);
        t.items["lower_warning"] = t.tree.InsertCheckItem("trace_warning", ColorTreeItem(3, 0, true), lower);
        t.tree.SetInvalidatePSModuleViews([this] { ++invalidations; });
        t.Show();
    }
    // Declared before t, which keeps its address, so the map outlives the tree.
    TraceClassColorMap colors;
    TreeFixture t;
    FakeControlChooser chooser;
    int invalidations = 0;
};

// The warning class of MOD_TST takes 0x840084 whatever colour is asked for, and both names match
// without regard to case, as Mod_Tst with trace_warning shows. Either name alone is not enough:
// MOD_X's warning and MOD_TST's error take the 0x123456.
TEST_F(ColorFixture, TstWarningAlwaysGetsItsOwnColour) {
    t.tree.SetItemColor(t["TRACE_WARNING"], 0x123456);
    t.tree.SetItemColor(t["X_WARNING"], 0x123456);
    t.tree.SetItemColor(t["lower_warning"], 0x123456);
    t.tree.SetItemColor(t["TRACE_ERROR"], 0x123456);
    const std::map<int32_t, std::vector<int32_t>> expected = {
        {1, {0x123456, 0x840084}}, {2, {0x123456}}, {3, {0x840084}}};
    EXPECT_EQ(colors.colors, expected);
}

// Two modules are selected and one colour is chosen. It reaches their classes, except for the
// fixed MOD_TST warning, and the unselected Mod_Tst keeps its 30.
TEST_F(ColorFixture, SetColorOnAModulePassesTheColourToItsClasses) {
    chooser.color = 0x00FF00;
    t.Click("MOD_TST");
    t.Click("MOD_X", Qt::ControlModifier);
    t.tree.RunCommand(CColorTreeCtrl::kSetColor);
    const std::map<int32_t, std::vector<int32_t>> expected = {
        {1, {0x00FF00, 0x840084}}, {2, {0x00FF00}}, {3, {30}}};
    EXPECT_EQ(colors.colors, expected);
    // The views are told once for the whole command, not once per module or class.
    EXPECT_EQ(invalidations, 1);
    EXPECT_FALSE(t.tree.IsModified()); // colours are not filter changes

    chooser.color.reset(); // cancelled: nothing changes
    t.tree.RunCommand(CColorTreeCtrl::kSetColor);
    EXPECT_EQ(colors.colors, expected);
    EXPECT_EQ(invalidations, 1);
}

// Resetting keeps the former colours for RestoreColors(), and each of the two calls tells the
// views once.
TEST_F(ColorFixture, ResetWhitensEveryClassButTheTstWarningAndRestorePutsThemBack) {
    const auto before = colors.colors;
    t.tree.ResetColors();
    const std::map<int32_t, std::vector<int32_t>> reset = {
        {1, {0xFFFFFF, 0x840084}}, {2, {0xFFFFFF}}, {3, {0x840084}}};
    EXPECT_EQ(colors.colors, reset);
    t.tree.RestoreColors();
    // The stored values come back as they were: the MOD_TST warning is 11 again, not the 0x840084
    // that setting a colour would give it.
    EXPECT_EQ(colors.colors, before);
    EXPECT_EQ(invalidations, 2);
}

TEST_F(ColorFixture, ClassesShowTheirColourAtTheRightEndOfTheRow) {
    // Changed in the map behind the tree's back, which is why the viewport has to be repainted
    // before the picture is taken.
    colors.colors[1] = {0x0000FF, 0xFF0000}; // red, blue
    t.tree.viewport()->update();
    QApplication::processEvents();
    const QImage image = t.tree.grab().toImage();
    const auto pixelAtSwatch = [&](const std::string& name) {
        const QRect row = t.tree.visualRect(t[name]->index());
        // The swatch is placed from the right edge of the viewport, not after the text, so the
        // sample point is measured from there: half a row height and 2 pixels in.
        const QPoint inView(t.tree.viewport()->width() - row.height() / 2 - 2, row.center().y());
        return image.pixelColor(t.tree.viewport()->mapTo(&t.tree, inView));
    };
    EXPECT_EQ(pixelAtSwatch("TRACE_ERROR"), QColor(255, 0, 0));
    EXPECT_EQ(pixelAtSwatch("TRACE_WARNING"), QColor(0, 0, 255));
    const QColor moduleRow = pixelAtSwatch("MOD_TST"); // a root shows no swatch
    EXPECT_NE(moduleRow, QColor(255, 0, 0));
    EXPECT_NE(moduleRow, QColor(0, 0, 0));
}

// With no colour map behind the tree, the command must not even open the chooser, although the
// chooser has a colour ready.
TEST(ColorTreeWithoutSource, SetColorIsGreyedAndInert) {
    FakeControlChooser chooser;
    chooser.color = 0x123456;
    TreeFixture t;
    auto* module = t.Add("M", nullptr, true, 1);
    t.Add("C", module, true, 1, 0);
    t.Show();
    // Selects a class first, so the missing request cannot be blamed on an empty selection.
    t.Click("C");
    t.tree.RunCommand(CColorTreeCtrl::kSetColor);
    EXPECT_EQ(chooser.colorCalls, 0);
    EXPECT_FALSE(t.tree.SwatchColor(t["C"]).has_value());
    // Each menu action carries its command number as data, so it is found without its text.
    for (QAction* action : t.tree.ContextMenu()->actions())
        if (action->data().toInt() == CColorTreeCtrl::kSetColor)
            EXPECT_FALSE(action->isEnabled());
}

// ------------------------------------------------------------ level tags
struct TagCase {
    bool withMoreTags;
    std::string expected;
};
void PrintTo(const TagCase& c, std::ostream* out) {
    *out << (c.withMoreTags ? "H+M" : "H");
}

class LevelTags : public testing::TestWithParam<TagCase> {};

// A tag counts when its first occurrence in the name is at the end. AB_HX fails as something
// follows, and AB_H_H fails as "_H" already occurs at position 2. The wider set adds "_M" and
// "_FT".
TEST_P(LevelTags, OnlyTheTaggedClassesTheirModulesAndGroupsAreSwitchedOn) {
    TreeFixture t;
    auto* g1 = t.Add("G1", nullptr, true);
    auto* m1 = t.Add("M1", g1, true);
    // "AB_H_M": "_H" first occurs inside it, "_M" only at the end.
    for (const char* name : {"AB_H", "AB_HX", "AB_M", "AB_FT", "AB_X", "AB_H_H", "AB_H_M"})
        t.Add(name, m1, true);
    auto* m2 = t.Add("M2", g1, true);
    t.Add("CD_X", m2, true);
    auto* g2 = t.Add("G2", nullptr, true);
    auto* m3 = t.Add("M3", g2, true);
    t.Add("EF_MX", m3, true);
    // The tree was never shown: this works on the items alone, without any row geometry.
    t.tree.SelectByLevelTag(GetParam().withMoreTags);
    EXPECT_EQ(
        t.States({"G1", "M1", "AB_H", "AB_HX", "AB_M", "AB_FT", "AB_X", "AB_H_H", "AB_H_M", "M2", "CD_X", "G2", "M3", "EF_MX"}),
        GetParam().expected);
    EXPECT_TRUE(t.tree.IsModified());
}

// G1 and M1 stay on for their tagged classes. M2 has none and goes off, which hides the box of
// CD_X. G2 goes off too, so even the module M3 below it shows no box.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelTags,
    testing::Values(TagCase{false, "G1=1C M1=1C AB_H=1C AB_HX=0U AB_M=0U AB_FT=0U AB_X=0U AB_H_H=0U AB_H_M=0U M2=0U CD_X=0- "
                                   "G2=0U M3=0- EF_MX=0-"},
                    TagCase{true, "G1=1C M1=1C AB_H=1C AB_HX=0U AB_M=1C AB_FT=1C AB_X=0U AB_H_H=0U AB_H_M=1C M2=0U CD_X=0- "
                                  "G2=0U M3=0- EF_MX=0-"}));

// -------------------------------------------------------------- selection
// PS tree: modules M1 (a, b, c), M2 (d, e), M3 (f).
struct SelectionFixture : testing::Test {
    // Modules are numbered from 1 and classes from 0 within each module. Read downwards the rows
    // are M1 a b c M2 d e M3 f, the order that the ranges below follow.
    SelectionFixture() : t(&colors) {
        int id = 0;
        for (const auto& [module, classes] : std::vector<std::pair<std::string, std::vector<std::string>>>{
                 {"M1", {"a", "b", "c"}}, {"M2", {"d", "e"}}, {"M3", {"f"}}}) {
            auto* m = t.Add(module, nullptr, true, ++id);
            int index = 0;
            for (const auto& name : classes)
                t.Add(name, m, true, id, index++);
        }
        t.Show();
    }
    // A right click leaves the context menu open, so it is closed before the tree goes.
    ~SelectionFixture() override { t.tree.ContextMenu()->close(); }
    // What Qt's selection model highlights, as opposed to the tree's own list. The model promises
    // no order, so the names are sorted before comparing.
    std::vector<std::string> Shown() const {
        std::vector<std::string> names;
        for (const QModelIndex& index : t.tree.selectionModel()->selectedIndexes())
            names.push_back(index.data().toString().toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }
    TraceClassColorMap colors;
    TreeFixture t;
};

// Each step builds on the one before. The anchor b, set by the plain click, holds through both
// Shift clicks, each of which replaces the former range. Ctrl then appends d at the end or takes
// M1 out, leaving the order of the others alone.
TEST_F(SelectionFixture, PlainCtrlAndShiftClicks) {
    using V = std::vector<std::string>;
    t.Click("b");
    EXPECT_EQ(t.Selected(), V{"b"});
    t.Click("e", Qt::ShiftModifier); // different parents: the walk starts at the first root
    EXPECT_EQ(t.Selected(), (V{"b", "c", "M2", "d", "e"}));
    t.Click("M1", Qt::ShiftModifier); // upwards: the anchor stays first
    EXPECT_EQ(t.Selected(), (V{"b", "M1", "a"}));
    t.Click("d", Qt::ControlModifier);
    EXPECT_EQ(t.Selected(), (V{"b", "M1", "a", "d"}));
    t.Click("M1", Qt::ControlModifier);
    EXPECT_EQ(t.Selected(), (V{"b", "a", "d"}));
    // The highlighted rows must be the same set as the tree's own list.
    EXPECT_EQ(Shown(), (V{"a", "b", "d"}));
    t.Click("d");
    EXPECT_EQ(t.Selected(), V{"d"});
    // Near the bottom of the viewport, below the last row: a click on no item empties both
    // selections.
    QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, {}, QPoint(5, t.tree.viewport()->height() - 3));
    EXPECT_TRUE(t.Selected().empty());
    EXPECT_TRUE(Shown().empty());
}

// Collapsing M1 takes the anchor b out of the visible rows. The walk from M2 then never meets it
// and runs to the last row, giving M2, d, e, M3 and f, with the hidden b still in front.
TEST_F(SelectionFixture, ShiftClickWithAHiddenAnchorSelectsToTheLastVisibleItem) {
    using V = std::vector<std::string>;
    t.Click("b");
    t.tree.collapse(t["M1"]->index());
    // The rows below M1 have moved up, and the next click needs their new places.
    QApplication::processEvents();
    t.Click("M2", Qt::ShiftModifier);
    EXPECT_EQ(t.Selected(), (V{"b", "M2", "d", "e", "M3", "f"}));
}

// d is part of the selection, so the right click keeps a and d for the menu. f is not, so it
// becomes the only selected item before the menu opens.
TEST_F(SelectionFixture, RightClickReplacesTheSelectionOnlyWhenTheItemIsNotSelected) {
    using V = std::vector<std::string>;
    t.Click("a");
    t.Click("d", Qt::ControlModifier);
    t.Click("d", {}, Qt::RightButton);
    EXPECT_EQ(t.Selected(), (V{"a", "d"}));
    EXPECT_TRUE(t.tree.ContextMenu()->isVisible());
    t.tree.ContextMenu()->close();
    t.Click("f", {}, Qt::RightButton);
    EXPECT_EQ(t.Selected(), V{"f"});
    EXPECT_EQ(Shown(), V{"f"});
}

// Triggers the real menu action instead of calling RunCommand, so the link from menu to command is
// tested as well. a and d go off, while their siblings b and e stay on.
TEST_F(SelectionFixture, MenuCommandsApplyToTheWholeSelection) {
    t.Click("a");
    t.Click("d", Qt::ControlModifier);
    t.Click("d", {}, Qt::RightButton);
    for (QAction* action : t.tree.ContextMenu()->actions())
        if (action->data().toInt() == CColorTreeCtrl::kOnlySelectedOff)
            action->trigger();
    EXPECT_EQ(t.States({"a", "b", "d", "e"}), "a=0U b=1C d=0U e=1C");
    EXPECT_TRUE(t.tree.IsModified());
}

// ----------------------------------------------------------------- levels
TEST(ColorTreeLevels, ModulesAndClassesHaveTheSameLevelInBothTrees) {
    TraceClassColorMap colors;
    TreeFixture ps(&colors), l1;
    auto* psModule = ps.Add("PM", nullptr, false, 1);
    ps.Add("PC", psModule, false, 1, 0);
    auto* group = l1.Add("G", nullptr, true);
    auto* l1Module = l1.Add("LM", group, false, 0);
    l1.Add("LC", l1Module, false, 0, 0);
    EXPECT_EQ(ps.tree.GetItemLevel(ps["PM"]), 1);
    EXPECT_EQ(ps.tree.GetItemLevel(ps["PC"]), 2);
    EXPECT_EQ(l1.tree.GetItemLevel(l1["G"]), 0);
    EXPECT_EQ(l1.tree.GetItemLevel(l1["LM"]), 1);
    EXPECT_EQ(l1.tree.GetItemLevel(l1["LC"]), 2);
    // "All Classes On" on a trace class works on its module in both trees.
    for (auto* t : {&ps, &l1}) {
        t->Show();
        // Each tree holds only one of the two class names, so the key present tells which to take.
        QStandardItem* cls = t->items.count("PC") ? (*t)["PC"] : (*t)["LC"];
        t->tree.SelectSingle(cls);
        t->tree.RunCommand(CColorTreeCtrl::kAllClassesOn);
        // The command was given on the class, but its module has to come on as well, or the class
        // would have no box to show.
        EXPECT_TRUE(t->tree.IsItemOn(cls->parent()));
        EXPECT_EQ(t->tree.GetCheckImage(cls->parent()), Image::Checked);
        EXPECT_EQ(t->tree.GetCheckImage(cls), Image::Checked);
        EXPECT_TRUE(t->tree.IsItemOn(cls));
    }
}

// The class commands by level on the layer-1 tree: group G (on) with modules
// M1 (on: A on, B off) and M2 (on: C on).
struct ClassCommandCase {
    int command;
    std::string target;
    std::string expected; // G M1 A B M2 C
};
void PrintTo(const ClassCommandCase& c, std::ostream* out) {
    *out << c.command << " on " << c.target;
}

class ClassCommands : public testing::TestWithParam<ClassCommandCase> {};

// Only G, M1 or one of the classes is selected; the command finds the modules to work on from
// there. A group stands for all its modules, a class for the one it belongs to.
TEST_P(ClassCommands, ActOnTheModulesOfTheTargetsLevel) {
    TreeFixture t;
    auto* g = t.Add("G", nullptr, true);
    auto* m1 = t.Add("M1", g, true, 1);
    t.Add("A", m1, true, 1, 0);
    t.Add("B", m1, false, 1, 1);
    auto* m2 = t.Add("M2", g, true, 2);
    t.Add("C", m2, true, 2, 0);
    t.Show();
    t.tree.SelectSingle(t[GetParam().target]);
    t.tree.RunCommand(GetParam().command);
    EXPECT_EQ(t.States({"G", "M1", "A", "B", "M2", "C"}), GetParam().expected);
    EXPECT_TRUE(t.tree.IsModified());
}

// Short names to keep the table below readable.
constexpr int kOn = CColorTreeCtrl::kAllClassesOn;
constexpr int kOff = CColorTreeCtrl::kAllClassesOff;
constexpr int kModOff = CColorTreeCtrl::kAllClassesModuleOff;
// For kOff on G the classes of M1 and M2 go off; on M1 or A only those of M1 do, and C stays on.
// kOff leaves the module on, so its classes show empty boxes (A=0U), while kModOff also switches
// the module off and hides them (A=0-).
INSTANTIATE_TEST_SUITE_P(Cases, ClassCommands,
                         testing::Values(ClassCommandCase{kOn, "G", "G=1C M1=1C A=1C B=1C M2=1C C=1C"},
                                         ClassCommandCase{kOn, "M1", "G=1C M1=1C A=1C B=1C M2=1C C=1C"},
                                         ClassCommandCase{kOn, "B", "G=1C M1=1C A=1C B=1C M2=1C C=1C"},
                                         ClassCommandCase{kOff, "G", "G=1C M1=1C A=0U B=0U M2=1C C=0U"},
                                         ClassCommandCase{kOff, "M1", "G=1C M1=1C A=0U B=0U M2=1C C=1C"},
                                         ClassCommandCase{kOff, "A", "G=1C M1=1C A=0U B=0U M2=1C C=1C"},
                                         ClassCommandCase{kModOff, "G", "G=1C M1=0U A=0- B=0- M2=0U C=0-"},
                                         ClassCommandCase{kModOff, "M1", "G=1C M1=0U A=0- B=0- M2=1C C=1C"},
                                         ClassCommandCase{kModOff, "A", "G=1C M1=0U A=0- B=0- M2=1C C=1C"}));

// The two commands treat an off group differently: switching off leaves it alone, switching on
// opens the group itself first and then its module and class.
TEST(ColorTreeGroups, AllClassesOnAndOffOfAGroup) {
    TreeFixture t;
    auto* g = t.Add("G", nullptr, false);
    auto* m = t.Add("M", g, false, 1);
    t.Add("A", m, false, 1, 0);
    t.Show();
    t.tree.SelectSingle(t["G"]);
    t.tree.RunCommand(CColorTreeCtrl::kAllClassesOff); // an off group: nothing
    EXPECT_EQ(t.States({"G", "M", "A"}), "G=0U M=0- A=0-");
    t.tree.RunCommand(CColorTreeCtrl::kAllClassesOn);
    EXPECT_EQ(t.States({"G", "M", "A"}), "G=1C M=1C A=1C");
}

// Runs the commands that need no selection, one after the other on the same tree, so each starts
// from the state the last one left.
TEST(ColorTreeBulk, AllOnAllOffAndErrorWarning) {
    TraceClassColorMap colors;
    TreeFixture t(&colors);
    auto* m1 = t.Add("M1", nullptr, false, 1);
    t.Add("TRACE_ERROR", m1, false, 1, 0);
    t.Add("TRACE_INFO", m1, false, 1, 1);
    auto* m2 = t.Add("M2", nullptr, false, 2);
    t.items["M2_WARNING"] = t.tree.InsertCheckItem("TRACE_WARNING", ColorTreeItem(2, 0, false), m2);
    t.tree.AllOn();
    EXPECT_EQ(t.States({"M1", "TRACE_ERROR", "TRACE_INFO", "M2", "M2_WARNING"}),
              "M1=1C TRACE_ERROR=1C TRACE_INFO=1C M2=1C M2_WARNING=1C");
    // The modules keep an empty box, but their classes lose theirs, since their parents are off.
    t.tree.AllOff();
    EXPECT_EQ(t.States({"M1", "TRACE_ERROR", "TRACE_INFO", "M2", "M2_WARNING"}),
              "M1=0U TRACE_ERROR=0- TRACE_INFO=0- M2=0U M2_WARNING=0-");
    // Picture and flag are set by separate calls, and neither touches the class below: M2 is now
    // active with its warning still off.
    t.tree.SetCheckImage(t["M2"], true);
    t.tree.SetItemOn(t["M2"], true);
    // Works only inside modules that are on: M2 gets its warning, while M1 and its error class
    // stay off.
    t.tree.ErrorWarningOnActive();
    EXPECT_EQ(t.States({"M1", "TRACE_ERROR", "M2", "M2_WARNING"}),
              "M1=0U TRACE_ERROR=0- M2=1C M2_WARNING=1C");
    // Switches the modules on as well, so M1 comes on with its error class; TRACE_INFO is neither
    // an error nor a warning and stays off.
    t.tree.ErrorWarningOnAll();
    EXPECT_EQ(t.States({"M1", "TRACE_ERROR", "TRACE_INFO"}), "M1=1C TRACE_ERROR=1C TRACE_INFO=0U");
}

// Releasing takes the data from the items but leaves the items in the tree, so they can still be
// asked. They then read as off although both were inserted on, and writing the flag has no effect.
TEST(ColorTreeRelease, ReleasedItemsReadAsOff) {
    TreeFixture t;
    auto* m = t.Add("M", nullptr, true, 1);
    t.Add("A", m, true, 1, 0);
    t.tree.ReleaseItemData();
    EXPECT_FALSE(t.tree.IsItemOn(t["M"]));
    EXPECT_FALSE(t.tree.GetItemData(t["A"]).has_value());
    t.tree.SetItemOn(t["A"], true); // nothing without data
    EXPECT_FALSE(t.tree.IsItemOn(t["A"]));
}

// The flag and the rows must change together: the first call opens everything, the second closes
// it. The flag starts as false, so the first call expands.
TEST(ColorTreeExpand, ToggleExpandAllFlipsTheFlag) {
    TreeFixture t;
    auto* m = t.Add("M", nullptr, true, 1);
    t.Add("A", m, true, 1, 0);
    t.tree.show();
    t.tree.ToggleExpandAll();
    EXPECT_TRUE(t.tree.IsExpanded());
    EXPECT_TRUE(t.tree.isExpanded(m->index()));
    t.tree.ToggleExpandAll();
    EXPECT_FALSE(t.tree.IsExpanded());
    EXPECT_FALSE(t.tree.isExpanded(m->index()));
}
} // namespace
