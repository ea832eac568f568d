/*
 * Keeps one script document and the MDI sub-window that shows it, and passes the program's console
 * requests on to them. OpenDocument builds the pair and OnCloseDocument takes it down, window
 * first. The document is owned here, while the frame is held by a guarded pointer that turns null
 * when the window is deleted elsewhere. Requests made while nothing is open are dropped or
 * answered with false, 0 or an empty string, so OpenDocument has to come first.
 */
#include "ScriptConsoleAdapters.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>

#include "CTclConsoleView.h"
#include "CTclDocument.h"
#include "CTclMDISpChild.h"
#include "CommonHelpers.h"
#include "FramePlacement.h"
#include "ScriptEditorCommands.h"

namespace {
// The Tcl window's frame: closing it only hides it.
class TclFrame : public QMdiSubWindow {
public:
    using QMdiSubWindow::QMdiSubWindow;

protected:
    // The base handler is not called, so the sub-window stays in the area with its widget and
    // ShowFrame can bring the same one back.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        hide();
    }
};
} // namespace

ScriptConsoleAdapter::ScriptConsoleAdapter(std::function<QMdiArea*()> area, ReceiverRef mainWindow)
    : area_(std::move(area)), mainWindow_(std::move(mainWindow)) {}

// The guarded pointer does not delete the frame, so without this call the window would outlive the
// document it was made from.
ScriptConsoleAdapter::~ScriptConsoleAdapter() {
    OnCloseDocument();
}

// Null when the frame is gone, and also when it holds a widget of another type.
CTclMDISpChild* ScriptConsoleAdapter::Window() const {
    return frame_ ? qobject_cast<CTclMDISpChild*>(frame_->widget()) : nullptr;
}

