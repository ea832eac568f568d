#pragma once
// "3G Dedicated" (dialog 286, the second tab of the "3G/IRAT Status"
// window): the UMTS connected mode from UmtsDedicatedModel, with the
// service-status lamp right of "Service status :". The FDD or TD-SCDMA
// layout is chosen once at creation from the target feature
// LUMBRIX_DB_FOR_TDD.
#include <QRect>
#include <map>

#include "EmPage.h"
#include "UmtsDedicatedModel.h"

class QCheckBox;
class QLabel;
class QTableWidget;

class C3GDedicatedPage : public EmPage {
public:
    // tdd: null takes the target feature.
    explicit C3GDedicatedPage(int pageKind = 12, QWidget* parent = nullptr, const bool* tdd = nullptr);
    void Refresh() override;

    const UmtsDedicatedModel& Model() const { return model_; }
    // The lamp's rectangle in the content's coordinates.
    QRect LampRect() const { return lampRect_; }
    QLabel* Text(int id) const;
    QCheckBox* AutoSwitch() const { return autoSwitch_; }
    // The lists by control id (1649, 1650, 1421, 1651, 1652, 1619, 1814,
    // 1817, 1653, 1654, 1655).
    QTableWidget* List(int id) const;

private:
    class Lamp;
    void ApplyHandovers();

    UmtsDedicatedModel model_;
    QRect lampRect_;
    Lamp* lamp_;
    QCheckBox* autoSwitch_;
    std::map<int, QLabel*> texts_;
    std::map<int, QTableWidget*> lists_;
};
