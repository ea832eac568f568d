/*
 * Moves module, trace-class and SAP states between the filter maps and two controls, a check-box
 * tree and a level list. SetFilterSources and SetContext must come before OnInitDialog, which
 * creates the controls and fills them from the maps. Tree and list buttons go through OnCommand
 * and change the controls only; SaveToFilter carries the states back at OK or before an export.
 * Import and Apply Default work the other way round: they write the filters in the context first,
 * then reload the pages already created. Other pages are reached through the sheet, with the L1
 * page at 0, the master at 1 and the slave at 2.
 */
#include "CPSFilterPage.h"

#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItem>
#include <QStandardItemModel>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "CColorTreeCtrl.h"
#include "CComboListCtrl.h"
#include "CDlgPartialLogging.h"
#include "CDlgSetExportFilterName.h"
#include "CFilterSheet.h"
#include "CImportFilteDlg.h"
#include "CL1FilterPage.h"
#include "CommonDialog.h"
#include "CommonUiHelpers.h"
#include "ControlChooser.h"
#include "DebugDump.h"
#include "FilterExportFile.h"
#include "FilterTextSection.h"
#include "IniFile.h"
#include "SapFlagsMap.h"

namespace {

constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 4;
// Strip kept free below the two boxes for the file buttons, which start 8 pixels under the boxes
// and are 24 high, so they fit within the 34.
constexpr int kFileRowHeight = 34;

// Formats in two passes: the first call only measures, the second writes. The size + 1 lets the
// terminating zero land on the string's own terminator: "%d" with 42 measures 2 and writes into 3
// bytes. A failed measurement gives an empty string. The arguments go to a C varargs call, so
// strings must be passed as c_str().
template <class... Args> std::string Format(const char* format, Args... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

// Caps the classes at 16, the bound the save, reload and dump loops also use when they index
// classOn. With 20 names only 0 to 15 get a row; with 10 names all 10 do.
size_t ShownClassCount() {
    return std::min<size_t>(TraceClassNames().size(), 16);
}

// The names of a map's items, each once, in ascending byte order.
template <class Map> std::vector<std::string> SortedNames(const Map& map) {
    // The set both sorts and drops repeats, so the rows follow the names whatever the order of the
    // map's keys. Upper case sorts before lower case: "Zeta" comes before "alpha".
    std::set<std::string> names;
    for (const auto& [key, item] : map)
        names.insert(item.name);
    return {names.begin(), names.end()};
}

// A colour button: white colours ("Reset Color") or the kept ones back
// ("Restore Color"), the caption naming the next press.
template <class Control> void ToggleColours(Control& control, bool& resetNext, QPushButton& button) {
    if (resetNext)
        control.ResetColors();
    else
        control.RestoreColors();
    // Read before the flip below: after a reset resetNext is still true, so the caption offers the
    // restore.
    button.setText(resetNext ? QStringLiteral("Restore Color") : QStringLiteral("Reset Color"));
    resetNext = !resetNext;
}

void ShowMessage(const std::string& text) {
    ShowDialogMessage(text);
}

} // namespace

// Creates only the fixed parts: boxes, buttons and legend. The tree and the list stay null until
// OnInitDialog, which is why the other methods test for them. Each control's object name is its
// id, the key by which Button finds it.
CPSFilterPage::CPSFilterPage(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("PS Filter"));
    setObjectName(QStringLiteral("167"));
    treeBox_ = new QGroupBox(QStringLiteral("PS Module / Class"), this);
    treeBox_->setObjectName(QString::number(kTreeBoxId));
    listBox_ = new QGroupBox(QStringLiteral("SAP"), this);
    listBox_->setObjectName(QString::number(kListBoxId));
    // Each button passes its own id to OnCommand, and its place in the column vector is its place
    // on screen: PlaceControls lays the vectors out in the order of these calls.
    const auto add = [this](std::vector<QPushButton*>& column, int id, const char* text) {
        auto* button = new QPushButton(QString::fromUtf8(text), this);
        button->setObjectName(QString::number(id));
        // Qt makes push buttons inside a QDialog auto-default, so without this Enter could press
        // one of them.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
        column.push_back(button);
        return button;
    };
    add(treeButtons_, kAllOnId, "All O&n");
    add(treeButtons_, kAllOffId, "All O&ff");
    add(treeButtons_, kErrorWarningAllId, "E/W On(All)");
    add(treeButtons_, kErrorWarningActiveId, "E/W On(Mod On)");
    expand_ = add(treeButtons_, kExpandId, "Expand");
    treeColour_ = add(treeButtons_, kTreeColourId, "Reset Color");
    add(listButtons_, kLevel0Id, "All Level &0");
    add(listButtons_, kLevel2Id, "All Level &2");
    add(listButtons_, kLevel4Id, "All Level &4");
    listColour_ = add(listButtons_, kListColourId, "Reset Color");
    add(fileButtons_, kImportId, "Import");
    add(fileButtons_, kExportId, "Export");
    add(fileButtons_, kApplyDefaultId, "Apply Default");
    legend_ = new QLabel(QString::fromUtf8(kLegend), this);
    legend_->setObjectName(QString::number(kLegendId));
    setMinimumSize(720, 430);
}

