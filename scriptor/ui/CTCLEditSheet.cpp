/*
 * Finds the editor pages behind the tabs, moves the focus to a newly shown page and keeps the tab
 * texts with their "*" mark within the length limit.
 */
#include "CTCLEditSheet.h"

#include "CTCLEditorPage.h"
#include "CTclRichEdit.h"

CTCLEditSheet::CTCLEditSheet(QWidget* parent) : QTabWidget(parent) {
    setDocumentMode(true);
    setUsesScrollButtons(true);
    setElideMode(Qt::ElideNone);
    // The new page takes the focus (and the caret's line the title).
    connect(this, &QTabWidget::currentChanged, this, [this](int) {
        if (CTCLEditorPage* page = ActivePage(); page && isVisible())
            page->Edit()->setFocus();
    });
}

CTCLEditorPage* CTCLEditSheet::Page(int index) const {
    return qobject_cast<CTCLEditorPage*>(widget(index));
}

CTCLEditorPage* CTCLEditSheet::ActivePage() const {
    return qobject_cast<CTCLEditorPage*>(currentWidget());
}

int CTCLEditSheet::IndexOf(const CTCLEditorPage* page) const {
    for (int i = 0; i < count(); ++i)
        if (widget(i) == page)
            return i;
    return -1;
}

QString CTCLEditSheet::LimitTabText(const QString& text) {
    return text.size() > kTabTextLimit ? text.left(kTabTextLimit) : text;
}

void CTCLEditSheet::SetTabTextLimited(int index, const std::string& text) {
    if (index >= 0 && index < count())
        setTabText(index, LimitTabText(QString::fromStdString(text)));
}

void CTCLEditSheet::MarkTab(int index, int modified) {
    if (index < 0 || index >= count())
        return;
    QString text = tabText(index);
    // A mark is added or removed only where needed, so repeated calls do not pile up stars; values
    // other than 0 and 1 keep the text.
    if (modified == 1 && !text.startsWith('*'))
        text.prepend('*');
    else if (modified == 0 && text.startsWith('*'))
        text.remove(0, 1);
    // Marking a text of 511 characters makes 512, so its last character is cut and unmarking does
    // not bring it back.
    setTabText(index, LimitTabText(text));
}

void CTCLEditSheet::MarkActiveTab(int modified) {
    MarkTab(currentIndex(), modified);
}
