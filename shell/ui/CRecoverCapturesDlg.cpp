/*
 * Builds a table with one row per orphaned capture, each row ending in a combo box, and reads the
 * boxes back as a list of choices. The constructor fills the rows in the order of the files it is
 * given, and Choices walks them in the same order, so an answer belongs to its file by position
 * alone. Nothing is opened or deleted here; the caller acts on the returned list.
 */
#include "CRecoverCapturesDlg.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "CLumbrixApp.h"

namespace {
// Combo box entries in the order of CLumbrixApp::OrphanChoice.
constexpr const char* kChoiceTexts[] = {"Leave", "Open and save", "Delete"};
// Shared by the constructor and Choices; it has to stay the index of the "Action" header.
constexpr int kActionColumn = 4;

// From 1048576 bytes up the size has one decimal, so 1572864 reads "1.5 MB". Below that it is
// rounded up to whole KB: 1 byte reads "1 KB", and only an empty file reads "0 KB".
QString SizeText(int64_t bytes) {
    if (bytes >= 1048576)
        return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / 1048576.0, 0, 'f', 1);
    return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
}
} // namespace

CRecoverCapturesDlg::CRecoverCapturesDlg(QWidget* parent, const std::vector<OrphanCapture>& files)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Recover Captures"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("These captures were not closed: the program that wrote them ended without saving.\n"
                       "Their records up to the last moments can be opened and saved as logs."),
        this));
    table_ = new QTableWidget(static_cast<int>(files.size()), 5, this);
    table_->setHorizontalHeaderLabels({"Capture file", "Size", "Last written", "Side files", "Action"});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < static_cast<int>(files.size()); ++row) {
        const OrphanCapture& f = files[static_cast<size_t>(row)];
        table_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(f.path)));
        table_->setItem(row, 1, new QTableWidgetItem(SizeText(f.size)));
        table_->setItem(row, 2,
                        new QTableWidgetItem(QDateTime::fromSecsSinceEpoch(f.modified).toString(
                            QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
        // The bus-monitor, RAZE and RARU files recovered or deleted with it.
        QStringList sides;
        // The cell shows bare file names on one line; the tooltip repeats them one per line for
        // when the column is too narrow.
        for (const std::string& side : f.sideFiles)
            sides << QString::fromStdString(std::filesystem::path(side).filename().string());
        auto* sideItem = new QTableWidgetItem(sides.join(QStringLiteral(", ")));
        sideItem->setToolTip(sides.join(QStringLiteral("\n")));
        table_->setItem(row, 3, sideItem);
        auto* choice = new QComboBox(table_);
        for (const char* text : kChoiceTexts)
            choice->addItem(QString::fromUtf8(text));
        // The enumerator serves directly as the combo index, which holds only while kChoiceTexts
        // keeps its order.
        choice->setCurrentIndex(CLumbrixApp::kOrphanOpenAndSave);
        table_->setCellWidget(row, kActionColumn, choice);
    }
    table_->resizeColumnsToContents();
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The height grows by 30 per file and stops at eight: 3 files give 250, 8 or more give 400.
    resize(720, 160 + 30 * std::min<int>(static_cast<int>(files.size()), 8));
}

std::vector<int> CRecoverCapturesDlg::Choices() const {
    std::vector<int> choices;
    for (int row = 0; row < table_->rowCount(); ++row) {
        // A row without a combo box counts as "Leave", so the result still has one entry per row.
        const auto* choice = qobject_cast<QComboBox*>(table_->cellWidget(row, kActionColumn));
        choices.push_back(choice ? choice->currentIndex() : CLumbrixApp::kOrphanLeave);
    }
    return choices;
}
