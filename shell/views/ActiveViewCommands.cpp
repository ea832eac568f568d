/*
 * Routes a fixed set of commands either to the view inside a frame or, for five editing commands,
 * to the text control that has the keyboard focus. Each route pairs a question with an action: the
 * question tells whether the command can run now, and the action asks it again before it
 * dispatches. The same questions decide which menu actions get disabled. Targets are looked up
 * when a command fires or an update runs, so no view or control is remembered between calls.
 */
#include "ActiveViewCommands.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "CBMTraceView.h"
#include "CEmGraphView.h"
#include "CErrorMsgView.h"
#include "CEvvView.h"
#include "CL1TraceView.h"
#include "CMcuView.h"
#include "CMscView.h"
#include "CSummaryView.h"
#include "CSWTRView.h"
#include "CSysTraceView.h"
#include "CTxPowerView.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "RowWindow.h"
#include "TraceListCore.h"
#include "WidgetSearch.h"

namespace {
bool In(std::initializer_list<int> ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
// The list views' own handlers of the routed commands.
bool L1Handles(int id) {
    return In({kCmdCopy, kCmdSelectAll, kCmdFind, kCmdFindNext, kCmdFindPrevious, kCmdFindByFilter, kCmdGoTo}, id);
}
// The set of L1Handles without kCmdGoTo, so go to is disabled while this list is the active view.
bool SysHandles(int id) {
    return In({kCmdCopy, kCmdSelectAll, kCmdFind, kCmdFindNext, kCmdFindPrevious, kCmdFindByFilter}, id);
}
bool PsHandles(int id) {
    return In({kCmdCopy, kCmdSelectAll, kCmdFind, kCmdFindNext, kCmdFindPrevious, kCmdFindByFilter, kCmdGoTo}, id);
}
// Copy and select all are absent, so the callers' && stops before HasWork asks this list for its
// selection or rows.
bool BmHandles(int id) {
    return In({kCmdFind, kCmdFindNext, kCmdFindPrevious, kCmdFindByFilter, kCmdGoTo}, id);
}
bool InfoHandles(int id) {
    return In({kCmdFind, kCmdFindNext, kCmdFindPrevious, kCmdFindByFilter}, id);
}

// Callers take a null result to mean that the frame holds no view of this type, and move on to the
// next type.
template <class View> View* ViewIn(QWidget* frame) {
    return FindWidgetOf<View>(frame);
}
} // namespace

// Installing and disabling both walk this one list. An id added here also needs a place in the
// sets or views that answer for it; otherwise it is connected but disabled at each update. The
// vector is built on the first call and the reference stays valid afterwards.
const std::vector<int>& ActiveViewCommandIds() {
    static const std::vector<int> ids{kCmdCut,      kCmdCopy,         kCmdPaste,        kCmdSelectAll, kCmdUndo,
                                      kCmdFind,     kCmdFindNext,     kCmdFindPrevious, kCmdFindByFilter,
                                      kCmdGoTo,     kCmdZoomIn,       kCmdZoomOut,
                                      kCmdRazeSetMarker};
    return ids;
}

namespace {
// Copy needs a selected row, select all a row, find next and previous a
// text or criterion searched before.
template <class List> bool HasWork(List& list, int64_t rows, const std::string& searched, int id) {
    switch (id) {
    case kCmdCopy:
        return !list.SelectedRows().empty();
    case kCmdSelectAll:
        return rows > 0;
    case kCmdFindNext:
    case kCmdFindPrevious:
        return !searched.empty();
    // Find, find by filter and go to need nothing beforehand, so the set tested by the caller
    // decides alone.
    default:
        return true;
    }
}
// Only the string of the current mode counts. In Filter mode with an empty criterion and the text
// "abc" left from an earlier find, the result is empty and find next stays disabled.
std::string Searched(const FindCriteria& criteria) {
    return criteria.mode == FindMode::Filter ? criteria.criterion : criteria.text;
}
} // namespace

// The first view type found answers for the frame, even when its answer is no. The lists pass two
// tests: the fixed set of their type, then whether there is work at present. For an L1 list with 0
// rows, kCmdSelectAll is in the set but rows > 0 fails, so the result is false.
bool ActiveViewHandles(QWidget* frame, int id) {
    if (auto* l1 = ViewIn<CL1TraceView>(frame))
        return L1Handles(id) && HasWork(*l1, l1->Core().Window().Total(), Searched(l1->Core().Criteria()), id);
    if (auto* sys = ViewIn<CSysTraceView>(frame))
        return SysHandles(id) && HasWork(*sys, sys->Core().Window().Total(), Searched(sys->Core().Criteria()), id);
    if (auto* ps = ViewIn<CSummaryView>(frame))
        return PsHandles(id) && HasWork(*ps, ps->RowTotal(), Searched(ps->Core().Criteria()), id);
    if (auto* bm = ViewIn<CBMTraceView>(frame))
        return BmHandles(id) && HasWork(*bm, bm->Core().Window().Total(), Searched(bm->Core().Criteria()), id);
    if (auto* info = ViewIn<CErrorMsgView>(frame))
        return InfoHandles(id) && HasWork(*info, info->RowCount(), Searched(info->Criteria()), id);
    if (auto* msc = ViewIn<CMscView>(frame))
        return msc->Handles(id);
    if (ViewIn<CEmGraphView>(frame))
        return id == kCmdZoomIn || id == kCmdZoomOut;
    if (auto* evv = ViewIn<CEvvView>(frame))
        return evv->Handles(id);
    if (ViewIn<CTxPowerView>(frame))
        return id == kCmdZoomIn || id == kCmdZoomOut;
    // The RAZE timeline: its own update rules (zoom limits; F3 always, a
    // repeat before the first find does nothing).
    if (auto* mcu = ViewIn<CMcuView>(frame))
        return mcu->Handles(id) && mcu->CommandEnabled(id);
    // The software-trace timeline: zoom, find, go to, its markers and its
    // "&Raru" menu's commands.
    if (auto* swtr = ViewIn<CSWTRView>(frame))
        return swtr->Handles(id);
    return false;
}

// Asks again because the state may have changed since the actions were last updated, for example
// when a selection was cleared. The chain below has to cover the same types in the same order as
// ActiveViewHandles; a type added only there would return true here with nothing run.
bool RunActiveViewCommand(QWidget* frame, int id) {
    if (!ActiveViewHandles(frame, id))
        return false;
    if (auto* l1 = ViewIn<CL1TraceView>(frame))
        l1->RunCommand(id);
    else if (auto* sys = ViewIn<CSysTraceView>(frame))
        sys->RunCommand(id);
    else if (auto* ps = ViewIn<CSummaryView>(frame))
        ps->OnCommand(id);
    else if (auto* bm = ViewIn<CBMTraceView>(frame))
        bm->RunCommand(id);
    else if (auto* info = ViewIn<CErrorMsgView>(frame))
        info->RunCommand(id);
    else if (auto* msc = ViewIn<CMscView>(frame))
        msc->RunCommand(id);
    else if (auto* graph = ViewIn<CEmGraphView>(frame))
        id == kCmdZoomIn ? graph->ZoomIn() : graph->ZoomOut();
    else if (auto* evv = ViewIn<CEvvView>(frame))
        evv->RunCommand(id);
    else if (auto* tx = ViewIn<CTxPowerView>(frame))
        tx->RunCommand(id);
    else if (auto* mcu = ViewIn<CMcuView>(frame))
        mcu->RunCommand(id);
    else if (auto* swtr = ViewIn<CSWTRView>(frame))
        swtr->RunCommand(id);
    return true;
}

// ---------------------------------------------------------------- text controls

namespace {
// These five prefer the focused control; find, go to and zoom stay with the active view even while
// a text control has the focus. The switches below rely on this test: their default case takes
// whatever is left to be select all.
bool IsTextControlCommand(int id) {
    return In({kCmdCut, kCmdCopy, kCmdPaste, kCmdUndo, kCmdSelectAll}, id);
}

// Asked on every update of the commands: the clipboard's formats (which the
// toolkit keeps until the clipboard changes), not its text.
bool ClipboardHasText() {
    const QClipboard* clipboard = QApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasText();
}

// The line edit of a control that edits its text in one (itself, an
// editable combo box's, a spin box's).
QLineEdit* LineEditOf(QWidget* widget) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit;
    // A combo box that is not editable gives null, so the editing commands pass on to the active
    // view.
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    // QAbstractSpinBox keeps its lineEdit() accessor protected, so the edit is looked up as a
    // child widget.
    if (qobject_cast<QAbstractSpinBox*>(widget))
        return widget->findChild<QLineEdit*>();
    return nullptr;
}

bool LineEditHandles(const QLineEdit& edit, int id) {
    // A password's text is never handed out.
    const bool shown = edit.echoMode() == QLineEdit::Normal;
    switch (id) {
    case kCmdCut:
        return shown && !edit.isReadOnly() && edit.hasSelectedText();
    case kCmdCopy:
        return shown && edit.hasSelectedText();
    // Paste and undo do not ask for shown, since neither puts the field's text on the clipboard.
    case kCmdPaste:
        return !edit.isReadOnly() && ClipboardHasText();
    case kCmdUndo:
        return !edit.isReadOnly() && edit.isUndoAvailable();
    default: // kCmdSelectAll
        return !edit.text().isEmpty();
    }
}

// QPlainTextEdit and QTextEdit alike.
template <class Editor> bool EditorHandles(const Editor& editor, int id) {
    const bool selected = editor.textCursor().hasSelection();
    switch (id) {
    case kCmdCut:
        return !editor.isReadOnly() && selected;
    case kCmdCopy:
        return selected;
    case kCmdPaste:
        return !editor.isReadOnly() && editor.canPaste();
    case kCmdUndo:
        return !editor.isReadOnly() && editor.document()->isUndoAvailable();
    default: // kCmdSelectAll
        return !editor.document()->isEmpty();
    }
}

// The three Qt classes share these method names but no base class that declares them, hence a
// template. Call it only with ids that pass IsTextControlCommand, as any other id would select
// all.
template <class Editor> void RunOn(Editor& editor, int id) {
    switch (id) {
    case kCmdCut:
        editor.cut();
        break;
    case kCmdCopy:
        editor.copy();
        break;
    case kCmdPaste:
        editor.paste();
        break;
    case kCmdUndo:
        editor.undo();
        break;
    default: // kCmdSelectAll
        editor.selectAll();
        break;
    }
}
} // namespace

