#pragma once
// The exception record viewer's frame: the button bar with its status line
// (CErrorView) above the NVRAM record view, in a fixed two-row splitter.
#include <QWidget>

#include <functional>

#include "CErrorView.h"

class QSplitter;

class CErrorChildFrame : public QWidget {
public:
    // paneWidget: the widget of the lower pane (null: an empty pane); the
    // pane itself is made through the target tools.
    CErrorChildFrame(ErrorViewContext context, std::function<QWidget*(NvramViewHandle*)> paneWidget,
                     QWidget* parent = nullptr);
    ~CErrorChildFrame() override;

    CErrorView* View() const { return view_; }
    QSplitter* Splitter() const { return splitter_; }
    NvramViewHandle* Pane() const { return pane_; }

private:
    ExceptionRecordTools* tools_ = nullptr;
    NvramViewHandle* pane_ = nullptr;
    QSplitter* splitter_;
    CErrorView* view_ = nullptr;
};
