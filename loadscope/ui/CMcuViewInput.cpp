// The RAZE timeline's commands, context menu, pointer, keys, tooltips, find
// and go to.
#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

#include "CMcuFilterDlg.h"
#include "CMcuFindDlg.h"
#include "CMcuView.h"
#include "McuTimelineAxis.h"
#include "McuTimelineKeys.h"
#include "McuTimelineSearch.h"
#include "RazeUiDoc.h"

// ------------------------------------------------------------ rows and reload

void CMcuView::Reload() {
    // The merge cache is dropped before Init, so that nothing Init sets up can draw on entries
    // merged from the previous rows.
    mergeCache_.Invalidate();
    Init();
    ++repaints_;
    update();
}

void CMcuView::InitRelativeList() {
    geo.InitRelativeList(list_);
}

void CMcuView::GetJobNameList(std::vector<std::string>& irqs, std::vector<std::string>& tasks,
                              std::vector<std::string>& functions, std::vector<std::string>& sourceMarks) const {
    McuTimelineGeometry::GetJobNameList(list_, irqs, tasks, functions, sourceMarks);
}

// ------------------------------------------------------------ commands

void CMcuView::Zoom() {
    // zoomLevel must already hold the new factor: the callers change it first, then geo applies it
    // to the list. The scroll bars are synced after that, since they follow what geo has worked
    // out.
    geo.Zoom(list_);
    SyncBars();
    InvalidateView();
}

// Doubles the factor without testing a limit. The limit is tested by CommandEnabled, so a caller
// that goes past RunCommand can zoom beyond what McuCanZoomIn allows.
void CMcuView::OnEditZoomIn() {
    geo.zoomLevel *= 2;
    Zoom();
}

void CMcuView::OnEditZoomOut() {
    geo.zoomLevel *= 0.5f;
    Zoom();
}

void CMcuView::OnMcuOutlookContextSwitch() {
    geo.contextSwitch = !geo.contextSwitch;
    InvalidateView();
}

// The two units step in opposite directions: up multiplies the clock base by ten but divides the
// time base by ten. The bound 214748364 keeps the product at 2147483640 or less, inside a signed
// 32-bit int, and the test for 10 keeps the quotient from reaching 0. With TIMEUNIT_COUNT neither
// base changes.
void CMcuView::OnMcuBasetimeUp() {
    if (timeUnit == TIMEUNIT_CLOCK && clockBase <= 214748364)
        clockBase *= 10;
    else if (timeUnit == TIMEUNIT_TIME && timeBase >= 10)
        timeBase /= 10;
    InvalidateView();
}

// Mirror of OnMcuBasetimeUp with the same two bounds swapped over, so a step up and a step down
// stay within the same range.
void CMcuView::OnMcuBasetimeDown() {
    if (timeUnit == TIMEUNIT_CLOCK && clockBase >= 10)
        clockBase /= 10;
    else if (timeUnit == TIMEUNIT_TIME && timeBase <= 214748364)
        timeBase *= 10;
    InvalidateView();
}

// Works as a toggle despite its name: a second call brings the time stamps back. CommandChecked
// reports the entry as ticked while they are off.
void CMcuView::OnMcuDisableFrame() {
    showTimeStamp = !showTimeStamp;
    InvalidateView();
}

void CMcuView::OnMcuDisableDottedLine() {
    showDottedLine = !showDottedLine;
    InvalidateView();
}

// The range has to be set first, because the two lines after it read its limits. The first row
// takes the minimum while the bar position takes the maximum, so the pair must be changed
// together.
void CMcuView::ScrollToBottomRow() {
    geo.SetVScrollRange(list_);
    geo.firstRow = geo.vScrollMin;
    geo.vScrollPos = geo.vScrollMax;
    SyncBars();
    InvalidateView();
}

// Goes through ScrollToBottomRow rather than a plain repaint, so that the vertical range is worked
// out again for the new setting.
void CMcuView::OnMcuDisableCustomLogging() {
    geo.showCustomLogging = !geo.showCustomLogging;
    ScrollToBottomRow();
}

