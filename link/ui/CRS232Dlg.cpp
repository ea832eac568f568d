/*
 * Edits eight connection settings through two sets of members: values as loaded by Init, and list
 * rows (the members ending in Sel_) that mirror the controls. OnInitDialog fills the port lists,
 * turns stored ports into rows and applies the first rule. After that a change of port runs
 * ApplyPortRule and a change of mode runs OnModeChanged; both read the controls first, then adjust
 * what is enabled, selected or shown. refreshing_ silences these handlers while code sets the
 * controls. accept turns rows back into values and writes them out.
 */
#include "CRS232Dlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <utility>

#include "ConnectionSettings.h"
#include "LinkDialogSupport.h"
#include "SerialPorts.h"
#include "UsbPortLocator.h"

namespace {
// Layout: row labels, the PS column, the L1 panel, then OK and Cancel.
constexpr int kLabelX = 10, kLabelW = 90;
// Columns stand 10 pixels apart: 105 + 190 + 10 = 305 and 305 + 190 + 10 = 505. Hiding the L1
// column therefore moves the buttons by 505 - 305 = 200.
constexpr int kPsX = 105, kL1X = 305, kColumnW = 190;
constexpr int kButtonX = 505, kButtonW = 80;
constexpr int kRowH = 24, kHeight = 195;
constexpr int kRowY[] = {35, 65, 95, 125, 155}; // port, baud, flow, GPS port, mode

QComboBox* MakeCombo(QWidget* parent, int id, int x, int row) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::number(id));
    combo->setGeometry(x, kRowY[row], kColumnW, kRowH);
    return combo;
}

void MakeLabel(QWidget* parent, const char* text, int row) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setGeometry(kLabelX, kRowY[row], kLabelW, kRowH);
}

} // namespace

CRS232Dlg::CRS232Dlg(UsbPortLocator* locator, QWidget* parent)
    : LinkDialog(parent), locator_(locator ? locator : &UsbPortLocator::Instance()) {
    setWindowTitle(QStringLiteral("PORT"));
    MakeLabel(this, "Port :", 0);
    MakeLabel(this, "Baud rate :", 1);
    MakeLabel(this, "Flow control :", 2);
    MakeLabel(this, "GPS port :", 3);
    MakeLabel(this, "Conn. mode :", 4);
    psHeading_ = new QLabel(QStringLiteral("PS"), this);
    psHeading_->setObjectName(QString::number(IDC_PS_HEADING));
    psHeading_->setGeometry(kPsX, 10, kColumnW, kRowH);
    l1Heading_ = new QLabel(QStringLiteral("L1"), this);
    l1Heading_->setObjectName(QString::number(IDC_L1_HEADING));
    l1Heading_->setGeometry(kL1X, 10, kColumnW, kRowH);

    port_ = MakeCombo(this, IDC_PORT, kPsX, 0);
    baud_ = MakeCombo(this, IDC_BAUD, kPsX, 1);
    flow_ = MakeCombo(this, IDC_FLOW, kPsX, 2);
    gps_ = MakeCombo(this, IDC_GPS_PORT, kPsX, 3);
    mode_ = MakeCombo(this, IDC_CONN_MODE, kPsX, 4);
    l1Port_ = MakeCombo(this, IDC_L1_PORT, kL1X, 0);
    l1Baud_ = MakeCombo(this, IDC_L1_BAUD, kL1X, 1);
    l1Flow_ = MakeCombo(this, IDC_L1_FLOW, kL1X, 2);
    for (QComboBox* combo : {baud_, l1Baud_}) {
        for (const int rate : kBaudRates)
            combo->addItem(QString::number(rate));
    }
    for (QComboBox* combo : {flow_, l1Flow_}) {
        combo->addItem(QStringLiteral("Hardware"));
        combo->addItem(QStringLiteral("Software"));
    }

    ok_ = AddDialogButton(this, 1, "&OK", kButtonX, kRowY[0]);
    cancel_ = AddDialogButton(this, 2, "&Cancel", kButtonX, kRowY[1]);
    setFixedSize(kButtonX + kButtonW + 10, kHeight);

    connect(port_, &QComboBox::currentIndexChanged, this, [this] {
        if (!refreshing_)
            ApplyPortRule();
    });
    connect(mode_, &QComboBox::currentIndexChanged, this, [this] {
        if (!refreshing_)
            OnModeChanged();
    });
}

