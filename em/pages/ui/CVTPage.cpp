/*
 * Shows the state of a video call as text boxes, two multiplex grids and a set of bar and rate
 * charts. The page owns the chart objects, while the panes that draw them are child widgets
 * holding plain pointers to them. Refresh copies the decoder's values under its lock, feeds the
 * copy to the model and the charts, and then fills the widgets and asks for a repaint. MakeCharts
 * replaces all charts, both at construction and after "Reset All", so a pane must be given its new
 * chart before the old one is destroyed.
 */
#include "CVTPage.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "ACriticalSection.h"
#include "CGraph.h"
#include "EMInfoDecoder.h"
#include "EmChartPane.h"
#include "EmForm.h"

namespace {

const std::vector<EmGroupLayout>& VtLayout() {
    // Built once by the lambda on first use. It needs code rather than a plain table because the
    // channel groups come from the model's channel list and are placed between the first group and
    // the rest.
    static const std::vector<EmGroupLayout> groups = [] {
        std::vector<EmGroupLayout> g = {
            {"",
             0,
             {{"Call state", {VtStatusModel::kCallState}},
              {"Master / Slave Status", {VtStatusModel::kMasterSlave}},
              {"Retransmission protocol", {VtStatusModel::kRetransmission}},
              {"RoundTripDelay", {VtStatusModel::kRoundTripDelay}},
              {"VT_adm_mem_max_used", {VtStatusModel::kAdmMemMaxUsed}}},
             1},
        };
        for (const VtStatusModel::ChannelBoxes& c : VtStatusModel::Channels()) {
            EmGroupLayout channel{c.title,
                                  0,
                                  {{"lcn", {c.lcn}},
                                   {"is_chan_duplex", {c.duplex}},
                                   {"codec_type", {c.codec}},
                                   {"forward_al", {c.forwardAl}},
                                   {"max_sdu_size", {c.maxSdu}}},
                                  2};
            // An id of 0 means that the channel has no resolution box, so the field is left out
            // instead of being tied to box 0.
            if (c.resolution)
                channel.fields.push_back({"resolution_choice", {c.resolution}});
            g.push_back(channel);
        }
        const std::vector<EmGroupLayout> rest = {
            {"Incoming CRC errors", 0, {{"Audio", {1463}}, {"Video", {1478}}}, 2},
            {"raAdd() fails", 0, {{"Num", {1479}}}, 2},
            {"Incoming control", 0, {{"crc_errors", {1520}}, {"total_packets", {1521}}}, 2},
            {"VT_CSR", 0, {{"DL_Q_frame_num", {1480}}, {"UL_Q_frame_num", {1481}}}, 2},
            {"VT_MED", 0, {{"DL_Q_frame_num", {1482}}, {"DL_Q_state", {1483}}}, 2},
            {"Incoming Mux table", 1, {}, 1},
            {"Outgoing Mux table", 1, {}, 1},
            {"Command", 1, {}, 1},
            {"Response", 1, {}, 1},
            {"Duplicates (Command)", 1, {}, 1},
            {"Duplicates (Response)", 1, {}, 1},
            {"VT_DL_Video",
             2,
             {{"frame_num", {1464}}, {"frame_size", {1484}}, {"I_frame_num", {1485}}, {"P_frame_num", {1465}}},
             2},
            {"VT_UL_Video", 2, {{"frame_num", {1500}}, {"frame_size", {1501}}}, 2},
            {"VT_UL_Video_Drop", 2, {{"drop_frame_num", {1502}}, {"drop_frame_size", {1503}}}, 2},
            {"VT_DL_Audio", 2, {{"frame_num", {1486}}, {"frame_size", {1487}}}, 2},
            {"VT_UL_Audio", 3, {{"frame_num", {1496}}, {"frame_size", {1497}}}, 2},
            {"VT_UL_Audio_Drop", 3, {{"drop_frame_num", {1498}}, {"drop_frame_size", {1499}}}, 2},
            {"VT_DL_CSR", 3, {{"num", {1504}}, {"size", {1505}}}, 2},
            {"VT_UL_CSR", 3, {{"num", {1506}}, {"size", {1507}}}, 2},
        };
        // The groups without fields in this list are not left empty: they are frames for the grids
        // and charts that the constructor adds by title.
        g.insert(g.end(), rest.begin(), rest.end());
        return g;
    }();
    return groups;
}

} // namespace