void CMcuView::OnMcuFilter() {
    std::vector<std::string> irqs, tasks, functions, marks;
    GetJobNameList(irqs, tasks, functions, marks);
    // Interrupts and tasks go to the dialog as a single list, interrupts first.
    std::vector<std::string> names = irqs;
    names.insert(names.end(), tasks.begin(), tasks.end());
    std::vector<std::string> hwNames;
    for (const auto& entry : list_.hwJobs)
        hwNames.push_back(entry.first);
    CMcuFilterDlg dialog(names, functions, marks, hwNames, geo.relativeList, geo.extraInfoShown, list_.customJobShown,
                         list_.sourceMarkShown, &doc_.taskColors, &doc_.functionColors, &doc_.extraInfoColors, &doc_,
                         list_.extraInfoNames, this);
    // The selections are taken over only on Accepted. On any other result the view keeps its lists
    // and is neither scrolled nor repainted here.
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    geo.relativeList = dialog.relativeList;
    geo.extraInfoShown = dialog.extraInfoShown;
    list_.customJobShown = dialog.customJobShown;
    list_.sourceMarkShown = dialog.sourceMarkShown;
    ScrollToBottomRow();
}

void CMcuView::OnEditSetMarker() {
    doc_.markers.AddMarker(geo.curTime);
    InvalidateView();
}

// Every dialog of this view's commands is run through here. If the runDialog callable is set it
// replaces the modal exec(), and its return value is treated as the dialog's result.
int CMcuView::RunDialog(QDialog& dialog) {
    if (runDialog)
        return runDialog(dialog);
    return dialog.exec();
}

// Holds the same ids as the switch in RunCommand. An id added there but not here falls to the
// default of CommandEnabled, comes back as disabled and is never run.
bool CMcuView::Handles(int id) const {
    switch (id) {
    case kCmdZoomIn:
    case kCmdZoomOut:
    case kCmdOutlookPure:
    case kCmdOutlookRelative:
    case kCmdOutlookContextSwitch:
    case kCmdTimeunitClock:
    case kCmdTimeunitTime:
    case kCmdTimeunitCount:
    case kCmdBasetimeUp:
    case kCmdBasetimeDown:
    case kCmdDisableFrame:
    case kCmdDisableDottedLine:
    case kCmdDisableCustomLogging:
    case kCmdFilter:
    case kCmdSetMarker:
    case kCmdFind:
    case kCmdGoto:
    case kCmdFindNext:
    case kCmdFindPrevious:
        return true;
    default:
        return false;
    }
}

// Decides both how a menu entry looks and whether RunCommand acts. Ids without a condition of
// their own are enabled exactly when Handles knows them.
bool CMcuView::CommandEnabled(int id) const {
    switch (id) {
    case kCmdZoomIn:
        return McuCanZoomIn(geo.zoomLevel);
    case kCmdZoomOut:
        return McuCanZoomOut(geo.zoomLevel);
    case kCmdBasetimeUp:
        // In time mode the entry stays enabled whatever the base is, and OnMcuBasetimeUp applies
        // the bound itself. With TIMEUNIT_COUNT both base time commands are disabled.
        return (timeUnit == TIMEUNIT_CLOCK && clockBase <= 214748364) || timeUnit == TIMEUNIT_TIME;
    case kCmdBasetimeDown:
        return (timeUnit == TIMEUNIT_CLOCK && clockBase >= 10) || timeUnit == TIMEUNIT_TIME;
    default:
        return Handles(id);
    }
}

bool CMcuView::CommandChecked(int id) const {
    switch (id) {
    case kCmdOutlookPure:
        return outlook == OUTLOOK_PURE;
    case kCmdOutlookRelative:
        return outlook == OUTLOOK_RELATIVE;
    case kCmdOutlookContextSwitch:
        return geo.contextSwitch;
    case kCmdTimeunitClock:
        return timeUnit == TIMEUNIT_CLOCK;
    case kCmdTimeunitTime:
        return timeUnit == TIMEUNIT_TIME;
    case kCmdTimeunitCount:
        return timeUnit == TIMEUNIT_COUNT;
    case kCmdDisableFrame:
        // The "Disable" entries are ticked while the feature is off, hence the negation here and
        // in the two cases below.
        return !showTimeStamp;
    case kCmdDisableDottedLine:
        return !showDottedLine;
    case kCmdDisableCustomLogging:
        return !geo.showCustomLogging;
    default:
        return false;
    }
}

