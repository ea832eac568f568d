#include "CErrorChildFrame.h"

#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ExceptionRecordTools.h"

CErrorChildFrame::CErrorChildFrame(ErrorViewContext context, std::function<QWidget*(NvramViewHandle*)> paneWidget,
                                   QWidget* parent)
    : QWidget(parent), tools_(context.tools), splitter_(new QSplitter(Qt::Vertical, this)) {
    setWindowTitle(QStringLiteral("Exception Handling"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    // The lower pane first: the view shows its records there.
    pane_ = tools_ ? tools_->CreateNvramView() : nullptr;
    context.pane = pane_;
    view_ = new CErrorView(std::move(context));
    view_->setMinimumHeight(40);
    QWidget* lower = paneWidget && pane_ ? paneWidget(pane_) : nullptr;
    if (!lower) {
        auto* tree = new QTreeWidget;
        tree->setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Value")});
        lower = tree;
    }
    splitter_->addWidget(view_);
    splitter_->addWidget(lower);
    // Fixed rows: the bar keeps its height.
    splitter_->setSizes({40, 100});
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->handle(1)->setEnabled(false);
    splitter_->setChildrenCollapsible(false);
    resize(600, 400);
}

CErrorChildFrame::~CErrorChildFrame() {
    // The view lets go of its records and access before its pane goes.
    delete view_;
    if (pane_ && tools_)
        tools_->DestroyView(pane_);
}
