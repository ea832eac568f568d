/*
 * Shows names with check marks and colours in four lists and keeps every edit in the list rows
 * until OK. Records reads the rows into plain records and SetRecords writes such records back by
 * position; the bulk buttons, export and import all go through this pair. The list index has one
 * meaning throughout, including the sections of the filter file: 0 tasks, 1 functions, 2 extra
 * information, 3 labels. OnOK alone moves the rows' state into the public result members and the
 * shared colour tables.
 */
#include "CMcuFilterDlg.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <cstdio>

#include "CChkListBox.h"
#include "ControlChooser.h"
#include "McuColors.h"

namespace {
// This and McuFilterOf must stay exact inverses, since a bulk change or an import passes each row
// through both.
ChkListRecord McuChkRecord(const McuFilterRecord& r) {
    return ChkListRecord{r.id, r.shown, static_cast<ColorRef>(r.colour)};
}

McuFilterRecord McuFilterOf(const ChkListRecord& r) {
    return McuFilterRecord{r.value, r.checked, static_cast<int32_t>(r.color)};
}

// A table's colour of a key: 0 when absent, white without a table.
int32_t McuTableColour(const McuColorTable* table, int32_t key) {
    return table ? static_cast<int32_t>(table->ColorOfKey(key)) : 0xFFFFFF;
}

// Only a key already in the table is recoloured. An unknown key is not added, so pressing OK does
// not make the table grow.
void McuStoreColour(McuColorTable* table, int32_t key, int32_t colour) {
    if (!table)
        return;
    auto it = table->colors.find(key);
    if (it != table->colors.end())
        it->second = static_cast<ColorRef>(colour);
}

// The file chooser of Export and Import.
std::string McuFilterFileDialog(QWidget* parent, bool save) {
    // Cancelling returns an empty path, which the callers take as nothing to do. Saving accepts a
    // name that does not exist yet, and the default suffix completes a name typed without one.
    QFileDialog dialog(parent);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters({"Text file (*.txt)", "All files (*.*)"});
    dialog.setDefaultSuffix("txt");
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}
} // namespace

