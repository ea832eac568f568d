/*
 * Gives the SIM editor dialogs their common life cycle and builds the controls they share. The
 * constructor hands the editor hooks to the dialog's timer and message box, and Begin registers
 * the dialog as the receiver of SIM confirmations. From then on a confirmation reaches HandleCnf
 * through OnMessage and a time-out reaches HandleTimer through OnTimer, both wrapped in Run. Leave
 * undoes the registration and the hooks, and runs from done as well as from the destructor. The
 * free functions make the grids and the access group and copy grid texts between table and
 * SimGrid.
 */
#include "SimDialogCommon.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "CommonDialog.h"
#include "HubServices.h"
#include "TargetToolWidgets.h"

SimEditorDialog::SimEditorDialog(SimEditorCore& editor, std::function<void()> endShowing,
                                 SimWindowRegistration registerWindow, QWidget* parent, const char* title)
    : QDialog(parent), editor_(editor), endShowing_(std::move(endShowing)),
      registerWindow_(std::move(registerWindow)) {
    setWindowTitle(title);
    setModal(true);
    timer_ = new QTimer(this);
    // Fires once per startTimer call; starting it again while it runs begins the wait anew.
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
    SimEditorHooks hooks;
    hooks.showMessage = [](const std::string& text) { ShowDialogMessage(text); };
    hooks.startTimer = [this] { timer_->start(kSimCnfTimeoutMs); };
    hooks.killTimer = [this] { timer_->stop(); };
    editor_.SetHooks(std::move(hooks));
}

// Detaching comes first, so no message can arrive while Leave takes things down.
SimEditorDialog::~SimEditorDialog() {
    DetachReceiver();
    Leave();
}

// registered_ records that this dialog did register, so Leave never clears the hub's entry on
// behalf of a dialog that did not.
void SimEditorDialog::Begin() {
    if (registerWindow_) {
        registerWindow_(Ref());
        registered_ = true;
    }
}

// Runs twice when a dialog is finished and then destroyed. registered_ limits the unregistering to
// the first run, but endShowing_ is called both times and must stand that.
void SimEditorDialog::Leave() {
    if (registered_ && registerWindow_)
        registerWindow_(nullptr);
    registered_ = false;
    if (endShowing_)
        endShowing_();
    // The hooks capture this dialog, and the editor is only referenced here, so they must not stay
    // behind in it.
    editor_.SetHooks({});
}

// Accepting, rejecting and closing a visible dialog all end here. The timer stops first, so no
// time-out reaches the editor after Leave.
void SimEditorDialog::done(int result) {
    timer_->stop();
    Leave();
    QDialog::done(result);
}

// The focus is asked for after the handler has run, so the choice can depend on the state it left.
// Null leaves the focus where it is.
void SimEditorDialog::OnTimer() {
    Run([this] { HandleTimer(); });
    if (QWidget* focus = FocusAfterTimeout())
        focus->setFocus();
}

void SimEditorDialog::OnMessage(WindowMessage& message) {
    if (message.id != UM_SIM_CNF)
        return;
    // The record is owned here and freed on return; HandleCnf gets a plain pointer and must not
    // keep it.
    const std::unique_ptr<PS_Trc_Prim> record = TakeHubRecord(message);
    Run([&] { HandleCnf(record.get()); });
    message.result = 1;
}

QTableWidget* MakeSimGrid(QWidget* parent, int id, int rows, int columns) {
    auto* table = NamedControl<QTableWidget>(parent, id, rows, columns);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setMinimumSectionSize(18);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    table->setItemDelegate(new SimHexCellDelegate(table));
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every cell gets an item now, because PushSimGrid skips cells that have none.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            table->setItem(r, c, new QTableWidgetItem);
    // With a font height of 16 a row takes 20 pixels, so 13 rows and a frame of 1 need 262. A
    // one-row grid is fixed at its height plus 2, while a larger one may grow.
    const int height = rows * table->verticalHeader()->defaultSectionSize() + 2 * table->frameWidth();
    if (rows == 1)
        table->setFixedHeight(height + 2);
    else
        table->setMinimumHeight(height);
    return table;
}

