/*
 * Lets the user add, delete, rename, edit, import and export the named filters kept in the
 * settings. Row n of the list stands for element n of Filters(), so each command changes both
 * together. The views of a filter are found by keys made from its viewSlot, not from its row, so
 * they stay valid when rows move. Commands that reorder, replace or save filters first call
 * EndRename, which stores a name still being typed. Delete and import stop running processing and
 * restart it just when they were the ones that stopped it.
 */
#include "CFilterListDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "CEditListCtrl.h"
#include "CFileDialogEx.h"
#include "CFilterSheet.h"
#include "CTreeEdit.h"
#include "ControlChooser.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"
#include "ModemTypeTable.h"
#include "NamedFilterList.h"
#include "RegData.h"

namespace {
constexpr const char* kMultiFilterFileFilter = "Multi-filter file (*.ini)|*.ini||";
constexpr int kLoggingStateRunning = 3;

// Used both when a view opens and when its filter is renamed, so the two titles can't drift apart.
std::string PsTitle(const std::string& name) {
    return "Filter (" + name + ")";
}
std::string L1Title(const std::string& name) {
    return "L1 : Filter (" + name + ")";
}
} // namespace

// Builds the controls and their connections; the rows are filled in later by OnInitDialog.
CFilterListDlg::CFilterListDlg(CLumbrixDoc& doc, RegData& settings, QWidget* parent)
    : CommonDialog(parent), doc_(doc), settings_(settings) {
    setWindowTitle(QStringLiteral("Filter List"));
    setObjectName(QString::number(IDD));
    list_ = MakeControl<CEditListCtrl>(IDC_LIST);
    list_->setColumnCount(1);
    list_->setHorizontalHeaderLabels({QStringLiteral("Filter")});
    list_->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list_->verticalHeader()->hide();
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The table's own cell editing is off because a new name must also reach the filter and its
    // view titles. nameEdit_ and EndRename take care of that.
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setMinimumSize(260, 260);
    nameEdit_ = new CTreeEdit(list_);
    nameEdit_->setObjectName(QString::number(IDC_NAME_EDIT));
    nameEdit_->hide();

    auto* buttons = new QVBoxLayout;
    const auto add = [&](int id, const char* text) {
        auto* button = MakeControl<QPushButton>(id, QString::fromUtf8(text));
        // Qt makes push buttons in a dialog auto-default, so Enter could press one of them. Here
        // Enter has to be free to end a rename.
        button->setAutoDefault(false);
        // The id is captured by value because the connection outlives the constructor's local
        // variables.
        connect(button, &QPushButton::clicked, this, [this, id] { RunCommand(id); });
        buttons->addWidget(button);
    };
    add(IDC_ADD, "&Add Filter...");
    add(IDC_DELETE, "&Del Filter");
    add(IDC_RENAME, "&Rename...");
    add(IDC_EDIT, "&Edit...");
    add(IDC_APPLY_DEFAULT, "A&pply Default...");
    add(IDC_IMPORT, "&Import...");
    add(IDC_EXPORT, "E&xport...");
    buttons->addStretch(1);
    QPushButton* ok = MakeButton(1, "&OK");
    ok->setAutoDefault(false);
    ok->setDefault(false);
    buttons->addWidget(ok);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);

    menu_ = new QMenu(this);
    const auto entry = [this](const char* text, int id) {
        QAction* action = menu_->addAction(QString::fromUtf8(text));
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    };
    entry("Rename", ID_RENAME);
    menu_->addSeparator();
    entry("Edit...", ID_EDIT);
    entry("Apply Default Filter...", ID_APPLY_DEFAULT);

    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { OnListRightClick(at); });
    // The clicked cell is ignored: the first press of the double click has already selected the
    // row that OnEdit looks up.
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { OnEdit(); });
}

CFilterListDlg::~CFilterListDlg() = default;

// This is the settings' own vector, so each change takes effect there at once. References to its
// elements become invalid when filters are added or erased.
std::vector<FilterSetting>& CFilterListDlg::Filters() {
    return settings_.namedFilters;
}

