/*
 * Builds one tab for each entry of a page kind and passes later events on to the pages. The
 * constructor has the registry make each page, hands it its sources and fills pages_ in the order
 * of the tabs, so a tab index is also an index into pages_. The choice of a decoder goes to every
 * page, while timer, store and restore calls reach just the page in front.
 */
#include "CEngineerSheet.h"

#include <QLabel>
#include <QVBoxLayout>

#include "EmPage.h"
#include "EmPageKinds.h"
#include "EmPageRegistry.h"

namespace {
// The page of a class whose page has not been built: its title, centred.
class EmPlaceholderPage : public EmPage {
public:
    EmPlaceholderPage(int pageKind, const QString& title, QWidget* parent)
        : EmPage(pageKind, PlaceholderOptions(), parent) {
        setObjectName(QStringLiteral("EmPlaceholderPage"));
        auto* label = new QLabel(title, viewport());
        label->setAlignment(Qt::AlignCenter);
        label_ = label;
        FinishSetUp();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        EmPage::resizeEvent(event);
        // No layout manages the label, so it has to follow the viewport's size here.
        label_->setGeometry(viewport()->rect());
    }

private:
    // Static because it runs in the initialiser list, before the EmPage base exists.
    static EmPageOptions PlaceholderOptions() {
        EmPageOptions o;
        o.answersScrollMessages = false;
        return o;
    }
    QLabel* label_;
};
} // namespace

CEngineerSheet::CEngineerSheet(std::vector<EMInfoDecoder*> decoders, const TargetTypeDB* database,
                               LumbrixTran* engine, int pageKind, int simIndex, EmScrollStore* store,
                               QWidget* parent, const EmPageRegistry* registry)
    : QTabWidget(parent), decoders_(std::move(decoders)), database_(database), engine_(engine), pageKind_(pageKind) {
    setObjectName(QStringLiteral("CEngineerSheet"));
    const EmPageRegistry& pages = registry ? *registry : EmPageRegistry::Global();
    for (const EmPageEntry& entry : EmPagesOfKind(pageKind)) {
        const QString title = QString::fromUtf8(entry.tabTitle);
        EmPage* page = pages.Make(entry.className, pageKind, this);
        if (!page)
            page = new EmPlaceholderPage(pageKind, title, this);
        page->SetScrollStore(store);
        addTab(page, title);
        page->SetDecoders(decoders_);
        page->SetDatabase(database_);
        page->SetEngine(engine_);
        pages_.push_back(page);
    }
    // Comes after the loop because it reaches just the pages already in pages_.
    SetSimIndex(simIndex, pageKind);
}

void CEngineerSheet::SetSimIndex(int simIndex, int) {
    for (EmPage* page : pages_)
        page->SelectDecoder(simIndex);
}

EmPage* CEngineerSheet::Page(int index) const {
    // QTabWidget reports -1 as the current index when it has no tabs. The range test turns that
    // into null, which ActivePage's callers check.
    return index >= 0 && index < PageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

EmPage* CEngineerSheet::ActivePage() const {
    return Page(currentIndex());
}

void CEngineerSheet::OnTimer(int timerId) {
    if (EmPage* page = ActivePage())
        page->OnTimer(timerId);
}

void CEngineerSheet::RestoreActivePage() {
    if (EmPage* page = ActivePage())
        page->OnRestoreState();
}

void CEngineerSheet::StoreActivePage() {
    if (EmPage* page = ActivePage())
        page->OnStoreState();
}
