/*
 * Carries a chart block between widgets as bytes in a private MIME format. The source side stores
 * the block and runs the drag; the target side decides on entry whether the format fits, answers
 * each move from that decision, and loads the bytes into a block on drop.
 */
#include "BlockDragDrop.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QWidget>

#include "ByteStream.h"
#include "ChartBlocks.h"
#include "CommonHelpers.h"

void BlockDragDrop::RegisterTarget(QWidget* view) {
    if (view)
        view->setAcceptDrops(true);
}

QMimeData* BlockDragDrop::MakeData(const ChartBlock& block) const {
    const std::vector<uint8_t> bytes = block.Store();
    // The caller owns the result; DoDragDrop passes it on to the QDrag, which takes ownership.
    auto* data = new QMimeData;
    // QByteArray copies the bytes, so the local vector may go.
    data->setData(mimeType_, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
    return data;
}

bool BlockDragDrop::DoDragDrop(QWidget* source, const ChartBlock* block, Qt::DropAction* effect) {
    if (!block || !source)
        return false;
    auto* drag = new QDrag(source);
    drag->setMimeData(MakeData(*block));
    // Blocks until the drag ends.
    const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
    if (effect)
        *effect = result;
    // True means that a drag took place, even one dropped nowhere; effect then holds IgnoreAction.
    return true;
}

bool BlockDragDrop::OnDragEnter(const QMimeData* data) {
    // Kept for the moves that follow, so this must run before OnDragOver; a null or foreign drag
    // clears it.
    canDrop_ = data && data->hasFormat(mimeType_);
    return canDrop_;
}

Qt::DropAction BlockDragDrop::OnDragOver(Qt::KeyboardModifiers keys) const {
    if (!canDrop_)
        return Qt::IgnoreAction;
    return keys.testFlag(Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction;
}

bool BlockDragDrop::ReadDrop(ChartBlock* block, const QMimeData* data) const {
    // Tests the format again and does not rely on canDrop_.
    if (!block || !data || !data->hasFormat(mimeType_))
        return false;
    const QByteArray bytes = data->data(mimeType_);
    ByteReader in(bytes.constData(), static_cast<size_t>(bytes.size()));
    switch (block->Load(in)) {
    case ChartBlock::LoadResult::Ok:
        return true;
    case ChartBlock::LoadResult::BadVersion:
        // Only a wrong version is reported to the user; data that is too short fails silently.
        ShowCommonMessageBox(block->ArchiveFailureText(), "Lumbrix");
        return false;
    case ChartBlock::LoadResult::Short:
        return false;
    }
    return false;
}

void BlockDragDrop::AcceptDragMove(QDragMoveEvent* event) const {
    const Qt::DropAction action = OnDragOver(event->modifiers());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // Replaces the action Qt proposed, so the cursor shows copy or move according to the Ctrl key.
    event->setDropAction(action);
    event->accept();
}
