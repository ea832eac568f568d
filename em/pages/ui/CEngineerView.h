#pragma once
// The view of an engineering-mode window: it keeps the document's decoder
// list, database and engine and holds the sheet of its page kind, sized to
// itself (the view never scrolls; the pages do).
//
//   auto* view = new CEngineerView;
//   view->AttachSource(decoders, &database, &engine, kind, simIndex, &store);
//   frame->setWidget(view);
#include <QWidget>
#include <vector>

class CEngineerSheet;
class EMInfoDecoder;
class EmScrollStore;
class LumbrixTran;
class TargetTypeDB;

class CEngineerView : public QWidget {
public:
    explicit CEngineerView(QWidget* parent = nullptr);

    // Keeps copies and builds the sheet, then restores its active page.
    void AttachSource(std::vector<EMInfoDecoder*> decoders, const TargetTypeDB* database, LumbrixTran* engine,
                      int pageKind, int simIndex, EmScrollStore* store);
    void SetSimIndex(int simIndex, int pageKind);
    // A refresh timer for the active page; kind 14 takes none.
    void OnTimer(int timerId);
    void SaveScrollPosition();
    void RestoreScrollPosition();

    CEngineerSheet* Sheet() const { return sheet_; }
    int PageKind() const { return pageKind_; }

private:
    std::vector<EMInfoDecoder*> decoders_;
    const TargetTypeDB* database_ = nullptr;
    LumbrixTran* engine_ = nullptr;
    CEngineerSheet* sheet_ = nullptr;
    int pageKind_ = 0;
};
