/*
 * Shows bus-monitor records by feeding a row source and a host into the shared trace list, and
 * turns keys, menu items and dialogs into calls on that list's core. The module number selects the
 * rows; counts, scroll flags and view pointers are kept in the shared view map, where frames and
 * views look each other up. A selection change sends a sync token and an incoming token selects a
 * row, with one flag keeping the two from feeding each other. Result views are opened or raised
 * through the host.
 */
#include "CBMTraceView.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "BmRowText.h"
#include "BmViewCommands.h"
#include "BmWindows.h"
#include "CBMChildFrame.h"
#include "CFindBMDlg.h"
#include "CFindByFilterBMDlg.h"
#include "CGotoBMDlg.h"
#include "ControlChooser.h"
#include "FindAllFlags.h"
#include "TraceListCore.h"
#include "TraceListHost.h"

namespace {

// kNoColour becomes an invalid QColor, meaning the row sets no colour of its own.
QColor BmColour(uint32_t rgb) {
    return rgb == bm::kNoColour ? QColor() : QColor::fromRgb(static_cast<QRgb>(rgb));
}

// Messages, questions and result windows of a bus-monitor view.
class BmListHost : public TraceListHost {
public:
    explicit BmListHost(BM_DLL_Shared_Data_T& shared) : shared_(shared) {}
    QWidget* parent = nullptr;

    void ShowMessage(const std::string& text) override { BmShowMessage(parent, text); }
    void AskYesNo(const std::string& text, std::function<void(bool)> answer) override {
        // In both branches the answer arrives before this method returns, since the Qt question
        // box is modal. Closing that box without choosing Yes counts as No.
        if (BmWindows().askYesNo) {
            answer(BmWindows().askYesNo(text));
            return;
        }
        answer(QMessageBox::question(parent, QStringLiteral("Lumbrix"), QString::fromStdString(text),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes);
    }
    void ShowResultView(TraceViewKind, int32_t key, const std::string& title) override {
        ShowFindBMTraceView(key, title);
    }
    void RefreshResultView(TraceViewKind, int32_t key) override {
        // A result whose frame was closed has no view in the map, so there is nothing to refresh.
        if (CBMTraceView* view = shared_.m_ViewMap.GetView(key))
            view->SetItemCountEx(shared_.m_ViewMap.GetOrderSize(key), false);
    }

private:
    BM_DLL_Shared_Data_T& shared_;
};

} // namespace

// The host starts without a parent widget, because the view it serves is not constructed yet; the
// CBMTraceView constructor fills it in.
BmViewParts::BmViewParts(BM_DLL_Shared_Data_T& shared)
    : source_(std::make_unique<BmRecordSource>(shared)), host_(std::make_unique<BmListHost>(shared)) {}

// Defined here because the header only forward-declares TraceListHost, and unique_ptr needs the
// complete type to delete it.
BmViewParts::~BmViewParts() = default;

// BmViewParts is the first base, so the source and host exist when the list base receives their
// raw pointers. sync_ gets a callback instead of a number, because the row count can change during
// the view's life.
CBMTraceView::CBMTraceView(BM_DLL_Shared_Data_T& shared, int module, QWidget* parent)
    : BmViewParts(shared), CTraceListView(TraceViewKind::BusMonitor, module, source_.get(), host_.get(), parent),
      shared_(shared), m_nModuleID(module),
      sync_(shared, module, [this] { return static_cast<int>(Core().Window().Total()); }) {
    static_cast<BmListHost&>(*host_).parent = this;
    SetColors([](int32_t type) { return BmColour(BmRowForeground(static_cast<uint32_t>(type))); },
              [](int32_t type) { return BmColour(BmRowBackground(static_cast<uint32_t>(type))); });
    SetColumnWidths(std::vector<int32_t>(kBmColumnWidths, kBmColumnWidths + BmRecordSource::kColumns));
    // The settings hold pointers to the view's own history and case option, so the shared list and
    // the dialogs below work on the same values.
    TraceFindSettings find;
    find.history = &m_FindHistory;
    find.caseSensitive = &m_bCaseSensitive;
    SetFindSettings(find);
    // Polling is needed only for the view of all records; a result view is given its new count
    // through RefreshResultView.
    if (module == BMViewMap::kAllRecords) {
        follow_ = new QTimer(this);
        connect(follow_, &QTimer::timeout, this, [this] { FollowCount(); });
        follow_->start(kFollowMs);
    }
    Refresh(shared_.m_ViewMap.GetScroll(module) != 0);
}

CBMTraceView::~CBMTraceView() {
    // The searches end before the source and host they read go.
    EndSearches();
    // Another view may have been registered for this module in the meantime, so the entry is
    // cleared only while it still points here.
    if (shared_.m_ViewMap.GetView(m_nModuleID) == this)
        shared_.m_ViewMap.SetView(m_nModuleID, nullptr);
}

void CBMTraceView::SetItemCountEx(int count, bool scroll) {
    (void)count; // the module's count is the rows' source
    Refresh(scroll);
}

void CBMTraceView::FollowCount() {
    // Compares the module's present count with the one the list last took, so a tick without new
    // records leaves the list alone.
    if (source_ && source_->RowCount(m_nModuleID) != Core().Window().Total())
        Refresh(shared_.m_ViewMap.GetScroll(m_nModuleID) != 0);
}

void CBMTraceView::SelectItem(int position) {
    SelectRow(position);
}

void CBMTraceView::SyncBySyncToken(const SyncToken_Struct& token) {
    if (m_bSyncing)
        return;
    const int p = sync_.SyncBySyncToken(token);
    // A negative row means there is nothing to select, as when the view's own token comes back to
    // it.
    if (p < 0)
        return;
    // SelectRow can lead to OnSelectionChanged; the flag stops that from sending a new token in
    // reply to the one just received.
    m_bSyncing = true;
    SelectRow(p);
    m_bSyncing = false;
}

void CBMTraceView::OnSelectionChanged() {
    if (m_bSyncing)
        return;
    const int64_t row = CurrentRow();
    if (row < 0)
        return;
    // The receiver of the token may call SyncBySyncToken on this view before the send returns.
    // With the flag set that call ends at once, and the user's selection stays where it is.
    m_bSyncing = true;
    sync_.SendSyncToken(static_cast<int>(row), shared_.m_pSyncSwitch);
    m_bSyncing = false;
}

bool CBMTraceView::HandleKey(QKeyEvent* key) {
    // The keypad flag is masked out so that Home and End on the numeric keypad match the plain
    // keys.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier && key->key() == Qt::Key_Home) {
        SelectRow(0);
        return true;
    }
    if (mods == Qt::NoModifier && key->key() == Qt::Key_End) {
        // In an empty list the last row would be -1, so the key is consumed without selecting.
        if (Core().Window().Total() > 0)
            SelectRow(Core().Window().Total() - 1);
        return true;
    }
    if (mods == Qt::ShiftModifier && key->key() == Qt::Key_F1) {
        OnBMPostProcess(kFirstPostProcessCommand);
        return true;
    }
    if (mods == Qt::ControlModifier && key->key() == Qt::Key_F) {
        OnEditFind();
        return true;
    }
    if (mods == Qt::ControlModifier && key->key() == Qt::Key_G) {
        OnEditGoto();
        return true;
    }
    if (mods == Qt::ControlModifier && key->key() == Qt::Key_R) {
        OnEditFindbyfilter();
        return true;
    }
    return CTraceListView::HandleKey(key);
}

