#pragma once
// "3G Common" (dialog 246, page kind 12): the UMTS access-stratum status, the
// service-state lamp, the SIB and PLMN boxes and the eight cell lists, from
// UasBasicModel. The layout is the TD-SCDMA one when the target has the
// feature LUMBRIX_DB_FOR_TDD, else the FDD one.
#include <QWidget>
#include <functional>
#include <map>

#include "EmPage.h"
#include "UasBasicModel.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableWidget;

// The service-state lamp: a filled circle in its colour.
class EmLamp : public QWidget {
public:
    explicit EmLamp(QWidget* parent = nullptr);
    void SetColour(uint32_t rgb);
    uint32_t Colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t colour_ = UasBasicModel::kWhite;
};

class CUASBasicPage : public EmPage {
public:
    // tdd: whether the target is a TD-SCDMA one, asked at set-up and at each
    // refresh (null: the target feature LUMBRIX_DB_FOR_TDD).
    explicit CUASBasicPage(int pageKind = 12, QWidget* parent = nullptr, std::function<bool()> tdd = nullptr);
    void Refresh() override;

    const UasBasicModel& Model() const { return model_; }
    bool Tdd() const { return tddLayout_; }
    QLabel* Label(int id) const;
    QLineEdit* Box(int id) const;
    QTableWidget* List(int id) const;
    QCheckBox* AutoSwitchBox() const { return autoSwitch_; }
    const EmLamp* Lamp() const { return lamp_; }

private:
    std::function<bool()> tdd_;
    bool tddLayout_;
    UasBasicModel model_;
    std::map<int, QLabel*> labels_;
    std::map<int, QLineEdit*> boxes_;
    std::map<int, QTableWidget*> lists_;
    QCheckBox* autoSwitch_ = nullptr;
    EmLamp* lamp_ = nullptr;
};
