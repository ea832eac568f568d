/*
 * Lets the user parse a whole data range or one unit of it. OnSplit scans the range and fills
 * units_ and the visible list row for row; accept turns the mode and the selected row into the
 * chosen start and end. ChooseRange wraps the dialog: it prepares the file, shows the dialog if
 * there is somebody to ask, and copies the choices out only after OK.
 */
#include "CMcuSplitFileDlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "CommonDialog.h"
#include "ControlChooser.h"

// The file pointer is kept and read again on each Split, so it must stay open while the dialog is
// in use. The chosen range starts as the whole data.
CMcuSplitFileDlg::CMcuSplitFileDlg(const std::string& path, FILE* file, int64_t units, int64_t dataStart,
                                   int64_t dataEnd, HeaderInfo& info, int mode, const std::string& unitSize,
                                   QWidget* parent)
    : QDialog(parent), file_(file), dataStart_(dataStart), dataEnd_(dataEnd), info_(info), chosenStart_(dataStart),
      chosenEnd_(dataEnd), modes_(new QButtonGroup(this)), unitSize_(new QLineEdit(this)),
      split_(new QPushButton("Split", this)), list_(new QListWidget(this)) {
    setObjectName("McuSplitFileDlg");
    setWindowTitle("Split  Load Analysis File");
    auto* layout = new QVBoxLayout(this);
    auto* fileInfo = new QGridLayout;
    fileInfo->addWidget(new QLabel("File:", this), 0, 0);
    fileInfo->addWidget(new QLabel(QString::fromStdString(path), this), 0, 1);
    fileInfo->addWidget(new QLabel("Size (KB):", this), 1, 0);
    fileInfo->addWidget(new QLabel(QString::asprintf("%d", static_cast<int>(units)), this), 1, 1);
    layout->addLayout(fileInfo);
    auto* whole = new QRadioButton("Parse the whole file", this);
    auto* unit = new QRadioButton("Parse a small unit of the file.  Unit size (KB): ", this);
    // The group ids 0 and 1 are the mode numbers that Mode returns and SetMode takes.
    modes_->addButton(whole, 0);
    modes_->addButton(unit, 1);
    layout->addWidget(whole);
    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(unit);
    unitRow->addWidget(unitSize_);
    unitRow->addWidget(split_);
    layout->addLayout(unitRow);
    auto* result = new QGroupBox("Split result", this);
    auto* resultLayout = new QVBoxLayout(result);
    resultLayout->addWidget(new QLabel("Choose an interval (start timestamp ~ end timestamp) to parse:", result));
    resultLayout->addWidget(list_);
    layout->addWidget(result);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    unitSize_->setObjectName("UnitSize");
    list_->setObjectName("SplitResult");
    connect(buttons, &QDialogButtonBox::accepted, this, &CMcuSplitFileDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CMcuSplitFileDlg::reject);
    connect(split_, &QPushButton::clicked, this, &CMcuSplitFileDlg::OnSplit);
    // This signal comes only from a click, not from setChecked, which is why SetMode updates the
    // controls itself.
    connect(modes_, &QButtonGroup::idClicked, this, [this] { EnableUnitControls(); });
    unitSize_->setText(QString::fromStdString(unitSize));
    // The mode is set last, since it enables or disables controls that must exist by then.
    SetMode(mode);
}

int CMcuSplitFileDlg::Mode() const {
    return modes_->checkedId() == 1 ? 1 : 0;
}

std::string CMcuSplitFileDlg::UnitSize() const {
    return unitSize_->text().toStdString();
}

void CMcuSplitFileDlg::SetMode(int mode) {
    modes_->button(mode == 1 ? 1 : 0)->setChecked(true);
    EnableUnitControls();
}

void CMcuSplitFileDlg::SetUnitSize(const std::string& text) {
    unitSize_->setText(QString::fromStdString(text));
}

void CMcuSplitFileDlg::EnableUnitControls() {
    const bool unit = Mode() == 1;
    split_->setEnabled(unit);
    unitSize_->setEnabled(unit);
    list_->setEnabled(unit);
    // Leaving the unit mode drops the scan results, so going back to it needs a new Split.
    if (!unit) {
        list_->clear();
        units_.clear();
    }
}

void CMcuSplitFileDlg::OnSplit() {
    // Old results go first, so a bad unit size leaves an empty list and not the units of an
    // earlier scan.
    list_->clear();
    units_.clear();
    std::string error;
    const int64_t unitBytes = McuSplitUnitBytes(UnitSize(), error);
    // A size that is not positive skips the scan, and any text in error is shown below.
    if (unitBytes > 0)
        units_ = McuSplitScan(file_, info_, dataStart_, dataEnd_, unitBytes, error);
    // A scan that ended with a message keeps the units it found.
    if (!error.empty())
        ShowDialogMessage(error);
    // Rows must follow the order of units_, because accept uses the row number to choose among
    // them.
    for (const SplitUnitInfo& unit : units_)
        list_->addItem(QString::fromStdString(McuSplitUnitText(unit)));
    // The first unit is preselected, so OK has a row even if the user clicks none.
    if (list_->count() > 0)
        list_->setCurrentRow(0);
}

void CMcuSplitFileDlg::accept() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // The row is -1 when nothing is selected, as after a scan without units.
    const int row = selected.isEmpty() ? -1 : list_->row(selected.front());
    // The range is reset to the whole data first, so whatever McuSplitChoose leaves unset still
    // has a valid value.
    chosenStart_ = dataStart_;
    chosenEnd_ = dataEnd_;
    McuSplitChoose(Mode() == 0, row, units_, info_, chosenStart_, chosenEnd_);
    QDialog::accept();
}

bool McuSplitDialogChooser::ChooseRange(const std::string& path, FILE* file, int64_t units, HeaderInfo& info,
                                        int64_t checkpoint, int& mode, std::string& unitSize, int64_t& start,
                                        int64_t& end) {
    // Walking back may move the file position, so the seek to start comes after it.
    McuSplitWalkBack(file, info, checkpoint);
    if (file)
        fseeko(file, start, SEEK_SET);
    // With no callback set the dialog is shown. A callback that answers false skips it and returns
    // true with start and end as the caller passed them.
    if (askPerson_ && !askPerson_())
        return true; // nobody to ask: the whole data
    CMcuSplitFileDlg dialog(path, file, units, start, end, info, mode, unitSize, parent_ ? parent_() : nullptr);
    // False means the user cancelled; the mode, the unit size and the range then keep the caller's
    // values.
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted)
        return false;
    // The mode and the unit size text go back as well, so the caller can offer them again next
    // time.
    mode = dialog.Mode();
    unitSize = dialog.UnitSize();
    start = dialog.ChosenStart();
    end = dialog.ChosenEnd();
    return true;
}
