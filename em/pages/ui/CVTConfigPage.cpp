/*
 * Lets the user view and change the target's video-telephony settings through a row of combo
 * boxes. The page talks to a VtConfigModel, and the model reaches the engine only through a
 * VtConfigLink, which can be swapped. Choices are copied from the combos to the model on Apply,
 * and from the model to the combos after a reset, an accepted response or a new link. A request
 * for the configuration goes out on the first showing and on each Reset, and its answer arrives
 * separately in OnGetConfigResponse.
 */
#include "CVTConfigPage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "FieldReading.h"
#include "LumbrixTran.h"

namespace {
// The engine of the page's document.
class EngineVtConfigLink : public VtConfigLink {
public:
    // The engine is not owned and may be null. The link then has no database, finds no module and
    // reports each injection as failed, which is how the page works before SetEngine.
    EngineVtConfigLink(LumbrixTran* engine, std::function<void(const std::string&)> sink)
        : engine_(engine), sink_(std::move(sink)) {}
    const TargetTypeDB* Database() const override { return engine_ ? &engine_->primaryDb : nullptr; }
    bool FindModule(const std::string& name, int32_t& id) const override {
        return engine_ && engine_->FindModuleId(name, id);
    }
    bool Inject(int32_t destination, int32_t messageId, const uint8_t* local, int length) override {
        return engine_ && engine_->InjectPrimitive(-1, destination, messageId, -1, local, length, nullptr, 0);
    }
    void ShowMessage(const std::string& text) override {
        if (sink_)
            sink_(text);
        else
            ShowTargetDbMessageBox(text);
    }

private:
    LumbrixTran* engine_;
    std::function<void(const std::string&)> sink_;
};
} // namespace

CVTConfigPage::CVTConfigPage(int pageKind, QWidget* parent)
    : EmPage(pageKind, EmPageOptionsOfSize(300, 260), parent),
      link_(std::make_unique<EngineVtConfigLink>(nullptr, nullptr)) {
    setObjectName(QStringLiteral("CVTConfigPage"));
    // Built on the link, so link_ has to exist first. The members are declared in the order link_,
    // model_, and so the model is destroyed before its link.
    model_ = std::make_unique<VtConfigModel>(*link_);
    auto* top = new QVBoxLayout(Content());
    auto* form = new QFormLayout;
    auto* capability = new QGroupBox(QStringLiteral("MPC Tx/Rx capability"));
    auto* capabilityForm = new QFormLayout(capability);
    const auto& fields = VtConfigModel::Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        auto* combo = new QComboBox;
        combo->setObjectName(QStringLiteral("combo%1").arg(fields[i].id));
        // The "no change" entry takes index 0, so a field's first real item is at index 1 and its
        // third at index 3. The model's choices use this same numbering.
        combo->addItem(QString::fromUtf8(VtConfigModel::kNoChange));
        for (const char* item : fields[i].items)
            combo->addItem(QString::fromUtf8(item));
        // The first kRequiredFields fields go in the plain form at the top, and the others go in
        // the capability group.
        combos_[i] = combo;
        (static_cast<int>(i) < VtConfigModel::kRequiredFields ? form : capabilityForm)
            ->addRow(QString::fromUtf8(fields[i].label), combo);
    }
    top->addLayout(form);
    top->addWidget(capability);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    reset_ = new QPushButton(QStringLiteral("&Reset"));
    reset_->setObjectName(QStringLiteral("button%1").arg(VtConfigModel::kResetButton));
    apply_ = new QPushButton(QStringLiteral("&Apply"));
    apply_->setObjectName(QStringLiteral("button%1").arg(VtConfigModel::kApplyButton));
    buttons->addWidget(reset_);
    buttons->addWidget(apply_);
    top->addLayout(buttons);
    top->addStretch(1);
    connect(apply_, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(reset_, &QPushButton::clicked, this, [this] { OnReset(); });
    ShowChoices();
    FinishSetUp();
}

CVTConfigPage::~CVTConfigPage() = default;

void CVTConfigPage::SetEngine(LumbrixTran* engine) {
    engine_ = engine;
    // The stored sink goes into the new link, and SetMessageSink likewise reuses the stored
    // engine, so the two may be called in either order.
    SetLink(std::make_unique<EngineVtConfigLink>(engine, sink_));
}

void CVTConfigPage::SetMessageSink(std::function<void(const std::string&)> sink) {
    sink_ = std::move(sink);
    SetLink(std::make_unique<EngineVtConfigLink>(engine_, sink_));
}

void CVTConfigPage::SetLink(std::unique_ptr<VtConfigLink> link) {
    // The new model is made on the new link before anything is replaced. The old model is then
    // released ahead of the old link, so no model outlives the link it was built on. Choices not
    // yet applied are lost.
    auto model = std::make_unique<VtConfigModel>(*link);
    model->ResetChoices();
    model_ = std::move(model);
    link_ = std::move(link);
    ShowChoices();
}

void CVTConfigPage::showEvent(QShowEvent* event) {
    EmPage::showEvent(event);
    if (requested_)
        return;
    // Set before the request, so later showings, such as a return to this tab, do not ask again.
    requested_ = true;
    model_->RequestConfig();
}

QComboBox* CVTConfigPage::Combo(int field) const {
    // Gives null for an index outside 0 to kFieldCount - 1. The check comes first because a
    // negative number would become a huge one in the cast.
    return field >= 0 && field < VtConfigModel::kFieldCount ? combos_[static_cast<size_t>(field)] : nullptr;
}

void CVTConfigPage::ShowChoices() {
    for (size_t i = 0; i < combos_.size(); ++i)
        combos_[i]->setCurrentIndex(model_->Choices()[i]);
}

void CVTConfigPage::TakeChoices() {
    for (size_t i = 0; i < combos_.size(); ++i)
        model_->Choose(static_cast<int>(i), combos_[i]->currentIndex());
}

void CVTConfigPage::OnGetConfigResponse(const PS_Trc_Prim& record) {
    // A record the model does not accept leaves the combos alone, and with them any choice the
    // user has not applied yet.
    if (model_->OnResponse(record))
        ShowChoices();
}

void CVTConfigPage::OnApply() {
    // The combos have no change handlers, so the model learns the user's choices only here and
    // must take them before it applies.
    TakeChoices();
    model_->Apply();
}

void CVTConfigPage::OnReset() {
    model_->ResetChoices();
    model_->RequestConfig();
    // Shows the reset choices at once. The target's own values follow when its response is
    // handled.
    ShowChoices();
}
