/*
 * Shows one overall flag and two rows of per-SIM flags that live in the caller's memory, reached
 * through raw pointers that must stay valid until the dialog ends. SetSimCounts has to run before
 * the dialog opens, since both OnInitDialog and accept do nothing with the flags without it. The
 * flags are read on opening and written only on OK.
 */
#include "CDlgPSShowFrame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>

#include <algorithm>

CDlgPSShowFrame::CDlgPSShowFrame(const std::string& caption, const std::string& checkText, uint8_t* flag,
                                 uint8_t* gsmFlags, uint8_t* umtsFlags, QWidget* parent)
    : CommonDialog(parent), caption_(caption), checkText_(checkText), flag_(flag), gsmFlags_(gsmFlags),
      umtsFlags_(umtsFlags) {
    flagBox_ = MakeControl<QCheckBox>(IDC_FLAG);
    auto* gsm = new QGroupBox(QStringLiteral("GSM"), this);
    auto* umts = new QGroupBox(QStringLiteral("UMTS"), this);
    auto* gsmGrid = new QGridLayout(gsm);
    auto* umtsGrid = new QGridLayout(umts);
    for (int i = 0; i < kSims; ++i) {
        const QString text = QStringLiteral("SIM %1").arg(i + 1);
        // Control ids run on from the first one: GSM takes 1843 to 1858 and UMTS 1859 to 1874,
        // directly before IDC_FLAG at 1875. Raising kSims would make these ranges overlap.
        gsm_[i] = MakeControl<QCheckBox>(IDC_GSM_FIRST + i, text);
        umts_[i] = MakeControl<QCheckBox>(IDC_UMTS_FIRST + i, text);
        // Four boxes to a row: SIM 6 has i = 5 and lands in row 1, column 1.
        gsmGrid->addWidget(gsm_[i], i / 4, i % 4);
        umtsGrid->addWidget(umts_[i], i / 4, i % 4);
    }
    auto* grid = new QGridLayout(this);
    grid->addWidget(flagBox_, 0, 0);
    grid->addWidget(gsm, 1, 0);
    grid->addWidget(umts, 2, 0);
    grid->addWidget(MakeButton(1, "OK"), 0, 1);
    grid->addWidget(MakeButton(2, "Cancel"), 1, 1, Qt::AlignTop);
}

void CDlgPSShowFrame::SetSimCounts(int gsmSims, int umtsSims) {
    hasDocument_ = true;
    // The counts bound the loops over the box and flag arrays, so 20 becomes 16 and -1 becomes 0.
    gsmSims_ = std::clamp(gsmSims, 0, kSims);
    umtsSims_ = std::clamp(umtsSims, 0, kSims);
}

void CDlgPSShowFrame::OnInitDialog() {
    if (!hasDocument_)
        return;
    setWindowTitle(QString::fromStdString(caption_));
    flagBox_->setText(QString::fromStdString(checkText_));
    // A null pointer is allowed for each of the three flag arguments and shows as unchecked.
    flagBox_->setChecked(flag_ && *flag_);
    for (int i = 0; i < kSims; ++i) {
        gsm_[i]->setEnabled(i < gsmSims_);
        umts_[i]->setEnabled(i < umtsSims_);
        if (i < gsmSims_)
            gsm_[i]->setChecked(gsmFlags_ && gsmFlags_[i]);
        if (i < umtsSims_)
            umts_[i]->setChecked(umtsFlags_ && umtsFlags_[i]);
    }
}

void CDlgPSShowFrame::accept() {
    if (hasDocument_) {
        if (flag_)
            *flag_ = flagBox_->isChecked() ? 1 : 0;
        // The null test in the loop condition stops before the first write. Only SIMs in the log
        // are stored: with a count of 2, entries 0 and 1 change and the other 14 keep their
        // values.
        for (int i = 0; i < gsmSims_ && gsmFlags_; ++i)
            gsmFlags_[i] = gsm_[i]->isChecked() ? 1 : 0;
        for (int i = 0; i < umtsSims_ && umtsFlags_; ++i)
            umtsFlags_[i] = umts_[i]->isChecked() ? 1 : 0;
    }
    QDialog::accept();
}