void CBMTraceView::OnViewScroll() {
    shared_.m_ViewMap.SetScroll(m_nModuleID);
}

bool CBMTraceView::SaveRows(const std::string& path, const std::vector<int64_t>& positions, std::string& message) {
    return BmSaveRowsToText(shared_, m_nModuleID, positions, path, message);
}

namespace {
// Returns an empty string on cancel, which both callers take as "do not save". The default suffix
// completes a name typed without one: "run" becomes "run.txt".
std::string AskTextPath(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("Text file (*.txt)"), QStringLiteral("All files (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first().toStdString();
}
} // namespace

void CBMTraceView::OnViewSavetext() {
    if (!shared_.HasRecordCallbacks() || SelectedRows().empty())
        return;
    const std::string path = AskTextPath(this);
    if (path.empty())
        return;
    std::string message;
    if (!SaveRows(path, SelectedRows(), message))
        BmShowMessage(this, message);
}

void CBMTraceView::OnViewSavetextAll() {
    if (!shared_.HasRecordCallbacks())
        return;
    const std::string path = AskTextPath(this);
    if (path.empty())
        return;
    std::string message;
    // Counted after the dialog has closed, so rows added while it was open are saved too. With no
    // rows, neither a file nor a message results.
    const int64_t rows = Core().Window().Total();
    if (rows > 0 && !BmSaveAllRowsToText(shared_, m_nModuleID, rows, path, message))
        BmShowMessage(this, message);
}

bool CBMTraceView::GotoIndex(int value, std::string& message) {
    // The main program's count is preferred; without that callback the size of the all-records
    // module stands in.
    const int logRecords = BmWindows().logRecordCount ? BmWindows().logRecordCount()
                                                      : shared_.m_ViewMap.GetOrderSize(BMViewMap::kAllRecords);
    const int bound = BmGotoBound(m_nModuleID, static_cast<int>(Core().Window().Total()), logRecords);
    if (!BmGotoCheck(value, bound, message))
        return false;
    // The value is a record index, not a row: in a result listing records 500 and 700, index 700
    // is row 1.
    const int p = sync_.SyncByIndex(value);
    if (p >= 0)
        SelectRow(p);
    // True means the number was in range, even if no row was selected.
    return true;
}

void CBMTraceView::OnEditGoto() {
    if (!gotoDlg_)
        gotoDlg_ = new CGotoBMDlg(this);
    const int logRecords = BmWindows().logRecordCount ? BmWindows().logRecordCount()
                                                      : shared_.m_ViewMap.GetOrderSize(BMViewMap::kAllRecords);
    // The bound is set at each opening because the dialog is kept while the log may grow.
    // GotoIndex then checks again with counts read after the dialog closed.
    gotoDlg_->SetBound(BmGotoBound(m_nModuleID, static_cast<int>(Core().Window().Total()), logRecords));
    if (GetControlChooser().RunDialog(*gotoDlg_) != QDialog::Accepted)
        return;
    std::string message;
    if (!GotoIndex(gotoDlg_->Value(), message))
        BmShowMessage(this, message);
}

void CBMTraceView::OnEditFind() {
    if (!findDlg_)
        findDlg_ = new CFindBMDlg(this);
    CFindBMDlg& dialog = *findDlg_;
    // Works on a copy of the current criteria, so fields this dialog does not offer keep their
    // values.
    FindCriteria criteria = Core().Criteria();
    dialog.SetSearchContext(g_traceBmFindAllIdle.load(), m_bCaseSensitive != 0, criteria.down ? 1 : 0,
                            criteria.text);
    dialog.SetHistory(&m_FindHistory);
    // An empty list would give -1, which is clamped to 0; the upper limit keeps the 64-bit count
    // within int.
    dialog.SetLastIndex(static_cast<int>(std::clamp<int64_t>(Core().Window().Total() - 1, 0, INT_MAX)));
    const int result = GetControlChooser().RunDialog(dialog);
    // Whatever the result, the view keeps the case option and the text.
    m_bCaseSensitive = dialog.CaseSensitive() ? 1 : 0;
    criteria.caseSensitive = dialog.CaseSensitive();
    criteria.text = dialog.Text();
    // Direction is taken only for find next. After a cancel the mode also stays, so the kind of
    // search set earlier remains in force.
    if (result == CFindBMDlg::IDOK)
        criteria.down = dialog.Direction() == 1;
    if (result == CFindBMDlg::IDOK || result == CFindBMDlg::IDFINDALL)
        criteria.mode = FindMode::Text;
    // Must precede the search calls: they are passed just a range or a direction, and the text and
    // options come from the core.
    Core().SetCriteria(criteria);
    if (result == CFindBMDlg::IDFINDALL)
        Core().StartFindAll(dialog.RangeFrom(), dialog.RangeTo());
    else if (result == CFindBMDlg::IDOK)
        FindNext(criteria.down);
}

void CBMTraceView::OnEditFindbyfilter() {
    // This dialog is built anew each time, unlike the find and go-to dialogs; what has to last is
    // held in the view's members handed to it below.
    CFindByFilterBMDlg dialog(this);
    FindCriteria criteria = Core().Criteria();
    dialog.SetSearchContext(CFindByFilterBMDlg::kBusMonitorKind, g_traceBmFindAllIdle.load() ? 1 : 0,
                            m_bCaseSensitive, m_bIncludeLost, criteria.down ? 1 : 0, criteria.text,
                            m_strCriterion);
    dialog.SetConditionStore(&m_FindHistory, &m_Conditions, &m_Codes, &m_Groups);
    FindByFilterFileState state;
    state.memoryGroupsWin = true;
    dialog.SetSettingStores(state, {}, BmGroupFilePath());
    dialog.SetLastIndex(static_cast<int32_t>(std::max<int64_t>(0, Core().Window().Total() - 1)));
    const int result = GetControlChooser().RunDialog(dialog);
    m_bCaseSensitive = dialog.GetCaseSensitive();
    m_bIncludeLost = dialog.GetIncludeLost();
    m_strCriterion = dialog.criterion;
    // The dialog works with pointers to these lists, so the source is given their present state on
    // every exit, including a cancel.
    source_->SetConditions(m_Codes, m_Conditions);
    // Any other result leaves the core's criteria as they were, although the options above are
    // already kept for the next opening.
    if (result != CFindByFilterDlg::kFindNext && result != CFindByFilterDlg::kFindAll)
        return;
    criteria.text = dialog.GetFindText();
    criteria.caseSensitive = m_bCaseSensitive != 0;
    criteria.includeLost = m_bIncludeLost != 0;
    criteria.mode = FindMode::Filter;
    criteria.criterion = m_strCriterion;
    criteria.down = dialog.GetDirection() == 1;
    Core().SetCriteria(criteria);
    if (result == CFindByFilterDlg::kFindAll)
        Core().StartFindAll(dialog.rangeFrom, dialog.rangeTo);
    else
        FindNext(criteria.down);
}

void CBMTraceView::OnBMPostProcess(unsigned command) {
    if (BmWindows().runPostProcess)
        BmWindows().runPostProcess(command);
    // The texts of the plug-in show in column 4.
    Core().Cache().Clear();
    // Comes after the cache is emptied; otherwise rows read before the run would still show their
    // old texts.
    ResetRows(false);
}

void CBMTraceView::OnContextMenu(const QPoint& position) {
    QMenu menu(this);
    QAction* scroll = menu.addAction(QStringLiteral("&Scroll"), this, [this] { OnViewScroll(); });
    scroll->setCheckable(true);
    scroll->setChecked(shared_.m_ViewMap.GetScroll(m_nModuleID) != 0);
    menu.addAction(QStringLiteral("Save to &Text ..."), this, [this] { OnViewSavetext(); });
    menu.addAction(QStringLiteral("Save All to Text..."), this, [this] { OnViewSavetextAll(); });
    menu.addAction(QStringLiteral("&Go To ...\tCtrl+G"), this, [this] { OnEditGoto(); });
    QMenu* plugins = menu.addMenu(QStringLiteral("Post Process"));
    // Rebuilt at each opening so that a command id matches its position in the list just shown.
    shared_.m_PostProcessDll.clear();
    const std::vector<std::string> found = BmWindows().listPlugins ? BmWindows().listPlugins()
                                                                   : std::vector<std::string>{};
    for (const std::string& path : found) {
        if (static_cast<int>(shared_.m_PostProcessDll.size()) >= kMaxPostProcess)
            break;
        // The id is taken before the path is appended, so it equals the first command plus the
        // path's index: the third plug-in gets 61462 + 2 = 61464, and the tenth and last gets
        // 61471.
        const unsigned id = kFirstPostProcessCommand + static_cast<unsigned>(shared_.m_PostProcessDll.size());
        shared_.m_PostProcessDll.push_back(path);
        plugins->addAction(QString::fromStdString(std::filesystem::path(path).filename().string()), this,
                           [this, id] { OnBMPostProcess(id); });
    }
    // The position is relative to the table's viewport, while exec expects screen coordinates.
    menu.exec(Table()->viewport()->mapToGlobal(position));
}

// ---------------------------------------------------------------- result views

CBMTraceView* ShowFindBMTraceView(int module, const std::string& title) {
    BM_DLL_Shared_Data_T& shared = bm_dll_shared_data;
    if (CBMTraceView* view = shared.m_ViewMap.GetView(module)) {
        // A view that does not sit in a CBMChildFrame has no frame to raise, but its rows are
        // still refreshed below.
        if (auto* frame = dynamic_cast<CBMChildFrame*>(view->parentWidget())) {
            frame->SetWindowTextA(title.c_str());
            frame->showNormal();
            if (QMdiArea* area = frame->mdiArea())
                area->setActiveSubWindow(frame);
        }
        view->SetItemCountEx(shared.m_ViewMap.GetOrderSize(module), false);
        return view;
    }
    QMdiArea* area = BmWindows().area;
    // Checked before anything is allocated, so a failure leaves no frame behind and no entry in
    // the map.
    if (!area) {
        BmShowMessage(nullptr, "Failed to create BM frame.");
        return nullptr;
    }
    auto* frame = new CBMChildFrame(shared, module);
    auto* view = new CBMTraceView(shared, module);
    if (BmWindows().hasFont)
        view->setFont(BmWindows().font);
    // Makes the frame the view's parent, which the lookup through parentWidget above relies on.
    frame->setWidget(view);
    // Registered before the frame is shown, so later requests for this module reuse the view.
    shared.m_ViewMap.SetView(module, view);
    frame->SetWindowTextA(title.c_str());
    // The frame was created without a parent; from here the area owns it.
    area->addSubWindow(frame);
    frame->show();
    area->setActiveSubWindow(frame);
    return view;
}