CPSFilterPage::~CPSFilterPage() = default;

// Only stores the pointers; nothing is read or shown here. The maps and the colour tables must
// outlive their use by the page, since saving writes through the same pointers that the filling
// read.
void CPSFilterPage::SetFilterSources(PsModuleMap* moduleMap, PsSapMap* sapMap, const int32_t* suspendedFlag,
                                     int filterIndex, TraceClassColorMap* moduleColours, SapColorMap* sapColours) {
    moduleMap_ = moduleMap;
    sapMap_ = sapMap;
    suspendedFlag_ = suspendedFlag;
    filterIndex_ = filterIndex;
    moduleColours_ = moduleColours;
    sapColours_ = sapColours;
}

QPushButton* CPSFilterPage::Button(int id) const {
    // The type matters as well as the name: group boxes and the legend carry ids too, so asking
    // for kTreeBoxId gives null, as does an unknown id.
    return findChild<QPushButton*>(QString::number(id));
}

bool CPSFilterPage::IsTreeModified() const {
    return tree_ && tree_->IsModified();
}

bool CPSFilterPage::IsLevelListModified() const {
    return levelList_ && levelList_->IsModified();
}

int CPSFilterPage::RightMargin() const {
    return QFontMetrics(font()).horizontalAdvance(QLatin1Char('A')) == 8 ? 130 : 170;
}

// ---------------------------------------------------------------- layout

void CPSFilterPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize can arrive before OnInitDialog, so PlaceControls has to cope without the tree and
    // the list.
    PlaceControls();
}

