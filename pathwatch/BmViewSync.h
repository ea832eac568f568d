#pragma once
// Synchronisation of one bus-monitor view: the token it sends when its
// selection moves (the record index, its local time and the nearest time
// stamp), and the row it moves to for a token from elsewhere: by record
// index, by local time refined by the bus monitor's own 32-bit time stamps
// (type 3 records, allowing for the counter wrapping), or by stamp alone.
//
// The searches answer a position (-1: no move); the view selects it. A
// view ignores tokens while it sends or applies one (its own token comes
// back through the main frame while it is being sent).
#include <cstdint>
#include <functional>

#include "BmSharedData.h"
#include "SyncToken_Struct.h"

class TraceSyncSender;

class BmViewSync {
public:
    static constexpr uint32_t kNoStamp = 0xFFFFFFFFu;
    // Records a stamp lookup reads in each direction.
    static constexpr int kStampReach = 1000;
    static constexpr int kMaxProbes = 500;

    // total: the view's row count now.
    BmViewSync(const BM_DLL_Shared_Data_T& shared, int module, std::function<int()> total)
        : shared_(shared), module_(module), total_(std::move(total)) {}
    void SetModule(int module) { module_ = module; }

    // The stamp at or near position p: backward (from p down) and then
    // forward (from p up), kStampReach positions each; 1 with stamp and p at
    // the stamp record, else 0.
    int GetMsgTimeStamp(int& p, uint32_t& stamp, bool back, bool forward) const;
    // Bisections over positions low..high.
    int SyncByIndex(int index, int low, int high) const;
    int SyncByLocalTime(uint64_t time, int low, int high) const;
    int SyncByTimeStamp(uint32_t stamp, int low, int high) const;

    // The rows the rules select (-1: no move).
    int SyncByIndex(int index) const;
    int SyncByTimeStamp(uint32_t stamp) const;
    int SyncByTime(uint64_t time, uint32_t stamp) const;
    // Item 12, else items 5 (+6), else item 6; -1 while syncing.
    int SyncBySyncToken(const SyncToken_Struct& token);
    // The token of position p (items 12, 5 and 6 when a stamp is in reach);
    // false when p shows no readable record.
    bool MakeToken(int p, SyncToken_Struct& token) const;
    // Sends the token of p through the sender (none: nothing); tokens that
    // arrive meanwhile are ignored.
    void SendSyncToken(int p, TraceSyncSender* sender);

    bool Syncing() const { return m_bSyncing; }
    // Gallop probes of the last SyncByTime.
    int LastProbes() const { return probes_; }

private:
    int Total() const { return total_ ? total_() : 0; }
    bool Fetch(BmRecord& record, int position) const;

    const BM_DLL_Shared_Data_T& shared_;
    int module_;
    std::function<int()> total_;
    bool m_bSyncing = false;
    mutable int probes_ = 0;
};
