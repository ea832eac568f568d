#pragma once
// The pages of the script editor as tabs: at most 100 scripts; a tab text
// starts with "*" while its page has unsaved changes. Tab texts are kept to
// 511 characters.
#include <QTabWidget>

#include <string>

class CTCLEditorPage;

class CTCLEditSheet : public QTabWidget {
    Q_OBJECT
public:
    static constexpr int kMaxPages = 100;
    static constexpr int kTabTextLimit = 511;

    explicit CTCLEditSheet(QWidget* parent = nullptr);

    CTCLEditorPage* Page(int index) const;
    CTCLEditorPage* ActivePage() const;
    int IndexOf(const CTCLEditorPage* page) const;

    // "*" before (1) or removed from (0) the active tab's text.
    void MarkActiveTab(int modified);
    void MarkTab(int index, int modified);
    // Sets a tab text cut to the limit.
    void SetTabTextLimited(int index, const std::string& text);
    static QString LimitTabText(const QString& text);
};