void CPSFilterPage::PlaceControls() {
    // The legend must fit beside the list whatever the font makes of it.
    const int margin = std::max(RightMargin(), legend_->sizeHint().width() + 20);
    const QRect area = rect().adjusted(6, 6, -6, -6 - kFileRowHeight);
    // Half each, unless the SAP names need more and the tree's names leave
    // it: then the list takes it from the tree. When the two cannot both show
    // their names, each gets its share of what they need.
    int treeWidth = area.width() / 2;
    // Until both controls exist there are no names to measure, and the even split stands.
    if (tree_ && levelList_) {
        // A box holds its control 20 pixels in and the buttons by the margin.
        const auto boxFor = [margin](const QAbstractScrollArea& control, int contents) {
            return contents + 20 + margin + control.frameWidth() * 2 + control.verticalScrollBar()->sizeHint().width();
        };
        // Called through the base class because QAbstractItemView has this function public while
        // Qt's tree view makes it protected; being virtual, it still runs the tree's own version.
        const QAbstractItemView& tree = *tree_; // its names' width, as the tree works it out
        const int treeBox = boxFor(*tree_, tree.sizeHintForColumn(0));
        const int listBox = boxFor(*levelList_, levelList_->WidthForNames() + 20);
        // The test also guarantees that the clamp's lower bound does not exceed its upper one,
        // which std::clamp requires. With a width of 1000, a tree need of 300 and a list need of
        // 600, the half of 500 is cut to 397 and the list gets its 600. With a width of 900 and
        // needs of 400 and 600 the names cannot both fit, and the tree gets 900 * 400 / 1000 =
        // 360.
        if (treeBox + listBox + 3 <= area.width())
            treeWidth = std::clamp(treeWidth, treeBox, area.width() - 3 - listBox);
        else
            treeWidth = static_cast<int>(static_cast<long long>(area.width()) * treeBox / (treeBox + listBox));
    }
    // Taking 3 pixels from each side of the split leaves a gap of 6 between the boxes.
    treeBox_->setGeometry(area.left(), area.top(), treeWidth - 3, area.height());
    listBox_->setGeometry(area.left() + treeWidth + 3, area.top(), area.width() - treeWidth - 3, area.height());
    // The controls fill their boxes, 20 pixels in on the left, top and
    // bottom and by the margin on the right, where their buttons stand.
    const auto inside = [margin](const QGroupBox* box) { return box->geometry().adjusted(20, 20, -margin, -20); };
    const auto column = [margin](const QRect& control, const std::vector<QPushButton*>& buttons) {
        int y = control.top();
        for (QPushButton* button : buttons) {
            // The buttons stand inside the margin with about 10 pixels free on either side: a
            // margin of 130 gives them a width of 110. Each one starts 28 pixels below the one
            // before.
            button->setGeometry(control.right() + 10, y, margin - 20, kButtonHeight);
            y += kButtonHeight + kButtonGap;
        }
    };
    const QRect treeRect = inside(treeBox_);
    const QRect listRect = inside(listBox_);
    if (tree_)
        tree_->setGeometry(treeRect);
    if (levelList_) {
        levelList_->setGeometry(listRect);
        // The lower limit keeps the column width positive when the page is so narrow that the
        // list's rectangle shrinks to nothing or below.
        levelList_->setColumnWidth(0, std::max(20, listRect.width() - 20));
    }
    column(treeRect, treeButtons_);
    column(listRect, listButtons_);
    // The legend 10 pixels right of the list, its bottom level with the list's.
    const QSize legend = legend_->sizeHint();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: with a bottom of 400
    // and a height of 70 the legend starts at 331 and ends on row 400.
    legend_->setGeometry(listRect.right() + 10, listRect.bottom() - legend.height() + 1, legend.width(),
                         legend.height());
    int x = area.left();
    for (QPushButton* button : fileButtons_) {
        // A caption wider than 100 pixels widens its button, and x moves on by the real width, so
        // the buttons do not overlap.
        const int width = std::max(100, button->sizeHint().width());
        button->setGeometry(x, area.bottom() + 8, width, kButtonHeight);
        x += width + 8;
    }
}

// ---------------------------------------------------------------- filling

void CPSFilterPage::OnInitDialog() {
    // Set here and again after the filling, because the tree and the list do not exist yet at this
    // first call.
    SetWindowFont(this, QFont(QStringLiteral("Arial"), 8));
    // Only the value 1 counts as suspended; a null flag means not suspended. The flag is read
    // once, here, so a later change does not reach the enabled state of the tree and the list.
    const bool suspended = suspendedFlag_ && *suspendedFlag_ == 1;
    tree_ = new CColorTreeCtrl(moduleColours_, this);
    tree_->SetInvalidatePSModuleViews(context_.invalidatePSViews);
    tree_->setEnabled(!suspended);
    tree_->show();
    FillTree();
    levelList_ = new CComboListCtrl(sapColours_, this);
    levelList_->setObjectName(QStringLiteral("1"));
    levelList_->SetInvalidatePSModuleViews(context_.invalidatePSViews);
    // Runs the partial-logging dialog on behalf of the list. Cancelling gives no value rather than
    // 0, so the list can tell a cancel from a choice whose value is 0.
    levelList_->SetPartialLoggingHook([this](const PartialLoggingChoice& choice) -> std::optional<uint8_t> {
        CDlgPartialLogging dialog(this);
        dialog.SetValues(choice.local, choice.peer, choice.sizeIndex, choice.localAllowed, choice.peerAllowed);
        if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted)
            return std::nullopt;
        return static_cast<uint8_t>(dialog.GetValue());
    });
    levelList_->setEnabled(!suspended);
    levelList_->show();
    FillList();
    SetWindowFont(this, QFont(QStringLiteral("Arial"), 8));
    // Comes last because the split depends on the font and on the widths of the names just filled
    // in.
    PlaceControls();
}

