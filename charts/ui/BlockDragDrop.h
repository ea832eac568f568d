#pragma once
// Dragging a chart block (ChartBlocks.h) from one chart view onto another:
// the block's archive bytes under a private MIME type per format name,
// "application/x-lumbrix-" and the name ("CF_MODULE_BLK" for the message
// sequence chart, "CF_TRACE_BLK" for the event view). A drop offers copy with
// Ctrl held, else move, and nothing for data without the view's type. A
// dropped block is read by the bounded reader; a bad version shows the
// block's archive failure text.
//
//   BlockDragDrop dnd;                         // "CF_MODULE_BLK"
//   dnd.RegisterTarget(view);                  // accepts drops
//   dnd.DoDragDrop(view, &box, &effect);       // from a mouse press
//   // dragEnterEvent: dnd.OnDragEnter(e->mimeData()); then OnDragOver
#include <QString>
#include <Qt>

#include <string>

class ChartBlock;
class QDragMoveEvent;
class QMimeData;
class QWidget;

class BlockDragDrop {
public:
    static constexpr const char* kMimePrefix = "application/x-lumbrix-";

    void SetFormatName(const std::string& name) { formatName_ = name; }
    // The MIME type of the format name.
    void RegisterFormat() { mimeType_ = QString::fromLatin1(kMimePrefix) + QString::fromStdString(formatName_); }
    const QString& MimeType() const { return mimeType_; }
    void RegisterTarget(QWidget* view);

    // The data a drag of block carries (owned by the caller).
    QMimeData* MakeData(const ChartBlock& block) const;
    // Runs the drag from source (copy, move or link allowed); false when
    // there was no block. effect: the result.
    bool DoDragDrop(QWidget* source, const ChartBlock* block, Qt::DropAction* effect);

    bool OnDragEnter(const QMimeData* data);
    Qt::DropAction OnDragOver(Qt::KeyboardModifiers keys) const;
    // A drag over the view: accepted with OnDragOver's action, else ignored.
    void AcceptDragMove(QDragMoveEvent* event) const;
    // False for no block, no data, data without the type, or bytes that do
    // not read back as a block.
    bool ReadDrop(ChartBlock* block, const QMimeData* data) const;

private:
    bool canDrop_ = false;
    std::string formatName_ = "CF_MODULE_BLK";
    QString mimeType_ = QString::fromLatin1(kMimePrefix) + "CF_MODULE_BLK";
};
