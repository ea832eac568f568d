/*
 * Builds the main window around an MDI area: tool bars, a strip of status panes, dock panels and
 * the menu commands that act on the window itself. Decisions that need program state, such as the
 * F5 command, the stored window arrangement or the settings, are asked of the owner, while the
 * frame lays out the windows and shows the results. The constructor's order matters, because the
 * menus are built onto a tool bar and the pane widths are set on a strip that must exist already.
 * Timers run through an optional service whose ticks come back to the frame through a handler,
 * which the destructor removes again.
 */
#include "CMainFrame.h"

#include "MainCommandIds.h"
#include "MainMenus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QKeyEvent>
#include <QWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "AppearanceSheet.h"
#include "CCommandBars.h"
#include "RuntimeMenus.h"
#include "RegData.h"
#include "CHotKeyTableDlg.h"
#include "CommonUiHelpers.h"
#include "ControlChooser.h"
#include "DebugOutput.h"
#include "EngineConfig.h"
#include "FramePlacement.h"
#include "MainFrameOwner.h"
#include "MainFrameRules.h"
#include "MainFrameTimerLogic.h"
#include "StatusPaneStrip.h"
#include "TargetCapability.h"
#include "Time.h"
#include "TimerService.h"
#include "UsbPortLocator.h"
#include "UsbPortWatch.h"

namespace {
// Pane numbers count from 0, as the loop in ApplyStatusPaneWidths does, so each must stay below
// kStatusPaneCount.
constexpr int kTargetVersionPane = 1;
constexpr int kSoftwareVersionPane = 2;
constexpr int kShortStatusPane = 3;
constexpr int kThroughputPane = 4;
constexpr int kTargetFilePane = 6;
// Shared by ShowByteTotals and ShowParseProgress: whichever wrote last is what the pane shows.
constexpr int kByteCountPane = 7;

// Arranges windows in a grid of equal cells over the area: for horizontal
// tiling the windows are wide and stacked in columns, for vertical tiling
// tall and side by side in rows. Up to three windows share one column (row);
// more make about sqrt(n) of them, the later ones holding one window more.
void TileWindows(const QList<QMdiSubWindow*>& windows, const QRect& area, bool horizontal) {
    const int count = static_cast<int>(windows.size());
    if (count == 0)
        return;
    // The root is rounded down: 4 to 8 windows make two groups, 9 make three.
    const int groups = count < 4 ? 1 : static_cast<int>(std::sqrt(static_cast<double>(count)));
    const int along = horizontal ? area.width() : area.height();
    const int across = horizontal ? area.height() : area.width();
    int index = 0;
    for (int g = 0; g < groups; ++g) {
        // The remainder of the division goes to the last groups, one window each. With 7 windows
        // in 2 groups, 7 / 2 is 3 and 1 is left over, so group 0 gets 3 windows and group 1 gets
        // 4.
        const int inGroup = count / groups + (g >= groups - count % groups ? 1 : 0);
        // Both edges are computed from the whole length instead of adding up a rounded cell size,
        // so neighbours share an edge and no pixels are left over at the end. A length of 100 in 3
        // groups gives the edges 0, 33, 66 and 100.
        const int a0 = along * g / groups, a1 = along * (g + 1) / groups;
        for (int k = 0; k < inGroup; ++k, ++index) {
            const int c0 = across * k / inGroup, c1 = across * (k + 1) / inGroup;
            const QRect cell = horizontal ? QRect(a0, c0, a1 - a0, c1 - c0) : QRect(c0, a0, c1 - c0, a1 - a0);
            // The cells are computed from (0, 0), so they are moved to where the area really
            // starts.
            windows[index]->setGeometry(cell.translated(area.topLeft()));
        }
    }
}

// Cascades the windows from the top left, each one title bar further down
// and right, all of three quarters of the area; the offset starts again at
// the top left when a window would leave the area.
void CascadeWindows(const QList<QMdiSubWindow*>& windows, const QRect& area, int step) {
    // At least one pixel each way, so a tiny or empty area still gives a valid size.
    const QSize size(std::max(area.width() * 3 / 4, 1), std::max(area.height() * 3 / 4, 1));
    int offset = 0;
    for (QMdiSubWindow* window : windows) {
        // The tighter direction decides. In an area of 800 x 600 the windows are 600 x 450,
        // leaving 200 across but only 150 down; with a step of 26 the offsets run 0, 26 and so on
        // to 130, and the seventh window, due at 156, starts at 0 again.
        if (offset > 0 && (offset + size.width() > area.width() || offset + size.height() > area.height()))
            offset = 0;
        window->setGeometry(QRect(area.topLeft() + QPoint(offset, offset), size));
        offset += step;
    }
}
} // namespace

