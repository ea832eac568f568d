#pragma once
// "Video Telephony (Config)" (dialog 265, page kind 14): fourteen combo boxes
// of the target's video-telephony configuration, "&Reset" and "&Apply", from
// VtConfigModel. The page asks for the configuration when it is first shown;
// the response reaches it through the main frame (OnGetConfigResponse).
#include <array>
#include <functional>
#include <memory>

#include "EmPage.h"
#include "VtConfigModel.h"

class QComboBox;
class QPushButton;

class CVTConfigPage : public EmPage {
public:
    explicit CVTConfigPage(int pageKind = 14, QWidget* parent = nullptr);
    ~CVTConfigPage() override;
    // The engine's database, module map and injection; the messages go to
    // the message sink.
    void SetEngine(LumbrixTran* engine) override;
    // Where the page's messages go (the document's; null: the target
    // database's message box).
    void SetMessageSink(std::function<void(const std::string&)> sink);
    // Another link (tests).
    void SetLink(std::unique_ptr<VtConfigLink> link);

    // A "MSG_ID_MMI_VT_EM_GET_CONFIG_RSP" record: the combos show it.
    void OnGetConfigResponse(const PS_Trc_Prim& record);
    void OnApply();
    void OnReset();

    const VtConfigModel* Model() const { return model_.get(); }
    QComboBox* Combo(int field) const;
    QPushButton* ApplyButton() const { return apply_; }
    QPushButton* ResetButton() const { return reset_; }

protected:
    // The first showing asks the target for its configuration.
    void showEvent(QShowEvent* event) override;

private:
    // The combos from the model (UM_VT_CONFIG_REFRESH) and back.
    void ShowChoices();
    void TakeChoices();

    LumbrixTran* engine_ = nullptr;
    std::function<void(const std::string&)> sink_;
    bool requested_ = false;
    std::unique_ptr<VtConfigLink> link_;
    std::unique_ptr<VtConfigModel> model_;
    std::array<QComboBox*, VtConfigModel::kFieldCount> combos_{};
    QPushButton* apply_;
    QPushButton* reset_;
};
