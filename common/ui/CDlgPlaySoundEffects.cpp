/*
 * Shows the sound rules of a SoundEffectSettings in two check lists and carries the on/off flags
 * back to it. SetSources must come before the dialog runs, because OnInitDialog builds the lists
 * from that object. The lists are filled from a copy of the rules, and TakeFlagsBack is the one
 * way their check marks return. Start and Stop share EndWithOk, Cancel skips the flags, and these
 * paths delete the lists before the dialog ends.
 */
#include "CDlgPlaySoundEffects.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

#include "CFileDialogEx.h"
#include "CSoundListCtrl.h"
#include "SoundEffectRule.h"

namespace {

// Returns one flag per row, in row order. BuildLists adds rows in rule order, so position n
// belongs to rule n; a list that reorders its rows would break this match. A null list gives an
// empty vector.
std::vector<bool> FlagsOf(const CSoundListCtrl* list) {
    std::vector<bool> flags;
    if (list) {
        for (int row = 0; row < list->rowCount(); ++row)
            flags.push_back(list->IsRuleOn(row));
    }
    return flags;
}

// The chosen file of a sound settings chooser; "" when cancelled.
std::string ChooseSettingsFile(QWidget* parent, bool open) {
    // The open argument picks between an open chooser for import and a save chooser for export.
    CFileDialogEx dialog(open, "ini", "", CDlgPlaySoundEffects::kFilter, parent, false);
    if (dialog.DoModal() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? std::string() : chosen.first().toStdString();
}

} // namespace

CDlgPlaySoundEffects::CDlgPlaySoundEffects(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Play Sound Effects"));
    traceGroup_ = MakeControl<QGroupBox>(IDC_TRACE_GROUP, QStringLiteral("Trace"));
    eventGroup_ = MakeControl<QGroupBox>(IDC_EVENT_GROUP, QStringLiteral("Event"));
    for (QGroupBox* group : {traceGroup_, eventGroup_}) {
        auto* inside = new QVBoxLayout(group);
        inside->setContentsMargins(15, 25, 15, 15);
        group->setMinimumSize(460, 180);
    }
    auto button = [this](int id, const char* text) {
        auto* b = MakeControl<QPushButton>(id, QString::fromUtf8(text));
        b->setAutoDefault(false);
        return b;
    };
    auto* grid = new QGridLayout(this);
    grid->addWidget(traceGroup_, 0, 0, 3, 1);
    grid->addWidget(button(IDC_TRACE_ALL_ON, "Trace All O&n"), 0, 1);
    grid->addWidget(button(IDC_TRACE_ALL_OFF, "Trace All O&ff"), 1, 1);
    grid->addWidget(eventGroup_, 3, 0, 3, 1);
    grid->addWidget(button(IDC_EVENT_ALL_ON, "E&vent All On"), 3, 1);
    grid->addWidget(button(IDC_EVENT_ALL_OFF, "Even&t All Off"), 4, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(MakeButton(1, "&Start Play"));
    row->addWidget(button(IDC_STOP_PLAY, "Stop &Play"));
    row->addWidget(button(IDC_IMPORT, "&Import..."));
    row->addWidget(button(IDC_EXPORT, "&Export..."));
    row->addWidget(MakeButton(2, "&Cancel"));
    grid->addLayout(row, 6, 0, 1, 2);

    // The handlers look up the list pointer at each click instead of capturing it, because an
    // import replaces the lists and they are null before the dialog is initialised and after it
    // ends.
    connect(Control<QPushButton>(IDC_TRACE_ALL_ON), &QPushButton::clicked, this, [this] {
        if (traceList_)
            traceList_->AllOn();
    });
    connect(Control<QPushButton>(IDC_TRACE_ALL_OFF), &QPushButton::clicked, this, [this] {
        if (traceList_)
            traceList_->AllOff();
    });
    connect(Control<QPushButton>(IDC_EVENT_ALL_ON), &QPushButton::clicked, this, [this] {
        if (eventList_)
            eventList_->AllOn();
    });
    connect(Control<QPushButton>(IDC_EVENT_ALL_OFF), &QPushButton::clicked, this, [this] {
        if (eventList_)
            eventList_->AllOff();
    });
    connect(Control<QPushButton>(IDC_STOP_PLAY), &QPushButton::clicked, this, [this] { OnStopPlay(); });
    connect(Control<QPushButton>(IDC_IMPORT), &QPushButton::clicked, this, [this] { OnImport(); });
    connect(Control<QPushButton>(IDC_EXPORT), &QPushButton::clicked, this, [this] { OnExport(); });
}

void CDlgPlaySoundEffects::SetSources(SoundEffectSettings* settings) {
    settings_ = settings;
}

void CDlgPlaySoundEffects::OnInitDialog() {
    BuildLists();
}

void CDlgPlaySoundEffects::BuildLists() {
    // An import calls this while lists are showing; without deleting them first, the old ones
    // would stay in the group boxes beside the new.
    DeleteLists();
    // Without settings the rule set is empty, so both lists appear with no rows.
    const SoundRuleSet rules = settings_ ? settings_->Rules() : SoundRuleSet{};
    auto build = [](QGroupBox* group, const std::vector<SoundEffectRule>& list) {
        auto* control = new CSoundListCtrl(group);
        control->setObjectName(QStringLiteral("1"));
        // The layout was put on the group box in the constructor, so it must exist before a list
        // is built.
        group->layout()->addWidget(control);
        for (const SoundEffectRule& rule : list)
            control->AddRule(rule.name, rule.soundFile, rule.on != 0);
        return control;
    };
    traceList_ = build(traceGroup_, rules.traceRules);
    eventList_ = build(eventGroup_, rules.eventRules);
}

void CDlgPlaySoundEffects::DeleteLists() {
    // Deleting a null pointer does nothing, and deleting a widget takes it out of its parent and
    // layout. Resetting the pointers afterwards makes a second call harmless.
    delete traceList_;
    delete eventList_;
    traceList_ = nullptr;
    eventList_ = nullptr;
}

void CDlgPlaySoundEffects::TakeFlagsBack() {
    if (settings_ && traceList_ && eventList_)
        settings_->SetRuleFlags(FlagsOf(traceList_), FlagsOf(eventList_));
}

void CDlgPlaySoundEffects::EndWithOk(bool play) {
    // The flags must be read before DeleteLists, since TakeFlagsBack does nothing once the lists
    // are gone.
    TakeFlagsBack();
    if (settings_)
        settings_->SetPlaying(play);
    DeleteLists();
    // The qualified call is needed: a plain accept() would reach this class's override, which
    // calls EndWithOk again without end.
    CommonDialog::accept();
}

void CDlgPlaySoundEffects::accept() {
    EndWithOk(true);
}

void CDlgPlaySoundEffects::OnStopPlay() {
    EndWithOk(false);
}

// QDialog also routes the Escape key here, so that way out drops the check marks just as the
// Cancel button does.
void CDlgPlaySoundEffects::reject() {
    DeleteLists();
    CommonDialog::reject();
}

void CDlgPlaySoundEffects::OnImport() {
    const std::string path = ChooseSettingsFile(this, true);
    if (path.empty() || !settings_)
        return;
    // The check marks are not taken back first, so changes made in the lists since they were built
    // are lost when they are rebuilt from the settings.
    settings_->Import(path);
    SetSources(settings_);
    BuildLists();
}

void CDlgPlaySoundEffects::OnExport() {
    const std::string path = ChooseSettingsFile(this, false);
    if (path.empty() || !settings_)
        return;
    // The export writes the settings' rules, not the lists, so the current check marks have to be
    // handed over first. They remain in the settings even if the dialog is cancelled later.
    TakeFlagsBack();
    if (!SaveSoundEffectRules(path, settings_->Rules()))
        ShowDialogMessage("Failed to save sound setting.");
}
