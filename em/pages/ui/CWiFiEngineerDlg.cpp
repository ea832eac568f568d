/*
 * Provides tabbed sheets of WiFi pages and the dialog that hosts one of them. A sheet owns one
 * clock, and each tick updates only the page in front; a tab change triggers the same update. The
 * dialog creates its sheet in OnInitDialog, and on closing it stops the clock, releases the pages'
 * holds and then notifies its owner. The voice sheet also keeps one session number, which its
 * pages read through a shared pointer.
 */
#include "CWiFiEngineerDlg.h"

#include <QVBoxLayout>

#include "CWiFiPages.h"
#include "CWiFiVoicePages.h"
#include "WiFiPageRules.h"

// ------------------------------------------------------------ sheets

WiFiSheet::WiFiSheet(QWidget* parent) : QTabWidget(parent) {
    clock_.setInterval(kRefreshMs);
    QObject::connect(&clock_, &QTimer::timeout, this, [this] { OnTimer(); });
    clock_.start();
    // A newly shown tab is up to date at once.
    QObject::connect(this, &QTabWidget::currentChanged, this, [this] { OnTimer(); });
}

void WiFiSheet::AddPage(WiFiPage* page, const char* title) {
    addTab(page, QString::fromLatin1(title));
}

WiFiPage* WiFiSheet::Page(int i) const {
    // Gives null for an index without a tab, such as the -1 of an empty sheet, and for a widget
    // that is not a WiFiPage. Callers have to check for it.
    return dynamic_cast<WiFiPage*>(widget(i));
}

void WiFiSheet::OnTimer() {
    if (WiFiPage* page = Page(currentIndex()))
        page->OnTimer();
}

void WiFiSheet::Stop() {
    clock_.stop();
    // Stopping the clock ends the ticks, and blocking the sheet's signals cuts the other way into
    // OnTimer, a change of the current tab.
    blockSignals(true);
}

void WiFiSheet::ReleaseHolds() {
    // Goes through all tabs and not just the current one, since a hidden page may still have a
    // hold.
    for (int i = 0; i < count(); ++i)
        if (WiFiPage* page = Page(i))
            page->ReleaseHolds();
}

CWiFiEngineerSheet::CWiFiEngineerSheet(WiFiEngineerDB* db, const WiFiDialogLinks& links, QWidget* parent)
    : WiFiSheet(parent) {
    auto* bss = new CWiFi_BSSInfoPage(db);
    bss->IntervalEdit()->store = links.storeInterval;
    bss->IntervalEdit()->message = links.message;
    // Must stay the first tab, because RefreshTimerInterval looks for this page at index 0.
    AddPage(bss, "BSS Info");
    AddPage(new CWiFi_StatisticSUPCPage(db), "SUPC / WEP Statistics");
    AddPage(new CWiFi_StatisticRxPage(db), "HW / Connection / Rx Statistics");
    AddPage(new CWiFi_StatePage(db), "MAC State/PS State");
    AddPage(new CWiFi_RatePage(db), "Radio State/TX Rate");
    // "&&": the tab shows one ampersand.
    AddPage(new CWiFi_RSSIPage(db), "RSSI&&SQ/Message Queue Size");
    AddPage(new CWiFi_TxQueuePage(db), "TX QueueSize");
    AddPage(new CWiFi_TxExQueuePage(db), "TX ExQueueSize");
}

void CWiFiEngineerSheet::RefreshTimerInterval() {
    if (auto* bss = dynamic_cast<CWiFi_BSSInfoPage*>(Page(0)))
        bss->RefreshTimerInterval();
}

int32_t CWiFiVoiceDriverSheet::s_nCurrentSession = 0;

CWiFiVoiceDriverSheet::CWiFiVoiceDriverSheet(WiFiEngineerDB* db, const WiFiDialogLinks& links, QWidget* parent)
    : WiFiSheet(parent) {
    // The number is static and outlives a sheet, so a new sheet starts again at session 0.
    s_nCurrentSession = 0;
    // Lets a page change the session through the sheet, so the tab titles change along with the
    // number. The jitter pages get only the pointer and just follow it.
    auto choose = [this](int32_t session) { SetSession(session); };
    auto* events = new CWiFi_VoiceDriver_EventPage(db, &s_nCurrentSession, choose);
    events->IntervalEdit()->store = links.storeInterval;
    events->IntervalEdit()->message = links.message;
    AddPage(events, "VoRTP Session Activity");
    AddPage(new CWiFi_VoiceDriver_ULPage(db, &s_nCurrentSession, choose), "VoRTP Uplink Traffic");
    AddPage(new CWiFi_VoiceDriver_DLPage(db, &s_nCurrentSession, choose), "VoRTP Downlink Traffic");
    AddPage(new CWiFi_VoiceDriver_Jitter2Page(db, &s_nCurrentSession), "Jitter Time");
    AddPage(new CWiFi_VoiceDriver_Jitter1Page(db, &s_nCurrentSession), "Jitter Depth / Others");
    // Called after the pages are added, because titles can be set only on tabs that exist.
    SetSession(s_nCurrentSession);
}

void CWiFiVoiceDriverSheet::SetSession(int32_t session) {
    s_nCurrentSession = session;
    const auto titles = WiFiVoiceTabTitles(session);
    // Tab 0 keeps its title. Tab 1 takes titles[0] and so on up to tab 4 with titles[3], and the
    // count check covers a sheet with fewer tabs.
    for (int t = 1; t <= 4 && t < count(); ++t)
        setTabText(t, QString::fromStdString(titles[static_cast<size_t>(t - 1)]));
}

void CWiFiVoiceDriverSheet::RefreshTimerInterval() {
    if (auto* events = dynamic_cast<CWiFi_VoiceDriver_EventPage*>(Page(0)))
        events->RefreshTimerInterval();
}

// ------------------------------------------------------------ dialogs

WiFiDialog::WiFiDialog(QWidget* parent, const char* name, const char* title) : QDialog(parent) {
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(QString::fromLatin1(title));
    setModal(false);
    resize(980, 720);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void WiFiDialog::OnInitDialog() {
    // Deleting the old sheet also takes it out of the layout, so a repeated call replaces the
    // sheet instead of stacking a second one.
    delete sheet_;
    sheet_ = MakeSheet(db_, links_);
    layout()->addWidget(sheet_);
}

void WiFiDialog::RefreshTimerInterval() {
    if (sheet_)
        sheet_->RefreshTimerInterval();
}

void WiFiDialog::Detach() {
    if (sheet_) {
        // The clock stops before the holds are released, so no tick reaches a page afterwards. The
        // sheet itself stays in place.
        sheet_->Stop();
        sheet_->ReleaseHolds();
    }
}

// Accepting, rejecting and closing the window all end here in Qt, so the clean-up sits in one
// place. The owner's callback, if set, runs last.
void WiFiDialog::done(int result) {
    Detach();
    QDialog::done(result);
    if (links_.onClose)
        links_.onClose();
}
