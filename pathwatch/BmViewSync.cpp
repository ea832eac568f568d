/*
 * Finds the row of a view that matches a synchronisation token, and builds the token for a row of
 * its own. SyncBySyncToken picks the search by the items present; each search works on positions
 * and reads records through the view map. Record index and local time are bisected, while
 * SyncByTime then gallops and scans from stamp to stamp. GetMsgTimeStamp carries all stamp
 * searches and moves the position it is given. One flag keeps sending and applying from nesting.
 */
#include "BmViewSync.h"

#include <algorithm>

#include "BmRowText.h"
#include "DecodedRecords.h"
#include "TraceSyncToken.h"

bool BmViewSync::Fetch(BmRecord& record, int position) const {
    const int index = shared_.m_ViewMap.GetOrder(module_, position);
    return index >= 0 && record.Fetch(index);
}

// p is in and out: it follows the scan, so callers that still need their position keep a copy.
// From 5000 the backward scan reads 5000 down to 4001. An unreadable row there ends the whole
// lookup, without trying forward.
int BmViewSync::GetMsgTimeStamp(int& p, uint32_t& stamp, bool back, bool forward) const {
    BmRecord record(shared_);
    if (!record.Valid())
        return 0;
    const int entry = p;
    if (back) {
        for (int i = entry; i >= 0 && i > entry - kStampReach; --i) {
            p = i;
            if (!Fetch(record, i))
                return 0;
            if (record.Get().type == bm::kTimeStamp) {
                stamp = record.Get().id;
                return 1;
            }
        }
    }
    // Puts p back so that the forward scan starts at the entry row and a plain backward miss
    // leaves the caller's position unchanged.
    p = entry;
    if (forward) {
        const int total = Total();
        for (int i = entry; i < total && i < entry + kStampReach; ++i) {
            p = i;
            if (!Fetch(record, i))
                break;
            if (record.Get().type == bm::kTimeStamp) {
                stamp = record.Get().id;
                return 1;
            }
        }
    }
    return 0;
}

// Needs record indices that rise with the position. The loop stops with one candidate unread, so
// the result may lie on either side of index. With records 10, 20, 30, 40 and index 35 it ends on
// position 3 (40).
int BmViewSync::SyncByIndex(int index, int low, int high) const {
    while (low < high) {
        const int mid = low + (high - low) / 2;
        const int at = shared_.m_ViewMap.GetOrder(module_, mid);
        if (at == index)
            return mid;
        if (at < index)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return high >= 0 ? high : low;
}

int BmViewSync::SyncByIndex(int index) const {
    const int total = Total();
    int p = SyncByIndex(index, 0, total - 1);
    if (p > 0) {
        if (p > total - 1)
            --p;
        const int at = shared_.m_ViewMap.GetOrder(module_, p);
        if (at == -1)
            return -1;
        // Steps back to the last row not after index: for 35 in rows 10, 20, 30, 40 position 3
        // becomes 2. Position 0 is not corrected, so an index before the first row selects that
        // row.
        if (at > index)
            --p;
    }
    return p;
}

int BmViewSync::SyncByLocalTime(uint64_t time, int low, int high) const {
    BmRecord record(shared_);
    if (!record.Valid())
        return -1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        if (!Fetch(record, mid))
            return -1;
        const uint64_t at = record.Get().time;
        if (at == time)
            return mid;
        if (at < time)
            low = mid + 1;
        else
            high = mid - 1;
    }
    // Without an exact match high has ended on the last row earlier than time; it is -1 when all
    // rows are later, and then the first row is taken.
    return high >= 0 ? high : low;
}

int BmViewSync::SyncByTimeStamp(uint32_t stamp, int low, int high) const {
    while (low <= high) {
        int q = low + (high - low) / 2;
        uint32_t at = 0;
        // q has moved back to the stamp record. If that is at or before low, stopping is
        // necessary: setting low to q + 1 could move it backwards and the loop would never end.
        if (!GetMsgTimeStamp(q, at, true, false) || q <= low)
            return low;
        if (at == stamp)
            return q;
        // The rows between q and the middle fall under the same stamp, so they can be skipped
        // together.
        if (at > stamp)
            high = q - 1;
        else
            low = q + 1;
    }
    return high >= 0 ? high : low;
}