// Sees every key press of the program's windows before the widget with the
// focus does, as the frame's F5 handling needs; it never consumes the key.
class CMainFrame::KeyFilter : public QObject {
public:
    // Keeps a reference to the frame, which owns the filter and takes it off the application
    // before either is gone.
    explicit KeyFilter(CMainFrame& frame) : frame_(frame) {}

    // Installed on the application, so it is called for the events of every object in the GUI
    // thread. The checks on event type and window type let everything but key presses on a window
    // pass at once; without the second one, a press would be seen again at the focus widget and at
    // each parent it is passed on to.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Key presses reach the window object once, before they are handed
        // to the focus widget and its parents.
        if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            // Auto-repeat is left out so that holding F5 down runs one command and not a stream of
            // them. While a modal dialog is open the key is left to that dialog. F5 is then still
            // delivered as usual, since the filter goes on to return false.
            if (key->key() == Qt::Key_F5 && !key->isAutoRepeat() && !QApplication::activeModalWidget())
                frame_.OnF5KeyDown();
            // Ctrl+F4 closes the active frame of the main window (with the
            // focus inside a frame, the frame's own Close item takes it).
            if (key->key() == Qt::Key_F4 && key->modifiers() == Qt::ControlModifier &&
                !QApplication::activeModalWidget() && watched == frame_.windowHandle()) {
                frame_.MdiArea()->closeActiveSubWindow();
                // Returning true ends the delivery here, so no widget acts on the same Ctrl+F4 and
                // closes a second frame.
                return true;
            }
        }
        return false;
    }

private:
    CMainFrame& frame_;
};

// Only the owner is required. Without a timer service SetTimer and KillTimer do nothing, and
// without a locator the shared instance is used. The owner and the timer service are not owned
// here and must outlive the frame, whose destructor still uses the service.
CMainFrame::CMainFrame(MainFrameOwner& owner, TimerService* timers, UsbPortLocator* locator, QWidget* parent)
    : QMainWindow(parent), owner_(owner), timers_(timers),
      locator_(locator ? locator : &UsbPortLocator::Instance()), barFont_(QStringLiteral("Arial"), 9) {
    setObjectName(QString::fromLatin1(kClassName));
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(mdi_);
    KeepFramesInArea(mdi_);
    setDockOptions(dockOptions() | QMainWindow::AllowNestedDocks);

    CreateBars();
    CreateStatusBar();
    CreatePanels();
    ApplyStatusPaneWidths(width());
    // The narrow panes are sized for their longest texts.
    panes_->FitFontToPane(kThroughputPane, {QStringLiteral("000000KBps"), QStringLiteral("PS(O) L1(O)")});
    // The fitting is asked for after the first ApplyStatusPaneWidths, when the panes have widths
    // to fit the text to.
    panes_->FitFontToPane(kShortStatusPane, {QStringLiteral("GPS:Invalid")});
    InstallCommands();

    portWatch_ = std::make_unique<UsbPortWatch>(locator_);
    keyFilter_ = std::make_unique<KeyFilter>(*this);
    qApp->installEventFilter(keyFilter_.get());
    probes_ = {ProcessWorkingSetBytes, [] { return GetTickCount(); }};
    // The handler captures this frame, which is why the destructor has to replace it with an empty
    // one.
    if (timers_)
        timers_->SetHandler([this](int id) { OnTimer(id); });
    SetAppMainWnd(this);
    CreateMessageReceiver();
}

CMainFrame::~CMainFrame() {
    DestroyMessageReceiver();
    // The run-time menus were given a raw pointer to menus_, so they go first, while what it
    // points to still exists.
    runtimeMenus_.reset();
    if (timers_)
        timers_->SetHandler({});
    // Cleared only if it still names this frame, so a main window registered later is not lost.
    if (GetAppMainWnd() == this)
        SetAppMainWnd(nullptr);
    qApp->removeEventFilter(keyFilter_.get());
    portWatch_.reset();
}

