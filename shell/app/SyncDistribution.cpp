/*
 * Turns one raw sync record into a token and hands that same token to the document's views and to
 * the windows outside its tables. OnSyncRecord decides whether there is anything to do and parses;
 * Distribute then works through the tables and functions one after another, and an absent table or
 * unset function only drops its own step. Nothing is kept between calls, so the order of the
 * offers is the order of the statements in Distribute.
 */
#include "SyncDistribution.h"

#include <climits>
#include <vector>

#include "CSyncSwitch.h"
#include "PsModuleTable.h"
#include "ViewIndexMaps.h"

namespace {
constexpr int32_t kInfoViewKey = 1;
constexpr int32_t kFirstSysResultKey = 100;

// A null view fails the cast just as a view of another type does, so callers need not test for
// either.
void Offer(const DocumentView* view, const SyncToken_Struct& token) {
    // The views' tables hold them as the core sees them.
    if (auto* receiver = dynamic_cast<SyncTokenReceiver*>(const_cast<DocumentView*>(view)))
        receiver->OnSyncToken(token);
}

void OfferFrame(const SyncFrame& frame, const SyncToken_Struct& token) {
    // An empty std::function throws when called, so sync is tested along with the two flags.
    if (frame.exists && frame.visible && frame.sync)
        frame.sync(token);
}

// The table's views first copied: a view may close while another moves.
template <class Map, class Get> std::vector<const DocumentView*> ViewsOf(const Map& entries, Get get) {
    std::vector<const DocumentView*> views;
    for (const auto& [key, entry] : entries) {
        if (const DocumentView* view = get(key, entry))
            views.push_back(view);
    }
    return views;
}
} // namespace

int SyncDistribution::OnSyncRecord(const SyncViewTables* tables, bool syncViews, const SyncOtherViews& others,
                                   size_t length, const uint8_t* record) {
    if (!tables)
        return 0;
    if (!syncViews)
        return 1;
    SyncToken_Struct token;
    CSyncSwitch::ParseBuffer(token, length, record);
    Distribute(*tables, others, token);
    return 1;
}

void SyncDistribution::Distribute(const SyncViewTables& tables, const SyncOtherViews& others,
                                  const SyncToken_Struct& token) {
    const auto plain = [](int32_t, const auto& entry) -> const DocumentView* { return entry.view; };
    if (tables.l1) {
        for (const DocumentView* view : ViewsOf(tables.l1->Entries(), plain))
            Offer(view, token);
    }
    if (tables.ps) {
        const auto window = [](int32_t, const PSModuleEntry& entry) -> const DocumentView* { return entry.window; };
        for (const DocumentView* view : ViewsOf(tables.ps->Entries(), window))
            Offer(view, token);
    }
    // c: the SYS table's keys with the information view's key among them.
    std::vector<const DocumentView*> sysViews;
    const DocumentView* info = tables.states ? tables.states->GetView(kInfoViewKey) : nullptr;
    bool infoDone = info == nullptr;
    // Puts the information view in front of the first key above 1, even when that key itself is
    // filtered out. Keys 0, 5, 100 give key 0, information view, key 100: the view goes in at 5,
    // and 5 is then dropped. This relies on the entries coming in ascending key order.
    const auto addInfoBefore = [&](int32_t key) {
        if (!infoDone && key > kInfoViewKey) {
            sysViews.push_back(info);
            infoDone = true;
        }
    };
    if (tables.sys) {
        for (const auto& [key, entry] : tables.sys->Entries()) {
            addInfoBefore(key);
            if (entry.view && (key == 0 || key >= kFirstSysResultKey))
                sysViews.push_back(entry.view);
        }
    }
    // Places the information view last when there is no SYS table or no key above 1; otherwise
    // infoDone makes this call do nothing.
    addInfoBefore(INT32_MAX);
    for (const DocumentView* view : sysViews)
        Offer(view, token);
    OfferFrame(others.comments, token);
    OfferFrame(others.gdiSnapshot, token);
    OfferFrame(others.mscChart, token);
    if (tables.l2Copro) {
        for (const DocumentView* view : ViewsOf(tables.l2Copro->Entries(), plain))
            Offer(view, token);
    }
    if (others.busMonitor)
        others.busMonitor(token);
    if (others.loadAnalysis)
        others.loadAnalysis(token);
    if (others.softwareTrace)
        others.softwareTrace(token);
}
