/*
 * Holds a partial-logging choice as three integers, shows them in the controls and packs them on
 * request. SetValues fills the fields before the dialog opens, OnInitDialog copies them to the
 * controls, accept copies them back, and GetValue works from the fields alone, so it reflects
 * edits only after OK.
 */
#include "CDlgPartialLogging.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "DialogRules.h"

CDlgPartialLogging::CDlgPartialLogging(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Set Partial Logging Size"));
    localBox_ = MakeControl<QCheckBox>(IDC_LOCAL, QStringLiteral("Local Parameter"));
    peerBox_ = MakeControl<QCheckBox>(IDC_PEER, QStringLiteral("Peer Buffer"));
    size_ = MakeControl<QComboBox>(IDC_SIZE);
    // The position in this list is the stored choice, so the order matters: 0 is "All", and
    // position p from 1 up stands for 16 << (p - 1) bytes, for example 3 for 64.
    for (const char* item : {"All", "16", "32", "64", "128", "256", "512", "1024", "2048"})
        size_->addItem(QString::fromLatin1(item));
    auto* reset = MakeControl<QPushButton>(IDC_RESET, QStringLiteral("Reset"));
    reset->setAutoDefault(false);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Applying partial logging mechanism on :"), this), 0, 0, 1, 3);
    grid->addWidget(localBox_, 1, 0);
    grid->addWidget(peerBox_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Only log first "), this), 2, 0);
    grid->addWidget(size_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("bytes of the buffer"), this), 2, 2);
    grid->addWidget(reset, 3, 0);
    grid->addWidget(MakeButton(1, "OK"), 0, 3);
    grid->addWidget(MakeButton(2, "Cancel"), 1, 3);
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
}

void CDlgPartialLogging::SetValues(int local, int peer, int sizeIndex, uint8_t localAllowed,
                                   uint8_t peerAllowed) {
    local_ = local;
    peer_ = peer;
    // Moves the caller's index, which starts at -1, to the list position: -1 becomes 0 ("All") and
    // 2 becomes 3 ("64").
    sizeChoice_ = sizeIndex + 1;
    localAllowed_ = localAllowed;
    peerAllowed_ = peerAllowed;
}

void CDlgPartialLogging::OnInitDialog() {
    localBox_->setChecked(local_ != 0);
    peerBox_->setChecked(peer_ != 0);
    // An index outside the list shows "All".
    size_->setCurrentIndex(sizeChoice_ >= 0 && sizeChoice_ < size_->count() ? sizeChoice_ : 0);
    // A disallowed box is only greyed; it keeps its check mark, and accept still reads it.
    localBox_->setEnabled(localAllowed_ != 0);
    peerBox_->setEnabled(peerAllowed_ != 0);
}

void CDlgPartialLogging::OnReset() {
    // The fields are cleared at once, not at OK, so they stay cleared even if the dialog is then
    // cancelled.
    sizeChoice_ = 0;
    local_ = 0;
    peer_ = 0;
    size_->setCurrentIndex(0);
    localBox_->setChecked(false);
    peerBox_->setChecked(false);
}

void CDlgPartialLogging::accept() {
    sizeChoice_ = size_->currentIndex();
    local_ = localBox_->isChecked() ? 1 : 0;
    peer_ = peerBox_->isChecked() ? 1 : 0;
    QDialog::accept();
}

int CDlgPartialLogging::GetValue() const {
    // By the formula in the header, choice 3 with local on and peer off gives 0x80 | (2 << 3) =
    // 0x90. The largest choice, 8, gives 0x38 and stays below the flag bits.
    return PartialLoggingValue(sizeChoice_, local_, peer_);
}
