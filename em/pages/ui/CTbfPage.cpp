/*
 * Sets up two GPRS pages from layout tables. CTbfPage hands its table and two group titles to
 * EmTimeslotFormPage and adds no refresh of its own. CTbfPageNew owns three charts, each drawn by
 * a pane that holds a plain pointer to it; its Refresh updates the model, then the charts, then
 * the boxes.
 */
#include "CTbfPage.h"

#include "CGraph.h"
#include "EMInfoDecoder.h"
#include "EmChartPane.h"
#include "EmTimeslotRadios.h"

namespace {
// Both groups use the same five labels, so the ids separate uplink from downlink. Ids count within
// one page: 1106 is also "nscb" on the serving cell page. The titles must match those the CTbfPage
// constructor passes on.
const std::vector<EmGroupLayout>& TbfLayout() {
    static const std::vector<EmGroupLayout> groups = {
        {"Uplink TBF status",
         0,
         {{"TBF status", {1106}},
          {"Rel cause", {1107}},
          {"Coding scheme", {1194}},
          {"RLC mode", {1193}},
          {"MAC mode", {1110}}},
         1},
        {"Downlink TBF status",
         1,
         {{"TBF status", {1197}},
          {"Rel cause", {1198}},
          {"Coding scheme", {1209}},
          {"RLC mode", {1208}},
          {"MAC mode", {1199}}},
         1},
    };
    return groups;
}

const std::vector<EmGroupLayout>& TbfNewLayout() {
    static const std::vector<EmGroupLayout> groups = {
        {"(M) CS", 0, {{"UL", {TbfNewModel::kUlCodingScheme}}, {"DL", {TbfNewModel::kDlCodingScheme}}}, 2},
        {"BEP level",
         1,
         {{"8PSK_MEANBEP", {TbfNewModel::k8pskMeanBep}}, {"GMSK_MEANBEP", {TbfNewModel::kGmskMeanBep}}},
         2},
        {"Time slot",
         2,
         {{"UL", {TbfNewModel::kUlTimeslotCount}}, {"DL", {TbfNewModel::kDlTimeslotCount}}},
         2},
        {"TBF",
         3,
         {{"TBF mode", {TbfNewModel::kTbfMode}},
          {"UL BSN", {TbfNewModel::kUlBsn}},
          {"DL BSN", {TbfNewModel::kDlBsn}}},
         1},
    };
    return groups;
}
} // namespace

CTbfPage::CTbfPage(int pageKind, QWidget* parent)
    : EmTimeslotFormPage(pageKind, EmPageOptionsOfSize(380, 230), TbfLayout(), "Uplink TBF status",
                         "Downlink TBF status", parent) {
    setObjectName(QStringLiteral("CTbfPage"));
    FinishSetUp();
}

CTbfPageNew::CTbfPageNew(int pageKind, QWidget* parent)
    : EmPage(pageKind, EmPageOptionsOfSize(420, 200), parent),
      form_(Content(), TbfNewLayout(), MakeEmPageDspEdit) {
    setObjectName(QStringLiteral("CTbfPageNew"));
    // Indexed by TbfNewModel::Chart and equal to the first three titles of TbfNewLayout; the "TBF"
    // group gets no chart.
    const char* titles[] = {"(M) CS", "BEP level", "Time slot"};
    for (int c = 0; c < 3; ++c) {
        const auto which = static_cast<TbfNewModel::Chart>(c);
        charts_[c] = TbfNewModel::MakeChart(which);
        auto* pane = new EmChartPane;
        pane->setObjectName(QStringLiteral("chart%1").arg(c));
        pane->setMinimumSize(110, 150);
        pane->SetChart(charts_[c].get());
        panes_[c] = pane;
        form_.AddToGroup(QString::fromLatin1(titles[c]), pane, 1);
    }
    FinishSetUp();
}

// Detaches the panes while the graphs still exist: charts_ frees them after this body, and a pane
// would otherwise keep a pointer to a freed graph.
CTbfPageNew::~CTbfPageNew() {
    for (EmChartPane* pane : panes_)
        if (pane)
            pane->SetChart(nullptr);
}

void CTbfPageNew::Refresh() {
    const EMInfoDecoder* decoder = CurrentDecoder();
    if (!decoder)
        return;
    model_.Refresh(*decoder);
    for (int c = 0; c < 3; ++c) {
        model_.ApplyChart(static_cast<TbfNewModel::Chart>(c), charts_[c].get());
        // The new values went into the graph, not the widget, so the pane is told to repaint.
        panes_[c]->update();
    }
    ApplyEmDspBoxes(form_, model_.Values());
}
