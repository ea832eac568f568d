#pragma once
// The main window's side of the statistics retrieval at disconnect and of
// the system-trace annotations: the statistics frame and its view, the
// comment frame, the "Database Warning" dialog, the documents' record
// handlers (caller-address conversion, DbgInfo path), the messages 1168,
// 1171, 1172 and 1181, and the commands of the outside programs (40408
// "Multiple Halvex and Quadle...", 40413 "Uplift").
//
//   outside = std::make_unique<ShellOutsideHosts>(app, shell);   // after the main frame
//   outside->ConnectCommands(frame.Menus());
//   outside->AttachDocument(doc);      // each new document
//   outside->OnMessage(message);       // from the frame's message handler
#include <QPointer>

#include <map>
#include <memory>
#include <string>

#include "RecordHandlerHost.h"
#include "StatisticsRetrieval.h"
#include "SysAnnotations.h"

class CDBWarningDlg;
class CLumbrixApp;
class CLumbrixDoc;
class MainMenus;
class QtShell;
struct WindowMessage;

class ShellOutsideHosts : public StatisticsRetrievalHost, public SysAnnotationHost {
public:
    ShellOutsideHosts(CLumbrixApp& app, QtShell& shell);
    ~ShellOutsideHosts();
    ShellOutsideHosts(const ShellOutsideHosts&) = delete;
    ShellOutsideHosts& operator=(const ShellOutsideHosts&) = delete;

    void ConnectCommands(MainMenus& menus);
    // The document's record handlers convert caller addresses and name the
    // DbgInfo database through this program.
    void AttachDocument(CLumbrixDoc& doc);
    void DetachDocument(CLumbrixDoc& doc);
    // The document's record-handler host (null before AttachDocument).
    RecordHandlerHost* HandlerHostOf(CLumbrixDoc& doc) const;
    // 1168, 1171, 1172, 1181; false for other messages.
    bool OnMessage(WindowMessage& message);

    // At disconnect: the statistics frame shown, its view cleared and asked
    // for the dynamic statistics; false when it could not be asked.
    bool StartStatisticsRetrieval();
    // The statistics frame shown with the current document's statistic view
    // (made on first use, remade for another document); null without one.
    StatisticViewHandle* ShowStatisticView();
    // The DbgInfo database of the current log's build (from its system
    // trace, in the DbgInfo folder); false with the reason in error.
    bool DeriveDbgInfoPath(std::string& path, std::string& error);
    void OnStatisticsTimer();
    StatisticsRetrieval& Statistics() { return *statistics_; }
    SysAnnotations& Annotations() { return *annotations_; }
    // The paths the record handlers read, as the settings hold them now.
    void PublishPaths();

    // StatisticsRetrievalHost
    StatisticViewHandle* StatisticView() override;
    void CloseStatisticFrame() override;
    void Disconnect() override;
    // SysAnnotationHost (the current document)
    bool HasDocument() const override;
    bool ReadSysRecord(int64_t index, SysRecordFields& out) override;
    int64_t SysRecordCount() const override;
    CommentTable* Comments() override;
    void SelectComment(int32_t position) override;
    void ShowDatabaseWarning(const std::string& text) override;

private:
    class DocumentHandlers;

    CLumbrixApp& app_;
    QtShell& shell_;
    std::unique_ptr<StatisticsRetrieval> statistics_;
    std::unique_ptr<SysAnnotations> annotations_;
    // The statistics view of the retrieval and the document it belongs to.
    StatisticViewHandle* statisticView_ = nullptr;
    CLumbrixDoc* statisticDocument_ = nullptr;
    QPointer<CDBWarningDlg> warning_;
    // The caller-address dialog's remembered option.
    int32_t callerAddressOption_ = 0;
    std::map<CLumbrixDoc*, std::unique_ptr<DocumentHandlers>> handlers_;
};

// Reads a system-trace record of a document under its record lock.
bool ReadDocumentSysRecord(CLumbrixDoc& doc, int64_t index, SysRecordFields& out);
