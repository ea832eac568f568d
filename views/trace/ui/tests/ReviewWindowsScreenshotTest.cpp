// Pictures of the review windows for the developer's eye: the comment frame,
// the information view and the exception record viewer drawn offscreen into
// PNG files beside the test program ("review_*.png").
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>

#include "CCommentChildFrame.h"
#include "CErrorChildFrame.h"
#include "CErrorMsgView.h"
#include "CommentTable.h"
#include "DecodedRecords.h"
#include "FakeTargetToolServices.h"
#include "FakeTimerService.h"
#include "InfoRecordSource.h"
#include "LumbrixTran.h"
#include "QtTestEnvironment.h"
#include "TestTargetDb.h"

namespace {

// Claims a million rows but stores only five texts; the others are made when asked for, so the
// view meets a large count without the memory for it.
struct SampleInfo : InfoRecordSource {
    std::vector<std::string> texts = {"[LumInfo] Lumbrix started", "[LumInfo] Connected to /dev/ttyUSB0",
                                      "[Lost] 12 PS records lost", "Database WARNING! Incorrect trace class 9.",
                                      "[LumInfo] Log saved"};
    int64_t Count() const override { return 1000000; }
    bool ReadInfo(int64_t row, InfoText& out) override {
        // Times rise by 10000000 a row: row 3 gets 133480000030000000.
        out.time = 133480000000000000LL + row * 10000000LL;
        // The 5 must match the number of entries in texts, since it guards the index. Row 5 is the
        // first made-up one: "[Lost] 5 records lost".
        out.text = row < 5 ? texts[static_cast<size_t>(row)] : "[Lost] " + std::to_string(row) + " records lost";
        return true;
    }
    int64_t MatchText(std::string_view, int64_t, bool) override { return -1; }
};

// Shows the widget and handles pending events first, so that layout is settled before the grab.
// False means the PNG could not be written.
bool Save(QWidget& widget, const char* name) {
    widget.show();
    QCoreApplication::processEvents();
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name));
    return widget.grab().save(path, "PNG");
}

// The checks cover only the writing of the files; what the pictures show is left to the eye. A
// failed save does not stop the later ones.
TEST(ReviewWindowsScreenshot, CommentFrameInformationViewAndExceptionViewer) {
    CommentTable table;
    table.AddComment(0, 133480000000000000ULL, 120, "RRC_CONNECTION_SETUP", "set-up seen here", 4711, "");
    table.AddComment(2, 133480000100000000ULL, 7, "MSG_ID_ATTACH_REQ", "attach", 4720, "Attach tests");
    table.AddComment(3, 133480000200000000ULL, 2, "[Lost] 12 PS records lost", "records lost", 0, "");
    CommentFrameContext comments;
    comments.table = &table;
    comments.psRowColor = [](const CommentItem&) { return 0xC0FFC0u; };
    // The context points at the local table, which is declared earlier and so is destroyed after
    // the frame.
    CCommentChildFrame frame(std::move(comments));
    frame.resize(900, 320);
    frame.View()->SelectRow(0);
    EXPECT_TRUE(Save(frame, "review_comments.png"));

    SampleInfo info;
    InfoViewContext infoContext;
    infoContext.source = &info;
    infoContext.comments = &table;
    CErrorMsgView view(std::move(infoContext));
    view.resize(800, 260);
    view.SetRowCount(info.Count());
    EXPECT_TRUE(Save(view, "review_information.png"));

    TestTypeDb db;
    db.Struct("ex_exception_record_header_t", "int ex_nvram; int ex_type");
    FakeTargetToolServices tools;
    FakeTimerService timers;
    LumbrixTran engine;
    MessageQueue queue;
    ErrorViewContext errorContext;
    errorContext.tools = &tools;
    errorContext.timers = &timers;
    errorContext.engine = &engine;
    errorContext.database = &db.Db();
    errorContext.queue = &queue;
    CErrorChildFrame errors(std::move(errorContext), nullptr);
    errors.View()->OnRead();
    // Moves the fake clock on after the read has begun, so the picture is taken later in fake time
    // without a real wait.
    timers.AdvanceBy(5000);
    errors.resize(700, 300);
    EXPECT_TRUE(Save(errors, "review_exception.png"));
}

} // namespace