int BmViewSync::SyncByTimeStamp(uint32_t stamp) const {
    int p = SyncByTimeStamp(stamp, 0, Total() - 1);
    uint32_t at = 0;
    if (p >= 0)
        GetMsgTimeStamp(p, at, true, false);
    return p < 0 ? -1 : p;
}

int BmViewSync::SyncByTime(uint64_t time, uint32_t target) const {
    probes_ = 0;
    const int total = Total();
    const int start = SyncByLocalTime(time, 0, total - 1);
    // An empty view gives 0 from the bisection, which the comparison with total turns into "no
    // move".
    if (start < 0 || start >= total)
        return -1;
    if (target == kNoStamp)
        return start;
    int P = start;
    uint32_t S = 0;
    if (!GetMsgTimeStamp(P, S, true, true))
        return start;
    if (S == target)
        return P;
    // A signed distance, so a stamp behind the target counts as negative: 50 against 100 gives
    // -50.
    const auto ahead = [](uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); };
    if (S > target) {
        if (P != total - 1) {
            int P2 = P + 1;
            uint32_t S2 = 0;
            // A lower stamp right after P means the counter started again there. With S 500, next
            // stamp 50 and target 100 the distances are 400 and -50, so the search goes on forward
            // from the 50.
            if (GetMsgTimeStamp(P2, S2, false, true) && S2 < S && ahead(S2, target) < ahead(S, target)) {
                P = P2;
                S = S2;
            }
        }
        if (S == target)
            return P;
    }
    if (S > target) {
        // Backward gallop.
        int nearPos = P;
        uint32_t prev = S;
        // The probes lie 1000 rows back, then a further 2000, 3000 and so on up to 10000, each
        // counted from the stamp record the last probe found. nearPos and prev keep the last probe
        // still above the target, so the scan only has to cover far to nearPos.
        int far = std::max(0, P - kStampReach);
        int step = 2000;
        probes_ = 1;
        uint32_t S3 = 0;
        // GetMsgTimeStamp changes far even when it fails, so the probed position is kept for the
        // return.
        int probe = far;
        if (!GetMsgTimeStamp(far, S3, true, false))
            return probe; // no stamp on the probe's side: its position
        if (S3 < S) {
            for (;;) {
                if (S3 <= target || far == 0)
                    break;
                nearPos = far;
                prev = S3;
                far -= step;
                if (step < 10000)
                    step += 1000;
                if (++probes_ > kMaxProbes)
                    return std::max(0, far);
                far = std::max(0, far);
                probe = far;
                if (!GetMsgTimeStamp(far, S3, true, false))
                    return probe;
                // Going back, stamps should fall; one that does not means the counter restarted in
                // this span, and the scan looks for the place.
                if (S3 >= prev)
                    break;
            }
        }
        // Scan.
        if (S3 == target || (S3 > target && far == 0))
            return far;
        if (nearPos < far)
            return P;
        for (int i = nearPos; i >= far;) {
            int q = i;
            uint32_t at = 0;
            if (!GetMsgTimeStamp(q, at, true, false))
                break;
            if (at == target) {
                // The scan goes on after a match, so P ends on the earliest of several records
                // with the same stamp.
                P = q;
                i = q - 1;
            } else if (at < target || at > prev) {
                // The target has been passed, so the next stamp after q is taken. With stamps 100,
                // 200, 300 and target 250 the scan stops at 200 and selects 300.
                int r = q + 1;
                uint32_t unused = 0;
                if (GetMsgTimeStamp(r, unused, false, true))
                    P = r;
                break;
            } else {
                i = q - 1;
            }
        }
        return P;
    }
    // S < target: forward gallop.
    int behind = P;
    uint32_t prev = S;
    // The mirror of the backward search: behind and prev hold the last probe below the target, and
    // the probes are held to the last row.
    int aheadPos = std::min(P + kStampReach, total - 1);
    int step = 2000;
    probes_ = 1;
    uint32_t S4 = 0;
    int probe = aheadPos;
    if (!GetMsgTimeStamp(aheadPos, S4, false, true))
        return probe;
    if (S4 > S) {
        for (;;) {
            if (S4 >= target || aheadPos == total - 1)
                break;
            behind = aheadPos;
            prev = S4;
            aheadPos += step;
            if (step < 10000)
                step += 1000;
            if (++probes_ > kMaxProbes)
                return std::min(aheadPos, total - 1);
            aheadPos = std::min(aheadPos, total - 1);
            probe = aheadPos;
            if (!GetMsgTimeStamp(aheadPos, S4, false, true))
                return probe;
            if (S4 <= prev)
                break;
        }
    }
    if (S4 == target || (S4 < target && aheadPos == total - 1))
        return aheadPos;
    if (behind > aheadPos)
        return P;
    for (int i = behind; i <= aheadPos;) {
        int q = i;
        uint32_t at = 0;
        if (!GetMsgTimeStamp(q, at, false, true))
            break;
        if (at == target) {
            // Here the latest of several equal stamps wins, as the scan runs forward.
            P = q;
            i = q + 1;
        } else if (at < prev || at > target) {
            // Takes the last stamp before the one that overshot or restarted: with 100, 200, 300
            // and target 250 it selects 200.
            int r = q - 1;
            uint32_t unused = 0;
            if (r >= 0 && GetMsgTimeStamp(r, unused, true, false))
                P = r;
            break;
        } else {
            i = q + 1;
        }
    }
    return P;
}

