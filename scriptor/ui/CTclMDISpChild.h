#pragma once
// The Tcl window: the script editor's pane above the console, in a splitter.
// The editor pane stays empty until the script editor is built.
#include <QWidget>

class CTclConsoleView;
class CTclDocument;
class QSplitter;
struct TclThreadOptions;

class CTclMDISpChild : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Tcl Console";

    CTclMDISpChild(CTclDocument& document, QWidget* parent = nullptr);
    CTclMDISpChild(CTclDocument& document, const TclThreadOptions& options, QWidget* parent = nullptr);

    CTclConsoleView* Console() const { return console_; }
    QWidget* EditorPane() const { return editor_; }
    // The height of the upper pane.
    int SplitterRowHeight() const;
    void SetSplitterRowHeight(int height);

private:
    QSplitter* splitter_;
    QWidget* editor_;
    CTclConsoleView* console_;
};