QComboBox* CRS232Dlg::Combo(int id) const {
    return findChild<QComboBox*>(QString::number(id));
}

void CRS232Dlg::Init(int* psPort, int* l1Port, int* psBaud, int* l1Baud, int* psFlow, int* l1Flow,
                     int* gpsPort, int* connectionMode) {
    psPortOut_ = psPort;
    l1PortOut_ = l1Port;
    psBaudOut_ = psBaud;
    l1BaudOut_ = l1Baud;
    psFlowOut_ = psFlow;
    l1FlowOut_ = l1Flow;
    gpsPortOut_ = gpsPort;
    modeOut_ = connectionMode;
    // Baud rates and flow control become rows at once because their lists are filled in the
    // constructor; the ports stay numbers until OnInitDialog fills the port lists. A null pointer
    // gives -1, which shows as no selection.
    baudSel_ = psBaud ? BaudRateIndex(*psBaud) : -1;
    l1BaudSel_ = l1Baud ? BaudRateIndex(*l1Baud) : -1;
    flowSel_ = psFlow ? FlowControlIndex(*psFlow) : -1;
    l1FlowSel_ = l1Flow ? FlowControlIndex(*l1Flow) : -1;
    psPortValue_ = psPort ? *psPort : 0;
    l1PortValue_ = l1Port ? *l1Port : -1;
    gpsPortValue_ = gpsPort ? *gpsPort : -1;
    storedMode_ = connectionMode ? *connectionMode : 0;
}

void CRS232Dlg::Init(ConnectionSettings& s) {
    Init(&s.comPort, &s.l1ComPort, &s.baudRate, &s.l1BaudRate, &s.flowControl, &s.l1FlowControl,
         &s.gpsComPort, &s.connMode);
}

int CRS232Dlg::FillPortList(QComboBox* combo, bool autoConnect, const std::vector<int>& ports, int& stored,
                            int fallback) {
    combo->clear();
    if (autoConnect)
        combo->addItem(QStringLiteral("USB Auto Connect"), 0);
    combo->addItem(QStringLiteral("None"), -1);
    FillComPortCombo(combo, ports, locator_);
    const int selection = combo->findData(stored);
    if (selection >= 0)
        return selection;
    stored = fallback;
    return 0;
}

void CRS232Dlg::OnInitDialog() {
    // Clearing and filling the lists fires index changes; without the flag the rules would run on
    // half-filled lists and overwrite the selections.
    refreshing_ = true;
    std::vector<int> ports = PortsForLists(*locator_);

    std::vector<int> psPorts = ports;
    // Only the copy loses port 0; the L1 and GPS lists have no auto-connect entry to clash with it
    // and use the full list.
    psPorts.erase(std::remove(psPorts.begin(), psPorts.end(), 0), psPorts.end());
    portSel_ = FillPortList(port_, true, psPorts, psPortValue_, 0);
    l1PortSel_ = FillPortList(l1Port_, false, ports, l1PortValue_, ports.front());
    gpsSel_ = FillPortList(gps_, false, ports, gpsPortValue_, -1);

    // Measured with the panel still shown: once it is hidden, OK stands at the panel's own x and
    // the difference would be 0.
    panelDistance_ = ok_->x() - l1Port_->x();

    mode_->clear();
    for (const char* name : kConnectionModeNames)
        mode_->addItem(QString::fromLatin1(name));
    if (storedMode_ < 0)
        storedMode_ = 0;
    modeSel_ = storedMode_;
    RefreshControls();
    refreshing_ = false;
    if (modeSel_ != kConnModeSplitL1Ps)
        ShowL1Panel(false);
    if (modeSel_ >= kConnModeSmartPhoneMd1 && modeSel_ <= kConnModeKivaMd2)
        ApplyModeRule();
    else
        ApplyPortRule();
}

std::array<std::pair<QComboBox*, int*>, 8> CRS232Dlg::Bindings() {
    return {{{port_, &portSel_},
             {baud_, &baudSel_},
             {flow_, &flowSel_},
             {gps_, &gpsSel_},
             {mode_, &modeSel_},
             {l1Port_, &l1PortSel_},
             {l1Baud_, &l1BaudSel_},
             {l1Flow_, &l1FlowSel_}}};
}

void CRS232Dlg::ReadControls() {
    for (auto& [combo, selection] : Bindings())
        *selection = combo->currentIndex();
}

