#pragma once
// The text control of one script page: plain text with numbers and comments
// coloured as the user types (TclHighlighter), Tab inserting a tab, Ctrl+S
// saving the page, and the caret's line shown in the Tcl window's title
// ("Tcl Editor - %s, Line:%d"). The first change after a load or save puts
// "*" before the page's tab text.
#include <QPlainTextEdit>

#include <string>

class CTclDocument;
class TclHighlighter;

class CTclRichEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kTextLimit = 5000000;

    explicit CTclRichEdit(QWidget* parent = nullptr);

    // The document whose title and Save command the control uses (null:
    // CTclDocument::Current()).
    void SetDocument(CTclDocument* document) { document_ = document; }
    CTclDocument* Document() const;
    // The path the title shows (the page's).
    void SetPath(const std::string* path) { path_ = path; }

    // Plain text in and out; both clear the modified and the marked flags.
    // False when the file cannot be opened.
    bool LoadFile(const std::string& path);
    bool SaveFile(const std::string& path);

    // The title for the line that holds the end of the selection.
    void ShowCaretLine();
    // Selects the whole line (counted from 1) when it exists; the title
    // follows. False when there is no such line.
    bool SelectLine(int line);
    void SelectAndShowLine(int start, int end);
    // The 1-based line that holds the selection's end.
    int CaretLine() const;

    bool IsModified() const;
    void SetModified(bool modified);
    bool IsMarked() const { return marked_; }
    TclHighlighter* Highlighter() const { return highlighter_; }

signals:
    // The first change since the last load or save.
    void MarkRequested();
    // Ctrl+F.
    void FindRequested();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void OnModificationChanged(bool modified);

    CTclDocument* document_ = nullptr;
    const std::string* path_ = nullptr;
    TclHighlighter* highlighter_;
    bool marked_ = false;
};
