/*
 * Connects the statistics retrieval, the system-trace annotations and the outside-program commands
 * to the application and the shell. The constructor builds the two helpers and puts callbacks into
 * the shared trace view links, which the destructor takes out again. AttachDocument gives a
 * document its own record handlers; DetachDocument must run before that document goes, since the
 * handlers and the statistic view refer to it. Frame messages enter through OnMessage and go to
 * the helpers, which reach the current document's records, comments and windows through the host
 * methods.
 */
#include "ShellOutsideHosts.h"

#include <QMdiSubWindow>
#include <QTableView>

#include <ctime>
#include <sys/time.h>

#include "CCommentView.h"
#include "CDBWarningDlg.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CTimeIntervalDlg.h"
#include "CommentTable.h"
#include "ControlChooser.h"
#include "FramePlacement.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"
#include "MainCommandIds.h"
#include "MainFrameMessages.h"
#include "MainMenus.h"
#include "MessageSink.h"
#include "ProgramFolder.h"
#include "QtShell.h"
#include "ShellRecordHandlerHost.h"
#include "ShellServices.h"
#include "TargetToolServices.h"
#include "TargetTypeDB.h"
#include "TraceViewAdapters.h"
#include "WorksheetLists.h"

namespace {
// The milliseconds come from gettimeofday, as std::tm ends at seconds. It counts years from 1900
// and months from 0, hence the offsets: 124 and 0 become 2024 and 1. 123456 microseconds become
// 123 milliseconds.
StatisticsTime LocalTimeNow() {
    timeval now {};
    ::gettimeofday(&now, nullptr);
    std::tm local {};
    const time_t seconds = now.tv_sec;
    ::localtime_r(&seconds, &local);
    return {static_cast<unsigned>(local.tm_year + 1900), static_cast<unsigned>(local.tm_mon + 1),
            static_cast<unsigned>(local.tm_mday),       static_cast<unsigned>(local.tm_hour),
            static_cast<unsigned>(local.tm_min),        static_cast<unsigned>(local.tm_sec),
            static_cast<unsigned>(now.tv_usec / 1000)};
}

// Names the build from the primary database; what is not found keeps its default. The hardware
// typedef is tried only when the project enum is absent: an enum without enumerators leaves the
// project unset.
StatisticsBuild BuildOf(CLumbrixDoc* doc) {
    StatisticsBuild build;
    if (!doc)
        return build;
    const TargetTypeDB& db = doc->Engine().primaryDb;
    if (const EnumContent* project = db.FindEnum("@PROJECT_NAME@KVN")) {
        if (!project->enumerators.empty())
            build.project = project->enumerators.front().name;
    } else if (const FieldFormat* hardware = db.Typedefs().Find("TARGET_HW_VERSION_FOR_LUMBRIX")) {
        // At most six characters: ABCDEFGH gives ABCDEF, and a shorter name is taken whole.
        build.project = hardware->fieldName.substr(0, 6);
    }
    if (const FieldFormat* software = db.Typedefs().Find("TARGET_SW_VERSION_FOR_LUMBRIX"))
        build.version = software->fieldName;
    return build;
}
} // namespace

bool ReadDocumentSysRecord(CLumbrixDoc& doc, int64_t index, SysRecordFields& out) {
    // Held until the return, so the record is read and copied without the storing thread changing
    // it in between.
    ALockGuard lock(doc.RecordLock());
    SYS_Trace record;
    // A negative index or a failed read leaves out untouched.
    if (index < 0 || !doc.Hub().GetSysDB().GetRecord(index, record, false))
        return false;
    out.text = record.text;
    out.localTime = static_cast<uint64_t>(record.time);
    out.time = record.timeStamp;
    out.secondsTime = record.legacyTime;
    return true;
}

// A document's record handlers: posts go to the main window as before; the
// caller-address conversion and the DbgInfo path read this document's
// records (on the thread that stores them).
class ShellOutsideHosts::DocumentHandlers : public ShellRecordHandlerHost, public SysAnnotationHost {
public:
    DocumentHandlers(ReceiverRef frame, CLumbrixDoc& doc, SysAnnotations& annotations, TargetToolServices& tools)
        : ShellRecordHandlerHost(std::move(frame)), doc_(doc), annotations_(annotations), tools_(tools) {}