// The colour table pointers are kept, not copied, and OnOK writes through them, so the tables must
// outlive the dialog. The name and flag vectors are the dialog's own.
CMcuFilterDlg::CMcuFilterDlg(std::vector<std::string> tasks, std::vector<std::string> functions,
                             std::vector<std::string> labels, std::vector<std::string> hwEvents,
                             std::vector<std::string> relative, std::vector<bool> extraShown,
                             std::vector<bool> functionShown, std::vector<bool> labelShown,
                             McuColorTable* taskColors, McuColorTable* functionColors,
                             McuColorTable* extraInfoColors, RAZEUIDoc* doc, std::vector<std::string> extraInfoNames,
                             QWidget* parent)
    : CommonDialog(parent), relativeList(std::move(relative)), extraInfoShown(std::move(extraShown)),
      customJobShown(std::move(functionShown)), sourceMarkShown(std::move(labelShown)), tasks_(std::move(tasks)),
      functions_(std::move(functions)), labels_(std::move(labels)), hwEvents_(std::move(hwEvents)),
      extraInfoNames_(std::move(extraInfoNames)), taskColors_(taskColors), functionColors_(functionColors),
      extraInfoColors_(extraInfoColors), doc_(doc) {
    setWindowTitle("Filter");
    auto* grid = new QGridLayout(this);
    const char* titles[4] = {"Display tasks", "Functions", "Extra/Monitor info", "Labels"};
    // Each list spans two grid columns so that its two buttons fit below it. Their ids run in
    // pairs: 3 and 4 for list 0, up to 9 and 10 for list 3.
    for (int k = 0; k < 4; ++k) {
        grid->addWidget(new QLabel(titles[k], this), 0, k * 2, 1, 2);
        lists_[static_cast<size_t>(k)] = MakeControl<CChkListBox>(kListIds[k]);
        // Labels, list 3, have no colour table, so picking a colour is off for them.
        lists_[static_cast<size_t>(k)]->SetColorPick(k < 3);
        grid->addWidget(lists_[static_cast<size_t>(k)], 1, k * 2, 1, 2);
        auto* on = MakeControl<QPushButton>(3 + 2 * k, QString("All O&n"));
        auto* off = MakeControl<QPushButton>(4 + 2 * k, QString("All O&ff"));
        // Buttons in a Qt dialog become the default when focused. Turning that off keeps Enter on
        // OK instead of switching a whole list.
        on->setAutoDefault(false);
        off->setAutoDefault(false);
        connect(on, &QPushButton::clicked, this, [this, k] { SetAllShown(k, true); });
        connect(off, &QPushButton::clicked, this, [this, k] { SetAllShown(k, false); });
        grid->addWidget(on, 2, k * 2);
        grid->addWidget(off, 2, k * 2 + 1);
    }
    grid->addWidget(new QLabel("HW event", this), 0, 8);
    hwList_ = MakeControl<QListWidget>(kHwEventList);
    grid->addWidget(hwList_, 1, 8);
    auto* exportButton = MakeControl<QPushButton>(kExportButton, QString("Export"));
    auto* importButton = MakeControl<QPushButton>(kImportButton, QString("Import"));
    exportButton->setAutoDefault(false);
    importButton->setAutoDefault(false);
    connect(exportButton, &QPushButton::clicked, this, [this] { OnExport(); });
    connect(importButton, &QPushButton::clicked, this, [this] { OnImport(); });
    grid->addWidget(exportButton, 3, 0);
    grid->addWidget(importButton, 3, 1);
    auto* ok = MakeControl<QPushButton>(1, QString("&OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    grid->addWidget(ok, 3, 6);
    grid->addWidget(MakeButton(2, "&Cancel"), 3, 7);
    // Filling comes last because it adds rows to the lists created above.
    OnInitDialogOnce();
}

void CMcuFilterDlg::OnInitDialogOnce() {
    // Without a document the lists stay empty.
    if (!doc_)
        return;
    auto has = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // A flag vector shorter than its names is allowed: the names past its end start unchecked.
    auto flag = [](const std::vector<bool>& flags, size_t i) { return i < flags.size() && flags[i] ? 1 : 0; };
    for (const std::string& name : tasks_) {
        const int32_t id = McuColorTable::KeyOf(name);
        // Tasks have no flag vector. Their check mark comes from finding the name in relativeList,
        // and their id is the colour key computed from the name.
        lists_[0]->AddItem(name, McuChkRecord({id, has(relativeList, name) ? 1 : 0, McuTableColour(taskColors_, id)}));
    }
    for (size_t i = 0; i < functions_.size(); ++i) {
        const int32_t id = McuColorTable::KeyOf(functions_[i]);
        lists_[1]->AddItem(functions_[i], McuChkRecord({id, flag(customJobShown, i), McuTableColour(functionColors_, id)}));
    }
    for (size_t i = 0; i < labels_.size(); ++i)
        lists_[3]->AddItem(labels_[i], McuChkRecord({static_cast<int32_t>(i), flag(sourceMarkShown, i), 0xFFFFFF}));
    for (const std::string& name : hwEvents_)
        hwList_->addItem(QString::fromStdString(name));
    // The flags, not the names, decide how many channels are listed. Three flags with two names
    // give a third row with empty text. The id is the channel's position, which is also its colour
    // key.
    for (size_t i = 0; i < extraInfoShown.size(); ++i) {
        const auto id = static_cast<int32_t>(i);
        lists_[2]->AddItem(i < extraInfoNames_.size() ? extraInfoNames_[i] : std::string(),
                           McuChkRecord({id, flag(extraInfoShown, i), McuTableColour(extraInfoColors_, id)}));
    }
}

// Records come out in row order, and a row that yields no record is left out.
McuFilterLists CMcuFilterDlg::Records() const {
    McuFilterLists lists;
    for (size_t k = 0; k < 4; ++k)
        for (int row = 0; row < lists_[k]->count(); ++row)
            if (const auto record = lists_[k]->GetRecord(row))
                lists[k].push_back(McuFilterOf(*record));
    return lists;
}

void CMcuFilterDlg::SetRecords(int list, const std::vector<McuFilterRecord>& records) {
    CChkListBox* box = lists_[static_cast<size_t>(list)];
    // Pairing is by position and stops at the shorter side: three records for five rows leave the
    // last two rows as they were.
    for (int row = 0; row < box->count() && static_cast<size_t>(row) < records.size(); ++row)
        box->SetRecord(row, McuChkRecord(records[static_cast<size_t>(row)]));
    box->viewport()->update();
}

void CMcuFilterDlg::SetAllShown(int list, bool shown) {
    // Starting from the current rows keeps colours picked since the dialog opened; only the check
    // marks change.
    std::vector<McuFilterRecord> records = Records()[static_cast<size_t>(list)];
    for (McuFilterRecord& r : records)
        r.shown = shown ? 1 : 0;
    SetRecords(list, records);
}

void CMcuFilterDlg::OnOK() {
    const McuFilterLists lists = Records();
    relativeList.clear();
    // The rows are walked from last to first, so relativeList comes out in reverse: with A and C
    // ticked among A, B, C it holds C, A.
    for (int row = lists_[0]->count() - 1; row >= 0; --row) {
        const auto record = lists_[0]->GetRecord(row);
        if (!record)
            continue;
        if (record->checked != 0)
            relativeList.push_back(lists_[0]->item(row)->text().toStdString());
        // The colour is stored whether or not the task is ticked, because hiding an entry does not
        // discard its colour.
        McuStoreColour(taskColors_, record->value, static_cast<int32_t>(record->color));
    }
    customJobShown.assign(lists[1].size(), false);
    for (size_t i = 0; i < lists[1].size(); ++i) {
        // Here just the value 1 counts as shown, while the task list above accepts any non-zero
        // value.
        customJobShown[i] = lists[1][i].shown == 1;
        McuStoreColour(functionColors_, lists[1][i].id, lists[1][i].colour);
    }
    // Labels give back only their flags, as there is no table to take a colour.
    sourceMarkShown.assign(lists[3].size(), false);
    for (size_t i = 0; i < lists[3].size(); ++i)
        sourceMarkShown[i] = lists[3][i].shown == 1;
    extraInfoShown.assign(lists[2].size(), false);
    for (size_t i = 0; i < lists[2].size(); ++i) {
        extraInfoShown[i] = lists[2][i].shown == 1;
        McuStoreColour(extraInfoColors_, lists[2][i].id, lists[2][i].colour);
    }
    accept();
}

bool CMcuFilterDlg::ExportTo(const std::string& path) {
    int error = 0;
    if (McuWriteFilterFile(path, Records(), error))
        return true;
    char text[1200];
    // The message is cut to the buffer if the path is very long, still with its terminator.
    std::snprintf(text, sizeof text, "Can't create file : %s. Error code: %d", path.c_str(), error);
    ShowDialogMessage(text);
    return false;
}

// An import changes only the rows on screen; the results and colour tables follow with OK.
bool CMcuFilterDlg::ImportFrom(const std::string& path) {
    const McuFilterImport read = McuReadFilterFile(path);
    // The sections read (all of them, or those before a broken count).
    const McuFilterLists before = Records();
    // Sections are applied before the status is looked at, and they are not rolled back. If two
    // sections were read before an error, tasks and functions change, the other two lists stay,
    // and the message follows.
    for (int k = 0; k < read.sectionsRead && k < 4; ++k) {
        std::vector<McuFilterRecord> records = before[static_cast<size_t>(k)];
        McuApplyFilterSection(records, read.sections[static_cast<size_t>(k)]);
        SetRecords(k, records);
    }
    if (read.status != McuFilterReadStatus::Ok) {
        ShowDialogMessage(McuFilterReadMessage(read.status));
        return false;
    }
    return true;
}

void CMcuFilterDlg::OnExport() {
    const std::string path = McuFilterFileDialog(this, true);
    if (!path.empty())
        ExportTo(path);
}

void CMcuFilterDlg::OnImport() {
    const std::string path = McuFilterFileDialog(this, false);
    if (!path.empty())
        ImportFrom(path);
}
