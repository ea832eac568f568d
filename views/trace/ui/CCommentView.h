#pragma once
// The comment list of the comment frame: one row per shown comment
// (CommentTable::ShownCount), columns "Type", "Time", "Local Time", "Index",
// "Message", "Comment", "Group", "Time Difference", row colours by kind. A
// selected row shows its text in the edit pane and moves the other views to
// its record (a sync token); a token from them selects the comment of their
// record, or the last one not later than their local time.
#include <QTableView>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TraceSyncToken.h"

class CommentFileRecords;
class CommentTable;
struct CommentItem;
class QAbstractTableModel;

// What the comment frame needs of its document and the program.
struct CommentFrameContext {
    CommentTable* table = nullptr;
    TraceSyncSender* sync = nullptr;
    // The record lines and log positions of the comment file (null: the
    // export and import commands do nothing).
    CommentFileRecords* records = nullptr;
    std::function<void()> setModified;
    // Every open view that marks comments is repainted.
    std::function<void()> repaintMarkingViews;
    // The background of a PS comment's row as the PS log colours its record
    // (0: white).
    std::function<uint32_t(const CommentItem& item)> psRowColor;
    // The application's column widths and list height (null: defaults).
    std::vector<int32_t>* columnWidths = nullptr;
    int32_t* listHeight = nullptr;
    // The file dialogs of export and import (empty answer: cancelled).
    std::function<std::string(bool save)> askFile;
};

class CCommentView : public QTableView {
public:
    enum Command {
        kCmdDelete = 40155,
        kCmdExport = 40057,
        kCmdImport = 40297,
        kCmdOnlyShowGroup = 40418,
        kCmdTimeDifference = 40445,
    };
    static constexpr int kColumnCount = 8;
    static constexpr int32_t kDefaultWidths[kColumnCount] = {100, 80, 100, 50, 500, 200, 80, 200};
    static constexpr uint32_t kL1RowColor = 0xEEDDDD;

    CCommentView(CommentFrameContext& context, QWidget* parent = nullptr);
    ~CCommentView() override;

    // The edit pane shows the text of a position (-1: nothing).
    std::function<void(int32_t position)> showText;

    // Count from the table; row >= 0 selected and centred, -1 clears the
    // selection and the edit pane.
    void UpdateCommentList(int32_t row);
    void SelectRow(int32_t row) { UpdateCommentList(row); }
    void SendSyncToken(int32_t position);
    void SyncFromToken(const TraceSyncToken& token);
    void RunCommand(int id);
    // The first selected row (-1: none).
    int32_t FirstSelectedRow() const;

    // The texts and background (0xRRGGBB as Windows colours: 0x00BBGGRR) of a cell.
    std::string CellText(int32_t row, int column) const;
    uint32_t RowColor(int32_t row) const;
    bool Selecting() const { return selecting_ != 0; }

    // The comment file (commands 40057 and 40297) on a given path.
    bool ExportTo(const std::string& path);
    bool ImportFrom(const std::string& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnSelectionChanged();
    void DeleteSelected();
    void OnlyShowGroup();
    void TimeDifference();
    void ShowContextMenu(const QPoint& at);

    CommentFrameContext& context_;
    std::unique_ptr<QAbstractTableModel> model_;
    int selecting_ = 0;
};