bool ScriptConsoleAdapter::OpenDocument() {
    if (HasDocument())
        return true;
    // The area is asked for at each attempt, so an open that failed because there was none yet can
    // be repeated later.
    QMdiArea* area = area_ ? area_() : nullptr;
    if (!area)
        return false;
    // A window closed by somebody else (the frames of a closed log go all
    // at once) took its console with it: the document starts anew.
    OnCloseDocument();
    document_ = std::make_unique<CTclDocument>();
    document_->messageBox = [](const std::string& text) { ShowCommonMessageBox(text, "Lumbrix"); };
    document_->confirm = [area](const std::string& text) {
        // Only the Ok button counts as consent.
        return QMessageBox::warning(area, "Lumbrix", QString::fromStdString(text),
                                    QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    auto* frame = new TclFrame;
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* window = new CTclMDISpChild(*document_);
    frame->setWidget(window);
    frame->setWindowTitle(CTclMDISpChild::kTitle);
    // The frame's title follows the window's (the script and the caret's line).
    QObject::connect(window, &QWidget::windowTitleChanged, frame, &QWidget::setWindowTitle);
    // Open Tcl... and Run the Script pick their scripts through chooseScript
    // when it is set, else through the window's own open dialog.
    document_->chooseOpenFiles = [this, dialog = document_->chooseOpenFiles] {
        // The capture copies the previous handler before the assignment replaces it, so the window
        // must already exist when this is set up. chooseScript is read at each call and may be set
        // or changed after the document is opened.
        if (!chooseScript)
            return dialog ? dialog() : std::vector<std::string>();
        std::vector<std::string> paths;
        // An empty path means nothing was chosen and gives an empty list, not a list with one
        // empty name.
        if (std::string path = chooseScript(); !path.empty())
            paths.push_back(path);
        return paths;
    };
    // The area becomes the frame's parent and deletes it with its other children, which is why
    // frame_ has to be a guarded pointer.
    area->addSubWindow(frame);
    TrackFramePlacement(frame);
    // Multiplying first matters in integer arithmetic: a width of 1000 gives 2000 / 3 = 666,
    // whereas 2 / 3 alone would be 0.
    frame->resize(area->width() * 2 / 3, area->height() * 2 / 3);
    frame->show();
    // Set last: until here HasDocument is still false, even while the frame is being shown.
    frame_ = frame;
    return true;
}

bool ScriptConsoleAdapter::HasDocument() const {
    // Without its window the document has no console to run lines in.
    return document_ && frame_;
}

// May be called repeatedly or with nothing open, since deleting null does nothing.
void ScriptConsoleAdapter::OnCloseDocument() {
    // The views go before the document they belong to.
    delete frame_.data();
    frame_ = nullptr;
    document_.reset();
}

// Nothing is remembered for a document opened later: the caller has to pass the tables again after
// OpenDocument.
void ScriptConsoleAdapter::Set_DataType_Static(const BasicTypeTables& master, const BasicTypeTables& slave,
                                               const std::vector<std::string>& traceClassNames) {
    if (document_)
        document_->Set_DataType_Static(master, slave, traceClassNames);
}

void ScriptConsoleAdapter::SetDBPointer(int mode, LumbrixTran* engine, LoggingDB* records, void* codecModule,
                                        const std::string& codecPath) {
    // Kept even when no document is open, because ResetRUZIRU gets no path of its own and reuses
    // this one.
    codecPath_ = codecPath;
    if (document_)
        document_->SetDBPointer(mode, engine, records, codecModule, codecPath, mainWindow_);
}

void ScriptConsoleAdapter::ConnectState(bool connected) {
    if (document_)
        document_->ConnectState(connected);
}

void ScriptConsoleAdapter::ResetAssertFlag() {
    if (document_)
        document_->ResetAssertFlag();
}

void ScriptConsoleAdapter::SetAssertFlag(const std::string& assertText) {
    if (document_)
        document_->SetAssertFlag(assertText);
}

void ScriptConsoleAdapter::SetAssertFileName(const std::string& fileName) {
    if (document_)
        document_->SetAssertFileName(fileName);
}

void ScriptConsoleAdapter::StartMemoryDump() {
    if (document_)
        document_->StartMemoryDump();
}

void ScriptConsoleAdapter::SetDumping(bool dumping) {
    if (document_)
        document_->SetDumpingFlag(dumping);
}

// The error text is not used. The path is the one from the last SetDBPointer, or empty if there
// was none.
void ScriptConsoleAdapter::ResetRUZIRU(void* codecModule, const std::string& /*codecError*/) {
    if (document_)
        document_->ResetRUZIRU(codecModule, codecPath_);
}

void ScriptConsoleAdapter::RunTclCommand(const std::string& commandLine, int external, int echo) {
    if (document_)
        document_->RunTclCommand(commandLine, external, echo);
}

void ScriptConsoleAdapter::RunScript() {
    // The editor's script (the open dialog first when it has none).
    if (CTclMDISpChild* window = HasDocument() ? Window() : nullptr)
        window->OnCommand(kScriptCmdRun);
}

void ScriptConsoleAdapter::ShowMessageDatabase() {
    if (CTclMDISpChild* window = HasDocument() ? Window() : nullptr)
        window->OnCommand(kScriptCmdMsgDatabase);
}

void ScriptConsoleAdapter::ShowGlobalVariables() {
    if (CTclMDISpChild* window = HasDocument() ? Window() : nullptr)
        window->OnCommand(kScriptCmdGlobals);
}

void ScriptConsoleAdapter::OpenScript(const std::string& path) {
    if (HasDocument())
        document_->OpenScripts({path});
}

void ScriptConsoleAdapter::ResetInterpreter() {
    if (HasDocument())
        document_->OnTclReset();
}

// False also when there is no console, so a caller waiting for idle should check HasDocument first
// or it may wait forever.
bool ScriptConsoleAdapter::IsIdle() const {
    return HasDocument() && document_->idle == 1;
}

std::string ScriptConsoleAdapter::GetLogFileName() const {
    return document_ ? document_->GetLogFileName() : std::string();
}

// 0 when there is no window; otherwise the console's own result.
int ScriptConsoleAdapter::SaveTclTxt(const std::string& path) {
    CTclMDISpChild* window = Window();
    return window ? window->Console()->SaveTclTxt(path) : 0;
}

int ScriptConsoleAdapter::CleanScreen() {
    CTclMDISpChild* window = Window();
    return window ? window->Console()->CleanScreen() : 0;
}

// Qt also reports a frame as not visible while one of its parents is hidden.
bool ScriptConsoleAdapter::IsFrameVisible() const {
    return frame_ && frame_->isVisible();
}

// Visibility is tested as well, so a hidden frame does not count as active even if the area still
// names it.
bool ScriptConsoleAdapter::IsFrameActive() const {
    QMdiArea* area = frame_ ? frame_->mdiArea() : nullptr;
    return area && frame_->isVisible() && area->activeSubWindow() == frame_;
}

// The leading :: reaches the free function, which this member's name would otherwise hide. Raising
// changes only the stacking order, so the frame is also made the active one, and the focus then
// goes to the widget inside it.
void ScriptConsoleAdapter::ShowFrame(bool show) {
    if (!frame_)
        return;
    ::ShowFrame(frame_, show ? kSwShow : kSwHide);
    if (show) {
        frame_->raise();
        if (QMdiArea* area = frame_->mdiArea())
            area->setActiveSubWindow(frame_);
        frame_->widget()->setFocus();
    }
}

// On false the caller's placement is left untouched.
bool ScriptConsoleAdapter::GetFramePlacement(WindowPlacement& placement) const {
    if (!frame_)
        return false;
    placement = ::GetFramePlacement(frame_);
    return true;
}

// Dropped when there is no frame, so a stored placement has to be applied after OpenDocument.
void ScriptConsoleAdapter::SetFramePlacement(const WindowPlacement& placement) {
    if (frame_)
        ::SetFramePlacement(frame_, placement);
}

// 0 also stands for a missing frame.
int32_t ScriptConsoleAdapter::SplitterRowHeight() const {
    return frame_ ? FrameSplitterHeight(frame_) : 0;
}

void ScriptConsoleAdapter::SetSplitterRowHeight(int32_t height) {
    if (frame_)
        SetFrameSplitterHeight(frame_, height);
}