void CPSFilterPage::FillTree() {
    if (!moduleMap_)
        return;
    for (const std::string& name : SortedNames(*moduleMap_)) {
        if (name == kHiddenModule)
            continue; // never shown; stored off at OK
        // The name was taken from this same map a moment ago, so there is no check for end() as in
        // SaveToFilter, where the row texts may no longer match the map.
        const auto it = FindModuleByName(*moduleMap_, name);
        const PsModuleItem& item = it->second;
        // Class index -1 marks a module row, and the null parent puts it at the top level. Its
        // children carry their class number and are added in that order; saving and reloading find
        // a class by its child position, so a skipped or reordered class would shift the states of
        // those after it.
        QStandardItem* row = tree_->InsertCheckItem(name, ColorTreeItem(it->first, -1, item.on != 0), nullptr);
        for (size_t c = 0; c < ShownClassCount(); ++c) {
            tree_->InsertCheckItem(TraceClassNames()[c],
                                   ColorTreeItem(it->first, static_cast<int>(c), item.classOn[c] != 0), row);
        }
    }
}

void CPSFilterPage::FillList() {
    if (!sapMap_)
        return;
    int row = 0;
    for (const std::string& name : SortedNames(*sapMap_)) {
        const auto it = FindSapByName(*sapMap_, name);
        // A return of 0 means the row could not be made. Filling stops there with one message, and
        // the SAPs after it in name order get no row.
        if (levelList_->AddSapRow(row, name, it->first, it->second.flags) == 0) {
            ShowMessage(Format("Failed to create ComboBox for Sap %d (%s).", it->first, name.c_str()));
            return;
        }
        ++row;
    }
}

// ---------------------------------------------------------------- saving

void CPSFilterPage::SaveToFilter() {
    // A page that was never shown has no controls and so leaves its maps untouched.
    if (!tree_ || !levelList_)
        return;
    if (moduleMap_) {
        QStandardItemModel* model = tree_->Model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStandardItem* row = model->item(r);
            // Rows are matched by their text, not by a kept iterator, so the map's contents may
            // have been replaced since the tree was filled. A row whose module is gone is skipped.
            const auto it = FindModuleByName(*moduleMap_, row->text().toStdString());
            if (it == moduleMap_->end())
                continue;
            it->second.on = tree_->IsItemOn(row) ? 1 : 0;
            for (int c = 0; c < row->rowCount() && c < 16; ++c)
                it->second.classOn[static_cast<size_t>(c)] = tree_->IsItemOn(row->child(c)) ? 1 : 0;
        }
        // The hidden module is always stored off.
        for (auto& [key, item] : *moduleMap_) {
            // FillTree gives this module no row, so the loop above cannot reach it. The whole map
            // is searched, so several items of that name would all be switched off.
            if (item.name != kHiddenModule)
                continue;
            item.on = 0;
            for (size_t c = 0; c < ShownClassCount(); ++c)
                item.classOn[c] = 0;
        }
    }
    if (sapMap_) {
        for (auto& [key, item] : *sapMap_) {
            // Goes by the map's keys rather than by the list's rows, so each SAP in the map is
            // asked for its level.
            const int level = levelList_->GetSapLevel(key);
            // Level and partial logging share one flags value, each cut to its own mask.
            // ReloadFromFilter takes them apart with the same two masks, so the two places must
            // change together. Level 0 stores plain 0, so a SAP that is switched off loses its
            // partial-logging choice on saving.
            item.flags = level == 0 ? 0
                                    : static_cast<uint8_t>((levelList_->GetSapPartialLogging(key) &
                                                            kSapPartialLoggingMask) |
                                                           (level & kSapLevelMask));
        }
    }
}

