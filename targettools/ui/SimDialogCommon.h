#pragma once
// What the two SIM editor dialogs (CSIMAdvanceDlg, CSimDlg) share: the data
// grids of hex bytes, the hexadecimal edits, and the dialog base that
// registers as the hub's SIM window, takes UM_SIM_CNF and runs timer 110.
#include <QDialog>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <functional>
#include <string>

#include "CHexEdit.h"
#include "MessageSink.h"
#include "SimCnf.h"

// Registers a window as the SIM window of the document's hub (null: none).
using SimWindowRegistration = std::function<void(ReceiverRef window)>;

class QComboBox;
class QGroupBox;
class QGridLayout;
class QPushButton;
class QTimer;

// The request controls both dialogs share, by resource id.
enum SimAccessId {
    kSimFunctionId = 1089,
    kSimFileId = 1090, // "File path" / "File id"
    kSimLengthId = 1091,
    kSimRecordId = 1092,
    kSimSendId = 1093,
    kSimFileSizeId = 1094,
    kSimRecordCountId = 1095,
    kSimStatusId = 1096,
    kSimGridId = 1101,
};

// How a dialog's access group looks.
struct SimAccessLayout {
    int simId;               // the SIM list
    bool simEditable;        // a combo box with an edit field
    const char* fileLabel;   // "File path" / "File id"
    int fileDigits;          // its text limit
    const char* recordLabel; // "Record / Offset" / "Record"
    int fileIndexId;         // the read-only "File index" (0: none)
    int rows, columns;       // the data grid
};
// The access group's controls.
struct SimAccessControls {
    QComboBox* function = nullptr;
    QComboBox* sim = nullptr;
    QLineEdit* file = nullptr;
    QLineEdit* length = nullptr;
    QLineEdit* record = nullptr;
    QPushButton* send = nullptr;
    QLineEdit* fileSize = nullptr;
    QLineEdit* recordCount = nullptr;
    QLineEdit* fileIndex = nullptr;
    QLineEdit* status = nullptr;
    QTableWidget* grid = nullptr;
    QGridLayout* form = nullptr;
    int nextRow = 0; // the first free row of form
};
// Fills the group: SIM and Function, file, Length, Record and Send, File
// size and # of record, (File index and) Status, then "Data" and the grid.
SimAccessControls MakeSimAccessGroup(QGroupBox* group, const SimAccessLayout& layout);
// The texts both dialogs show the same way.
void PushSimAccessTexts(const SimAccessControls& c, const std::string& length, const std::string& record,
                        const std::string& fileSize, const std::string& recordCount, const std::string& status);

// The base of both SIM editor dialogs. The derived dialog builds its
// controls, then calls Begin; every action copies the controls into the
// editor's form (Pull), runs the editor and shows the form again (Push).
// Closing unregisters the window and ends a waiting request.
class SimEditorDialog : public QDialog, public MessageReceiver {
public:
    // MessageReceiver: UM_SIM_CNF, its record handed to HandleCnf.
    void OnMessage(WindowMessage& message) override;
    // Timer 110 ran out.
    void OnTimer();

protected:
    SimEditorDialog(SimEditorCore& editor, std::function<void()> endShowing, SimWindowRegistration registerWindow,
                    QWidget* parent, const char* title);
    ~SimEditorDialog() override;
    void done(int result) override;
    // Registers with the hub (the end of OnInitDialog's work in the derived
    // constructor comes after).
    void Begin();
    virtual void Pull() = 0;
    virtual void Push() = 0;
    virtual void HandleCnf(const PS_Trc_Prim* record) = 0;
    virtual void HandleTimer() = 0;
    // The control that takes the focus after a time-out.
    virtual QWidget* FocusAfterTimeout() = 0;
    template <class Action> void Run(Action action) {
        Pull();
        action();
        Push();
    }

private:
    void Leave();

    SimEditorCore& editor_;
    std::function<void()> endShowing_;
    SimWindowRegistration registerWindow_;
    bool registered_ = false;
    QTimer* timer_;
};

// Grid cells edit through a two-character hexadecimal edit.
class SimHexCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* edit = new QLineEdit(parent);
        edit->setMaxLength(2);
        new CHexEdit(edit);
        return edit;
    }
};

// A grid of rows x columns byte cells: no headers, columns spread over its
// width (one-row grids share the width out exactly, the last column taking
// what the division leaves).
QTableWidget* MakeSimGrid(QWidget* parent, int id, int rows, int columns);
// The grid's cells into / from a SimGrid.
void PullSimGrid(const QTableWidget* table, SimGrid& grid);
void PushSimGrid(QTableWidget* table, const SimGrid& grid, bool editable);

// A hexadecimal edit of at most maxLength characters.
QLineEdit* MakeSimHexEdit(QWidget* parent, int id, int maxLength, bool readOnly = false);

inline std::string SimText(const QLineEdit* edit) {
    return edit->text().toStdString();
}
inline void SetSimText(QLineEdit* edit, const std::string& text) {
    if (edit->text().toStdString() != text)
        edit->setText(QString::fromStdString(text));
}
