/*
 * Builds two status pages for the layer-2 data of a decoder. Each constructor lays out its tables
 * inside titled groups, and its history tables get callbacks that read cells from the page's own
 * model when asked. Refresh first brings the model up to date from the current decoder and then
 * passes the reported changes and new record counts to the tables. That order matters, because the
 * callbacks see only what the model holds at that moment.
 */
#include "CUMACStatusPage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTableWidget>
#include <QVBoxLayout>

#include "EMInfoDecoder.h"
#include "EmForm.h"
#include "EmHistoryTable.h"
#include "EmUmtsControls.h"

namespace {
// Both pages share the width and the ready flag. Only the height and the answer to scroll messages
// differ, so they are the parameters.
EmPageOptions L2Options(int height, bool scrollMemory) {
    EmPageOptions o;
    o.templateWidth = 499;
    o.templateHeight = height;
    o.needsReady = true;
    o.answersScrollMessages = scrollMemory;
    return o;
}

// Adding the list to the group's layout makes the group its Qt parent, so the list is deleted with
// the group and callers must not delete it.
QGroupBox* L2Group(const char* title, QWidget* list) {
    auto* group = new QGroupBox(QString::fromUtf8(title));
    auto* v = new QVBoxLayout(group);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(list);
    return group;
}

// "Auto switch" at the top right.
QCheckBox* L2AutoSwitch(EmPage* page, QVBoxLayout* top) {
    QCheckBox* box = MakeEmAutoSwitch(page);
    auto* row = new QHBoxLayout;
    // The stretch in front takes up the spare width and pushes the box to the right edge.
    row->addStretch(1);
    row->addWidget(box);
    top->addLayout(row);
    return box;
}
} // namespace

CUMACStatusPage::CUMACStatusPage(int pageKind, QWidget* parent) : EmPage(pageKind, L2Options(323, true), parent) {
    setObjectName(QStringLiteral("CUMACStatusPage"));
    auto* top = new QVBoxLayout(Content());
    autoSwitch_ = L2AutoSwitch(this, top);
    pools_ = MakeEmList(UmacStatusModel::kPoolList, UmacStatusModel::Columns(UmacStatusModel::kPoolList),
                        UmacStatusModel::kPoolRows);
    rates_ = new EmHistoryTable(UmacStatusModel::kRateList, UmacStatusModel::Columns(UmacStatusModel::kRateList),
                                [this](size_t row, int column) {
                                    const auto& h = model_.Rates();
                                    // A table row is not a record index, so the history translates
                                    // it first. The cell function gets the record and its index,
                                    // since it needs both to produce the text.
                                    const size_t i = h.RecordOfRow(row);
                                    return UmacStatusModel::RateCell(h.At(i), i, column);
                                });
    reconfigs_ = new EmHistoryTable(UmacStatusModel::kReconfigList,
                                    UmacStatusModel::Columns(UmacStatusModel::kReconfigList),
                                    [this](size_t row, int column) {
                                        const auto& h = model_.Reconfigs();
                                        const size_t i = h.RecordOfRow(row);
                                        return UmacStatusModel::ReconfigCell(h.At(i), i, column);
                                    });
    auto* upper = new QHBoxLayout;
    upper->addWidget(L2Group("ADM pool usage (size in kbyte)", pools_), 1);
    upper->addWidget(L2Group("L2 PS data rate", rates_), 1);
    top->addLayout(upper, 1);
    top->addWidget(L2Group("HSDSCH reconfiguration event record", reconfigs_), 1);
    // Fills the pool grid from the model before any refresh, so it has contents even while there
    // is no decoder.
    ApplyEmGrid(pools_, model_.Pools());
    FinishSetUp();
}

void CUMACStatusPage::Refresh() {
    const EMInfoDecoder* decoder = CurrentDecoder();
    // Without a decoder the tables keep what they showed last.
    if (!decoder)
        return;
    const UmacStatusModel::Changes changes = model_.Refresh(*decoder);
    ApplyEmGrid(pools_, model_.Pools());
    // The counts are read after the model's refresh, so they match the changes passed beside them.
    rates_->Apply(changes.rates, model_.Rates().Count());
    reconfigs_->Apply(changes.reconfigs, model_.Reconfigs().Count());
    autoSwitch_->setChecked(model_.AutoSwitch());
}

CURLCStatusPage::CURLCStatusPage(int pageKind, QWidget* parent) : EmPage(pageKind, L2Options(304, false), parent) {
    setObjectName(QStringLiteral("CURLCStatusPage"));
    auto* top = new QVBoxLayout(Content());
    autoSwitch_ = L2AutoSwitch(this, top);
    // The callback captures the page and reads its model at call time, so it must not be used once
    // the page is gone.
    events_ = new EmHistoryTable(UrlcStatusModel::kEventList, UrlcStatusModel::Columns(), [this](size_t row, int column) {
        const auto& h = model_.Events();
        const size_t i = h.RecordOfRow(row);
        return UrlcStatusModel::EventCell(h.At(i), i, column);
    });
    top->addWidget(L2Group("URLC event record", events_), 1);
    FinishSetUp();
}

void CURLCStatusPage::Refresh() {
    const EMInfoDecoder* decoder = CurrentDecoder();
    if (!decoder)
        return;
    // This model has a single history, so its refresh returns that one change directly instead of
    // a set of them.
    const EmHistorySync sync = model_.Refresh(*decoder);
    events_->Apply(sync, model_.Events().Count());
    autoSwitch_->setChecked(model_.AutoSwitch());
}
