#pragma once
// "Video Telephony (Config)" (dialog 265, page kind 14): fourteen combo boxes
// of the target's video-telephony configuration, "&Reset" and "&Apply", from
// VtConfigModel. The page asks for the configuration when it gets its
// engine; the response reaches it through the main frame
// (OnGetConfigResponse).
#include <array>
#include <memory>

#include "EmPage.h"
#include "VtConfigModel.h"

class QComboBox;
class QPushButton;

class CVTConfigPage : public EmPage {
public:
    explicit CVTConfigPage(int pageKind = 14, QWidget* parent = nullptr);
    ~CVTConfigPage() override;
    // The engine's database, module map and injection; messages in the
    // target database's message box. Asks for the configuration.
    void SetEngine(LumbrixTran* engine) override;
    // Another link (tests); asks for the configuration.
    void SetLink(std::unique_ptr<VtConfigLink> link);

    // A "MSG_ID_MMI_VT_EM_GET_CONFIG_RSP" record: the combos show it.
    void OnGetConfigResponse(const PS_Trc_Prim& record);
    void OnApply();
    void OnReset();

    const VtConfigModel* Model() const { return model_.get(); }
    QComboBox* Combo(int field) const;
    QPushButton* ApplyButton() const { return apply_; }
    QPushButton* ResetButton() const { return reset_; }

private:
    // The combos from the model (UM_VT_CONFIG_REFRESH) and back.
    void ShowChoices();
    void TakeChoices();

    std::unique_ptr<VtConfigLink> link_;
    std::unique_ptr<VtConfigModel> model_;
    std::array<QComboBox*, VtConfigModel::kFieldCount> combos_{};
    QPushButton* apply_;
    QPushButton* reset_;
};