// Asks CommandEnabled again instead of relying on the menu's state, which was set when the menu
// was opened and does not bind other callers.
void CMcuView::RunCommand(int id) {
    if (!CommandEnabled(id))
        return;
    switch (id) {
    case kCmdZoomIn: OnEditZoomIn(); break;
    case kCmdZoomOut: OnEditZoomOut(); break;
    case kCmdOutlookPure: OnMcuOutlookPure(); break;
    case kCmdOutlookRelative: OnMcuOutlookRelative(); break;
    case kCmdOutlookContextSwitch: OnMcuOutlookContextSwitch(); break;
    case kCmdTimeunitClock: OnMcuTimeunitClock(); break;
    case kCmdTimeunitTime: OnMcuTimeunitTime(); break;
    case kCmdTimeunitCount: OnMcuTimeunitCount(); break;
    case kCmdBasetimeUp: OnMcuBasetimeUp(); break;
    case kCmdBasetimeDown: OnMcuBasetimeDown(); break;
    case kCmdDisableFrame: OnMcuDisableFrame(); break;
    case kCmdDisableDottedLine: OnMcuDisableDottedLine(); break;
    case kCmdDisableCustomLogging: OnMcuDisableCustomLogging(); break;
    case kCmdFilter: OnMcuFilter(); break;
    case kCmdSetMarker: OnEditSetMarker(); break;
    case kCmdFind: OnEditFind(); break;
    case kCmdGoto: OnEditGoto(); break;
    case kCmdFindNext: OnVkFind(); break;
    case kCmdFindPrevious: OnVkFindUp(); break;
    default: break;
    }
}

QMenu* CMcuView::CreateMcuMenu(QWidget* parent) {
    auto* menu = new QMenu("&Mcu", parent);
    menu->setObjectName("203");
    // The id is stored in the action because OnInitMenuPopup finds its way back from action to
    // command through data(). The inner lambda copies the id, as it runs long after this call has
    // returned. Passing the view as context ends the connection if the view is destroyed before
    // the menu.
    auto add = [this](QMenu* to, int id, const char* text) {
        QAction* action = to->addAction(QString::fromUtf8(text));
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    };
    add(menu, kCmdZoomIn, "Zoom in");
    add(menu, kCmdZoomOut, "Zoom out");
    menu->addSeparator();
    QMenu* format = menu->addMenu("&Output Format");
    add(format, kCmdOutlookPure, "&Pure Logging");
    add(format, kCmdOutlookRelative, "&Relative Execution Sequence");
    add(format, kCmdOutlookContextSwitch, "Add Context Switch Factor");
    QMenu* unit = menu->addMenu("Unit of X-axis");
    add(unit, kCmdTimeunitClock, "&Qbit");
    add(unit, kCmdTimeunitTime, "&Execution Time");
    add(unit, kCmdTimeunitCount, "&TQCNT");
    QMenu* base = menu->addMenu("&Base Time");
    add(base, kCmdBasetimeUp, "&Up");
    add(base, kCmdBasetimeDown, "&Down");
    add(menu, kCmdDisableFrame, "Disable TimeStamp Info");
    add(menu, kCmdDisableDottedLine, "Disable Dotted Line");
    add(menu, kCmdDisableCustomLogging, "Disable Custom Logging");
    add(menu, kCmdFilter, "&Filter ...");
    menu->addSeparator();
    add(menu, kCmdSetMarker, "Set marker");
    // Qt shows the part after the tab in the shortcut column. It is only text and registers no
    // key.
    add(menu, kCmdFind, "Find ...\tCtrl+F");
    add(menu, kCmdGoto, "&Go To ...\tCtrl+G");
    menu->addSeparator();
    AddStatisticsActions(*menu);
    // Each submenu needs its own connection, since aboutToShow is sent by the menu being opened
    // and OnInitMenuPopup does not descend into submenus.
    for (QMenu* m : {menu, format, unit, base})
        connect(m, &QMenu::aboutToShow, this, [this, m] { OnInitMenuPopup(m); });
    // The states are also set once right away, so that a caller can read correct entries before
    // any menu has been shown.
    OnInitMenuPopup(menu);
    for (QMenu* m : {format, unit, base})
        OnInitMenuPopup(m);
    return menu;
}

