#pragma once
// "CC/MM/RR Information" (dialog 172, page kind 5): mobility management,
// call control and the PLMN lists, from OthersModel, in read-only boxes. On a
// TD-SCDMA target the "Access class" and "PPAC Info" groups are hidden.
#include "EmForm.h"
#include "EmPage.h"
#include "OthersModel.h"

class QTableWidget;

class COthersPage : public EmPage {
public:
    // tdd: null takes the target feature (LUMBRIX_DB_FOR_TDD); clock: the
    // local time of the T3212 start (null: the system's).
    explicit COthersPage(int pageKind = 5, QWidget* parent = nullptr, const bool* tdd = nullptr,
                         OthersModel::Clock clock = nullptr);
    void Refresh() override;

    const OthersModel& Model() const { return model_; }
    const EmForm& Form() const { return form_; }
    QTableWidget* EqPlmnGrid() const { return eqPlmn_; }
    QTableWidget* ForbidPlmnGrid() const { return forbidPlmn_; }

private:
    OthersModel model_;
    EmForm form_;
    QTableWidget* eqPlmn_;
    QTableWidget* forbidPlmn_;
};
