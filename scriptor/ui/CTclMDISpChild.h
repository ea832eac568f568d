#pragma once
// The Tcl window: the script editor above the console, in a splitter, with
// the window's own menu bar (the Tcl document's file, edit and Tcl
// commands). When the window gets the focus, scripts changed on disk are
// looked for, and the view that had the focus last gets it again. The
// window title follows the document's (the caret's line of a script).
#include <QWidget>

#include <memory>

class CTclConsoleView;
class CTclDocument;
class CTclEditorView;
class QMenuBar;
class QSplitter;
struct TclThreadOptions;

class CTclMDISpChild : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Tcl Console";
    // The least height of the editor and of the console pane.
    static constexpr int kLeastPaneHeight = 60;

    CTclMDISpChild(CTclDocument& document, QWidget* parent = nullptr);
    CTclMDISpChild(CTclDocument& document, const TclThreadOptions& options, QWidget* parent = nullptr);
    ~CTclMDISpChild() override;

    CTclConsoleView* Console() const { return console_; }
    CTclEditorView* Editor() const { return editor_; }
    QWidget* EditorPane() const;
    QMenuBar* MenuBar() const { return menuBar_; }
    // The height of the upper pane; a height set keeps both panes at least
    // kLeastPaneHeight high.
    int SplitterRowHeight() const;
    void SetSplitterRowHeight(int height);

    // Runs one of the window's commands (ScriptEditorCommands.h); false for
    // an id it does not handle.
    bool OnCommand(int id);
    // Whether a command is offered now (the document's update rule).
    bool IsCommandEnabled(int id) const;
    // The focus came into the window: the change check, then the focus
    // back to the view that had it.
    void OnSetFocus();

protected:
    bool event(QEvent* event) override;

private:
    void BuildMenus();
    void OnFocusChanged(QWidget* old, QWidget* now);

    CTclDocument& document_;
    QMenuBar* menuBar_;
    QSplitter* splitter_;
    CTclEditorView* editor_;
    CTclConsoleView* console_;
    bool inSetFocus_ = false;
};
