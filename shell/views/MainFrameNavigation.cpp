/*
 * Takes the positions that trace views report, files them in the navigation history, and turns a
 * history entry back into a raised frame with its rows selected. The history drives the jump
 * through the host methods here: they answer for the current document and its worksheets, switch
 * tabs, and show a view found by kind and key. PS and layer-1 entries hold record numbers, which
 * are translated to list rows at the moment of the jump or of building the menu text, so an entry
 * does not depend on the row a record had when it was filed.
 */
#include "MainFrameNavigation.h"

#include <QAbstractItemModel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QTableView>

#include "ACriticalSection.h"
#include "CMainFrame.h"
#include "CTraceListView.h"
#include "CWorksheetPanel.h"
#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "MainFrameViews.h"
#include "MainMenus.h"
#include "TraceViewAdapters.h"

namespace {
constexpr int kPsMessageColumn = 8;

// The search starts at the view itself and climbs the parents; a null view gives null.
QMdiSubWindow* FrameOf(QWidget* view) {
    for (QWidget* w = view; w; w = w->parentWidget()) {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(w))
            return frame;
    }
    return nullptr;
}

// A null view and a widget that is no trace view adapter both give null, so callers need to test
// only the result.
CTraceListView* ListOf(QWidget* view) {
    auto* adapter = dynamic_cast<TraceViewAdapter*>(view);
    return adapter ? adapter->List() : nullptr;
}
} // namespace

MainFrameNavigation::MainFrameNavigation(CMainFrame& frame, MainFrameViewsOwner& owner)
    : frame_(frame), owner_(owner) {}

void MainFrameNavigation::ReportPosition(const TracePosition& position) {
    int kind = 1;
    switch (position.kind) {
    case TraceViewKind::Ps:
        kind = 0;
        break;
    case TraceViewKind::L1:
        kind = 1;
        break;
    case TraceViewKind::Sys:
        // A system trace position with view key 1 is filed as kind 3, like the information view;
        // with another key it is filed as kind 2.
        kind = position.viewKey == 1 ? 3 : 2;
        break;
    case TraceViewKind::Info:
    case TraceViewKind::BusMonitor:
        kind = 3;
        break;
    }
    history_.ReportPosition(kind, position.viewKey, static_cast<int>(position.selectedRecord),
                            static_cast<int>(position.middleRecord));
}

bool MainFrameNavigation::HasDocument() const {
    return owner_.CurrentDocument() != nullptr;
}

int MainFrameNavigation::CurrentWorksheet() const {
    CLumbrixDoc* doc = owner_.CurrentDocument();
    return doc ? doc->CurrentWorksheet() : 0;
}

int MainFrameNavigation::WorksheetCount() const {
    return frame_.WorksheetTabs() ? frame_.WorksheetTabs()->count() : 0;
}

void MainFrameNavigation::SwitchWorksheet(int index) {
    // The panel's SwitchWorksheet takes no index, so the tab has to be selected before it is
    // called.
    frame_.WorksheetPanel()->SelectTab(index);
    frame_.WorksheetPanel()->SwitchWorksheet();
}

QWidget* MainFrameNavigation::ViewOf(int kind, int key) const {
    CLumbrixDoc* doc = owner_.CurrentDocument();
    if (!doc)
        return nullptr;
    // Kind 0 is looked up among the PS windows, and all other kinds among the view states. The
    // const_cast is needed because dynamic_cast cannot remove const.
    const DocumentView* view = kind == 0 ? doc->PsModules().FindWindow(key) : doc->ViewStates().GetView(key);
    auto* window = dynamic_cast<DocViewWindow*>(const_cast<DocumentView*>(view));
    return window ? window->Widget() : nullptr;
}

bool MainFrameNavigation::ShowHistoryView(int kind, int key, int selected, int middle) {
    CLumbrixDoc* doc = owner_.CurrentDocument();
    QWidget* view = ViewOf(kind, key);
    if (!doc || !view)
        return false;
    if (QMdiSubWindow* frame = FrameOf(view)) {
        frame->show();
        frame->raise();
        frame_.MdiArea()->setActiveSubWindow(frame);
    }
    // For kinds 2 and 3 the stored numbers are used as rows unchanged.
    int64_t middleRow = middle;
    int64_t selectedRow = selected;
    if (kind == 0) {
        doc->PsModules().SetShowState(key, kShowStateShown);
        // A capture's decoding thread files records into the lists under
        // the record lock.
        ALockGuard lock(doc->RecordLock());
        middleRow = doc->PsModules().GetMessageRow(key, middle);
        // A selected value of -1 means no selection and is passed on untranslated. The lock ends
        // with this block, so it is no longer held when the list selects its rows.
        selectedRow = selected == -1 ? -1 : doc->PsModules().GetMessageRow(key, selected);
    } else {
        doc->ViewStates().SetShowState(key, kShowStateShown);
        if (kind == 1) {
            middleRow = doc->L1ViewIndexes().RecordToRow(key, middle);
            selectedRow = selected == -1 ? -1 : doc->L1ViewIndexes().RecordToRow(key, selected);
        }
    }
    if (CTraceListView* list = ListOf(view))
        list->SelectRowPair(middleRow, selectedRow);
    return true;
}

std::string MainFrameNavigation::HistoryRecordText(int kind, int key, int record) const {
    CLumbrixDoc* doc = owner_.CurrentDocument();
    CTraceListView* list = ListOf(ViewOf(kind, key));
    if (!doc || !list || record < 0)
        return {};
    int64_t row = record;
    if (kind == 0) {
        ALockGuard lock(doc->RecordLock());
        row = doc->PsModules().GetMessageRow(key, record);
    }
    else if (kind == 1)
        row = doc->L1ViewIndexes().RecordToRow(key, record);
    const QAbstractItemModel* model = list->Table()->model();
    // The translated row is checked against the model, so a record without a row in the list gives
    // an empty text.
    if (!model || row < 0 || row >= model->rowCount())
        return {};
    const int r = static_cast<int>(row);
    if (kind == 0)
        return model->index(r, kPsMessageColumn).data().toString().toStdString();
    QStringList cells;
    // Other kinds have no single message column, so the non-empty cells are joined: "12", "" and "
    // abc " become "12 abc".
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString cell = model->index(r, c).data().toString().trimmed();
        if (!cell.isEmpty())
            cells << cell;
    }
    return cells.join(' ').toStdString();
}

void MainFrameNavigation::ShowMessage(const std::string& text) {
    owner_.ShowMessage(text);
}

void MainFrameNavigation::InstallCommands(MainMenus& menus) {
    menus.Connect(kCmdBackward, [this] { history_.NavigateHistory(false); });
    menus.Connect(kCmdForward, [this] { history_.NavigateHistory(true); });
    menus.Connect(kCmdSetAnchor, [this] { history_.AddHistoryEntry(); });
    // The drop-down is rebuilt from the history each time it is about to show. The lambdas keep
    // this, so the navigation object must outlive the menus; id is copied into each action's
    // handler.
    const auto fill = [this](QMenu* menu, bool forward) {
        menu->clear();
        const auto items = forward ? history_.ForwardItems() : history_.BackwardItems();
        for (const auto& [id, text] : items) {
            QAction* action = menu->addAction(QString::fromStdString(text));
            action->setData(id);
            QObject::connect(action, &QAction::triggered, menu, [this, id = id] { history_.OnHistoryCommand(id); });
        }
    };
    if (QMenu* menu = menus.BackwardMenu())
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, fill] { fill(menu, false); });
    if (QMenu* menu = menus.ForwardMenu())
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, fill] { fill(menu, true); });
}
