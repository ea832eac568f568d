#pragma once
// The Unicode panel: a bar docked along the bottom of the main window that
// shows a message field's UTF-16 text in a read-only pane, with an "x"
// button that hides it again. The views' "Display Unicode String" (40242)
// shows a field with
//
//   if (CUnicodePanel* panel = ShowUnicodePanelBar())
//       panel->ShowText(bytes);
//
// The text goes straight from the bytes to the pane; the clipboard is never
// touched.
#include <QDockWidget>

#include <cstdint>
#include <vector>

class QPlainTextEdit;
class QPushButton;

class CUnicodePanel : public QDockWidget {
public:
    // The controls carry these ids as object names.
    static constexpr int kTextId = 1408;
    static constexpr int kCloseId = 1409;

    // Created hidden; the owner docks it.
    explicit CUnicodePanel(QWidget* parent = nullptr);
    ~CUnicodePanel() override;

    // Shows or hides the panel and lays the main window out again at once,
    // so that a grab right after shows the new arrangement.
    void ShowPanel();
    void HidePanel();

    // Empties the pane and shows the bytes as little-endian UTF-16 text (see
    // Utf16BytesToText). Null text or a count below 1 shows nothing.
    void ShowText(const void* text, int bytes);
    void ShowText(const std::vector<uint8_t>& bytes);

    QString Text() const;
    QPlainTextEdit* TextPane() const { return text_; }
    QPushButton* CloseButton() const { return close_; }

private:
    class Content;
    QPlainTextEdit* text_ = nullptr;
    QPushButton* close_ = nullptr;
};

// Little-endian UTF-16 bytes as text: an odd last byte is dropped, the text
// ends at the first U+0000 (as a pasted text would), and a surrogate without
// its partner becomes U+FFFD.
QString Utf16BytesToText(const void* bytes, int count);

// Shows the main window's Unicode panel and lays the window out again;
// returns the panel, or null when there is no main window with one.
CUnicodePanel* ShowUnicodePanelBar();
