#include "CTclMDISpChild.h"

#include <QSplitter>
#include <QVBoxLayout>

#include "CTclConsoleView.h"

CTclMDISpChild::CTclMDISpChild(CTclDocument& document, QWidget* parent)
    : CTclMDISpChild(document, TclThreadOptions{}, parent) {}

CTclMDISpChild::CTclMDISpChild(CTclDocument& document, const TclThreadOptions& options, QWidget* parent)
    : QWidget(parent), splitter_(new QSplitter(Qt::Vertical, this)), editor_(new QWidget(splitter_)),
      console_(new CTclConsoleView(document, splitter_, options)) {
    setWindowTitle(kTitle);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    splitter_->addWidget(editor_);
    splitter_->addWidget(console_);
    splitter_->setSizes({200, 300});
    setFocusProxy(console_);
}

int CTclMDISpChild::SplitterRowHeight() const {
    const QList<int> sizes = splitter_->sizes();
    return sizes.isEmpty() ? 0 : sizes.front();
}

void CTclMDISpChild::SetSplitterRowHeight(int height) {
    const QList<int> sizes = splitter_->sizes();
    int total = 0;
    for (int s : sizes)
        total += s;
    if (total <= 0)
        total = height + 300;
    splitter_->setSizes({height, std::max(total - height, 0)});
}