    bool ConvertSysCallerAddress(const std::string& text, std::string& result) override {
        // The annotations read through this object, so they see this document even while another
        // one is current.
        return annotations_.ConvertSysCallerAddress(*this, text, result);
    }
    bool GetDbgInfoDBPath(const std::string& text, std::string& path) override {
        // The reason for a failure is dropped with error; the caller learns only true or false.
        std::string source = text, error;
        return annotations_.GetDbgInfoDBPath(*this, source, path, error, false);
    }
    bool LookupCallerAddress(const std::string& database, const std::string& address, std::string& function,
                             std::string& fileAndLine) override {
        std::string error;
        // The tools take the file and line before the function, the reverse of this method's own
        // order.
        return tools_.LookupCallerAddress(database, address, fileAndLine, function, error);
    }

    bool HasDocument() const override { return true; }
    bool ReadSysRecord(int64_t index, SysRecordFields& out) override { return ReadDocumentSysRecord(doc_, index, out); }
    int64_t SysRecordCount() const override {
        ALockGuard lock(doc_.RecordLock());
        return doc_.Hub().GetSysDB().GetCount();
    }
    // No comments, selection or warning window from here: these handlers can run on the thread
    // that stores records, and widgets belong to the UI thread.
    CommentTable* Comments() override { return nullptr; }
    void SelectComment(int32_t) override {}
    void ShowDatabaseWarning(const std::string&) override {}

private:
    CLumbrixDoc& doc_;
    SysAnnotations& annotations_;
    TargetToolServices& tools_;
};

ShellOutsideHosts::ShellOutsideHosts(CLumbrixApp& app, QtShell& shell) : app_(app), shell_(shell) {
    // The program's services are installed after the main frame is made:
    // the tools are looked up when used.
    const TargetToolsSource tools = [this]() -> TargetToolServices& { return app_.Services().TargetTools(); };
    // The shell's timers must exist by now. The build comes from a callback, so it is that of the
    // document current when it is asked for.
    statistics_ = std::make_unique<StatisticsRetrieval>(
        tools, *shell_.Timers(), *this, GetProgramFolder(), [this] { return BuildOf(app_.CurrentDocument()); },
        LocalTimeNow);
    annotations_ = std::make_unique<SysAnnotations>(*this, tools);
    PublishPaths();
    // The system-trace views' conversion of a record.
    TraceViewLinks links = GetTraceViewLinks();
    links.runCallerAddressDialog = [this](const CallerAddressRequest& request) {
        return app_.Services().TargetTools().RunConvertCallerAddress(request);
    };
    links.convertCallerAddress = [this](int64_t record, const std::string& path) {
        std::string error;
        // The user sees a message only when the failure came with a reason.
        if (!annotations_->ConvertRecord(record, path, error) && !error.empty())
            shell_.ShowMessage(error);
    };
    // The views get a member's address, so the link has to be cleared before this object goes.
    links.callerAddressOption = &callerAddressOption_;
    SetTraceViewLinks(links);
}

// The documents are gone by now (their record handlers stopped with them).
ShellOutsideHosts::~ShellOutsideHosts() {
    // Only the three links the constructor set are cleared; the others are put back as read.
    TraceViewLinks links = GetTraceViewLinks();
    links.runCallerAddressDialog = nullptr;
    links.convertCallerAddress = nullptr;
    links.callerAddressOption = nullptr;
    SetTraceViewLinks(links);
    if (statisticView_)
        app_.Services().TargetTools().DestroyView(statisticView_);
    delete warning_.data();
}

void ShellOutsideHosts::PublishPaths() {
    annotations_->PublishPaths(app_.m_settings.databaseFolder, app_.m_settings.databasePath);
}

