/*
 * Tests the sound effects dialog with simulated mouse clicks against FakeSounds, which keeps the
 * rules in memory. Showing the dialog builds a trace and an event list from the rules, and
 * switching a rule changes the list alone. Start Play and Stop Play hand the flags back through
 * SetRuleFlags() and set the play flag; Cancel hands back nothing. Import replaces the rules and
 * rebuilds the lists, while Export writes the flags as the lists show them. A test that changes
 * the rules directly has to hide and show the dialog again to see them.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "CDlgPlaySoundEffects.h"
#include "CSoundListCtrl.h"
#include "DialogTestSupport.h"
#include "QtTestEnvironment.h"
#include "SoundEffectRule.h"
#include "TempDir.h"

namespace {

SoundEffectRule Rule(const std::string& name, int on, const std::string& file,
                     std::vector<SoundCondition> conditions = {}) {
    SoundEffectRule rule;
    rule.name = name;
    rule.on = on;
    rule.soundFile = file;
    rule.conditions = std::move(conditions);
    return rule;
}

// The document side: rules, play flag and an import that takes the rules
// prepared for it (or fails).
struct FakeSounds : SoundEffectSettings {
    bool IsPlaying() const override { return playing; }
    void SetPlaying(bool on) override { playing = on; }
    // Returns a copy, so changes reach these rules only through SetRuleFlags() or Import().
    SoundRuleSet Rules() const override { return rules; }
    void SetRuleFlags(const std::vector<bool>& trace, const std::vector<bool>& event) override {
        // Counted even if no flag changes, so a test can tell "not called" from "called with the
        // same values". The loops stop at the shorter side: surplus flags are dropped and rules
        // without a flag keep theirs.
        ++flagCalls;
        for (size_t i = 0; i < trace.size() && i < rules.traceRules.size(); ++i)
            rules.traceRules[i].on = trace[i];
        for (size_t i = 0; i < event.size() && i < rules.eventRules.size(); ++i)
            rules.eventRules[i].on = event[i];
    }
    bool Import(const std::string& path) override {
        // The path is noted before the outcome is decided, so failed imports are recorded too. A
        // failure leaves the rules as they were.
        imported.push_back(path);
        if (!importSucceeds)
            return false;
        rules = importedRules;
        return true;
    }

    bool playing = true;
    // Mixes rules that are on and off, so that a toggle can be seen in both directions.
    SoundRuleSet rules{{Rule("Attach", 1, "chime", {{"MSG_ID_ATTACH_REQ", 1, 1, ""}}), Rule("Cell", 0, "bell")},
                       {Rule("Detach", 1, "alarm")}};
    SoundRuleSet importedRules;
    bool importSucceeds = true;
    std::vector<std::string> imported;
    int flagCalls = 0;
};

// sounds is declared before dialog and so is destroyed after it, which matters because the dialog
// is given a pointer to it. The source is set before show(), since showing builds the lists.
struct DialogRig {
    DialogRig() {
        dialog.SetSources(&sounds);
        dialog.show();
    }
    void Click(int id) { QTest::mouseClick(dialog.Control<QPushButton>(id), Qt::LeftButton); }
    // Reads the lists and not the rules, so it sees switches that have not been handed back yet.
    std::vector<bool> Flags(const CSoundListCtrl* list) const {
        std::vector<bool> flags;
        for (int row = 0; row < list->rowCount(); ++row)
            flags.push_back(list->IsRuleOn(row));
        return flags;
    }
    // Switches rule row of a list as the user does: select, click the box.
    void Toggle(CSoundListCtrl* list, int row) {
        list->selectRow(row);
        // visualRect() and the click both use viewport coordinates. x = 4 lands on the check box
        // at the left edge of the first column, and the centre of the cell gives the row.
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(4, cell.center().y()));
    }

    FakeSounds sounds;
    CDlgPlaySoundEffects dialog;
};

TEST(SoundEffectsDialog, ShowsBothRuleListsWithTheirButtons) {
    DialogRig rig;
    // An ASSERT, because the next lines dereference the list.
    ASSERT_NE(rig.dialog.TraceList(), nullptr);
    EXPECT_EQ(rig.dialog.TraceList()->rowCount(), 2);
    EXPECT_EQ(rig.dialog.TraceList()->item(1, 0)->text(), "Cell");
    EXPECT_EQ(rig.dialog.TraceList()->item(0, 1)->text(), "chime");
    EXPECT_EQ(rig.Flags(rig.dialog.TraceList()), (std::vector<bool>{true, false}));
    EXPECT_EQ(rig.dialog.EventList()->rowCount(), 1);
    const std::vector<std::pair<int, const char*>> buttons = {
        {1, "&Start Play"},        {2, "&Cancel"},           {1418, "Stop &Play"},     {1406, "&Import..."},
        {1407, "&Export..."},      {1580, "Trace All O&n"},  {1581, "Trace All O&ff"}, {1579, "E&vent All On"},
        {1578, "Even&t All Off"}};
    for (const auto& [id, text] : buttons) {
        ASSERT_NE(rig.dialog.Control<QPushButton>(id), nullptr) << id;
        EXPECT_EQ(rig.dialog.Control<QPushButton>(id)->text(), text);
    }
}

TEST(SoundEffectsDialog, StopPlayEndsWithOkAlertsOffAndTheFlagsTakenBack) {
    DialogRig rig;
    // One rule goes from off to on and one from on to off, so both directions are checked in the
    // rules afterwards.
    rig.Toggle(rig.dialog.TraceList(), 1);
    rig.Toggle(rig.dialog.EventList(), 0);
    rig.Click(CDlgPlaySoundEffects::IDC_STOP_PLAY);
    EXPECT_EQ(rig.dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(rig.sounds.playing);
    EXPECT_EQ(rig.sounds.rules.traceRules[1].on, 1);
    EXPECT_EQ(rig.sounds.rules.eventRules[0].on, 0);
    EXPECT_EQ(rig.dialog.TraceList(), nullptr) << "the lists go with the dialog";
}

TEST(SoundEffectsDialog, StartPlaySwitchesTheAlertsOn) {
    DialogRig rig;
    // Play starts out as true in FakeSounds, so it is cleared first; otherwise the check below
    // would prove nothing.
    rig.sounds.playing = false;
    rig.Toggle(rig.dialog.TraceList(), 0);
    rig.Click(1);
    EXPECT_EQ(rig.dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(rig.sounds.playing);
    EXPECT_EQ(rig.sounds.rules.traceRules[0].on, 0);
}

TEST(SoundEffectsDialog, CancelLeavesTheRulesAsTheyWere) {
    DialogRig rig;
    const SoundRuleSet before = rig.sounds.rules;
    // Both lists are changed so that Cancel has something to discard.
    rig.Click(CDlgPlaySoundEffects::IDC_TRACE_ALL_ON);
    rig.Toggle(rig.dialog.EventList(), 0);
    rig.Click(2);
    EXPECT_EQ(rig.dialog.result(), QDialog::Rejected);
    EXPECT_EQ(rig.sounds.rules, before);
    EXPECT_EQ(rig.sounds.flagCalls, 0);
    EXPECT_TRUE(rig.sounds.playing);
}

TEST(SoundEffectsDialog, TheFourAllButtonsSwitchTheirOwnListOnly) {
    DialogRig rig;
    rig.sounds.rules.eventRules.push_back(Rule("Second", 0, "x"));
    rig.dialog.hide();
    rig.dialog.show(); // the lists are built again from the rules
    // Fetched after the second show(), because pointers from before it would belong to the old
    // lists.
    CSoundListCtrl* trace = rig.dialog.TraceList();
    CSoundListCtrl* event = rig.dialog.EventList();
    struct Step {
        int button;
        std::vector<bool> trace, event;
    };
    // The steps build on each other, starting from trace {on, off} and event {on, off}. Each names
    // the state of both lists, so a button that touched the other list would be caught.
    for (const Step& step : {Step{1580, {true, true}, {true, false}}, Step{1578, {true, true}, {false, false}},
                             Step{1579, {true, true}, {true, true}}, Step{1581, {false, false}, {true, true}}}) {
        rig.Click(step.button);
        EXPECT_EQ(rig.Flags(trace), step.trace) << step.button;
        EXPECT_EQ(rig.Flags(event), step.event) << step.button;
    }
}

TEST(SoundEffectsDialog, ImportRebuildsBothListsFromTheDocument) {
    TempDir dir;
    // The content plays no part, as FakeSounds::Import() does not read the file.
    ASSERT_TRUE(WriteWholeFile(dir.File("Sound.ini"), "[Trace]\n"));
    DialogRig rig;
    ScriptedChooser chooser;
    // The trace list shrinks from two rows to one and the event list grows from one to three, so
    // rows left over from before would show.
    rig.sounds.importedRules = {{Rule("Only", 1, "one")}, {Rule("E1", 0, "a"), Rule("E2", 1, "b"), Rule("E3", 0, "c")}};
    chooser.ThenFile(dir.File("Sound.ini"));
    rig.Click(CDlgPlaySoundEffects::IDC_IMPORT);
    ASSERT_EQ(rig.sounds.imported, (std::vector<std::string>{dir.File("Sound.ini")}));
    ASSERT_NE(rig.dialog.TraceList(), nullptr);
    EXPECT_EQ(rig.dialog.TraceList()->rowCount(), 1);
    EXPECT_EQ(rig.dialog.TraceList()->item(0, 0)->text(), "Only");
    EXPECT_EQ(rig.Flags(rig.dialog.EventList()), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(chooser.lastFilters.join(";").contains("*.ini"));
    EXPECT_EQ(chooser.lastSuffix, "ini");

    // A cancelled chooser imports nothing.
    chooser.ThenCancel();
    rig.Click(CDlgPlaySoundEffects::IDC_IMPORT);
    // Still the one path from the first import.
    EXPECT_EQ(rig.sounds.imported.size(), 1u);
}

TEST(SoundEffectsDialog, ExportWritesTheListsFlagsInTheSettingsForm) {
    TempDir dir;
    DialogRig rig;
    ScriptedChooser chooser;
    RecordedBoxes boxes;
    // One rule has no condition and one has a condition, so both line forms are covered. N is off
    // in the rules but is exported as TRUE after "Trace All On", which shows that the flag comes
    // from the list.
    rig.sounds.rules = {{Rule("N", 0, "F")}, {Rule("M", 1, "G", {{"A", 0, 0, "B"}})}};
    rig.dialog.hide();
    rig.dialog.show();
    rig.Click(CDlgPlaySoundEffects::IDC_TRACE_ALL_ON);
    chooser.ThenFile(dir.File("out.ini"));
    rig.Click(CDlgPlaySoundEffects::IDC_EXPORT);
    EXPECT_EQ(ReadWholeFile(dir.File("out.ini")), "[Trace]\nN = TRUE F\n\n[Event]\nM = [A, B] TRUE G\n");
    EXPECT_TRUE(boxes.texts.empty());

    // The parent folder does not exist, so writing fails and must give exactly one box.
    chooser.ThenFile(dir.File("missing/folder/out.ini"));
    rig.Click(CDlgPlaySoundEffects::IDC_EXPORT);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Failed to save sound setting."}));
    EXPECT_TRUE(rig.dialog.isVisible()) << "the dialog stays";
}

} // namespace
