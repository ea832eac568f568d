/*
 * Shows the simulators and network simulators held in choice_, and on OK writes the picks back
 * there. A network simulator is optional; when one is picked and its window is found by title,
 * that window is sent the main window's handle and the simulator's name. The selection, not the
 * current row, decides what counts as picked, so a list with nothing selected gives an empty
 * string.
 */
#include "CSelectHalvexDlg.h"

#include <QLabel>
#include <QListWidget>

#include <sstream>

#include "LinkDialogSupport.h"
#include "PeerWindows.h"

namespace {
QListWidget* MakeList(QWidget* parent, int id, const char* label, int y) {
    auto* text = new QLabel(QString::fromLatin1(label), parent);
    text->setGeometry(10, y, 360, 20);
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::number(id));
    list->setGeometry(10, y + 22, 360, 90);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// Fills the list and selects the last entry containing name; -1 when none does.
int FillAndFind(QListWidget* list, const std::vector<std::string>& names, const std::string& name) {
    list->clear();
    int found = -1;
    // An empty name is not searched for: find would report it at position 0 of every entry and the
    // last one would be selected.
    for (size_t i = 0; i < names.size(); ++i) {
        list->addItem(QString::fromStdString(names[i]));
        if (!name.empty() && names[i].find(name) != std::string::npos)
            found = static_cast<int>(i);
    }
    return found;
}

void Select(QListWidget* list, int row) {
    list->setCurrentRow(row);
    if (row < 0)
        list->clearSelection();
}

std::string SelectedText(const QListWidget* list) {
    const auto items = list->selectedItems();
    return items.isEmpty() ? std::string() : items.front()->text().toStdString();
}
} // namespace

CSelectHalvexDlg::CSelectHalvexDlg(SimulatorChoice& choice, uint32_t mainWindowHandle, QWidget* parent,
                                   const std::string& peerFolder)
    : LinkDialog(parent), choice_(choice), mainWindowHandle_(mainWindowHandle), peerFolder_(peerFolder) {
    setWindowTitle(QStringLiteral("Select KVN Simulator"));
    simulators_ = MakeList(this, IDC_SIMULATORS, "Please select a KVN simulator to connect:", 10);
    networkSimulators_ =
        MakeList(this, IDC_NETWORK_SIMULATORS, "Please select a Quadle to register: (If necessary)", 130);
    AddDialogButton(this, 1, "OK", 205, 255);
    AddDialogButton(this, 2, "Cancel", 290, 255);
    setFixedSize(380, 293);
}

QListWidget* CSelectHalvexDlg::List(int id) const {
    return findChild<QListWidget*>(QString::number(id));
}

void CSelectHalvexDlg::OnInitDialog() {
    const int simulator = FillAndFind(simulators_, choice_.simulators, choice_.simulatorName);
    // Without a match the first simulator is preselected; the network list stays unselected, so
    // that OK alone registers nothing.
    Select(simulators_, simulator >= 0 ? simulator : (simulators_->count() > 0 ? 0 : -1));
    Select(networkSimulators_,
           FillAndFind(networkSimulators_, choice_.networkSimulators, choice_.networkSimulatorName));
}

void CSelectHalvexDlg::accept() {
    choice_.choiceMade = true;
    choice_.simulatorName = SelectedText(simulators_);
    const std::string network = SelectedText(networkSimulators_);
    if (!network.empty()) {
        std::istringstream words(network);
        std::string first, second;
        // A title of three words A B C stores B, and a one-word title is stored whole. FillAndFind
        // later looks for the stored part inside the entries.
        words >> first >> second;
        choice_.networkSimulatorName = second.empty() ? network : second;
        PeerWindow peer;
        if (FindPeerWindowByTitle(network, &peer, peerFolder_)) {
            // The handle travels as four bytes, lowest first: 0x12345678 goes out as 78 56 34 12.
            CopyDataMessage handle{3, {}};
            for (int i = 0; i < 4; ++i)
                handle.data.push_back(static_cast<uint8_t>(mainWindowHandle_ >> (8 * i)));
            CopyDataMessage name{4, {}};
            name.data.assign(choice_.simulatorName.begin(), choice_.simulatorName.end());
            // The closing zero byte is part of the data, so an empty name still sends one byte.
            name.data.push_back(0);
            SendCopyData(peer, {handle, name});
        }
    }
    QDialog::accept();
}
