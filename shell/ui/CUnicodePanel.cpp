#include "CUnicodePanel.h"

#include <QLayout>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <climits>

#include "CommonUiHelpers.h"

namespace {
constexpr int kMargin = 5;
constexpr int kButtonSide = 20;
// The pane leaves room for the button on its right.
constexpr int kButtonColumn = 35;
// The bar's size before the user drags it: about three lines of text.
constexpr QSize kDefaultSize(600, 70);

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void RecalcUnicodeLayout(QWidget* panel) {
    auto* window = qobject_cast<QMainWindow*>(panel->parentWidget());
    if (!window || !window->layout())
        return;
    window->layout()->invalidate();
    window->layout()->activate();
}
} // namespace

// The bar's client area: the pane at (5, 5) taking all but 35 pixels of the
// width and 10 of the height, the 20 by 20 button 25 pixels from the right.
class CUnicodePanel::Content : public QWidget {
public:
    explicit Content(QWidget* parent) : QWidget(parent) {}

    void SetControls(QWidget* text, QWidget* button) {
        text_ = text;
        button_ = button;
    }
    QSize sizeHint() const override { return kDefaultSize; }
    QSize minimumSizeHint() const override { return {kButtonColumn + kMargin, kButtonSide + 2 * kMargin}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const int cx = width(), cy = height();
        if (text_)
            text_->setGeometry(kMargin, kMargin, std::max(cx - kButtonColumn, 0),
                               std::max(cy - 2 * kMargin, 0));
        if (button_)
            button_->setGeometry(cx - kButtonSide - kMargin, kMargin, kButtonSide, kButtonSide);
    }

private:
    QWidget* text_ = nullptr;
    QWidget* button_ = nullptr;
};

CUnicodePanel::CUnicodePanel(QWidget* parent) : QDockWidget(QStringLiteral("Unicode Panel"), parent) {
    setObjectName(QStringLiteral("CUnicodePanel"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    // The "x" button is the way to close it.
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);

    auto* content = new Content(this);
    text_ = new QPlainTextEdit(content);
    text_->setObjectName(QString::number(kTextId));
    text_->setReadOnly(true);
    close_ = new QPushButton(QStringLiteral("x"), content);
    close_->setObjectName(QString::number(kCloseId));
    close_->setAutoDefault(false);
    connect(close_, &QPushButton::clicked, this, [this] { HidePanel(); });
    content->SetControls(text_, close_);
    setWidget(content);
    hide();
}

CUnicodePanel::~CUnicodePanel() = default;

void CUnicodePanel::ShowPanel() {
    show();
    RecalcUnicodeLayout(this);
}

void CUnicodePanel::HidePanel() {
    hide();
    RecalcUnicodeLayout(this);
}

void CUnicodePanel::ShowText(const void* text, int bytes) {
    text_->clear();
    text_->setPlainText(Utf16BytesToText(text, bytes));
}

void CUnicodePanel::ShowText(const std::vector<uint8_t>& bytes) {
    // A vector longer than an int can count is shown up to that length.
    const size_t count = std::min<size_t>(bytes.size(), static_cast<size_t>(INT_MAX));
    ShowText(bytes.data(), static_cast<int>(count));
}

QString CUnicodePanel::Text() const {
    return text_->toPlainText();
}

QString Utf16BytesToText(const void* bytes, int count) {
    QString text;
    if (!bytes || count < 2)
        return text;
    const auto* p = static_cast<const unsigned char*>(bytes);
    const int units = count / 2;
    auto unitAt = [p](int i) { return static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8)); };
    text.reserve(units);
    for (int i = 0; i < units; ++i) {
        const char16_t unit = unitAt(i);
        if (unit == 0)
            break;
        if (IsHighSurrogate(unit) && i + 1 < units && IsLowSurrogate(unitAt(i + 1))) {
            text.append(QChar(unit));
            text.append(QChar(unitAt(++i)));
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            text.append(QChar(QChar::ReplacementCharacter));
        } else {
            text.append(QChar(unit));
        }
    }
    return text;
}

CUnicodePanel* ShowUnicodePanelBar() {
    QMainWindow* window = GetAppMainWnd();
    // A class without its own meta-object: found by name, checked by type.
    auto* panel = window ? dynamic_cast<CUnicodePanel*>(window->findChild<QDockWidget*>(
                               QStringLiteral("CUnicodePanel"), Qt::FindDirectChildrenOnly))
                         : nullptr;
    if (panel)
        panel->ShowPanel();
    return panel;
}