void ShellOutsideHosts::ConnectCommands(MainMenus& menus) {
    menus.Connect(kCmdMultipleHalvexQuadle, [this] { app_.OnMultipleSimulators(); });
    menus.Connect(kCmdUplift, [this] { app_.LaunchUpdater(true); });
    menus.Connect(kCmdOpenDumpFileBatch, [this] { app_.OnOpenDumpFileBatch(); });
    menus.Connect(kCmdOptAutoGdiSnapshot, [this] {
        app_.OnAutoGdiSnapshot([this](int& hours, int& minutes) {
            CTimeIntervalDlg dialog(shell_.MainFrame());
            dialog.SetInterval(&hours, &minutes, CLumbrixApp::kGdiSnapshotNote);
            return GetControlChooser().RunDialog(dialog) == QDialog::Accepted;
        });
    });
}

void ShellOutsideHosts::AttachDocument(CLumbrixDoc& doc) {
    PublishPaths();
    // A second attach of the same document replaces its handlers. They keep a reference to the
    // tool services instead of looking them up later, so the services must be installed before the
    // first document is attached.
    auto& handlers = handlers_[&doc];
    handlers = std::make_unique<DocumentHandlers>(shell_.MainWindowReceiver(), doc, *annotations_,
                                                  app_.Services().TargetTools());
    doc.SetHandlerHost(handlers.get());
}

RecordHandlerHost* ShellOutsideHosts::HandlerHostOf(CLumbrixDoc& doc) const {
    const auto found = handlers_.find(&doc);
    return found == handlers_.end() ? nullptr : found->second.get();
}

void ShellOutsideHosts::DetachDocument(CLumbrixDoc& doc) {
    const auto found = handlers_.find(&doc);
    if (found == handlers_.end())
        return;
    // The document drops its raw pointer before the handlers are destroyed; the other order would
    // leave it pointing at freed memory.
    doc.SetHandlerHost(nullptr);
    handlers_.erase(found);
    // The statistic view was made for this document and goes with it. Clearing both fields also
    // keeps a later document at the same address from being taken for this one.
    if (statisticDocument_ == &doc) {
        app_.Services().TargetTools().DestroyView(statisticView_);
        statisticView_ = nullptr;
        statisticDocument_ = nullptr;
    }
}

bool ShellOutsideHosts::OnMessage(WindowMessage& message) {
    switch (message.id) {
    case UM_CONVERT_CALLER_ADDRESS: {
        PublishPaths();
        // Takes the text out of the message; from here the unique_ptr owns it and hands it on to
        // the annotations.
        std::unique_ptr<std::string> text(message.payload.Release<std::string>());
        message.result = annotations_->OnConvertCallerAddress(static_cast<intptr_t>(message.wParam), std::move(text));
        return true;
    }
    case UM_MODEM_WARNING:
        message.result = annotations_->OnModemWarning(static_cast<intptr_t>(message.wParam));
        return true;
    case UM_STATISTICS_AUTO_SAVE:
        // Without a document the message still counts as handled, with result 0, and the retrieval
        // is not told.
        message.result = app_.CurrentDocument() ? 1 : 0;
        if (message.result)
            statistics_->OnAnswer();
        return true;
    case UM_STATISTICS_DONE:
        message.result = app_.CurrentDocument() ? 1 : 0;
        if (message.result)
            statistics_->OnCancel();
        return true;
    default:
        return false;
    }
}

bool ShellOutsideHosts::StartStatisticsRetrieval() {
    if (!app_.CurrentDocument() || !shell_.Views())
        return false;
    // The view is made and emptied before Start, so new statistics do not follow old records. A
    // missing view does not prevent the start.
    StatisticViewHandle* view = ShowStatisticView();
    if (view)
        app_.Services().TargetTools().ClearRecords(view);
    return statistics_->Start();
}

bool ShellOutsideHosts::DeriveDbgInfoPath(std::string& path, std::string& error) {
    PublishPaths();
    std::string source;
    // Cleared first, so that a path from an earlier call cannot pass for the result.
    path.clear();
    return annotations_->GetDbgInfoDBPath(source, path, error, true);
}

