// The split-file dialog over a file of ten records with frame numbers.
#include <gtest/gtest.h>

#include <QListWidget>

#include <cstdio>

#include "CMcuSplitFileDlg.h"
#include "CommonHelpers.h"
#include "QtTestEnvironment.h"
#include "RazeFileBuilder.h"
#include "TempDir.h"

namespace {
// Writes ten 12-byte records (120 bytes) to a temporary file and keeps it open for the dialogs.
// Message boxes are redirected into boxes, through a callback that holds this, so TearDown has to
// take it out before the fixture goes away.
class McuSplitFileDlgTest : public testing::Test {
protected:
    void SetUp() override {
        RazeFileBuilder b;
        b.Flags(RazeFileBuilder::kOldClock).JobSize(12);
        for (uint32_t k = 0; k < 10; ++k)
            b.Record(RazeFileBuilder::Task("A"), 10 * k, 100 + k);
        path = dir.File("split.bin");
        ASSERT_TRUE(WriteWholeFile(path, b.Records()));
        file = std::fopen(path.c_str(), "rb");
        info.jobSize = 12;
        SetCommonMessageBox([this](std::string_view text, std::string_view) { boxes.emplace_back(text); });
    }
    void TearDown() override {
        SetCommonMessageBox(nullptr);
        std::fclose(file);
    }

    TempDir dir;
    std::string path;
    FILE* file = nullptr;
    HeaderInfo info;
    std::vector<std::string> boxes;
};

TEST_F(McuSplitFileDlgTest, UnitSizeMustBeANumberAboveZero) {
    for (const char* text : {"0", "many"}) {
        CMcuSplitFileDlg dialog(path, file, 1, 0, 120, info, 1, text);
        dialog.OnSplit();
        EXPECT_EQ(dialog.List()->count(), 0) << text;
    }
    // One text per rejected dialog, so zero and a word that is no number end in the same message.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Invalid unit size", "Invalid unit size"}));
}

TEST_F(McuSplitFileDlgTest, OkReturnsTheChosenUnitOrTheWholeData) {
    struct Case {
        const char* what;
        int mode;
        bool split;
        int row; // -1: no selection
        int64_t start, end;
    };
    // One KB: 85 records a unit, so the ten records are one unit.
    const Case cases[] = {{"whole file, after a split", 0, true, 0, 0, 120},
                          {"unit mode, nothing selected", 1, false, -1, 0, 120},
                          {"unit mode, the first unit", 1, true, 0, 0, 120}};
    for (const Case& c : cases) {
        CMcuSplitFileDlg dialog(path, file, 1, 0, 120, info, 1, "1");
        if (c.split)
            dialog.OnSplit();
        dialog.SetMode(c.mode);
        // The row is only tested for being negative: with row 0 the selection stays as OnSplit
        // left it.
        if (c.row < 0)
            dialog.List()->clearSelection();
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.what;
        // The one unit covers all 120 bytes, so the whole data and the first unit give the same
        // pair.
        EXPECT_EQ(std::make_pair(dialog.ChosenStart(), dialog.ChosenEnd()), std::make_pair(c.start, c.end)) << c.what;
    }
    // The list shows the unit's frame-number interval.
    CMcuSplitFileDlg twelve(path, file, 1, 0, 120, info, 1, "1");
    twelve.OnSplit();
    ASSERT_EQ(twelve.List()->count(), 1);
    // First and last frame number, both inclusive: 100 + 0 and 100 + 9.
    EXPECT_EQ(twelve.List()->item(0)->text(), "100 ~ 109");
    // Counts for every dialog built in this test, as boxes is not cleared in between.
    EXPECT_TRUE(boxes.empty());
}
} // namespace
