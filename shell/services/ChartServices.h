#pragma once
// What the shell and the layer-1 view use of charts and timelines: the
// message sequence chart, the event view, the Tx power and the sleep-mode
// views, each inside a frame of the shell's templates over the document.
#include <cstdint>

#include "ShellServiceTypes.h"

struct MscViewHandle;       // a CMscView
struct EvvViewHandle;       // a CEvvView
struct TxPowerViewHandle;   // a CTxPowerView
struct SleepModeViewHandle; // a CSleepModeView

// The windows of charts and timelines, for Offers.
enum class ChartWindow {
    Msc,       // the message sequence chart
    EventView, // the event view
    SleepMode, // the sleep-mode view
    TxPower,   // the Tx power view
};

class ChartServices {
public:
    virtual ~ChartServices() = default;

    // The implementation has the window (its commands are enabled).
    virtual bool Offers(ChartWindow /*window*/) const { return true; }

    virtual MscViewHandle* CreateMscView(CLumbrixDoc& /*doc*/) { return nullptr; }
    virtual EvvViewHandle* CreateEvvView(CLumbrixDoc& /*doc*/) { return nullptr; }
    virtual TxPowerViewHandle* CreateTxPowerView(CLumbrixDoc& /*doc*/) { return nullptr; }
    virtual SleepModeViewHandle* CreateSleepModeView(CLumbrixDoc& /*doc*/) { return nullptr; }
    virtual void DestroyView(MscViewHandle* /*view*/) {}
    virtual void DestroyView(EvvViewHandle* /*view*/) {}
    virtual void DestroyView(TxPowerViewHandle* /*view*/) {}
    virtual void DestroyView(SleepModeViewHandle* /*view*/) {}

    // The document's chart (made by the Msc frame), or null.
    virtual MscViewHandle* MscViewOf(const CLumbrixDoc& /*doc*/) const { return nullptr; }
    // The document's event view (made by the Evv frame), or null.
    virtual EvvViewHandle* EvvViewOf(const CLumbrixDoc& /*doc*/) const { return nullptr; }
    // The chart's frame is shown.
    virtual bool IsMscViewVisible(const MscViewHandle* /*view*/) const { return false; }
    // CMscView::SyncTo: the chart follows item 1 (PS record index) only.
    virtual void SyncTo(MscViewHandle* /*view*/, const SyncToken_Struct& /*token*/) {}
    // The chart and the event view build their rows again (after the
    // document re-filtered its records or was reset).
    virtual void Reload(MscViewHandle* /*view*/) {}
    virtual void Reload(EvvViewHandle* /*view*/) {}
    // CEvvView::SelectL1Row: the absolute row selected in the layer-1 view
    // of key 2.
    virtual void SelectL1Row(EvvViewHandle* /*view*/, int64_t /*row*/) {}

    // CTxPowerView::SetSourceMember: binds the view to the document's Tx
    // power record sets; SelectRecordSet shows set i (one per SIM);
    // CurrentRecordSet is the set shown (-1 none).
    virtual void SetSourceMember(TxPowerViewHandle* /*view*/, CLumbrixDoc& /*doc*/) {}
    virtual void SelectRecordSet(TxPowerViewHandle* /*view*/, int /*setIndex*/) {}
    virtual int CurrentRecordSet(const TxPowerViewHandle* /*view*/) const { return -1; }

    // CSleepModeView: its three virtual lists (0 FM results, 1 sleep locks,
    // 2 wake-ups) of the SIM it shows. IsActive: the view has its window.
    // SetListCountAndScroll: the list's row count without a full repaint,
    // scrolled to the last row with scroll. SetShownCount: the view's shown
    // count (0 when the report tables are rebuilt).
    virtual bool IsActive(const SleepModeViewHandle* /*view*/) const { return false; }
    virtual unsigned ShownSim(const SleepModeViewHandle* /*view*/) const { return 0; }
    virtual int64_t ListRowCount(const SleepModeViewHandle* /*view*/, int /*list*/) const { return 0; }
    virtual bool ListAutoScroll(const SleepModeViewHandle* /*view*/, int /*list*/) const { return false; }
    virtual void SetListCountAndScroll(SleepModeViewHandle* /*view*/, int /*list*/, int64_t /*count*/,
                                       bool /*scroll*/) {}
    virtual void SetShownCount(SleepModeViewHandle* /*view*/, int /*count*/) {}
};