StatisticViewHandle* ShellOutsideHosts::ShowStatisticView() {
    CLumbrixDoc* doc = app_.CurrentDocument();
    MainFrameViews* views = shell_.Views();
    if (!doc || !views)
        return nullptr;
    TargetToolServices& tools = app_.Services().TargetTools();
    // A view made for another document is destroyed, and the null pointer then makes the next step
    // create one for the current document.
    if (statisticDocument_ != doc && statisticView_) {
        tools.DestroyView(statisticView_);
        statisticView_ = nullptr;
    }
    if (!statisticView_) {
        statisticView_ = tools.CreateStatisticView(*doc, ::MainWindowReceiver());
        statisticDocument_ = doc;
    }
    views->ShowAuxFrame(kAuxStatistics);
    return statisticView_;
}

void ShellOutsideHosts::OnStatisticsTimer() {
    statistics_->OnTimer();
}

// A view of another document is withheld. With no current document and none recorded the two
// compare equal, but the view is null then too.
StatisticViewHandle* ShellOutsideHosts::StatisticView() {
    return statisticDocument_ == app_.CurrentDocument() ? statisticView_ : nullptr;
}

void ShellOutsideHosts::CloseStatisticFrame() {
    if (MainFrameViews* views = shell_.Views())
        views->ShowAuxFrame(kAuxStatistics, kSwHide);
    if (statisticView_)
        app_.Services().TargetTools().DestroyView(statisticView_);
    // With both fields cleared, the next ShowStatisticView makes a new view.
    statisticView_ = nullptr;
    statisticDocument_ = nullptr;
}

void ShellOutsideHosts::Disconnect() {
    app_.Disconnect({}, false, {});
}

bool ShellOutsideHosts::HasDocument() const {
    return app_.CurrentDocument() != nullptr;
}

bool ShellOutsideHosts::ReadSysRecord(int64_t index, SysRecordFields& out) {
    CLumbrixDoc* doc = app_.CurrentDocument();
    return doc && ReadDocumentSysRecord(*doc, index, out);
}

int64_t ShellOutsideHosts::SysRecordCount() const {
    CLumbrixDoc* doc = app_.CurrentDocument();
    if (!doc)
        return 0;
    ALockGuard lock(doc->RecordLock());
    return doc->Hub().GetSysDB().GetCount();
}

CommentTable* ShellOutsideHosts::Comments() {
    CLumbrixDoc* doc = app_.CurrentDocument();
    return doc ? &doc->Comments() : nullptr;
}

void ShellOutsideHosts::SelectComment(int32_t position) {
    CLumbrixDoc* doc = app_.CurrentDocument();
    LumbrixDocViews* views = shell_.CurrentDocViews();
    QMdiSubWindow* frame = views ? views->AuxFrame(kAuxComments) : nullptr;
    // The view class has no meta-object of its own: picked by its type.
    CCommentView* list = nullptr;
    // Without a frame the loop runs over an empty list. A failed cast sets list to null, so it
    // stays null unless a CCommentView is found.
    for (QTableView* table : frame ? frame->findChildren<QTableView*>() : QList<QTableView*>()) {
        if ((list = dynamic_cast<CCommentView*>(table)))
            break;
    }
    // The comment's position is turned into a row of the list as shown; a comment without a shown
    // row selects nothing.
    int32_t row = -1;
    if (!doc || !list || !doc->Comments().ItemToShownRow(position, row))
        return;
    // The list selects the row without sending its record to the views.
    const QSignalBlocker quiet(list->selectionModel());
    list->SelectRow(row);
}

void ShellOutsideHosts::ShowDatabaseWarning(const std::string& text) {
    // One "Database Warning" window per log: the one its information lines
    // opened, when there is one.
    if (LumbrixDocViews* views = shell_.CurrentDocViews(); !warning_ && views)
        warning_ = views->WarningDialog();
    // Only a new window is shown here; an existing one just gets the new text. The QPointer is
    // null again once the window was destroyed, so a later warning can make another.
    if (!warning_) {
        warning_ = new CDBWarningDlg(::MainWindowReceiver(), shell_.MainFrame());
        warning_->SetMessage(text);
        warning_->show();
        return;
    }
    warning_->SetMessage(text);
}