void CPSFilterPage::OnOK() {
    if (!tree_ || !levelList_)
        return;
    // Must come before ReleaseItemData, as it reads the on/off states from the tree. The dump can
    // come after the release because it reads only the maps, and by then they hold the saved
    // values.
    SaveToFilter();
    tree_->ReleaseItemData();
    if (IsDebugDumpOpen())
        AppendDebugDump();
}

void CPSFilterPage::AppendDebugDump() const {
    // Collects the whole text first and hands it over in one write. All 16 class slots are listed,
    // even those without a class name and so without a row in the tree. A SAP's number is its
    // complete flags value, partial-logging bits included.
    std::string text;
    if (moduleMap_) {
        for (const auto& [key, item] : *moduleMap_) {
            text += Format("\nPS Trace/Primitive - %s: %d\n", item.name.c_str(), static_cast<int>(item.on));
            for (int c = 0; c < 16; ++c)
                text += Format("\tClass %d: %d\n", c, static_cast<int>(item.classOn[static_cast<size_t>(c)]));
        }
    }
    if (sapMap_) {
        for (const auto& [key, item] : *sapMap_)
            text += Format("\nPS Sap - %s: %d", item.name.c_str(), static_cast<int>(item.flags));
    }
    DebugDumpWrite(text);
}

void CPSFilterPage::OnCancel() {
    if (tree_)
        tree_->ReleaseItemData();
}

void CPSFilterPage::ReloadFromFilter(PsModuleMap moduleMap, PsSapMap sapMap) {
    if (!tree_ || !levelList_)
        return;
    // Marked as modified even if the new states equal the old ones: the controls now show values
    // that did not come from the user's own edits. Rows without an entry in the given map keep
    // their state.
    tree_->SetModified(true);
    QStandardItemModel* model = tree_->Model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStandardItem* row = model->item(r);
        const auto it = FindModuleByName(moduleMap, row->text().toStdString());
        if (it == moduleMap.end())
            continue;
        // The state and the check image are set by separate calls, here and for the classes below.
        // SaveToFilter asks for the state, so changing the image alone would not be stored.
        tree_->SetItemOn(row, it->second.on != 0);
        tree_->SetCheckImage(row, it->second.on != 0);
        for (int c = 0; c < row->rowCount() && c < 16; ++c) {
            const bool on = it->second.classOn[static_cast<size_t>(c)] != 0;
            tree_->SetItemOn(row->child(c), on);
            tree_->SetCheckImage(row->child(c), on);
        }
    }
    levelList_->SetModified(true);
    for (const auto& [key, item] : sapMap) {
        const int level = item.flags & kSapLevelMask;
        levelList_->SetSapLevel(key, level);
        // Skipped at level 0, where SaveToFilter stores no partial-logging bits either, so there
        // is nothing to show.
        if (level != 0)
            levelList_->SetSapPartialLogging(key, item.flags & kSapPartialLoggingMask);
    }
    levelList_->RepositionCombos();
}

// ---------------------------------------------------------------- commands