// Brings the entries of one menu level in line with the view. This also repairs ticks: clicking a
// checkable action flips its tick by itself, so choosing the unit that is already active would
// clear it until the next refresh.
void CMcuView::OnInitMenuPopup(QMenu* menu) const {
    for (QAction* action : menu->actions()) {
        // Separators, submenu titles and actions without data carry no command id. Without this
        // test toInt() would give 0 for them and they would be treated as command 0.
        if (action->isSeparator() || action->menu() || !action->data().isValid())
            continue;
        const int id = action->data().toInt();
        // The statistic windows' entries keep the state they were made with.
        const std::vector<int>& statistics = StatisticsCommandIds();
        if (std::find(statistics.begin(), statistics.end(), id) != statistics.end())
            continue;
        action->setEnabled(CommandEnabled(id));
        // These ids stay checkable while they are off too, so the decision cannot rest on
        // CommandChecked alone. A new toggle has to be added both here and in CommandChecked.
        const bool checkable = CommandChecked(id) || id == kCmdOutlookPure || id == kCmdOutlookRelative ||
                               id == kCmdOutlookContextSwitch || id == kCmdTimeunitClock ||
                               id == kCmdTimeunitTime || id == kCmdTimeunitCount || id == kCmdDisableFrame ||
                               id == kCmdDisableDottedLine || id == kCmdDisableCustomLogging;
        // Comes before setChecked, because an action that is not checkable does not show a tick.
        action->setCheckable(checkable);
        action->setChecked(CommandChecked(id));
        if (id == kCmdTimeunitCount)
            action->setText(list_.oldClock ? "TQCNT" : "USCNT");
    }
}

void CMcuView::contextMenuEvent(QContextMenuEvent* event) {
    // The view is the menu's parent and would keep it until the view itself is destroyed, so
    // without the delete below each right click would leave another menu behind. exec() blocks
    // until the menu is closed.
    QMenu* menu = CreateMcuMenu(this);
    menu->exec(event->globalPos());
    delete menu;
}

// ------------------------------------------------------------ find and go to

void CMcuView::GoTo(uint64_t t) {
    if (geo.GoTo(list_, t))
        SyncBars();
    InvalidateView();
}

void CMcuView::GoTo_FrameNo(int frameNo) {
    uint64_t start = 0;
    // If no start time is found for the number, the view stays where it is. The GoTo methods for
    // names below behave the same way.
    if (McuFrameNoTarget(list_, geo.firstJob, frameNo, start))
        GoTo(start);
}

namespace {
bool McuSearchInto(const McuJobList& list, McuSearchList which, uint64_t cur, const QString& name, bool up,
                   uint64_t& start) {
    return McuFindByName(list, which, cur, name.toStdString(), up, start);
}
} // namespace

// The search starts from geo.curTime, so the result depends on where the current time line stands
// and not on the visible range.
void CMcuView::GoTo_Task(const QString& name, bool up) {
    uint64_t start = 0;
    if (McuSearchInto(list_, McuSearchList::Tasks, geo.curTime, name, up, start))
        GoTo(start);
}

void CMcuView::GoTo_Function(const QString& name, bool up) {
    uint64_t start = 0;
    if (McuSearchInto(list_, McuSearchList::Functions, geo.curTime, name, up, start))
        GoTo(start);
}

// Counterpart of GoTo_Function for the context switch display, with a search function of its own.
// McuRunFind picks between the two.
void CMcuView::GoTo_FunctionCS(const QString& name, bool up) {
    uint64_t start = 0;
    if (McuFindFunctionCS(list_, geo.curTime, name.toStdString(), up, start))
        GoTo(start);
}

void CMcuView::GoTo_SourceMark(const QString& name, bool up) {
    uint64_t start = 0;
    if (McuSearchInto(list_, McuSearchList::SourceMarks, geo.curTime, name, up, start))
        GoTo(start);
}

