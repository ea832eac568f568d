/*
 * Edits the job list's extra-information settings and mirrors them in the document when there is
 * one. The constructor builds the widgets, connects the signals and then calls OnInitDialog, which
 * takes the document's values into list_.tstModelling and shows them. The buttons change just the
 * module table and the QBit text follows the duration fields; neither touches the stored settings.
 * accept checks the duration, passes the fields to McuStoreTstSettings and copies the result from
 * the list back into the document.
 */
#include "CMcuTSTModelingDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <set>

#include "CEditListCtrl.h"
#include "CommonDialog.h"
#include "McuColors.h"
#include "McuJobList.h"
#include "McuMarkerCombos.h"
#include "McuTstModeling.h"
#include "RazeUiDoc.h"

CMcuTSTModelingDlg::CMcuTSTModelingDlg(const McuMarkerList* markers, McuJobList& list, int onlySelected,
                                       RAZEUIDoc* doc, QWidget* parent)
    : QDialog(parent), markers_(markers), list_(list), doc_(doc), startCombo_(new QComboBox(this)),
      endCombo_(new QComboBox(this)), durationEdit_(new QLineEdit(this)), unitCombo_(new QComboBox(this)),
      qbitText_(new QLabel("( xxx QBit )", this)), moduleCombo_(new QComboBox(this)),
      moduleList_(new CEditListCtrl(0, 1, this)), throughput_(new QCheckBox("Extra info throughput", this)),
      percentage_(new QCheckBox("Extra info percentage", this)),
      statistics_(new QCheckBox("Extra info statistics", this)),
      onlySelected_(new QCheckBox("Only show the selected modules", this)) {
    setObjectName("CMcuTSTModelingDlg");
    setWindowTitle("Load Analysis Extra Info Settings");
    startCombo_->setObjectName("StartCombo");
    endCombo_->setObjectName("EndCombo");
    durationEdit_->setObjectName("Duration");
    // The validator has no range, so negative numbers can be typed, and it lets unfinished text
    // such as an empty field or a lone "-" stand. That is why accept converts and checks the text
    // again.
    durationEdit_->setValidator(new QIntValidator(durationEdit_));
    unitCombo_->setObjectName("Unit");
    unitCombo_->addItems({"s", "ms", "QBit"});
    qbitText_->setObjectName("QbitText");
    moduleCombo_->setObjectName("ModuleCombo");
    moduleList_->setObjectName("ModuleList");
    moduleList_->setHorizontalHeaderLabels({"Task"});
    moduleList_->horizontalHeader()->setStretchLastSection(true);
    moduleList_->verticalHeader()->hide();
    moduleList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    moduleList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* add = new QPushButton("+", this);
    auto* remove = new QPushButton("-", this);
    auto* all = new QPushButton("All", this);
    add->setObjectName("AddModule");
    remove->setObjectName("RemoveModule");
    all->setObjectName("AllModules");
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Start time:", this), 0, 0);
    grid->addWidget(startCombo_, 0, 1);
    grid->addWidget(new QLabel("End time:", this), 1, 0);
    grid->addWidget(endCombo_, 1, 1);
    grid->addWidget(new QLabel("1 QBit = 120/(26*5000) ms", this), 2, 0, 1, 2);
    grid->addWidget(new QLabel("1   ms = 1083 QBit", this), 3, 0, 1, 2);
    grid->addWidget(new QLabel("1      s = 1083333 QBit", this), 4, 0, 1, 2);
    grid->addWidget(new QLabel("Duration:", this), 5, 0);
    auto* duration = new QHBoxLayout;
    duration->addWidget(durationEdit_);
    duration->addWidget(unitCombo_);
    duration->addWidget(qbitText_);
    grid->addLayout(duration, 5, 1);
    auto* modules = new QHBoxLayout;
    modules->addWidget(moduleCombo_, 1);
    modules->addWidget(add);
    modules->addWidget(remove);
    modules->addWidget(all);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(throughput_);
    layout->addWidget(percentage_);
    layout->addWidget(statistics_);
    layout->addWidget(onlySelected_);
    layout->addWidget(new QLabel("The modules which will be calculated in \"Total\" graph :", this));
    layout->addLayout(modules);
    layout->addWidget(moduleList_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CMcuTSTModelingDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CMcuTSTModelingDlg::reject);
    connect(add, &QPushButton::clicked, this, &CMcuTSTModelingDlg::OnAdd);
    connect(remove, &QPushButton::clicked, this, &CMcuTSTModelingDlg::OnRemove);
    connect(all, &QPushButton::clicked, this, &CMcuTSTModelingDlg::OnAll);
    // Connected before OnInitDialog runs, so filling the fields there already refreshes the QBit
    // text, as later typing does.
    connect(durationEdit_, &QLineEdit::textChanged, this, [this] { UpdateQbitText(); });
    connect(unitCombo_, &QComboBox::currentIndexChanged, this, [this] { UpdateQbitText(); });
    // Must come last, because it fills widgets that have to exist and be connected by then.
    OnInitDialog(onlySelected);
}

// A flag other than throughput or percentage yields the statistics box; there is no null result
// for an unknown value.
QCheckBox* CMcuTSTModelingDlg::DisplayCheck(int flag) const {
    return flag == kDisplayThroughput ? throughput_ : flag == kDisplayPercentage ? percentage_ : statistics_;
}

