// "Convert the Caller Address..." in the program: the target tools' dialog
// over an opened log with hand-made PS and SYS records. "Convert all PS
// traces" and "Convert all SYS traces" add one comment per record whose
// caller address converts; the single conversion hands the source file to
// nothing when Scriptor's console is not open, and the record handlers'
// lookups reach the same database.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>

#include <set>
#include <string>
#include <vector>

#include "CCommentChildFrame.h"
#include "CDlgConvertCallerAddr.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CommentTable.h"
#include "DbgInfoFileBuilder.h"
#include "DecodedRecords.h"
#include "LogBuilder.h"
#include "LumbrixDoc.h"
#include "LumbrixTran.h"
#include "MainMenus.h"
#include "MainCommandIds.h"
#include "ProgramWindows.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleTargetDatabase.h"
#include "TargetToolAdapters.h"
#include "TempDir.h"

namespace {

SYS_Trace CallerSysRecord(const std::string& text, uint32_t time) {
    SYS_Trace r;
    r.text = text;
    r.timeStamp = time;
    return r;
}

PS_Trc_Prim CallerPsRecord(int32_t kind, const std::string& text, uint32_t time) {
    PS_Trc_Prim r;
    r.kind = kind;
    r.text = text;
    r.timeStamp = time;
    return r;
}

TEST(CallerAddressAdapterTest, ConvertAllAddsOneCommentPerConvertedRecord) {
    TempDir temp;
    // The log: two SYS and three PS records hold a caller address; a PS
    // primitive holds one too but is not a trace text.
    const std::string caller = "ASSERT Caller Address: 0x1010 Line:12 ";
    TestLogSegment segment;
    segment.sys = {CallerSysRecord(caller, 1), CallerSysRecord("plain", 2), CallerSysRecord("Caller Address: 0x9000", 3)};
    segment.ps = {CallerPsRecord(kPsTrace, caller, 4), CallerPsRecord(kPsPrimitive, caller, 5),
                  CallerPsRecord(kPsBriefTrace, caller, 6), CallerPsRecord(kPsInternalTrace, "no address", 7),
                  CallerPsRecord(kPsInternalTrace, caller, 8)};
    LumbrixTran engine;
    ASSERT_TRUE(FillSampleTargetDatabase(engine));
    std::string error;
    const std::string log = temp.File("callers.lmg");
    ASSERT_TRUE(WriteTestLog(engine, log, {segment}, {}, {}, &error)) << error;
    DbgInfoFileBuilder b;
    b.Fn("main", 0x1000, 0x1100).Src("main.c", {{0x1000, 0x10FF}});
    const std::string database = temp.File(b.FileName());
    ASSERT_TRUE(WriteWholeFile(database, b.Bytes()));

    CLumbrixApp app;
    QtShell shell{app};
    shell.SetUnattended(true);
    app.SetWindows(&shell);
    ProgramWindows windows(app, shell);
    ASSERT_TRUE(windows.Create());
    auto* tools = dynamic_cast<TargetToolAdapters*>(windows.Services().targetTools);
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->OffersCommand(kCmdConvertCallerAddress));
    app.m_strCmdLineLogPath = log;
    app.OnModeCommand(kCmdOpen);
    CLumbrixDoc* doc = app.CurrentDocument();
    ASSERT_NE(doc, nullptr);
    const size_t before = doc->Comments().Count();
    // The comment frame is open while the records are converted.
    shell.MainFrame()->show();
    QAction* showComments = shell.MainFrame()->Menus().Action(kCmdShowCommentTable);
    ASSERT_NE(showComments, nullptr);
    showComments->setEnabled(true);
    showComments->trigger();
    CCommentChildFrame* commentFrame = CCommentChildFrame::VisibleFrameOf(&doc->Comments());
    ASSERT_NE(commentFrame, nullptr);
    ASSERT_EQ(commentFrame->View()->model()->rowCount(), static_cast<int>(before));

    bool allEnabled = false;
    tools->SetDialogRunner([&](QDialog& dialog) {
        auto& d = dynamic_cast<CDlgConvertCallerAddr&>(dialog);
        auto* ps = d.findChild<QCheckBox*>(QString::number(CDlgConvertCallerAddr::IDC_ALL_PS));
        auto* sys = d.findChild<QCheckBox*>(QString::number(CDlgConvertCallerAddr::IDC_ALL_SYS));
        allEnabled = ps->isEnabled() && sys->isEnabled();
        d.SetPath(database);
        // With a build-time field empty the path would come from the log's system trace.
        const char* fields[] = {"2010", "09", "30", "14", "03"};
        const int ids[] = {CDlgConvertCallerAddr::IDC_YEAR, CDlgConvertCallerAddr::IDC_MONTH,
                           CDlgConvertCallerAddr::IDC_DAY, CDlgConvertCallerAddr::IDC_HOUR,
                           CDlgConvertCallerAddr::IDC_MINUTE};
        for (int i = 0; i < 5; ++i)
            d.findChild<QLineEdit*>(QString::number(ids[i]))->setText(fields[i]);
        ps->setChecked(true);
        sys->setChecked(true);
        d.OnConvert();
        return static_cast<int>(QDialog::Rejected);
    });
    CallerAddressRequest request;
    request.option = 1;
    const CallerAddressResult result = tools->RunConvertCallerAddress(request);
    EXPECT_TRUE(allEnabled) << "an opened log offers the whole-log conversion";
    EXPECT_EQ(result.option, 1) << "the auto-convert choice comes back";
    EXPECT_TRUE(result.dbgInfoPath.empty());

    const CommentTable& comments = doc->Comments();
    std::multiset<std::string> added;
    for (size_t i = 0; i < comments.Count(); ++i) {
        const CommentItem& c = comments.At(i);
        added.insert(std::to_string(c.kind) + " " + std::to_string(c.index) + " " + std::to_string(c.time) + " " +
                     c.text);
    }
    EXPECT_EQ(comments.Count() - before, 5u);
    EXPECT_EQ(commentFrame->View()->model()->rowCount(), static_cast<int>(comments.ShownCount()))
        << "the open comment frame lists the new comments";
    EXPECT_EQ(static_cast<size_t>(comments.ShownCount()), comments.Count());
    const std::string file = "File: main.c, Function: main, Line: 12";
    EXPECT_EQ(added, (std::multiset<std::string>{"2 0 4 " + file, "2 2 6 " + file, "2 4 8 " + file, "1 0 1 " + file,
                                                 "1 2 3 File: N/A, Function: N/A"}));

    // The record handlers look up in the same database.
    std::string source, function;
    ASSERT_TRUE(tools->LookupCallerAddress(database, "0x1050", source, function, error)) << error;
    EXPECT_EQ(function, "main");
    EXPECT_EQ(tools->DbgInfo().LoadedPath(), database);
}

} // namespace