namespace {
// The search of a find target with the mode the timeline is in.
void McuRunFind(CMcuView& view, int mode, const QString& text, bool up) {
    switch (mode) {
    case CMcuView::kFindTask:
        view.GoTo_Task(text, up);
        break;
    case CMcuView::kFindFunction:
        // The mode is read at the time of each search, so repeating a find after switching the
        // context switch display uses the other search with the same text.
        if (view.geo.contextSwitch)
            view.GoTo_FunctionCS(text, up);
        else
            view.GoTo_Function(text, up);
        break;
    case CMcuView::kFindLabel:
        view.GoTo_SourceMark(text, up);
        break;
    default:
        // No find yet: nothing to repeat.
        break;
    }
}
} // namespace

// Two sets of state are kept. findDlg fills the dialog the next time it opens, while findText and
// findMode are what OnVkFind and OnVkFindUp repeat. A cancelled dialog changes neither.
void CMcuView::OnEditFind() {
    CMcuFindDlg dialog(this);
    dialog.target = findDlg.target;
    dialog.direction = findDlg.direction;
    dialog.text = findDlg.text;
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    findText = dialog.text;
    findMode = dialog.target;
    // Direction 0 means up.
    McuRunFind(*this, findMode, findText, dialog.direction == 0);
    findDlg.target = dialog.target;
    findDlg.direction = dialog.direction;
    findDlg.text = dialog.text;
}

void CMcuView::OnEditGoto() {
    CMcuGotoDlg dialog(this);
    dialog.value = gotoDlg.value;
    dialog.kind = gotoDlg.kind;
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    // Kind 0 is a time, any other kind a frame number. For a frame number only the low 32 bits are
    // kept and then read as signed, so 4294967295 becomes frame -1.
    if (dialog.kind == 0)
        GoTo(dialog.value);
    else
        GoTo_FrameNo(static_cast<int>(static_cast<uint32_t>(dialog.value)));
    gotoDlg.value = dialog.value;
    gotoDlg.kind = dialog.kind;
}

// Repeats the last accepted find with up set to false, whatever direction was chosen in the
// dialog. Before the first find McuRunFind has no matching mode and does nothing.
void CMcuView::OnVkFind() {
    McuRunFind(*this, findMode, findText, false);
}

void CMcuView::OnVkFindUp() {
    McuRunFind(*this, findMode, findText, true);
}

// ------------------------------------------------------------ tooltips

void CMcuView::DisplayToolTip(const QPoint& point, const QString& text) {
    // Only the displayed copy gets plain line feeds; toolTipText_ keeps the text as it was passed
    // in. toolTipJob is not touched here, so callers set it themselves for OnMouseMove to compare
    // against.
    QString shown = text;
    shown.replace("\r\n", "\n");
    toolTipText_ = text;
    toolTipPoint_ = point;
    QToolTip::showText(mapToGlobal(point) + QPoint(5, 0), shown, this);
    toolTipShown = true;
}

void CMcuView::HideToolTip() {
    if (!toolTipShown)
        return;
    QToolTip::hideText();
    toolTipShown = false;
    toolTipText_.clear();
    // Resetting the job keeps a stale one from being taken for the job of a later tooltip.
    toolTipJob = McuJob();
}

// The caller supplies the number of lines; it is not counted from the text.
void CMcuView::PlaceToolTip(const QPoint& point, const QString& text, int lines) {
    const QFontMetrics metrics = fontMetrics();
    const int w = metrics.horizontalAdvance(text);
    const int lineHeight = metrics.height();
    const QPoint screenPoint = mapToGlobal(point);
    // screenAt gives null when the point lies on no screen. The primary screen is used then, and a
    // fixed size if there is none either, so the size is always defined.
    const QScreen* screen = QGuiApplication::screenAt(screenPoint);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize(1920, 1080);
    QPoint at = point;
    // Moves the tip left by its width when it would come within 25 pixels of the right edge. On a
    // screen 1920 wide the limit is 1895: a point at 1800 with a width of 200 reaches 2000, so the
    // tip starts 200 further left.
    if (screenPoint.x() + w > screenSize.width() - 25)
        at.setX(at.x() - w);
    if (screenPoint.y() + lines * lineHeight + 4 > screenSize.height() - 40) {
        const int top = screenSize.height() - (lines * lineHeight + 44);
        if (at.y() >= top)
            at.setY(std::max(top, 0));
    }
    DisplayToolTip(at, text);
}