void CMainFrame::InstallCommands() {
    menus_ = std::make_unique<MainMenus>();
    // Build is given the main tool bar as well as the window, so CreateBars must have run before.
    menus_->Build(this, mainToolBar_);
    // The application routes the run-time items' commands (SetCommandHandler).
    runtimeMenus_ = std::make_unique<RuntimeMenus>(menus_.get(), nullptr);
    // The frame's own commands; the application connects the rest.
    menus_->Connect(kCmdWindowCascade, [this] { ArrangeWindows(kCascade); });
    menus_->Connect(kCmdWindowTileHorz, [this] { ArrangeWindows(kTileHorizontally); });
    menus_->Connect(kCmdWindowTileVert, [this] { ArrangeWindows(kTileVertically); });
    // Looks up the cascade action, so it has to come after Build.
    InstallWindowMenu();
    // Goes through close() and not straight to quitting, so the menu choice also passes closeEvent
    // and its handler can refuse.
    menus_->Connect(kCmdExit, [this] { close(); });
    menus_->Connect(kCmdAppearance, [this] { OnAppearance(); });
    menus_->Connect(kCmdKeyboardMap, [this] { OnKeyboardMap(); });
    menus_->Connect(kCmdReplayDialog, [this] { OnReplay(); });
}

void CMainFrame::CreateBars() {
    mainToolBar_ = new QToolBar(QStringLiteral("Toolbar"), this);
    mainToolBar_->setObjectName(QStringLiteral("Toolbar"));
    mainToolBar_->setAllowedAreas(Qt::AllToolBarAreas);
    mainToolBar_->setIconSize(QSize(19, 19));
    addToolBar(Qt::TopToolBarArea, mainToolBar_);

    // The command bar and the AT command bar each start a row; the
    // auto-clear bar sits to the right of the command bar, the auto-dump and
    // auto-save bars to the right of the AT command bar.
    commandBar_ = CreateCommandBar("CommandBar", QStringLiteral("Command"));
    atCommandBar_ = CreateCommandBar("AtCommandBar", QStringLiteral("AT Command"));
    autoClearBar_ = CreateCommandBar("AutoClearBar", QStringLiteral("Auto Clear"));
    autoDumpBar_ = CreateCommandBar("AutoDumpBar", QStringLiteral("Auto Dump"));
    autoSaveBar_ = CreateCommandBar("AutoSaveBar", QStringLiteral("Auto Save"));
    // Each break starts a new row and the order of the addToolBar calls gives the order within it.
    // The result is the main bar alone, then command and auto-clear, then AT command, auto-dump
    // and auto-save.
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, commandBar_);
    addToolBar(Qt::TopToolBarArea, autoClearBar_);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, atCommandBar_);
    addToolBar(Qt::TopToolBarArea, autoDumpBar_);
    addToolBar(Qt::TopToolBarArea, autoSaveBar_);
    barControls_ = std::make_unique<CCommandBars>(commandBar_, atCommandBar_, autoClearBar_, autoDumpBar_,
                                                  autoSaveBar_, barFont_);
}

void CMainFrame::ExchangeAutoSaveBar(bool toSettings) {
    // Without settings nothing is exchanged in either direction.
    if (RegData* settings = owner_.Settings())
        barControls_->ExchangeAutoSaveBar(*settings, toSettings);
}