void CPSFilterPage::OnCommand(int id) {
    // The file commands are handled ahead of the check for the tree and the list, because they
    // work on the filters and the sheet and not just on this page's controls.
    switch (id) {
    case kImportId:
        OnImport();
        return;
    case kExportId:
        OnExport();
        return;
    case kApplyDefaultId:
        OnApplyDefault();
        return;
    default:
        break;
    }
    if (!tree_ || !levelList_)
        return;
    switch (id) {
    case kAllOnId:
        tree_->AllOn();
        // The modified mark is set here after each bulk change of check boxes. Expanding and
        // colouring leave it alone, as SaveToFilter stores neither.
        tree_->SetModified(true);
        break;
    case kAllOffId:
        tree_->AllOff();
        tree_->SetModified(true);
        break;
    case kErrorWarningAllId:
        tree_->ErrorWarningOnAll();
        tree_->SetModified(true);
        break;
    case kErrorWarningActiveId:
        tree_->ErrorWarningOnActive();
        tree_->SetModified(true);
        break;
    case kExpandId:
        tree_->ToggleExpandAll();
        // Asked after the toggle, so the caption names what the next press will do: an expanded
        // tree offers "Collapse All".
        expand_->setText(tree_->IsExpanded() ? QStringLiteral("Collapse All") : QStringLiteral("Expand All"));
        break;
    case kTreeColourId:
        ToggleColours(*tree_, treeColourToggle_, *treeColour_);
        break;
    case kLevel0Id:
        levelList_->SetAllLevels(0);
        break;
    case kLevel2Id:
        levelList_->SetAllLevels(2);
        break;
    case kLevel4Id:
        levelList_->SetAllLevels(4);
        break;
    case kListColourId:
        ToggleColours(*levelList_, listColourToggle_, *listColour_);
        break;
    default:
        break;
    }
}

int CPSFilterPage::SheetPageCount() const {
    // A page without a sheet counts as one page. A count other than 1 therefore proves that sheet_
    // is set, and the callers rely on this when they use it without a null check.
    return sheet_ ? sheet_->PageCount() : 1;
}

void CPSFilterPage::SaveSheetPages() {
    if (SheetPageCount() == 1) {
        SaveToFilter();
        return;
    }
    if (CL1FilterPage* l1 = sheet_->L1Page())
        l1->SaveToFilter();
    // Starts at 1 because page 0 is the L1 page, saved above. Pages not yet created have no edits,
    // and their maps already hold the right states.
    for (int i = 1; i < sheet_->PageCount(); ++i) {
        if (CPSFilterPage* page = sheet_->PsPage(i); page && sheet_->IsPageCreated(i))
            page->SaveToFilter();
    }
}

// ---------------------------------------------------------------- import

bool CPSFilterPage::ImportFilterBin(const std::string& path, std::vector<uint8_t>& l1, std::vector<uint8_t>& modules,
                                   std::vector<uint8_t>& traceClasses, std::vector<uint8_t>& sapLevels) {
    // Reads into local images first, so a failed read leaves the caller's vectors as they were. On
    // success the bytes are appended, not assigned: the caller must pass empty vectors to get just
    // the file's contents, as OnImport does.
    FilterExportImages images;
    std::string error;
    if (!ReadFilterExportFile(path, images, error)) {
        ShowMessage(error);
        return false;
    }
    l1.insert(l1.end(), images.l1.begin(), images.l1.end());
    modules.insert(modules.end(), images.modules.begin(), images.modules.end());
    traceClasses.insert(traceClasses.end(), images.traceClasses.begin(), images.traceClasses.end());
    sapLevels.insert(sapLevels.end(), images.sapLevels.begin(), images.sapLevels.end());
    return true;
}

void CPSFilterPage::OnImport() {
    if (!context_.activeFilter)
        return;
    std::optional<std::string> path;
    // A hook in the context takes the place of the dialog. Either way a missing path means
    // cancelled, and nothing has been changed by then.
    if (context_.askImportPath) {
        path = context_.askImportPath();
    } else {
        CImportFilteDlg dialog(this);
        if (GetControlChooser().RunDialog(dialog) == QDialog::Accepted)
            path = dialog.Path();
    }
    if (!path)
        return;
    FilterExportImages images;
    if (!ImportFilterBin(*path, images.l1, images.modules, images.traceClasses, images.sapLevels))
        return;
    std::string error;
    if (!ApplyFilterExportImages(images, *context_.activeFilter, error)) {
        ShowMessage(error);
        return;
    }
    // The filter has changed underneath the pages. Without a reload, a page editing that filter
    // would write its old states back over the import at the next save.
    ShowImportedFilter();
}

