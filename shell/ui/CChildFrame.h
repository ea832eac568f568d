#pragma once
// The frame of one trace view in the main window's MDI area. It knows the
// key of the view it holds and what closing the frame means for that view;
// frames of views that stay (the whole-trace views, filter views whose
// filter still exists) are not closed: their stored show state decides what
// the user sees.
#include <QMdiSubWindow>

#include <functional>
#include <string>

struct ViewFrame;

class CChildFrame : public QMdiSubWindow {
public:
    // onClose: told the view key and what the close rule decided, before
    // the frame goes (erase its view tables' entries, apply the key's show
    // state); the frame is then closed or kept as decided.
    using CloseHandler = std::function<void(CChildFrame& frame, bool closing)>;

    explicit CChildFrame(QWidget* parent = nullptr);
    ~CChildFrame() override;

    void SetTitle(int key, const std::string& title);
    int ViewKey() const { return viewKey_; }
    void SetViewKey(int key) { viewKey_ = key; }
    bool Closable() const { return closable_; }
    void SetClosable(bool closable) { closable_ = closable; }
    void SetCloseHandler(CloseHandler handler) { onClose_ = std::move(handler); }
    // The token the windowless application object holds for this frame.
    ViewFrame* Token() const { return token_; }
    void SetToken(ViewFrame* token) { token_ = token; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    int viewKey_ = 2;
    bool closable_ = false;
    CloseHandler onClose_;
    ViewFrame* token_ = nullptr;
};
