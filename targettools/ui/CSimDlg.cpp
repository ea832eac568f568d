/*
 * Shows a request form for a SIM file beside a column of small byte grids for specific files, and
 * hands each action to a SimEditor. The editor's form is the shared state: Pull fills it from the
 * widgets, and Push shows it again with one flag enabling or disabling the request controls. The
 * constructor creates the widgets, lets the editor supply the SIM list, pushes the form once and
 * only then connects the main buttons.
 */
#include "CSimDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "TargetToolWidgets.h"

CSimDlg::CSimDlg(SimEditor& editor, SimWindowRegistration registerWindow, QWidget* parent)
    : SimEditorDialog(editor, [&editor] { editor.EndShowing(); }, std::move(registerWindow), parent, kTitle),
      editor_(editor) {
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns);

    auto* access = new QGroupBox("SIM access interface", this);
    c_ = MakeSimAccessGroup(access, {IDC_SIM, false, "File id", 4, "Record", 0, SimEditor::kRows, SimEditor::kColumns});
    columns->addWidget(access, 3);

    auto* files = new QGroupBox("Editor of specific files", this);
    auto* filesForm = new QGridLayout(files);
    connect_ = NamedControl<QPushButton>(files, IDC_CONNECT, "Connect");
    filesForm->addWidget(connect_, 0, 0);
    // The table index also selects the grid, its ids and the form's bytes, so all these arrays
    // must keep the table's order.
    for (size_t k = 0; k < SimSpecificFileTable.size(); ++k) {
        const SimSpecificFile& file = SimSpecificFileTable[k];
        // Row 0 holds the Connect button, so file k goes to row k + 1.
        const int r = static_cast<int>(k) + 1;
        filesForm->addWidget(new QLabel(file.name, files), r, 0);
        specific_[k] = MakeSimGrid(files, kSpecificGridIds[k], 1, file.length);
        // Allows 22 pixels for each byte, so a file of 9 bytes gets at least 198.
        specific_[k]->setMinimumWidth(file.length * 22);
        filesForm->addWidget(specific_[k], r, 1);
        // A write id of 0 marks a file that gets a grid but neither a Write nor a Reset button.
        if (kWriteIds[k]) {
            auto* write = NamedControl<QPushButton>(files, kWriteIds[k], "Write");
            auto* reset = NamedControl<QPushButton>(files, kResetIds[k], "Reset");
            filesForm->addWidget(write, r, 2);
            filesForm->addWidget(reset, r, 3);
            // The handlers capture this copy by value, because k has moved on by the time a button
            // is clicked.
            const int index = static_cast<int>(k);
            connect(write, &QPushButton::clicked, this, [this, index] { Run([&] { editor_.OnWriteSpecific(index); }); });
            connect(reset, &QPushButton::clicked, this, [this, index] { Run([&] { editor_.OnResetSpecific(index); }); });
            // Collected so that Push can switch these buttons together with the other controls.
            specificButtons_.push_back(write);
            specificButtons_.push_back(reset);
        }
    }
    columns->addWidget(files, 2);
    layout->addWidget(new QLabel("Note : The SIM Editor is only suitable for the loads before 06A. Please use SIM/USIM "
                                 "Editor for other loads.",
                                 this));
    auto* close = NamedControl<QPushButton>(this, 2, "Close");
    layout->addWidget(close, 0, Qt::AlignRight);

    Begin();
    std::vector<std::string> sims;
    editor_.BeginShowing(sims);
    for (const std::string& entry : sims)
        c_.sim->addItem(QString::fromStdString(entry));
    Push();

    connect(c_.send, &QPushButton::clicked, this, [this] { OnSend(); });
    connect(connect_, &QPushButton::clicked, this, [this] { OnConnect(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
}

// The -1 of an empty SIM list becomes 0, while the function index is taken as it is. The specific
// grids are read too, so edits there reach the form as well.
void CSimDlg::Pull() {
    SimEditor::Form& f = editor_.form();
    f.fileId = SimText(c_.file);
    f.length = SimText(c_.length);
    f.record = SimText(c_.record);
    f.function = c_.function->currentIndex();
    f.simIndex = std::max(c_.sim->currentIndex(), 0);
    PullSimGrid(c_.grid, f.grid);
    for (size_t k = 0; k < specific_.size(); ++k)
        PullSimGrid(specific_[k], f.specific[k]);
}

void CSimDlg::Push() {
    const SimEditor::Form& f = editor_.form();
    SetSimText(c_.file, f.fileId);
    PushSimAccessTexts(c_, f.length, f.record, f.fileSize, f.recordCount, f.status);
    // Covers the form fields, both kinds of grid and the action buttons. The SIM list and Close
    // are left out and stay usable while the rest is disabled.
    const bool on = f.controlsEnabled;
    for (QWidget* w : std::initializer_list<QWidget*>{c_.function, c_.file, c_.length, c_.record, c_.send, connect_})
        w->setEnabled(on);
    for (QPushButton* b : specificButtons_)
        b->setEnabled(on);
    PushSimGrid(c_.grid, f.grid, on);
    for (size_t k = 0; k < specific_.size(); ++k)
        PushSimGrid(specific_[k], f.specific[k], on);
}

void CSimDlg::OnSend() {
    Run([this] { editor_.OnSend(); });
}

void CSimDlg::OnConnect() {
    Run([this] { editor_.OnConnect(); });
}

QWidget* CSimDlg::FocusAfterTimeout() {
    return c_.function;
}