// Takes the period chosen in the auto-clear bar and starts afresh, with the traffic flag cleared.
void CMainFrame::StartAutoClearTimers() { StartAutoClearTimers(barControls_->AutoClearIndex()); }

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The handler has the last word: false keeps the window open. With no handler set the window
    // just closes.
    if (closeHandler_ && !closeHandler_()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

QToolBar* CMainFrame::CreateCommandBar(const char* name, const QString& title) {
    auto* bar = new QToolBar(title, this);
    // QMainWindow's saveState and restoreState tell bars and docks apart by object name, so each
    // name must be unique and must not change between runs.
    bar->setObjectName(QString::fromLatin1(name));
    bar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    bar->setMovable(true);
    bar->setFloatable(true);
    bar->setFont(barFont_);
    return bar;
}

void CMainFrame::CreateStatusBar() {
    panes_ = new StatusPaneStrip(kStatusPaneCount, this);
    panes_->setObjectName(QStringLiteral("StatusPanes"));
    // The stretch factor of 1 gives the strip the free width of the status bar.
    statusBar()->addWidget(panes_, 1);
}

QDockWidget* CMainFrame::CreatePanel(const char* name, const QString& title, Qt::DockWidgetAreas areas) {
    auto* dock = new QDockWidget(title, this);
    dock->setObjectName(QString::fromLatin1(name));
    dock->setAllowedAreas(areas);
    // Docked before it is hidden, so the panel already has its place when it is first shown and
    // can be used by splitDockWidget in CreatePanels.
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    dock->hide();
    return dock;
}

void CMainFrame::CreatePanels() {
    // The worksheet tabs: a bar along the bottom edge without a caption,
    // hidden while there is a single worksheet.
    worksheetPanel_ = new CWorksheetPanel(this);
    addDockWidget(Qt::BottomDockWidgetArea, worksheetPanel_);
    worksheetPanel_->hide();

    // The GSM/UMTS time panel docks at the top or bottom; the Unicode panel
    // anywhere. Both start hidden; their contents are their own.
    timePanel_ = CreatePanel("CDlgTimePanel", QStringLiteral("Time Panel"),
                             Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    timePanel_->setWidget(new QWidget(timePanel_));
    unicodePanel_ = new CUnicodePanel(this);
    addDockWidget(Qt::BottomDockWidgetArea, unicodePanel_);
    unicodePanel_->hide();
    // Bars docked along the bottom edge take a row each, the worksheet tabs
    // nearest the status bar.
    splitDockWidget(unicodePanel_, timePanel_, Qt::Vertical);
    // The first argument keeps the upper part, so from top to bottom the order is Unicode panel,
    // time panel, worksheet tabs. The second split relies on the first having placed the time
    // panel.
    splitDockWidget(timePanel_, worksheetPanel_, Qt::Vertical);
}

// The auto-save bar is not among the switches, and its visibility is left as it is.
void CMainFrame::ShowCommandBars(bool at, bool command, bool autoClear, bool autoDump) {
    atCommandBar_->setVisible(at);
    commandBar_->setVisible(command);
    autoClearBar_->setVisible(autoClear);
    autoDumpBar_->setVisible(autoDump);
}

void CMainFrame::ShowWorksheetPanel(bool show) {
    if (show)
        worksheetPanel_->ShowPanel();
    else
        worksheetPanel_->HidePanel();
}
void CMainFrame::ShowTimePanel(bool show) { timePanel_->setVisible(show); }
void CMainFrame::ShowUnicodePanel(bool show) {
    if (show)
        unicodePanel_->ShowPanel();
    else
        unicodePanel_->HidePanel();
}

// Finds the Window menu by asking which objects hold the cascade action. Holders that are not
// menus, such as a tool bar, are skipped by the cast.
void CMainFrame::InstallWindowMenu() {
    if (QAction* cascade = menus_->Action(kCmdWindowCascade)) {
        for (QObject* object : cascade->associatedObjects()) {
            if (auto* menu = qobject_cast<QMenu*>(object))
                connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillWindowList(menu); });
        }
    }
}

// Rebuilds the list each time the menu is about to open, so titles, the check mark and closed
// windows need no tracking in between. The items added last time, separator included, are
// remembered in windowListItems_ and taken out first.
void CMainFrame::FillWindowList(QMenu* menu) {
    for (QAction* item : windowListItems_) {
        menu->removeAction(item);
        // Removed from the menu at once but deleted only when control is back in the event loop,
        // in case one of them is still in use further up the call.
        item->deleteLater();
    }
    windowListItems_.clear();
    QMdiSubWindow* active = mdi_->activeSubWindow();
    int number = 0;
    // Creation order keeps a window's number the same when another one is activated; stacking
    // order would reshuffle the list.
    for (QMdiSubWindow* frame : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        if (frame->isHidden())
            continue;
        // The separator is added with the first visible window, so an empty list leaves no stray
        // line at the end of the menu.
        if (number == 0)
            windowListItems_.push_back(menu->addSeparator());
        ++number;
        // Only 1 to 9 get a mnemonic, as a single key cannot stand for 10 and above.
        const QString prefix = number < 10 ? QStringLiteral("&%1 ").arg(number) : QStringLiteral("%1 ").arg(number);
        QString title = frame->windowTitle();
        // A single ampersand would be taken as a mnemonic mark and vanish from the text: "A&B" has
        // to be passed as "A&&B".
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item = menu->addAction(prefix + title);
        item->setCheckable(true);
        item->setChecked(frame == active);
        // The window may be deleted before the item is chosen; the QPointer then turns null and
        // the choice does nothing.
        QPointer<QMdiSubWindow> target(frame);
        connect(item, &QAction::triggered, this, [this, target] {
            if (!target)
                return;
            if (target->isMinimized())
                target->showNormal();
            mdi_->setActiveSubWindow(target);
        });
        windowListItems_.push_back(item);
    }
}

