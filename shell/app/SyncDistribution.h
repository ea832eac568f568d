#pragma once
// The main frame's distribution of a "SYNC" record (UM_SYNC_RECORD): the
// record is parsed on a copy and the token offered, in this order, to
//   a. every layer-1 view of the document's layer-1 view table,
//   b. every PS view of the PS view table,
//   c. the system-trace views of the SYS view table with key 0 or 100 and
//      more (keys 2..99 and negative keys move nothing), and the information
//      view, key 1 of the view-state map, at its place among those keys,
//   d. the comment frame, e. the GDI snapshot frame, f. the MSC chart frame,
//      each only while it exists and is visible,
//   g. every view of the layer-2 coprocessor view table,
//   h. the bus-monitor views,
//   i. the load analysis's timeline,
//   j. the software trace's timeline.
// Table views move whether visible or not; a window of a table that does
// not follow tokens (not a SyncTokenReceiver) is passed over. The sender
// stays where it is through its own sync-busy flag.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "TraceSyncToken.h"

class L1ViewIndexMap;
class PSModuleTable;
class ViewIndexMap;
class ViewStateMap;

// The document's view tables (null: a table the document does not have).
struct SyncViewTables {
    const L1ViewIndexMap* l1 = nullptr;
    const PSModuleTable* ps = nullptr;
    const ViewIndexMap* sys = nullptr;
    const ViewStateMap* states = nullptr;
    const ViewIndexMap* l2Copro = nullptr;
};

// A frame outside the tables.
struct SyncFrame {
    bool exists = false;
    bool visible = false;
    std::function<void(const SyncToken_Struct& token)> sync;
};

struct SyncOtherViews {
    SyncFrame comments;
    SyncFrame gdiSnapshot;
    SyncFrame mscChart;
    std::function<void(const SyncToken_Struct& token)> busMonitor;
    std::function<void(const SyncToken_Struct& token)> loadAnalysis;
    std::function<void(const SyncToken_Struct& token)> softwareTrace;
};

class SyncDistribution {
public:
    // CMainFrame::OnSyncRecord: 0 without a document (tables null); 1
    // otherwise, having done nothing while the sync-views option is off.
    static int OnSyncRecord(const SyncViewTables* tables, bool syncViews, const SyncOtherViews& others,
                            size_t length, const uint8_t* record);
    // Steps a to h for a parsed token.
    static void Distribute(const SyncViewTables& tables, const SyncOtherViews& others,
                           const SyncToken_Struct& token);
};