// Focus in another top-level window, such as a dialog, does not count. For a combo or spin box the
// inner line edit is returned, not the focused widget itself.
QWidget* FocusedTextControl(QWidget* window) {
    QWidget* focus = QApplication::focusWidget();
    if (!window || !focus || focus->window() != window)
        return nullptr;
    if (QLineEdit* edit = LineEditOf(focus))
        return edit;
    if (qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus))
        return focus;
    return nullptr;
}

// A null control gives false, because qobject_cast of null is null.
bool TextControlHandles(QWidget* control, int id) {
    if (!IsTextControlCommand(id))
        return false;
    if (QLineEdit* edit = LineEditOf(control))
        return LineEditHandles(*edit, id);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        return EditorHandles(*plain, id);
    if (auto* rich = qobject_cast<QTextEdit*>(control))
        return EditorHandles(*rich, id);
    return false;
}

void RunTextControlCommand(QWidget* control, int id) {
    if (!TextControlHandles(control, id))
        return;
    if (QLineEdit* edit = LineEditOf(control))
        RunOn(*edit, id);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        RunOn(*plain, id);
    else if (auto* rich = qobject_cast<QTextEdit*>(control))
        RunOn(*rich, id);
}

void InstallActiveViewCommands(MainMenus& menus, QWidget* window, std::function<QWidget*()> activeFrame) {
    for (int id : ActiveViewCommandIds()) {
        menus.Connect(id, [window, activeFrame, id] {
            // Once a text control has the focus, its answer is final: copy with nothing selected
            // in a line edit does nothing and does not fall back to the view's rows.
            QWidget* control = IsTextControlCommand(id) ? FocusedTextControl(window) : nullptr;
            if (control)
                RunTextControlCommand(control, id);
            else
                RunActiveViewCommand(activeFrame ? activeFrame() : nullptr, id);
        });
    }
}

// Takes enabling away and never gives it back, so the actions must be set by another update before
// each call, or one disabled earlier would stay disabled.
void DisableUnroutedViewCommands(MainMenus& menus, QWidget* window, QWidget* activeFrame) {
    QWidget* control = FocusedTextControl(window);
    for (int id : ActiveViewCommandIds()) {
        QAction* action = menus.Action(id);
        if (!action)
            continue;
        // With the focus in an empty line edit, kCmdSelectAll asks the control and is disabled,
        // while kCmdFind still asks the active frame.
        const bool handled = control && IsTextControlCommand(id) ? TextControlHandles(control, id)
                                                                  : ActiveViewHandles(activeFrame, id);
        if (!handled)
            action->setEnabled(false);
    }
}
