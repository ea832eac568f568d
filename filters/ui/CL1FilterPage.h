#pragma once
// "L1 Filter" (page 107): which layer-1 modules and trace classes are traced.
// A tree of three levels, modem type, module, trace class (the modem types of
// the loaded database, ModemTypeTable), with check boxes and the commands
// "All Filter O&n", "All Filter O&ff", "All &H On", "All &H+M On" (in FT
// mode "All FT On", "All &H On" disabled) and "&Expand". It edits the
// layer-1 part of the active filter (filter index -1) or of a named filter;
// the edits reach the part only at OK (or at the sheet's "Export").
//
//   CL1FilterPage page;
//   page.SetFilterSources(&l1Part, &suspendedFlag, -1, nullptr);
//   page.SetContext(context);            // database, logging state, filters
//   page.OnInitDialog();                 // fills the tree
//   ... page.OnOK() or page.OnCancel()
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "ModemTypeTable.h"
#include "SettingsTypes.h"

class CColorTreeCtrl;
class QGroupBox;
class QPushButton;
class QStandardItem;
class TargetTypeDB;

class CL1FilterPage : public QWidget {
public:
    static constexpr int kGroupBoxId = 1028;
    static constexpr int kAllOnId = 1036;
    static constexpr int kAllOffId = 1032;
    static constexpr int kAllHId = 1039;
    static constexpr int kAllHMId = 1038;
    static constexpr int kExpandId = 1037;

    // What the page reads of the program.
    struct Context {
        // The current document's master database and active layer-1 part
        // (the modem-type table is built from them); null without a document.
        const TargetTypeDB* database = nullptr;
        const std::vector<L1ModuleEntry>* activeL1Part = nullptr;
        // The application's logging state and mode.
        int loggingState = 0;
        int loggingMode = 0;
        // The layer-1 part a filter index names: -1 the document's active
        // part, else that named filter's; null without a document.
        std::function<const std::vector<L1ModuleEntry>*(int filterIndex)> filterPart;
    };

    explicit CL1FilterPage(QWidget* parent = nullptr);
    ~CL1FilterPage() override;

    // The part edited, the logging-suspended flag, the filter index and the
    // colour table (handed to the tree; creators pass none). Not owned.
    void SetFilterSources(std::vector<L1ModuleEntry>* l1Part, const int32_t* suspendedFlag, int filterIndex,
                          TraceClassColorMap* colourTable);
    void SetContext(Context context) { context_ = std::move(context); }

    void OnInitDialog();
    // Stores the tree into the part, releases the tree's data and, while the
    // debug dump file is open, appends the part's states to it.
    void OnOK();
    // Releases the tree's data; the part stays as it was.
    void OnCancel();

    // The tree's states into the part: a module's flag from its row when its
    // modem type is on (else off), a class's from its row when its module is
    // on (else off); a module under several types: the last row decides.
    void SaveToFilter();
    // Shows in the tree the part the filter index names.
    void ReloadFromFilter();
    // Before the page was shown this creates the tree object, so the flag
    // is kept.
    void SetModified(bool modified);
    bool IsModified() const;

    bool FtMode() const { return ftMode_; }
    const ModemTypeTable& ModemTypes() const { return modemTypes_; }
    CColorTreeCtrl* Tree() const { return tree_; }
    QPushButton* Button(int id) const;
    int FilterIndex() const { return filterIndex_; }
    // The part the page edits (null before SetFilterSources).
    std::vector<L1ModuleEntry>* Part() const { return l1Part_; }

private:
    void EnsureTree();
    void OnCommand(int id);
    std::vector<QStandardItem*> Children(QStandardItem* item) const;
    std::vector<QStandardItem*> Roots() const;

    const int32_t* suspendedFlag_ = nullptr;
    std::vector<L1ModuleEntry>* l1Part_ = nullptr;
    TraceClassColorMap* colourTable_ = nullptr;
    CColorTreeCtrl* tree_ = nullptr;
    int filterIndex_ = -1;
    QGroupBox* group_ = nullptr;
    QPushButton* expand_ = nullptr;
    bool ftMode_ = false;
    ModemTypeTable modemTypes_;
    Context context_;
};
