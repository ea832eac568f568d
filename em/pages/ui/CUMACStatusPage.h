#pragma once
// "UMAC Status" (dialog 306) and "URLC Status" (dialog 307), the pages of
// kind 16: the ADM pool table and the layer-2 histories (newest on top), from
// UmacStatusModel and UrlcStatusModel, with the "Auto switch" box of the
// UMTS pages. The URLC page keeps no scroll memory.
#include "EmPage.h"
#include "UmtsL2Model.h"

class EmHistoryTable;
class QCheckBox;
class QTableWidget;

class CUMACStatusPage : public EmPage {
public:
    explicit CUMACStatusPage(int pageKind = 16, QWidget* parent = nullptr);
    void Refresh() override;

    const UmacStatusModel& Model() const { return model_; }
    QTableWidget* PoolList() const { return pools_; }
    EmHistoryTable* RateList() const { return rates_; }
    EmHistoryTable* ReconfigList() const { return reconfigs_; }
    QCheckBox* AutoSwitchBox() const { return autoSwitch_; }

private:
    UmacStatusModel model_;
    QTableWidget* pools_;
    EmHistoryTable* rates_;
    EmHistoryTable* reconfigs_;
    QCheckBox* autoSwitch_;
};

class CURLCStatusPage : public EmPage {
public:
    explicit CURLCStatusPage(int pageKind = 16, QWidget* parent = nullptr);
    void Refresh() override;

    const UrlcStatusModel& Model() const { return model_; }
    EmHistoryTable* EventList() const { return events_; }
    QCheckBox* AutoSwitchBox() const { return autoSwitch_; }

private:
    UrlcStatusModel model_;
    EmHistoryTable* events_;
    QCheckBox* autoSwitch_;
};
