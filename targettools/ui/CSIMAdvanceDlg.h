#pragma once
// "Advance Sim/USIM Editor" (dialog 236): the tree of standard SIM and USIM
// files on the left, the request fields, status and a 17 x 16 grid of bytes
// on the right. The logic and the file records are the SimAdvanceEditor's,
// which outlives the dialog (the records survive reopening); the dialog is
// made for one showing, registers itself as the hub's SIM window and takes
// the SIM CNFs as UM_SIM_CNF.
//
//   SimAdvanceEditor editor;          // lives as long as the main frame
//   EngineSimRequests requests(doc.Engine());
//   editor.SetRequests(&requests); editor.SetDatabase(&doc.Engine().primaryDb);
//   if (editor.LoadCnfIds()) {
//       CSIMAdvanceDlg dialog(editor, [&](ReceiverRef w) { doc.Hub().SetSimWindow(w); }, parent);
//       dialog.exec();
//   }
#include "SimAdvanceEditor.h"
#include "SimDialogCommon.h"

class QTreeWidget;
class QTreeWidgetItem;

class CSIMAdvanceDlg : public SimEditorDialog {
public:
    // The access group's controls have the ids of SimAccessId.
    enum {
        IDD = 236,
        IDC_FILE_INDEX = 1104,
        IDC_TREE = 1342,
        IDC_SIM = 1878,
    };
    static constexpr const char* kTitle = "Advance Sim/USIM Editor";

    CSIMAdvanceDlg(SimAdvanceEditor& editor, SimWindowRegistration registerWindow, QWidget* parent = nullptr);

    void OnSend();
    QTreeWidget* Tree() const { return tree_; }
    // The tree entry of a text path ("SIM/[DF]GSM/IMSI"), null when none.
    QTreeWidgetItem* FindEntry(const QString& textPath) const;

protected:
    void Pull() override;
    void Push() override;
    void HandleCnf(const PS_Trc_Prim* record) override { editor_.OnSimCnf(record); }
    void HandleTimer() override { editor_.OnTimer(); }
    QWidget* FocusAfterTimeout() override;

private:
    void OnSelectionChanged(QTreeWidgetItem* item);

    SimAdvanceEditor& editor_;
    QTreeWidget* tree_;
    SimAccessControls c_;
};