// kArrangeStored repeats the arrangement the owner holds, any other value replaces it first. The
// choice is then read back from the owner, and one that is none of the three known arrangements
// leaves all windows alone.
void CMainFrame::ArrangeWindows(int how) {
    if (how != kArrangeStored)
        owner_.SetArrangementChoice(how);
    const int choice = owner_.ArrangementChoice();
    if (choice != kCascade && choice != kTileHorizontally && choice != kTileVertically)
        return;
    // Bottom of the stack first; minimized and hidden windows stay where
    // they are, cascading also leaves out disabled ones.
    QList<QMdiSubWindow*> windows;
    QList<QMdiSubWindow*> minimized;
    for (QMdiSubWindow* window : mdi_->subWindowList(QMdiArea::StackingOrder)) {
        if (!window->isHidden() && window->isMinimized())
            minimized.push_back(window);
        if (window->isHidden() || window->isMinimized() || (choice == kCascade && !window->isEnabled()))
            continue;
        // A maximized window has to return to its normal state before it can take the cell it is
        // given.
        if (window->isMaximized())
            window->showNormal();
        windows.push_back(window);
    }
    QRect area = mdi_->viewport()->rect();
    // Minimized windows line up along the bottom, below the arranged ones.
    if (!minimized.isEmpty()) {
        int x = area.left();
        int rowHeight = 0;
        for (QMdiSubWindow* window : minimized)
            rowHeight = std::max(rowHeight, window->height());
        for (QMdiSubWindow* window : minimized) {
            // QRect::bottom() is the last row inside the area, one less than top plus height,
            // hence the + 1. In an area 600 high starting at 0, a row of height 30 starts at 599 +
            // 1 - 30 = 570.
            window->move(x, area.bottom() + 1 - rowHeight);
            x += window->width();
        }
        // If the minimized row is as high as the area or higher, the full area is kept, since
        // subtracting the row would leave nothing to arrange in.
        if (rowHeight < area.height())
            area.setBottom(area.bottom() - rowHeight);
    }
    if (choice == kCascade) {
        // A title bar's height and a little more, so the title of each window stays visible above
        // the next one. The list runs from the bottom of the stack, which puts the topmost window
        // furthest along.
        const int step = mdi_->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2;
        CascadeWindows(windows, area, step);
    } else {
        // The window on top takes the first cell.
        std::reverse(windows.begin(), windows.end());
        TileWindows(windows, area, choice == kTileHorizontally);
    }
}

void CMainFrame::OnAppearance() {
    RegData* settings = owner_.Settings();
    if (!owner_.HasCurrentDocument() || !settings)
        return;
    // The font is applied only when the sheet reports true; otherwise the windows keep the one
    // they have.
    if (RunAppearanceSheet(this, *settings))
        owner_.ApplyFont();
}

void CMainFrame::OnKeyboardMap() {
    CHotKeyTableDlg dialog(this);
    GetControlChooser().RunDialog(dialog);
}

// Null is accepted and clears the pane.
void CMainFrame::SetStatusText(const char* text) { SetStatusText(kShortStatusPane, text ? text : ""); }

void CMainFrame::SetStatusText(int pane, const std::string& text) {
    // QString::fromStdString reads the bytes as UTF-8, so callers must pass text in that encoding.
    panes_->SetPaneText(pane, QString::fromStdString(text));
}

std::string CMainFrame::StatusText(int pane) const { return panes_->PaneText(pane).toStdString(); }

int CMainFrame::StatusPaneWidth(int pane) const { return panes_->PaneWidth(pane); }

void CMainFrame::ShowGpsStatus(bool ok) { SetStatusText(kShortStatusPane, GpsStatusText(ok)); }

void CMainFrame::ShowTargetVersions() {
    SetStatusText(kTargetVersionPane, owner_.TargetValueText("TARGET_HW_VERSION_FOR_LUMBRIX"));
    SetStatusText(kSoftwareVersionPane, owner_.TargetValueText("TARGET_SW_VERSION_FOR_LUMBRIX"));
}