void CRS232Dlg::RefreshControls() {
    // Keeps the outer state, so the call from OnInitDialog does not lift the guard early.
    const bool was = refreshing_;
    refreshing_ = true;
    for (auto& [combo, selection] : Bindings())
        combo->setCurrentIndex(*selection >= 0 && *selection < combo->count() ? *selection : -1);
    refreshing_ = was;
}

void CRS232Dlg::ApplyModeRule() {
    const int mode = mode_->currentIndex();
    const bool smartPhone = mode >= kConnModeSmartPhoneMd1 && mode <= kConnModeSmartPhoneExtMd2;
    const bool kiva = mode == kConnModeKivaMd1 || mode == kConnModeKivaMd2;
    // Smartphone modes lock all four controls; the two Kiva modes lock only the port lists and
    // leave baud rate and flow control open.
    port_->setEnabled(!smartPhone && !kiva);
    gps_->setEnabled(!smartPhone && !kiva);
    baud_->setEnabled(!smartPhone);
    flow_->setEnabled(!smartPhone);
}

// Runs on opening too, except for the mode range that OnInitDialog hands to ApplyModeRule, so the
// stored PS flow control is then replaced by the one chosen here for the port.
void CRS232Dlg::ApplyPortRule() {
    ReadControls();
    const bool autoEntry = portSel_ == 0;
    int port = CurrentItemData(port_);
    // "None" is tested as port 0, yet is not taken for the auto-connect entry, which is told by
    // its row.
    if (port == -1)
        port = 0;
    if (autoEntry || locator_->IsAutoConnectPort(port)) {
        baud_->setEnabled(false);
        flow_->setEnabled(false);
        flowSel_ = 0;
        if (autoEntry) {
            // RefreshControls will show this mode with the handlers silenced, so OnModeChanged
            // does not run and the panel must be hidden here.
            modeSel_ = kConnModeNone;
            ShowL1Panel(false);
        }
    } else {
        baud_->setEnabled(true);
        flow_->setEnabled(true);
        mode_->setEnabled(true);
        // A pseudo-terminal (a simulated target) passes every byte: XON and
        // XOFF bytes of the stream would be taken as flow control and lost.
        flowSel_ = IsPseudoTerminalPort(port) ? 0 : 1;
    }
    RefreshControls();
}

void CRS232Dlg::OnModeChanged() {
    ReadControls();
    ShowL1Panel(modeSel_ == kConnModeSplitL1Ps);
    // The mode rule goes first because it may unlock baud rate and flow control, which the port
    // rule then locks again for an auto-connect port.
    ApplyModeRule();
    if (modeSel_ == kConnModeNone)
        ApplyPortRule();
}

void CRS232Dlg::ShowL1Panel(bool show) {
    // Moving and resizing are relative, so a repeated call must do nothing. Hiding moves OK from
    // 505 to 305 and narrows the dialog from 595 to 395; showing reverses it.
    if (show == l1Shown_)
        return;
    l1Shown_ = show;
    for (QWidget* w : std::initializer_list<QWidget*>{psHeading_, l1Heading_, l1Port_, l1Baud_, l1Flow_})
        w->setVisible(show);
    const int shift = show ? panelDistance_ : -panelDistance_;
    ok_->move(ok_->x() + shift, ok_->y());
    cancel_->move(cancel_->x() + shift, cancel_->y());
    setFixedSize(width() + shift, height());
}

void CRS232Dlg::accept() {
    if (psPortOut_ && l1PortOut_ && psBaudOut_ && l1BaudOut_ && psFlowOut_ && l1FlowOut_ && gpsPortOut_ &&
        modeOut_) {
        // The baud, flow, GPS and L1 lists have no handlers of their own, so their rows in the
        // members may be out of date until now.
        ReadControls();
        *psPortOut_ = CurrentItemData(port_);
        *l1PortOut_ = CurrentItemData(l1Port_);
        *gpsPortOut_ = CurrentItemData(gps_);
        *psBaudOut_ = BaudRateAt(baudSel_);
        *l1BaudOut_ = BaudRateAt(l1BaudSel_);
        *psFlowOut_ = FlowControlAt(flowSel_);
        *l1FlowOut_ = FlowControlAt(l1FlowSel_);
        *modeOut_ = modeSel_;
    }
    QDialog::accept();
}