void CPSFilterPage::ShowImportedFilter() {
    if (SheetPageCount() == 1) {
        ShowMessage(kEnterLoggingModeText);
        return;
    }
    ReloadSheetPages(context_.activeFilter->psModules, context_.activeFilter->psSaps);
}

void CPSFilterPage::ReloadSheetPages(const PsModuleMap& masterModules, const PsSapMap& masterSaps) {
    // Callers must have ruled out a page count of 1, since sheet_ is used unchecked. The L1 page
    // takes no maps here: it fetches the part its own filter index names, so the filter must be
    // written before this call. Pages not yet created are not reloaded; a PS page reads its maps
    // when OnInitDialog runs.
    if (CL1FilterPage* l1 = sheet_->L1Page()) {
        l1->SetModified(true);
        if (sheet_->IsPageCreated(0))
            l1->ReloadFromFilter();
    }
    if (CPSFilterPage* master = sheet_->PsPage(1); master && sheet_->IsPageCreated(1))
        master->ReloadFromFilter(masterModules, masterSaps);
}

// ---------------------------------------------------------------- export

bool CPSFilterPage::ExportFilterBin(const std::string& path, const std::vector<uint8_t>& l1,
                                   const std::vector<uint8_t>& modules, const std::vector<uint8_t>& traceClasses,
                                   const std::vector<uint8_t>& sapLevels) {
    std::string error;
    // The braces fill the images by position, so this order must match the order of the fields in
    // FilterExportImages.
    if (!WriteFilterExportFile(path, FilterExportImages{l1, modules, traceClasses, sapLevels}, error)) {
        ShowMessage(error);
        return false;
    }
    return true;
}

bool CPSFilterPage::ExportActiveFilter(const std::string& path) {
    if (!context_.activeFilter)
        return false;
    // Built from the active filter in memory, not from the controls. Edits still on screen are
    // included only if they were saved first, which OnExport does through SaveSheetPages.
    FilterExportImages images;
    std::string error;
    if (!BuildFilterExportImages(*context_.activeFilter, context_.sapStructSize, images, error)) {
        ShowMessage(error);
        return false;
    }
    return ExportFilterBin(path, images.l1, images.modules, images.traceClasses, images.sapLevels);
}

bool CPSFilterPage::ExportIni(const ExportChoice& choice) {
    // The name becomes part of the section header: "Test" gives "[DefaultFilter_Test]".
    std::string text = "[DefaultFilter_" + choice.name + "]\n";
    const int pages = SheetPageCount();
    if (pages > 1) {
        if (CL1FilterPage* l1 = sheet_->L1Page(); l1 && l1->Part())
            WriteL1FilterSection(text, *l1->Part());
    }
    // In a sheet, page 1 supplies the master maps and page 2, if there is one, the slave maps. A
    // page on its own exports itself as the master, without an L1 section.
    const CPSFilterPage* master = pages > 1 ? sheet_->PsPage(1) : this;
    const CPSFilterPage* slave = pages > 2 ? sheet_->PsPage(2) : nullptr;
    // Empty maps stand in for a page or a map that is absent, so the writer can always be given
    // references. They must live until that call has returned.
    const PsModuleMap noModules;
    const PsSapMap noSaps;
    const auto modulesOf = [&](const CPSFilterPage* page) -> const PsModuleMap& {
        // The spelled-out return type keeps this a reference; a deduced one would copy the map.
        return page && page->moduleMap_ ? *page->moduleMap_ : noModules;
    };
    const auto sapsOf = [&](const CPSFilterPage* page) -> const PsSapMap& {
        return page && page->sapMap_ ? *page->sapMap_ : noSaps;
    };
    WritePsFilterSections(text, modulesOf(master), modulesOf(slave), sapsOf(master), sapsOf(slave));
    text += Format("\n\n%s\n", kFilterSectionSeparator);
    // Appended to what the file holds, written whole through a temporary
    // file: a failure leaves the file as it was.
    std::string existing;
    {
        // The inner block closes the file before it is replaced below. Binary mode keeps the
        // existing bytes, line ends included, as they are. A file that cannot be opened counts as
        // empty and the export starts a new one; an error while reading stops the export, so that
        // a partly read file is not written back shortened.
        std::ifstream file(choice.path, std::ios::binary);
        if (file)
            existing.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (file.bad()) {
            ShowMessage(kFilterFileExportFailed);
            return false;
        }
    }
    if (!WriteFileAtomically(choice.path, existing + text)) {
        ShowMessage(kFilterFileExportFailed);
        return false;
    }
    return true;
}