int BmViewSync::SyncBySyncToken(const SyncToken_Struct& token) {
    if (m_bSyncing)
        return -1;
    m_bSyncing = true;
    int p = -1;
    uint32_t low = 0;
    uint32_t high = 0;
    if (token.GetItem(SyncToken_Struct::kBusMonitorRecord, low, high)) {
        p = SyncByIndex(static_cast<int>(low));
    } else if (token.Has(SyncToken_Struct::kLocalTime)) {
        // Stays kNoStamp when the token has no stamp, and SyncByTime then answers with the
        // local-time row alone.
        uint32_t stamp = kNoStamp;
        if (token.GetItem(SyncToken_Struct::kTargetTime, low, high))
            stamp = low;
        p = SyncByTime(token.Value(SyncToken_Struct::kLocalTime), stamp);
    } else if (token.GetItem(SyncToken_Struct::kTargetTime, low, high)) {
        p = SyncByTimeStamp(low);
    }
    m_bSyncing = false;
    return p;
}

bool BmViewSync::MakeToken(int p, SyncToken_Struct& token) const {
    BmRecord record(shared_);
    const int index = shared_.m_ViewMap.GetOrder(module_, p);
    if (index < 0 || !record.Fetch(index))
        return false;
    // Reset only after the record was read, so a failure leaves the caller's token as it was.
    token = SyncToken_Struct{};
    token.header = 1;
    token.Insert(SyncToken_Struct::kBusMonitorRecord, static_cast<uint32_t>(index));
    token.Insert(SyncToken_Struct::kLocalTime, record.Get().time);
    // A copy, because the lookup moves its position. Without a stamp in reach the item is left out
    // and the token still counts as made.
    int q = p;
    uint32_t stamp = 0;
    if (GetMsgTimeStamp(q, stamp, true, true))
        token.Insert(SyncToken_Struct::kTargetTime, stamp);
    return true;
}

void BmViewSync::SendSyncToken(int p, TraceSyncSender* sender) {
    if (!sender || m_bSyncing)
        return;
    SyncToken_Struct token;
    if (!MakeToken(p, token))
        return;
    // Raised before the call, so a token that comes back during the send gets -1 from
    // SyncBySyncToken and the selection stays put.
    m_bSyncing = true;
    sender->SendSyncToken(token);
    m_bSyncing = false;
}
