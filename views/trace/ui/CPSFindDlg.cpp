/*
 * Lays out the PS find dialog on top of the text find base and moves eight option flags between
 * check boxes, the dialog's own array and an optional outside store. LoadOptions reads the store
 * into the array, PutData shows the array in the boxes, and Finish reads the boxes back and writes
 * the array to the store. The same index is used for a box, its array entry and its store bit, so
 * their order must stay in step.
 */
#include "CPSFindDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

CPSFindDlg::CPSFindDlg(QWidget* parent) : CTextFindDlg(parent) {
    QGridLayout* grid = MakeTextGrid(IDC_CASE);

    // The order fixes the control ids (IDC_TRACE + i) and the option bits. Moving a label would
    // change what a stored bit means.
    static const char* const kCheckTexts[kOptionCount] = {"Trace",  "Primitive",   "Frame", "Time",
                                                          "Source", "Destination", "Sap",   "Message"};
    for (int i = 0; i < kOptionCount; ++i)
        checks_[static_cast<size_t>(i)] =
            MakeControl<QCheckBox>(IDC_TRACE + i, QString::fromUtf8(kCheckTexts[i]));
    auto* typeBox = new QGroupBox(QStringLiteral("Message type"), this);
    auto* typeLayout = new QHBoxLayout(typeBox);
    typeLayout->addWidget(checks_[0]);
    typeLayout->addWidget(checks_[1]);
    auto* partLayout = new QGridLayout;
    // The six record parts fill rows of three: index 2 goes to row 0, column 0, index 5 to row 1,
    // column 0, and index 7 to row 1, column 2.
    for (int i = 2; i < kOptionCount; ++i)
        partLayout->addWidget(checks_[static_cast<size_t>(i)], (i - 2) / 3, (i - 2) % 3);

    const RangeControls range = MakeRangeControls();
    auto* rangeBox = new QGroupBox(QStringLiteral("Range (Find all)"), this);
    auto* rangeLayout = new QGridLayout(rangeBox);
    rangeLayout->addWidget(range.byIndex, 0, 0);
    rangeLayout->addWidget(range.from, 0, 1);
    rangeLayout->addWidget(new QLabel(QStringLiteral("~"), rangeBox), 0, 2);
    rangeLayout->addWidget(range.to, 0, 3);
    rangeLayout->addWidget(range.byTime, 1, 0);
    rangeLayout->addWidget(range.before, 1, 1);
    rangeLayout->addWidget(new QLabel(QStringLiteral("~"), rangeBox), 1, 2);
    rangeLayout->addWidget(range.after, 1, 3);
    rangeLayout->addWidget(new QLabel(QStringLiteral("ms"), rangeBox), 1, 4);

    grid->addWidget(typeBox, 2, 0, 1, 4);
    grid->addLayout(partLayout, 3, 0, 1, 4);
    grid->addWidget(rangeBox, 4, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Note: Press \"Esc\" to abort find process."), this), 5, 0, 1,
                    4);
    grid->addWidget(
        new QLabel(QStringLiteral("Note: If you want to find out the target address of peer buffer "
                                  "or local parameter, please input \"addr = 0x00123456\"."),
                   this),
        6, 0, 1, 4);
    ArrangeWithButtons(grid, "Find &Next", "&Find All", "Cancel");
}

void CPSFindDlg::LoadOptions() {
    // A short store is grown with true, so options it never held start switched on. Without a
    // store the array keeps its values, which are all true at first.
    if (store_) {
        if (store_->size() < kStoreBits)
            store_->resize(kStoreBits, true);
        for (int i = 0; i < kOptionCount; ++i)
            options_[static_cast<size_t>(i)] = (*store_)[static_cast<size_t>(i)];
    }
}

void CPSFindDlg::PutData() {
    CTextFindDlg::PutData();
    for (int i = 0; i < kOptionCount; ++i)
        checks_[static_cast<size_t>(i)]->setChecked(options_[static_cast<size_t>(i)]);
}

void CPSFindDlg::Finish(int result) {
    // The base's fields are taken before the message type check, so the getters return the new
    // text even when the options are refused.
    TakeData();
    std::array<bool, kOptionCount> checked{};
    for (int i = 0; i < kOptionCount; ++i)
        checked[static_cast<size_t>(i)] = checks_[static_cast<size_t>(i)]->isChecked();
    // At least one of the two message types must be checked. Otherwise the array, the history and
    // the store stay untouched, while the dialog still ends with the same result.
    if (!checked[0] && !checked[1]) {
        ShowDialogMessage(kChooseTypeText);
        done(result);
        return;
    }
    options_ = checked;
    RememberText();
    if (store_) {
        // The store is checked again here, since it may have been set or shortened after
        // LoadOptions ran. Bits from kOptionCount up to kStoreBits are left as they are.
        if (store_->size() < kStoreBits)
            store_->resize(kStoreBits, true);
        for (int i = 0; i < kOptionCount; ++i)
            (*store_)[static_cast<size_t>(i)] = options_[static_cast<size_t>(i)];
    }
    done(result);
}