bool CMcuView::DisplayToolTip(const QPoint& point, const McuBand& band) {
    McuJob job;
    int index = 0;
    if (!McuHitTest(list_, geo, point.x(), point.y(), band, job, index))
        return false;
    // Remembered so that OnMouseMove can tell whether the pointer is still over the job this tip
    // describes.
    toolTipJob = job;
    PlaceToolTip(point, QString::fromStdString(McuJobToolTipText(list_, job, index)), 4);
    return true;
}

// Shared by the display on a press and the check in OnMouseMove, so both agree on what counts as a
// hit. With the context switch display on, the text is collected by the hit test, which also sets
// the line count, and job is left unchanged. Otherwise job is filled and the count is fixed at 7.
bool CMcuView::FunctionToolTip(const QPoint& point, const McuBand& band, QString& text, McuJob& job,
                               int& lines) const {
    if (geo.contextSwitch) {
        std::string collected;
        if (!McuHitTest_CustomJobCS(list_, geo, point.x(), point.y(), band, collected, lines))
            return false;
        text = QString::fromStdString(collected);
        return true;
    }
    uint64_t end = 0;
    if (!McuHitTest_CustomJob(list_, geo, point.x(), point.y(), band, job, end))
        return false;
    text = QString::fromStdString(McuFunctionToolTipText(list_, job, end));
    lines = 7;
    return true;
}

bool CMcuView::DisplayCustomJobToolTip(const QPoint& point, const McuBand& band) {
    QString text;
    McuJob job;
    int lines = 0;
    if (!FunctionToolTip(point, band, text, job, lines))
        return false;
    // In the context switch display no job was returned, and copying the empty one would overwrite
    // toolTipJob with nothing useful.
    if (!geo.contextSwitch)
        toolTipJob = job;
    PlaceToolTip(point, text, lines);
    return true;
}

bool CMcuView::DisplaySourceMarkToolTip(const QPoint& point, const McuBand& band) {
    McuJob mark;
    if (!McuHitTest_SourceMark(list_, geo, point.x(), point.y(), band, mark))
        return false;
    toolTipJob = mark;
    PlaceToolTip(point, QString::fromStdString(McuSourceMarkToolTipText(list_, mark)), 4);
    return true;
}

// ------------------------------------------------------------ pointer and keys

void CMcuView::OnLButtonDown(const QPoint& point) {
    // The marker labels lie in a strip centred on y = 15 and as high as the text "49". With a
    // height of 10 it runs from 10 to 20. A hit here returns at once, so it selects and drags the
    // marker without moving the current time.
    const int t = fontMetrics().boundingRect("49").height();
    const int x = point.x();
    const int y = point.y();
    if ((30 - t) / 2 <= y && y <= (t + 30) / 2) {
        const int marker = McuMarkerAtLabel(geo, doc_.markers, x);
        if (marker >= 0) {
            geo.selectedMarker = marker;
            draggingMarker = true;
            InvalidateView();
            return;
        }
    }
    for (int i = 0; i < 2; ++i) {
        // The strict comparisons give a reach of 4 pixels to each side: a marker at 100 is caught
        // from 96 to 104. Where the two overlap, index 0 wins.
        if (geo.pixelMarker[i] - 5 < x && x < geo.pixelMarker[i] + 5) {
            draggingPixelMarker = true;
            draggedPixelMarker = i;
            return;
        }
    }
    // Bands are fractions of the canvas height. At h = 600 jobs take y from 300 to 450, functions
    // 140 to 240 and source marks 130 to 140. At y = 140 the last two tests both run, and a source
    // mark that is hit replaces the function's tip. Showing a tip does not end the press: the
    // current time still moves to the pointer below.
    if (outlook == OUTLOOK_PURE) {
        const int h = geo.canvasBottom;
        if (h / 2 <= y && y <= 3 * h / 4)
            DisplayToolTip(point, McuJobBand(h));
        if (7 * h / 30 <= y && y <= 2 * h / 5)
            DisplayCustomJobToolTip(point, McuFunctionBand(h));
        if (7 * h / 30 - 10 <= y && y <= 7 * h / 30)
            DisplaySourceMarkToolTip(point, McuSourceMarkBand(h));
    }
    draggingCurTime = true;
    geo.curTime = McuPointerTime(list_, geo, x);
    InvalidateView();
}