// Cells are numbered row by row: in a grid of 20 columns, cell 45 is row 2, column 5. A cell
// without an item reads as empty, and spaces around a text are dropped.
void PullSimGrid(const QTableWidget* table, SimGrid& grid) {
    for (int i = 0; i < grid.rows * grid.columns; ++i) {
        const QTableWidgetItem* item = table->item(i / grid.columns, i % grid.columns);
        grid.Set(i, item ? item->text().trimmed().toStdString() : std::string());
    }
}

void PushSimGrid(QTableWidget* table, const SimGrid& grid, bool editable) {
    // The triggers bind only the user; a grid that is not editable is still filled by the loop
    // below.
    table->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < grid.rows * grid.columns; ++i) {
        QTableWidgetItem* item = table->item(i / grid.columns, i % grid.columns);
        const QString text = QString::fromStdString(grid.At(i));
        if (item && item->text() != text)
            item->setText(text);
    }
}

QLineEdit* MakeSimHexEdit(QWidget* parent, int id, int maxLength, bool readOnly) {
    auto* edit = NamedControl<QLineEdit>(parent, id);
    edit->setMaxLength(maxLength);
    edit->setReadOnly(readOnly);
    new CHexEdit(edit);
    return edit;
}

// The dialog gets the pointers back together with nextRow, the first free row, so it can add its
// own controls below the grid.
SimAccessControls MakeSimAccessGroup(QGroupBox* group, const SimAccessLayout& layout) {
    SimAccessControls c;
    c.form = new QGridLayout(group);
    c.function = NamedControl<QComboBox>(group, kSimFunctionId);
    c.function->addItems({"File information", "Read", "Write"});
    c.sim = NamedControl<QComboBox>(group, layout.simId);
    c.sim->setEditable(layout.simEditable);
    c.file = MakeSimHexEdit(group, kSimFileId, layout.fileDigits);
    c.length = MakeSimHexEdit(group, kSimLengthId, 4);
    c.record = MakeSimHexEdit(group, kSimRecordId, 4);
    c.send = NamedControl<QPushButton>(group, kSimSendId, "&Send");
    c.fileSize = MakeSimHexEdit(group, kSimFileSizeId, 8, true);
    c.recordCount = MakeSimHexEdit(group, kSimRecordCountId, 8, true);
    if (layout.fileIndexId)
        c.fileIndex = MakeSimHexEdit(group, layout.fileIndexId, 16, true);
    c.status = NamedControl<QLineEdit>(group, kSimStatusId);
    c.status->setReadOnly(true);
    // A reference, so each increment is already in the returned structure.
    int& row = c.nextRow;
    // A label and its control take two neighbouring columns, which is why the calls below use 0
    // and 2 in a layout four columns wide.
    auto add = [&](const char* label, QWidget* control, int column) {
        c.form->addWidget(new QLabel(label, group), row, column);
        c.form->addWidget(control, row, column + 1);
    };
    add("SIM", c.sim, 0);
    add("Function", c.function, 2);
    ++row;
    add(layout.fileLabel, c.file, 0);
    add("Length", c.length, 2);
    ++row;
    add(layout.recordLabel, c.record, 0);
    c.form->addWidget(c.send, row, 3);
    ++row;
    add("File size", c.fileSize, 0);
    add("# of record", c.recordCount, 2);
    ++row;
    // Without a fileIndexId no such field was made, and Status moves to the left in its place.
    if (c.fileIndex) {
        add("File index", c.fileIndex, 0);
        add("Status", c.status, 2);
    } else {
        add("Status", c.status, 0);
    }
    ++row;
    c.form->addWidget(new QLabel("Data", group), row++, 0);
    c.grid = MakeSimGrid(group, kSimGridId, layout.rows, layout.columns);
    // 26 pixels per column: a grid of 20 columns is at least 520 wide.
    c.grid->setMinimumWidth(layout.columns * 26);
    c.form->addWidget(c.grid, row++, 0, 1, 4);
    return c;
}

// Covers just these five fields. The SIM, function, file and file index controls and the grid are
// left to the caller.
void PushSimAccessTexts(const SimAccessControls& c, const std::string& length, const std::string& record,
                        const std::string& fileSize, const std::string& recordCount, const std::string& status) {
    SetSimText(c.length, length);
    SetSimText(c.record, record);
    SetSimText(c.fileSize, fileSize);
    SetSimText(c.recordCount, recordCount);
    SetSimText(c.status, status);
}
