#pragma once
// The MDI frame of every view the shell makes for a document: a CChildFrame
// that knows the list view it holds (the view's key is the frame's key when
// the close button is pressed). PS log views and the auxiliary windows
// replace the trace frames' close rule with their own.
#include <functional>

#include "CChildFrame.h"

class DocViewWindow;

class ShellViewFrame : public CChildFrame {
public:
    // Told before the frame goes; true: it closes (and is deleted), false:
    // it stays (the rule hides it when it should not be seen).
    using CloseRule = std::function<bool(ShellViewFrame& frame)>;

    explicit ShellViewFrame(DocViewWindow* view = nullptr, QWidget* parent = nullptr);
    ~ShellViewFrame() override;

    DocViewWindow* View() const { return view_; }
    void SetCloseRule(CloseRule rule) { rule_ = std::move(rule); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    DocViewWindow* view_;
    CloseRule rule_;
};