void CMcuView::OnMouseMove(const QPoint& point) {
    // The tip stays only while the pointer is over the item it was made for. Jobs, functions and
    // source marks are tried in that order and the first hit decides; with no hit at all keep
    // stays false and the tip is hidden.
    if (outlook == OUTLOOK_PURE && toolTipShown) {
        const int h = geo.canvasBottom;
        McuJob job;
        int index = 0;
        bool keep = false;
        bool decided = false;
        if (McuHitTest(list_, geo, point.x(), point.y(), McuJobBand(h), job, index)) {
            keep = job == toolTipJob;
            decided = true;
        }
        if (!decided) {
            QString text;
            int lines = 0;
            if (FunctionToolTip(point, McuFunctionBand(h), text, job, lines)) {
                // In the context switch display there is no job to compare, so any function hit
                // keeps the tip.
                keep = geo.contextSwitch || job == toolTipJob;
                decided = true;
            }
        }
        if (!decided && McuHitTest_SourceMark(list_, geo, point.x(), point.y(), McuSourceMarkBand(h), job)) {
            keep = job == toolTipJob;
            decided = true;
        }
        if (!keep)
            HideToolTip();
    }
    if (draggingPixelMarker) {
        // Confined to the axis: with a left margin of 50 and a width of 800 the marker stays
        // within 50 to 850. std::clamp needs its lower bound not to exceed the upper one, so
        // axisWidth must not be negative.
        geo.pixelMarker[draggedPixelMarker] = std::clamp(point.x(), geo.leftMargin, geo.leftMargin + geo.axisWidth);
    } else if (draggingCurTime) {
        geo.curTime = McuPointerTime(list_, geo, point.x());
    } else if (draggingMarker && geo.selectedMarker >= 0) {
        doc_.markers.MoveMarker(geo.selectedMarker, McuPointerTime(list_, geo, point.x()));
    } else {
        // Without a drag nothing has moved, so the repaint below is skipped.
        return;
    }
    InvalidateView();
}

void CMcuView::OnLButtonUp() {
    // A press sets at most one of these flags, but clearing all three saves knowing which.
    // selectedMarker is kept, so that Delete and F2 still apply to the marker after the button is
    // released.
    draggingCurTime = draggingMarker = draggingPixelMarker = false;
}

void CMcuView::OnKeyDown(int virtualKey, bool shift) {
    switch (virtualKey) {
    case 0x2E: // Delete
        if (geo.selectedMarker >= 0) {
            doc_.markers.RemoveMarker(geo.selectedMarker);
            // The index no longer stands for the removed marker, so the selection goes back to -1,
            // which means none.
            geo.selectedMarker = -1;
            InvalidateView();
        }
        break;
    case 0x4A: // J
    case 0x6A: { // numeric-keypad multiply
        int index = 0;
        McuJob job;
        // The token carries the start of the job found at the current time, not the current time
        // itself. If no job is found there, nothing is sent.
        if (list_.Search(geo.curTime, index) && list_.GetJob(index, job))
            SendSyncToken(job.start);
        break;
    }
    case 0x71: { // F2
        const int marker = McuStepMarker(doc_.markers, geo.selectedMarker, list_.endTime, shift);
        // A negative result means there is no marker to step to, and the selection stays. No
        // repaint is asked for here because GoTo does that.
        if (marker >= 0) {
            geo.selectedMarker = marker;
            GoTo(doc_.markers.GetMarkerTime(marker));
        }
        break;
    }
    default:
        break;
    }
}

void CMcuView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint());
    // QWidget's own handler ignores the event, so Qt goes on to offer it to the parent widget even
    // after the timeline has used it.
    QWidget::mousePressEvent(event);
}

void CMcuView::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void CMcuView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonUp();
    QWidget::mouseReleaseEvent(event);
}

void CMcuView::keyPressEvent(QKeyEvent* event) {
    // A result of 0 means the key has no counterpart here and OnKeyDown is not called. The base
    // class gets the event in both cases.
    if (const int key = McuTimelineVirtualKey(*event))
        OnKeyDown(key, (event->modifiers() & Qt::ShiftModifier) != 0);
    QWidget::keyPressEvent(event);
}