// With a document, its flags, modules, duration and unit replace those in the list as soon as the
// dialog opens, not at OK. The start and end markers are not among the copied values, so they come
// from the list in either case.
void CMcuTSTModelingDlg::OnInitDialog(int onlySelected) {
    TstModellingSettings& tst = list_.tstModelling;
    if (doc_) {
        tst.type = doc_->extraInfoStatistic.displayFlags;
        tst.tasks = doc_->extraInfoStatistic.modules;
        tst.value = doc_->extraInfoStatistic.durationValue;
        tst.unit = doc_->extraInfoStatistic.durationUnit;
    }
    FillMarkerCombo(startCombo_, "Start", markers_, tst.startMarker);
    FillMarkerCombo(endCombo_, "End", markers_, tst.endMarker);
    // The index is the unit's code: 0 for s, 1 for ms, 2 for QBit. A stored unit outside 0 to 2
    // falls back to QBit, so the combo box never ends up without a selection.
    unitCombo_->setCurrentIndex(tst.unit >= 0 && tst.unit < unitCombo_->count() ? tst.unit : 2);
    durationEdit_->setText(QString::number(tst.value));
    UpdateQbitText();
    for (const auto& entry : list_.jobCount)
        moduleCombo_->addItem(QString::fromStdString(entry.first));
    if (moduleCombo_->count() > 0)
        moduleCombo_->setCurrentIndex(0);
    // Stored names are not checked against the combo box, so a module absent from the present
    // jobCount still appears in the table and is stored again on OK.
    for (const std::string& name : tst.tasks)
        AppendModule(QString::fromStdString(name));
    // The type is a bit set: 5, for example, ticks throughput (1) and statistics (4) and leaves
    // percentage (2) clear.
    throughput_->setChecked(tst.type & kDisplayThroughput);
    percentage_->setChecked(tst.type & kDisplayPercentage);
    statistics_->setChecked(tst.type & kDisplayStatistics);
    onlySelected_->setChecked(onlySelected != 0);
}

void CMcuTSTModelingDlg::UpdateQbitText() {
    const int unit = unitCombo_->currentIndex();
    // toInt gives 0 for text that is no integer, so an empty or half-typed field is converted as a
    // duration of 0 instead of leaving the old number standing.
    qbitText_->setText(QString::asprintf("(= %u QBit )", McuDurationQbits(durationEdit_->text().toInt(), unit)));
}

// Adds the name at the end without looking for an equal one, so pressing "+" twice on the same
// module lists it twice, and Modules returns it twice.
void CMcuTSTModelingDlg::AppendModule(const QString& name) {
    const int row = moduleList_->rowCount();
    moduleList_->insertRow(row);
    moduleList_->setItem(row, 0, new QTableWidgetItem(name));
}

void CMcuTSTModelingDlg::OnAdd() {
    const QString name = moduleCombo_->currentText();
    if (!name.isEmpty())
        AppendModule(name);
}

void CMcuTSTModelingDlg::OnRemove() {
    // The rows are gathered first and removed from the highest down, because each removal shifts
    // the rows below it up. With rows 1 and 3 selected, removing 1 first would turn row 3 into row
    // 2, and the wrong module would go. The set also drops repeated row numbers.
    std::set<int, std::greater<int>> rows;
    for (const QModelIndex& index : moduleList_->selectionModel()->selectedRows())
        rows.insert(index.row());
    for (int row : rows)
        moduleList_->removeRow(row);
}

// Replaces the table's contents instead of adding to them, so names that are not in the combo box
// are lost and no module is doubled by pressing "All" after "+".
void CMcuTSTModelingDlg::OnAll() {
    moduleList_->setRowCount(0);
    for (int i = 0; i < moduleCombo_->count(); ++i)
        if (!moduleCombo_->itemText(i).isEmpty())
            AppendModule(moduleCombo_->itemText(i));
}

// A key press gets here only if the focused widget left it unhandled, so Delete pressed in the
// duration field erases a character there and removes no module.
void CMcuTSTModelingDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        OnRemove();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Returns the names in table order, repeats included; a row without an item is passed over.
std::vector<std::string> CMcuTSTModelingDlg::Modules() const {
    std::vector<std::string> names;
    for (int row = 0; row < moduleList_->rowCount(); ++row)
        if (const QTableWidgetItem* item = moduleList_->item(row, 0))
            names.push_back(item->text().toStdString());
    return names;
}

void CMcuTSTModelingDlg::accept() {
    bool isNumber = false;
    const int value = durationEdit_->text().toInt(&isNumber);
    // Checked before anything is stored, so a refused value changes no setting and leaves the
    // dialog open. Numbers beyond the range of int fail too, such as 3000000000.
    if (!isNumber) {
        ShowDialogMessage("Please enter an integer.");
        durationEdit_->setFocus();
        return;
    }
    const int flags = (throughput_->isChecked() ? kDisplayThroughput : 0) |
                      (percentage_->isChecked() ? kDisplayPercentage : 0) |
                      (statistics_->isChecked() ? kDisplayStatistics : 0);
    // McuStoreTstSettings is given a list object, not a pointer, so an empty one stands in when
    // the dialog was opened without markers.
    static const McuMarkerList noMarkers;
    McuStoreTstSettings(list_, markers_ ? *markers_ : noMarkers, ChosenMarker(startCombo_),
                        ChosenMarker(endCombo_), value, unitCombo_->currentIndex(), flags, Modules());
    if (doc_) {
        // The values are read back from the list, not from the widgets, so the document gets
        // exactly what McuStoreTstSettings left there. The "only selected" choice is not part of
        // that call and is written to the document alone.
        const TstModellingSettings& tst = list_.tstModelling;
        doc_->extraInfoStatistic.displayFlags = tst.type;
        doc_->extraInfoStatistic.modules = tst.tasks;
        doc_->extraInfoStatistic.durationValue = tst.value;
        doc_->extraInfoStatistic.durationUnit = tst.unit;
        doc_->extraInfoStatistic.onlySelected = onlySelected_->isChecked() ? 1 : 0;
    }
    QDialog::accept();
}