void CPSFilterPage::OnExport() {
    // Runs before the dialog, so the edits are in the maps even if the export is then cancelled.
    // Both kinds of export read the stored filters, not the controls.
    SaveSheetPages();
    std::optional<ExportChoice> choice;
    if (context_.askExport) {
        choice = context_.askExport();
    } else {
        CDlgSetExportFilterName dialog(this);
        if (GetControlChooser().RunDialog(dialog) == QDialog::Accepted)
            choice = ExportChoice{dialog.FilterName(), dialog.Kind(), dialog.OutputPath()};
    }
    if (!choice)
        return;
    // Kind 1 writes the binary file, any other value the .ini section. The results are not needed
    // here, as failed reads and writes have already shown their message.
    if (choice->kind == 1)
        ExportActiveFilter(choice->path);
    else
        ExportIni(*choice);
}

// ---------------------------------------------------------------- default filters

void CPSFilterPage::OnApplyDefault() {
    if (!context_.activeFilter || !context_.chooseDefaultFilters)
        return;
    FilterSetting result;
    // The choice goes into a local result, so cancelling leaves the filters untouched.
    if (!context_.chooseDefaultFilters(result))
        return;
    if (filterIndex_ < 0) {
        // Assigning replaces the contents of the maps but not the map objects, so pointers that
        // pages hold to them stay valid. Master and slave are separate sets here, while a named
        // filter below holds all five parts in one.
        context_.activeFilter->l1Modules = result.l1Modules;
        context_.activeFilter->psModules = result.psModules;
        context_.activeFilter->psSaps = result.psSaps;
        if (context_.activeSlaveFilter) {
            context_.activeSlaveFilter->psModules = result.slavePsModules;
            context_.activeSlaveFilter->psSaps = result.slaveSaps;
        }
    } else if (context_.namedFilters && static_cast<size_t>(filterIndex_) < context_.namedFilters->size()) {
        // The index is known to be 0 or more in this branch and was checked against the vector's
        // size, so the cast and the access are in range.
        FilterSetting& named = (*context_.namedFilters)[static_cast<size_t>(filterIndex_)];
        named.l1Modules = result.l1Modules;
        named.psModules = result.psModules;
        named.psSaps = result.psSaps;
        named.slavePsModules = result.slavePsModules;
        named.slaveSaps = result.slaveSaps;
    }
    // After the assignments, because the L1 page reloads from the filter itself and not from the
    // result.
    ShowDefaultResult(result);
}

void CPSFilterPage::ShowDefaultResult(const FilterSetting& result) {
    // A page on its own shows the master parts directly. In a sheet, ReloadSheetPages covers the
    // L1 page and page 1, and the slave page is added here because only this command brings slave
    // maps with it.
    if (SheetPageCount() == 1) {
        ReloadFromFilter(result.psModules, result.psSaps);
        return;
    }
    ReloadSheetPages(result.psModules, result.psSaps);
    if (sheet_->PageCount() > 2) {
        if (CPSFilterPage* slave = sheet_->PsPage(2); slave && sheet_->IsPageCreated(2))
            slave->ReloadFromFilter(result.slavePsModules, result.slaveSaps);
    }
}
