/*
 * Keeps the worksheet tabs, the settings' window-map lists and the document's current worksheet
 * together, with the tab index as their common key. A tab chosen by the user arrives through
 * currentChanged and goes to SwitchWorksheet, while changes the panel makes itself run inside
 * SetTabsQuietly so that this handler ignores them. Switching, adding and deleting all end in
 * ApplyWorksheet when the owner supplies a document view. Settings and views are fetched from the
 * owner on each use, and both are null until an owner is set.
 */
#include "CWorksheetPanel.h"

#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QTabBar>

#include <algorithm>

#include "CWorksheetRenameDlg.h"
#include "ControlChooser.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"
#include "RegData.h"
#include "ScriptConsoleServices.h"
#include "WorksheetLists.h"

namespace {
QString DefaultName(int number) {
    return QStringLiteral("Worksheet %1").arg(number);
}
} // namespace

// The bar's client area: it lays the tabs out whenever it is resized.
class CWorksheetPanel::Client : public QWidget {
public:
    Client(CWorksheetPanel& panel, QWidget* parent) : QWidget(parent), panel_(panel) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        panel_.LayoutTabs(width(), height());
    }

private:
    CWorksheetPanel& panel_;
};

CWorksheetPanel::CWorksheetPanel(QWidget* parent) : QDockWidget(QStringLiteral("Worksheets"), parent) {
    setObjectName(QStringLiteral("CWorksheetPanel"));
    setAllowedAreas(Qt::BottomDockWidgetArea);
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    setTitleBarWidget(new QWidget(this)); // a bar without caption
    auto* client = new Client(*this, this);
    tabs_ = new QTabBar(client);
    tabs_->setObjectName(QString::number(IDC_TABS));
    tabs_->setExpanding(false);
    tabs_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Added before currentChanged is connected, so the first tab does not trigger a switch.
    tabs_->addTab(DefaultName(1));
    // The 18 matches what LayoutTabs takes off the height, so the tabs get their full preferred
    // height.
    client->setMinimumHeight(tabs_->sizeHint().height() + 18);
    setWidget(client);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int) {
        if (!quiet_)
            SwitchWorksheet();
    });
    connect(tabs_, &QTabBar::customContextMenuRequested, this, [this](const QPoint& at) {
        std::unique_ptr<QMenu> menu = ContextMenu();
        // The call returns once the menu has closed, so the menu can be destroyed at the end of
        // this handler.
        menu->exec(tabs_->mapToGlobal(at));
    });
    hide();
}

CWorksheetPanel::~CWorksheetPanel() = default;

RegData* CWorksheetPanel::Settings() const {
    return owner_ ? &owner_->WorksheetSettings() : nullptr;
}

LumbrixDocViews* CWorksheetPanel::DocViews() const {
    return owner_ ? owner_->WorksheetDocViews() : nullptr;
}

// Puts back the previous flag rather than false, so a nested call does not end the outer one's
// silence. The change runs before this returns, which is why callers may capture locals by
// reference.
void CWorksheetPanel::SetTabsQuietly(const std::function<void()>& change) {
    const bool was = quiet_;
    quiet_ = true;
    change();
    quiet_ = was;
}

void CWorksheetPanel::LayoutTabs(int cx, int cy) {
    // Leaves 6 pixels at the left and top and 12 at the right and bottom: a 200 by 50 area gives
    // tabs of 182 by 32. A very small area gives zero, not a negative size.
    tabs_->setGeometry(6, 6, std::max(cx - 18, 0), std::max(cy - 18, 0));
}

namespace {
void RecalcWorksheetLayout(QWidget* panel) {
    auto* window = qobject_cast<QMainWindow*>(panel->parentWidget());
    if (window && window->layout()) {
        // Activating right after invalidating lays the window out now instead of at a later layout
        // event.
        window->layout()->invalidate();
        window->layout()->activate();
    }
}
} // namespace

void CWorksheetPanel::ShowPanel() {
    show();
    RecalcWorksheetLayout(this);
}

void CWorksheetPanel::HidePanel() {
    hide();
    RecalcWorksheetLayout(this);
}

void CWorksheetPanel::Reset() {
    HidePanel();
    created_ = true;
    if (widget())
        LayoutTabs(widget()->width(), widget()->height());
    running_ = 1;
    SetTabsQuietly([this] {
        while (tabs_->count() > 0)
            tabs_->removeTab(0);
        tabs_->addTab(DefaultName(1));
    });
    // The four lists are emptied together before the one worksheet is added, so index 0 matches
    // the only tab.
    if (RegData* s = Settings()) {
        s->viewMaps.clear();
        s->listViewMaps.clear();
        s->emViewMaps.clear();
        s->auxViewMaps.clear();
        s->AddWorksheet(DefaultName(1).toStdString());
    }
}

void CWorksheetPanel::LoadTabs(int count) {
    const RegData* s = Settings();
    // The next new worksheet is numbered count + 1, whatever names the loaded ones carry.
    running_ = count;
    SetTabsQuietly([&] {
        while (tabs_->count() > 0)
            tabs_->removeTab(0);
        for (int i = 1; i <= count; ++i) {
            // Tab numbers start at 1 and list entries at 0: tab 2 reads viewMaps[1], and falls
            // back to "Worksheet 2" if that entry is absent or unnamed.
            const std::string name = s && static_cast<size_t>(i - 1) < s->viewMaps.size()
                                         ? s->viewMaps[i - 1].name
                                         : std::string();
            tabs_->addTab(name.empty() ? DefaultName(i) : QString::fromStdString(name));
        }
    });
    if (count > 1)
        ShowPanel();
}