CVTPage::CVTPage(int pageKind, QWidget* parent)
    : EmPage(pageKind, EmPageOptionsOfSize(820, 500), parent) {
    setObjectName(QStringLiteral("CVTPage"));
    // Comes before the grids, panes and button, since these are put into groups that the form
    // creates.
    form_ = std::make_unique<EmForm>(Content(), VtLayout());
    for (const auto& [id, edit] : form_->Edits())
        edit->setReadOnly(true);

    resetAll_ = new QPushButton(QStringLiteral("Reset All"));
    resetAll_->setObjectName(QStringLiteral("button%1").arg(VtStatusModel::kResetAllButton));
    // The empty title is the one of the first group, the one with the call state.
    form_->AddToGroup(QString(), resetAll_);
    connect(resetAll_, &QPushButton::clicked, this, [this] { OnResetAll(); });

    incomingMux_ = MakeEmGrid(VtStatusModel::kIncomingMuxGrid, VtStatusModel::kMuxRows, VtStatusModel::kMuxColumns,
                              0, 0, nullptr);
    outgoingMux_ = MakeEmGrid(VtStatusModel::kOutgoingMuxGrid, VtStatusModel::kMuxRows, VtStatusModel::kMuxColumns,
                              0, 0, nullptr);
    // Keeps the grids at a usable height when the other groups compete for the space.
    for (QTableWidget* grid : {incomingMux_, outgoingMux_})
        grid->setMinimumHeight(80);
    form_->AddToGroup(QStringLiteral("Incoming Mux table"), incomingMux_);
    form_->AddToGroup(QStringLiteral("Outgoing Mux table"), outgoingMux_);

    for (size_t i = 0; i < barWidgets_.size(); ++i) {
        // Entry i of the model's chart list describes pane i, and its title names the group that
        // receives the pane. A title changed in only one of the two places would break that match.
        const VtStatusModel::ChartBox& box = VtStatusModel::BarCharts()[i];
        barWidgets_[i] = new EmChartPane;
        barWidgets_[i]->setObjectName(QStringLiteral("chart%1").arg(box.id));
        barWidgets_[i]->setMinimumSize(150, 100);
        form_->AddToGroup(QString::fromUtf8(box.title), barWidgets_[i], 1);
    }
    for (size_t i = 0; i < rateWidgets_.size(); ++i) {
        const VtStatusModel::ChartBox& box = VtStatusModel::RateCharts()[i];
        // The unit label is added ahead of the pane, so it precedes the chart in the group.
        form_->AddToGroup(QString::fromUtf8(box.title), new QLabel(QStringLiteral("Kbps")));
        rateWidgets_[i] = new EmChartPane;
        rateWidgets_[i]->setObjectName(QStringLiteral("chart%1").arg(box.id));
        rateWidgets_[i]->setMinimumSize(180, 110);
        form_->AddToGroup(QString::fromUtf8(box.title), rateWidgets_[i], 1);
    }
    // Needs the panes made in the two loops above, because it hands each of them its chart.
    MakeCharts();
    FinishSetUp();
}

CVTPage::~CVTPage() {
    // The body runs before the members are destroyed, so the charts still exist here and can be
    // emptied.
    for (auto& chart : bars_)
        chart->RemoveAll();
    for (auto& chart : rates_)
        chart->RemoveAll();
}

CGraph* CVTPage::BarChart(int index) const {
    // Gives null for an index out of range, so with kBarCharts charts the last valid index is
    // kBarCharts - 1.
    return index >= 0 && index < VtStatusModel::kBarCharts ? bars_[static_cast<size_t>(index)].get() : nullptr;
}

CGraph* CVTPage::RateChart(int index) const {
    return index >= 0 && index < VtStatusModel::kRateCharts ? rates_[static_cast<size_t>(index)].get() : nullptr;
}

void CVTPage::MakeCharts() {
    // The tables are copied out under the decoder's lock, so the charts can be built after it is
    // released. Without a decoder the copy stays zeroed and the bar charts get a null mark
    // instead.
    std::array<VtXsrpTable, VtStatusModel::kBarCharts> tables{};
    const EMInfoDecoder* decoder = CurrentDecoder();
    if (decoder)
        decoder->WithGroups([&tables](const EmValueGroups& g) { tables = g.vt.xsrpTables; });
    for (size_t i = 0; i < bars_.size(); ++i) {
        auto chart = VtStatusModel::MakeBarChart(decoder ? &tables[i].mark : nullptr);
        // The pane is switched to the new chart first. The assignment below then destroys the old
        // one, which the pane no longer points to. Moving the unique_ptr does not change the
        // object's address, so the pane's pointer stays good.
        barWidgets_[i]->SetChart(chart.get());
        bars_[i] = std::move(chart);
    }
    for (size_t i = 0; i < rates_.size(); ++i) {
        auto chart = VtStatusModel::MakeRateChart();
        rateWidgets_[i]->SetChart(chart.get());
        rates_[i] = std::move(chart);
    }
}

void CVTPage::Refresh() {
    const EMInfoDecoder* decoder = CurrentDecoder();
    if (!decoder)
        return;
    // One copy of the values under the decoder's lock: the splitter thread
    // writes them while the page reads.
    VtEmGroups vt;
    decoder->WithGroups([&vt](const EmValueGroups& g) { vt = g.vt; });
    // The rings are copied as well, so that all rate charts of one refresh draw from the same
    // data.
    const VtRings rings = decoder->CopyVtRings();

    model_.Refresh(vt);
    // Index i links a chart to its table here just as in MakeCharts, so both loops must keep the
    // same order.
    for (size_t i = 0; i < bars_.size(); ++i)
        VtStatusModel::UpdateBarChart(*bars_[i], vt.xsrpTables[i]);
    for (size_t i = 0; i < rates_.size(); ++i)
        VtStatusModel::UpdateRateChart(*rates_[i], rings, static_cast<int>(i));
    form_->Apply(model_.Values());
    ApplyEmGrid(incomingMux_, model_.IncomingMux());
    ApplyEmGrid(outgoingMux_, model_.OutgoingMux());
    // The charts changed without their panes knowing, so each pane is told to repaint. update()
    // only schedules this, and the drawing happens later in the event loop.
    for (EmChartPane* w : barWidgets_)
        w->update();
    for (EmChartPane* w : rateWidgets_)
        w->update();
}

void CVTPage::OnResetAll() {
    if (EMInfoDecoder* decoder = CurrentDecoder()) {
        // One guard spans both resets, so a thread that takes the same lock cannot write between
        // them. It ends with the block, before the decoder is read again below.
        ALockGuard guard(decoder->Lock());
        decoder->ResetVtValues();
        decoder->ResetVtRings();
    }
    // Follows the reset so that the bar charts take their marks from the cleared values. This also
    // runs without a decoder, and then the charts are simply made anew.
    MakeCharts();
    Refresh();
}