void CFilterListDlg::OnInitDialog() {
    list_->setRowCount(0);
    // Leaves 25 pixels free beside the column but never goes below 40: a viewport of 260 gives
    // 235.
    list_->setColumnWidth(0, std::max(40, list_->viewport()->width() - 25));
    for (const FilterSetting& filter : Filters())
        AppendRow(filter.name);
    if (list_->rowCount() > 0) {
        SelectRow(0);
        list_->scrollToItem(list_->item(0, 0));
    }
}

// Adds at the end of the table, so the caller must append the filter to Filters() as well to keep
// the indexes equal.
void CFilterListDlg::AppendRow(const std::string& name) {
    const int row = list_->rowCount();
    list_->insertRow(row);
    list_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(name)));
}

// Gives -1 when nothing is selected. Single selection makes the first entry the sole one.
int CFilterListDlg::SelectedRow() const {
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

// Ignores a row outside the table. The current cell moves along with the selection, so keyboard
// navigation continues from the same row.
void CFilterListDlg::SelectRow(int row) {
    if (row < 0 || row >= list_->rowCount())
        return;
    list_->selectRow(row);
    list_->setCurrentCell(row, 0);
}

// Buttons and menu entries have their own ids but share the handlers, and an unknown id does
// nothing.
void CFilterListDlg::RunCommand(int id) {
    switch (id) {
    case IDC_ADD:
        OnAddFilter();
        break;
    case IDC_DELETE:
        OnDeleteFilter();
        break;
    case IDC_RENAME:
    case ID_RENAME:
        OnRename();
        break;
    case IDC_EDIT:
    case ID_EDIT:
        OnEdit();
        break;
    case IDC_APPLY_DEFAULT:
    case ID_APPLY_DEFAULT:
        OnApplyDefault();
        break;
    case IDC_IMPORT:
        OnImport();
        break;
    case IDC_EXPORT:
        OnExport();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- views

FilterSetting CFilterListDlg::ActiveParts() const {
    // Returns copies, so editing a named filter leaves the engine's active filter alone. The slave
    // side supplies modules and SAPs but no layer-1 part, and name and viewSlot are left for the
    // caller.
    LumbrixTran& engine = doc_.Engine();
    FilterSetting parts;
    parts.l1Modules = engine.filterSet.l1Modules;
    parts.psModules = engine.filterSet.psModules;
    parts.psSaps = engine.filterSet.psSaps;
    parts.slavePsModules = engine.slaveFilterSet.psModules;
    parts.slaveSaps = engine.slaveFilterSet.psSaps;
    return parts;
}

void CFilterListDlg::OpenViews(const FilterSetting& filter) {
    if (!context_.views)
        return;
    context_.views->ShowL1View(L1FilterViewKey(filter.viewSlot), L1Title(filter.name));
    context_.views->ShowPSModuleView(PsFilterViewKey(filter.viewSlot), PsTitle(filter.name));
}

void CFilterListDlg::CloseViews(const FilterSetting& filter) {
    const int32_t psKey = PsFilterViewKey(filter.viewSlot);
    const int32_t l1Key = L1FilterViewKey(filter.viewSlot);
    // The PS view leaves the document's table first, so that its frame
    // closes for good instead of hiding.
    QMdiSubWindow* psFrame = context_.views ? LumbrixDocViews::FrameOf(context_.views->PSView(psKey)) : nullptr;
    // The frame was looked up before this removal, so finding it doesn't depend on the entry that
    // goes away here.
    doc_.PsModules().Remove(psKey);
    if (psFrame)
        psFrame->close();
    // A supplied callback takes over the whole layer-1 close, including the state and index
    // entries that the other branch erases.
    if (context_.closeL1FilterView) {
        context_.closeL1FilterView(l1Key);
    } else {
        QMdiSubWindow* l1Frame =
            context_.views ? LumbrixDocViews::FrameOf(context_.views->TraceView(l1Key)) : nullptr;
        // Slots are reused, so a later filter can get the same key. Erasing the state and index
        // keeps it from picking up what this view left behind.
        doc_.ViewStates().Erase(l1Key);
        doc_.L1ViewIndexes().Erase(l1Key);
        if (l1Frame)
            l1Frame->close();
    }
}

void CFilterListDlg::SetViewTitles(const FilterSetting& filter) {
    const int32_t psKey = PsFilterViewKey(filter.viewSlot);
    const int32_t l1Key = L1FilterViewKey(filter.viewSlot);
    const std::string psTitle = PsTitle(filter.name);
    const std::string l1Title = L1Title(filter.name);
    // The name in the document's table is updated even when there are no views to retitle.
    doc_.PsModules().SetName(psKey, psTitle);
    if (!context_.views)
        return;
    if (DocViewWindow* view = context_.views->PSView(psKey)) {
        view->SetViewTitle(psTitle);
        if (QMdiSubWindow* frame = LumbrixDocViews::FrameOf(view))
            frame->setWindowTitle(QString::fromStdString(psTitle));
    }
    // The layer-1 title is set just while the document still holds a state for that key;
    // CloseViews erases it.
    if (doc_.ViewStates().GetView(l1Key)) {
        if (DocViewWindow* view = context_.views->TraceView(l1Key)) {
            view->SetViewTitle(l1Title);
            if (QMdiSubWindow* frame = LumbrixDocViews::FrameOf(view))
                frame->setWindowTitle(QString::fromStdString(l1Title));
        }
    }
}

// Returns true just when it stopped something. Callers keep the result, so that processing which
// was idle isn't started at the end of a command.
bool CFilterListDlg::StopProcessingIfRunning() {
    if (doc_.Host().LoggingState() != kLoggingStateRunning)
        return false;
    doc_.Host().StopProcessing();
    return true;
}

void CFilterListDlg::StartProcessing() {
    doc_.Host().StartProcessing();
}

// ---------------------------------------------------------------- commands

void CFilterListDlg::OnAddFilter() {
    // With no free slot the result is -1 and the command ends without adding a filter, since the
    // views need a slot for their keys.
    const int slot = FindFreeViewSlot(Filters());
    if (slot < 0)
        return;
    Filters().push_back(MakeNamedFilter(ActiveParts(), kNewFilterName, slot));
    AppendRow(kNewFilterName);
    // A copy, so opening the views doesn't depend on an element of the vector staying in place.
    const FilterSetting added = Filters().back();
    OpenViews(added);
    l1Changed_ = 1;
    psChanged_ = 1;
    SelectRow(list_->rowCount() - 1);
    // The new row goes straight into renaming, with the placeholder name selected for overtyping.
    StartRename(list_->rowCount() - 1);
}

void CFilterListDlg::OnDeleteFilter() {
    const int row = SelectedRow();
    if (row < 0 || static_cast<size_t>(row) >= Filters().size())
        return;
    // The pending name must be stored while row numbers still match; after the erase it could end
    // up on the filter that moved up.
    EndRename();
    const bool stopped = StopProcessingIfRunning();
    // A copy of the filter, whose slot CloseViews needs to find both views.
    const FilterSetting filter = Filters()[static_cast<size_t>(row)];
    CloseViews(filter);
    Filters().erase(Filters().begin() + row);
    list_->removeRow(row);
    if (stopped)
        StartProcessing();
}

void CFilterListDlg::OnRename() {
    const int row = SelectedRow();
    if (row >= 0)
        StartRename(row);
}

void CFilterListDlg::StartRename(int row) {
    if (row < 0 || row >= list_->rowCount())
        return;
    // Ends an earlier rename before editedRow_ is overwritten, or its text would be lost.
    EndRename();
    QRect label = list_->visualItemRect(list_->item(row, 0));
    // The item's rectangle is relative to the viewport, but the edit is a child of the list, so
    // the viewport's offset is added. With the viewport at y = 25, a row at y = 30 puts the edit
    // at 55, and the adjustment below makes that 53 and the height 4 pixels larger.
    label.translate(list_->viewport()->pos());
    nameEdit_->setGeometry(label.adjusted(0, -2, 0, 2));
    nameEdit_->setFont(font());
    nameEdit_->setText(list_->item(row, 0)->text());
    nameEdit_->selectAll();
    editedRow_ = row;
    nameEdit_->show();
    nameEdit_->raise();
    // While the edit is open it receives all mouse events in the application's windows, until
    // EndRename releases them. Leaving without that release would block the other controls.
    nameEdit_->grabMouse();
    nameEdit_->setFocus();
}

// Stores the typed text; there is no path that discards it, and an empty name is accepted. Without
// a running rename it does nothing, so other handlers can call it freely.
void CFilterListDlg::EndRename() {
    if (editedRow_ < 0 || endingRename_)
        return;
    // The edit's focus loss while it hides comes back as one more Enter.
    endingRename_ = true;
    const int row = editedRow_;
    // Cleared before the focus moves, so a nested call finds no rename in progress.
    editedRow_ = -1;
    nameEdit_->releaseMouse();
    const std::string name = nameEdit_->text().toStdString();
    list_->setFocus();
    nameEdit_->hide();
    endingRename_ = false;
    // A row without a matching filter drops the text instead of writing past the end of the
    // vector.
    if (static_cast<size_t>(row) >= Filters().size())
        return;
    FilterSetting& filter = Filters()[static_cast<size_t>(row)];
    filter.name = name;
    list_->item(row, 0)->setText(QString::fromStdString(name));
    SetViewTitles(filter);
    SelectRow(row);
}

void CFilterListDlg::OnEdit() {
    const int row = SelectedRow();
    if (row < 0 || static_cast<size_t>(row) >= Filters().size())
        return;
    EndRename();
    FilterSetting& filter = Filters()[static_cast<size_t>(row)];
    // The pages receive a pointer to this local, which works because the sheet runs to its end
    // inside this function.
    const int32_t suspended = doc_.IsPaused() ? 1 : 0;
    CFilterSheet sheet(QStringLiteral("Filter"), this, 1);
    auto* l1 = new CL1FilterPage;
    // The context is copied before filterPart is set, so the dialog's own context_ stays
    // unchanged.
    CL1FilterPage::Context l1Context = context_.l1Page;
    // Gives the page the layer-1 part of another named filter by row, or null for an index outside
    // the list.
    l1Context.filterPart = [this](int index) -> const std::vector<L1ModuleEntry>* {
        if (index < 0 || static_cast<size_t>(index) >= Filters().size())
            return nullptr;
        return &Filters()[static_cast<size_t>(index)].l1Modules;
    };
    l1->SetContext(l1Context);
    // The pages get pointers to the filter's own parts, and nothing is copied back after the sheet
    // closes. The list must not grow or shrink while the sheet is open, or these pointers would
    // dangle.
    l1->SetFilterSources(&filter.l1Modules, &suspended, row, nullptr);
    sheet.AddPage(l1);
    std::vector<CPSFilterPage*> psPages;
    const auto addPs = [&](PsModuleMap* modules, PsSapMap* saps) {
        auto* page = new CPSFilterPage;
        CPSFilterPage::Context context = context_.psPage;
        context.namedFilters = &Filters();
        page->SetContext(context);
        page->SetFilterSources(modules, saps, &suspended, row, context_.moduleColours, context_.sapColours);
        sheet.AddPage(page);
        psPages.push_back(page);
    };
    addPs(&filter.psModules, &filter.psSaps);
    // The slave side gets its own page just when a second database path is set.
    if (!settings_.databasePath2.empty())
        addPs(&filter.slavePsModules, &filter.slaveSaps);
    const int result = context_.runSheet ? context_.runSheet(sheet) : GetControlChooser().RunDialog(sheet);
    if (result != QDialog::Accepted)
        return;
    // The change marks are raised and never lowered here, so an edit without changes keeps the
    // mark of an earlier one.
    if (l1->IsModified())
        l1Changed_ = 1;
    for (const CPSFilterPage* page : psPages) {
        if (page->IsTreeModified() || page->IsLevelListModified())
            psChanged_ = 1;
    }
}

void CFilterListDlg::OnApplyDefault() {
    const int row = SelectedRow();
    if (row < 0 || static_cast<size_t>(row) >= Filters().size() || !context_.chooseDefaultFilters)
        return;
    EndRename();
    FilterSetting result;
    // The choice goes into a separate result, so a false return leaves the filter as it was.
    if (!context_.chooseDefaultFilters(Filters()[static_cast<size_t>(row)], result))
        return;
    FilterSetting& filter = Filters()[static_cast<size_t>(row)];
    // The parts are copied one by one so that the filter keeps its name and its viewSlot;
    // assigning the whole result would replace both.
    filter.l1Modules = result.l1Modules;
    filter.psModules = result.psModules;
    filter.psSaps = result.psSaps;
    filter.slavePsModules = result.slavePsModules;
    filter.slaveSaps = result.slaveSaps;
    l1Changed_ = 1;
    psChanged_ = 1;
}

// ---------------------------------------------------------------- multi-filter file

std::optional<std::string> CFilterListDlg::AskPath(bool save) {
    // A supplied callback replaces the file dialog. In both cases an empty optional means that no
    // path was chosen, and the caller stops there.
    if (context_.askMultiFilterPath)
        return context_.askMultiFilterPath(save);
    CFileDialogEx dialog(!save, "ini", "", kMultiFilterFileFilter, this, false);
    if (!save)
        dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.DoModal() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

void CFilterListDlg::OnExport() {
    // Comes before the write so that a name still being typed reaches the file.
    EndRename();
    const std::optional<std::string> path = AskPath(true);
    if (!path)
        return;
    if (!WriteMultiFilterFile(*path, Filters()))
        ShowDialogMessage(kSaveMultiFilterFailed);
}

void CFilterListDlg::OnImport() {
    EndRename();
    const std::optional<std::string> path = AskPath(false);
    if (!path)
        return;
    // Processing stops after a path has been chosen, so a cancelled dialog doesn't interrupt it.
    const bool stopped = StopProcessingIfRunning();
    ModemTypeTable modemTypes;
    // The imported filters take their modules and SAPs from the active parts, and the file then
    // sets the values it names.
    const FilterSetting active = ActiveParts();
    const bool ftMode = BuildModemTypeTable(&doc_.Engine().primaryDb, active.l1Modules, modemTypes);
    // The file is read whole before anything goes: a file that cannot be
    // read keeps the list and its views.
    std::vector<FilterSetting> read;
    if (!ReadMultiFilterFile(*path, active, modemTypes, ftMode, read,
                             [](const std::string& message) { ShowDialogMessage(message); })) {
        ShowDialogMessage(kOpenMultiFilterFailed);
        // This early exit needs its own restart, or a failed import would leave processing
        // stopped.
        if (stopped)
            StartProcessing();
        return;
    }
    // Views are closed before their filter is erased because the keys come from its slot. Front
    // element and row 0 go together, so the list and the table stay in step.
    while (!Filters().empty()) {
        CloseViews(Filters().front());
        Filters().erase(Filters().begin());
        list_->removeRow(0);
    }
    // Starts once all the old views are closed: imported slots count from 0 again, so the new
    // views may use the very same keys.
    for (FilterSetting& filter : read) {
        Filters().push_back(std::move(filter));
        // The loop variable has been moved from, so the name is read from the stored filter.
        AppendRow(Filters().back().name);
        OpenViews(Filters().back());
    }
    l1Changed_ = 1;
    psChanged_ = 1;
    if (stopped)
        StartProcessing();
}

// ---------------------------------------------------------------- input

QMenu* CFilterListDlg::OnListRightClick(const QPoint& at, bool popup) {
    // A right click during a rename just ends it and shows no menu.
    if (IsRenaming()) {
        EndRename();
        return nullptr;
    }
    if (SelectedRow() < 0)
        return nullptr;
    // With popup false the menu is returned without being shown. The position is relative to the
    // viewport, so the viewport converts it to screen coordinates.
    if (popup)
        menu_->popup(list_->viewport()->mapToGlobal(at));
    return menu_;
}

void CFilterListDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter ends a running rename and never closes the dialog.
        EndRename();
        event->accept();
        return;
    case Qt::Key_Delete:
        // During a rename the Delete key must not remove the filter being named. The event is
        // accepted either way, so it goes no further.
        if (!IsRenaming())
            OnDeleteFilter();
        event->accept();
        return;
    default:
        break;
    }
    CommonDialog::keyPressEvent(event);
}

// A press that reaches the dialog itself, such as one on its empty area, also ends the rename.
void CFilterListDlg::mousePressEvent(QMouseEvent* event) {
    EndRename();
    CommonDialog::mousePressEvent(event);
}

// In Qt both accepting and rejecting a dialog end in done, so a name still being typed is kept
// even when the dialog is cancelled.
void CFilterListDlg::done(int result) {
    EndRename();
    CommonDialog::done(result);
}