void CWorksheetPanel::NewWorksheet() {
    RegData* s = Settings();
    if (!s)
        return;
    // Deleting does not lower this number: with "Worksheet 3" made last and then deleted, the next
    // one is "Worksheet 4".
    ++running_;
    const QString name = DefaultName(running_);
    const int from = tabs_->currentIndex();
    LumbrixDocViews* views = DocViews();
    // Placements are recorded before the maps are copied and before the document moves to the new
    // worksheet.
    if (views)
        views->RecordWindowPlacements();
    // An empty answer is the condition for indexing all four lists with the current tab; otherwise
    // a fresh worksheet is added.
    if (WorksheetListsProblem(*s, from).empty()) {
        // A copy of the worksheet shown, under the new name.
        const size_t i = static_cast<size_t>(from);
        s->viewMaps.push_back(s->viewMaps[i]);
        s->viewMaps.back().name = name.toStdString();
        s->listViewMaps.push_back(s->listViewMaps[i]);
        s->emViewMaps.push_back(s->emViewMaps[i]);
        s->auxViewMaps.push_back(s->auxViewMaps[i]);
    } else {
        s->AddWorksheet(name.toStdString());
    }
    int index = 0;
    SetTabsQuietly([&] {
        index = tabs_->addTab(name);
        tabs_->setCurrentIndex(index);
    });
    if (views) {
        views->Document().SetCurrentWorksheet(index);
        ApplyWorksheet(*views);
    }
}

void CWorksheetPanel::RenameWorksheet() {
    const int index = tabs_->currentIndex();
    if (index < 0)
        return;
    CWorksheetRenameDlg dialog(this);
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted)
        return;
    tabs_->setTabText(index, QString::fromStdString(dialog.Name()));
    // The name is stored in viewMaps alone, the list LoadTabs reads it from.
    if (RegData* s = Settings(); s && static_cast<size_t>(index) < s->viewMaps.size())
        s->viewMaps[static_cast<size_t>(index)].name = dialog.Name();
}

void CWorksheetPanel::DeleteWorksheet() {
    const int index = tabs_->currentIndex();
    if (index < 0 || tabs_->count() <= 1)
        return;
    int selected = index;
    SetTabsQuietly([&] {
        tabs_->removeTab(index);
        // The count is already the reduced one: deleting index 2 of three tabs gives min(2, 1) =
        // 1, deleting index 0 gives 0.
        selected = std::min(index, tabs_->count() - 1);
        tabs_->setCurrentIndex(selected);
    });
    if (RegData* s = Settings()) {
        const size_t i = static_cast<size_t>(index);
        // Has to run before RemoveWorksheet, because the deleted worksheet's own entry tells
        // whether it held the editor.
        if (owner_ && i < s->auxViewMaps.size() && s->auxViewMaps[i].views.count(kAuxTclEditor) &&
            owner_->WorksheetConsole().HasDocument())
            owner_->WorksheetConsole().OnCloseDocument();
        s->RemoveWorksheet(i);
    }
    // The deleted worksheet's windows are not recorded.
    if (LumbrixDocViews* views = DocViews()) {
        // The selected index counts in the shortened lists, so this follows the removal.
        views->Document().SetCurrentWorksheet(selected);
        ApplyWorksheet(*views);
    }
}

void CWorksheetPanel::SwitchWorksheet() {
    LumbrixDocViews* views = DocViews();
    if (!views)
        return;
    // The tab bar already shows the new tab, but the document still has the old worksheet;
    // recording after SetCurrentWorksheet would no longer happen under the one being left.
    views->RecordWindowPlacements();
    views->Document().SetCurrentWorksheet(tabs_->currentIndex());
    ApplyWorksheet(*views);
}

void CWorksheetPanel::SelectTab(int index) {
    SetTabsQuietly([&] { tabs_->setCurrentIndex(index); });
}

void CWorksheetPanel::ApplyWorksheet(LumbrixDocViews& views) {
    // When the window map is not applied, the module views are not synchronised, and no placement
    // is restored.
    if (!views.ApplyWindowMap())
        return;
    views.SyncPSModuleViews();
    views.RestoreWindowPlacements();
    views.RefreshPSModuleViews(nullptr);
}

// The caller owns the menu. Its actions call back into this panel, and each carries its command
// number as data.
std::unique_ptr<QMenu> CWorksheetPanel::ContextMenu() {
    auto menu = std::make_unique<QMenu>(QStringLiteral("View_Worksheet"));
    QAction* add = menu->addAction(QStringLiteral("&New Worksheet"), this, [this] { NewWorksheet(); });
    QAction* rename =
        menu->addAction(QStringLiteral("&Rename Worksheet..."), this, [this] { RenameWorksheet(); });
    QAction* remove =
        menu->addAction(QStringLiteral("&Delete Worksheet"), this, [this] { DeleteWorksheet(); });
    add->setData(kCmdNew);
    rename->setData(kCmdRename);
    remove->setData(kCmdDelete);
    // These states mirror the early returns in RenameWorksheet and DeleteWorksheet, which still
    // check for themselves when called directly.
    const bool selected = tabs_->currentIndex() >= 0;
    rename->setEnabled(selected);
    remove->setEnabled(selected && tabs_->count() > 1);
    return menu;
}
