#pragma once
// The sheet of an engineering-mode window: a tab widget holding the pages of
// one page kind, in the kind's order and with its tab titles. Pages are made
// through the page registry by class name; a class not registered shows a
// labelled placeholder page. Kind 0 (or any other) gives a sheet with no page.
//
//   CEngineerSheet sheet(decoders, database, engine, kind, simIndex, &store);
//   sheet.SetSimIndex(1, kind); // the user chose SIM 2
//   sheet.OnTimer(122);         // the active page refreshes
#include <QTabWidget>
#include <vector>

class EMInfoDecoder;
class EmPage;
class EmPageRegistry;
class EmScrollStore;
class LumbrixTran;
class TargetTypeDB;

class CEngineerSheet : public QTabWidget {
public:
    CEngineerSheet(std::vector<EMInfoDecoder*> decoders, const TargetTypeDB* database, LumbrixTran* engine,
                   int pageKind, int simIndex, EmScrollStore* store, QWidget* parent = nullptr,
                   const EmPageRegistry* registry = nullptr);

    // SelectDecoder(simIndex) on every page of the sheet.
    void SetSimIndex(int simIndex, int pageKind);
    int PageKind() const { return pageKind_; }
    int PageCount() const { return static_cast<int>(pages_.size()); }
    EmPage* Page(int index) const;
    EmPage* ActivePage() const;
    // WM_TIMER to the active page.
    void OnTimer(int timerId);
    // 0x485 and 0x486 to the active page.
    void RestoreActivePage();
    void StoreActivePage();

private:
    std::vector<EMInfoDecoder*> decoders_;
    const TargetTypeDB* database_;
    LumbrixTran* engine_;
    const int pageKind_;
    std::vector<EmPage*> pages_;
};