void CMainFrame::ShowThroughput(int kbps, bool psActive, bool l1Active) {
    // The value before the flip is used, so the first call after a reset passes false, the next
    // true, and so on in turn.
    const bool marksTurn = throughputMarksTurn_;
    throughputMarksTurn_ = !throughputMarksTurn_;
    SetStatusText(kThroughputPane, ThroughputPaneText(kbps, psActive, l1Active, marksTurn));
    if (owner_.AddThroughputInfo())
        owner_.LogLumInfo(ThroughputInfoText(kbps));
}

void CMainFrame::ResetThroughputDisplay() {
    throughputMarksTurn_ = false;
    SetStatusText(kThroughputPane, ThroughputPaneText(0, false, false, false));
}

// Unlike ResetThroughputDisplay this leaves the pane's text as it is, and it also forgets the
// traffic seen.
void CMainFrame::ResetConnectionFlags() {
    throughputMarksTurn_ = false;
    trafficSeen_ = false;
}

void CMainFrame::ShowTargetFileProgress(bool reading, int remaining) {
    SetStatusText(kTargetFilePane, TargetFileProgressText(owner_.HasCurrentDocument(), reading, remaining));
}

void CMainFrame::ShowByteTotals(int64_t l1Bytes, int64_t psBytes) {
    SetStatusText(kByteCountPane, ByteTotalsText(l1Bytes, psBytes));
}

void CMainFrame::ShowParseProgress(int megabytes) { SetStatusText(kByteCountPane, ParseProgressText(megabytes)); }

void CMainFrame::SetTimer(int id, int periodMs) {
    if (timers_)
        timers_->SetTimer(id, periodMs);
}

void CMainFrame::KillTimer(int id) {
    if (timers_)
        timers_->KillTimer(id);
}

void CMainFrame::StartThroughputTimer() { SetTimer(kThroughputTimer, kThroughputPeriodMs); }

void CMainFrame::StartXonTimer() {
    const bool forced = TargetCapability::Global().IsSupported(TargetCapability::kForceXon);
    const int period = EngineConfig::Global().XonTimerInterval(forced);
    // A period of zero or less means that no timer is started.
    if (period > 0)
        SetTimer(kXonTimer, period);
}

void CMainFrame::StartAutoClearTimers(int periodIndex) {
    // A new start forgets earlier traffic, whereas OnAutoClearChoice goes to StartAutoClearPair
    // directly and keeps the flag.
    trafficSeen_ = false;
    StartAutoClearPair(periodIndex);
}

void CMainFrame::OnAutoClearChoice(int periodIndex) {
    if (!AutoClearChoiceRestartsTimers(owner_.State()))
        return;
    // Both timers are stopped before the new choice is looked at, because StartAutoClearPair may
    // start one or neither. Choosing index 0 while they run therefore switches auto-clear off.
    KillTimer(kTrafficCheckTimer);
    KillTimer(kAutoClearTimer);
    StartAutoClearPair(periodIndex);
}

void CMainFrame::StartAutoClearPair(int periodIndex) {
    if (periodIndex <= 0)
        return;
    // The traffic check runs unless config.ini says
    // DISABLE_AUTO_CLEAR_WHEN_NO_LOG=false.
    if (EngineConfig::Global().autoClearDisabled)
        SetTimer(kTrafficCheckTimer, TrafficCheckPeriodMs(periodIndex));
    SetTimer(kAutoClearTimer, AutoClearPeriodMs(periodIndex));
}

int CMainFrame::OnF5KeyDown() {
    const int command = F5Command(owner_.State(), owner_.HasCurrentDocument(), owner_.IsLoggingSuspended());
    // Zero stands for no command in the current state; it is returned all the same, so a caller
    // can tell whether anything was run.
    if (command)
        owner_.RunCommand(command);
    return command;
}

bool CMainFrame::OnPowerBroadcast(int event) {
    OutputDebugString(PowerEventText(event));
    // The new state is worked out from the event and the state before it, so the old value has to
    // be passed in.
    suspending_ = SuspendingAfterPowerEvent(event, suspending_);
    return true;
}

void CMainFrame::OnDeviceChange() { locator_->CheckPort(); }

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    ApplyStatusPaneWidths(width());
}

// Called by the constructor too, so the panes have widths before the first resize event arrives.
// StatusPaneWidths must supply at least kStatusPaneCount entries.
void CMainFrame::ApplyStatusPaneWidths(int frameWidth) {
    const auto widths = StatusPaneWidths(frameWidth);
    for (int pane = 0; pane < kStatusPaneCount; ++pane)
        panes_->SetPaneWidth(pane, widths[pane]);
}
