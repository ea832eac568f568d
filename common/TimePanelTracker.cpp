/*
 * Keeps, per layer-1 instance, the newest timing record above the view's top row and turns it into
 * the panel's row texts. Reset chooses the rows and empties the slots; each Update then clears or
 * keeps slots depending on how the top row moved, walks records backwards to fill them, and
 * rewrites the row texts. The slots persist between updates, so a short scroll needs only the
 * records it passed.
 */
#include "TimePanelTracker.h"

#include <cstdio>

#include "CommonHelpers.h"
#include "DecodedRecords.h"
#include "TargetCapability.h"

int TimePanelTracker::GsmInstanceOf(int32_t recordType) {
    if (recordType == 3)
        return 0;
    if (recordType >= 6 && recordType <= 20)
        return recordType - 5;
    return -1;
}

int TimePanelTracker::UmtsInstanceOf(int32_t recordType) {
    if (recordType == 5)
        return 0;
    if (recordType >= 22 && recordType <= 36)
        return recordType - 21;
    return -1;
}

// A null flag array shows no rows of its kind. Position -1 makes the next Update from any real row
// do work.
void TimePanelTracker::Reset(int gsmCount, int umtsCount, const uint8_t* gsmShown, const uint8_t* umtsShown) {
    gsmRows_.clear();
    umtsRows_.clear();
    for (int i = 0; i < kInstances; ++i) {
        if (i < gsmCount && gsmShown && gsmShown[i])
            gsmRows_.push_back(Row{i, {"N/A", "", ""}});
        if (i < umtsCount && umtsShown && umtsShown[i])
            umtsRows_.push_back(Row{i, {"N/A", "", ""}});
    }
    gsm_.fill(Slot{});
    umts_.fill(Slot{});
    last_ = -1;
}

// Only instances with a row count, so with no rows at all this is true and nothing is searched.
bool TimePanelTracker::EveryShownHasRecord() const {
    for (const Row& row : gsmRows_)
        if (gsm_[row.instance].record < 0)
            return false;
    for (const Row& row : umtsRows_)
        if (umts_[row.instance].record < 0)
            return false;
    return true;
}

void TimePanelTracker::Take(Slot& slot, int64_t index, const L1_Trace& record, bool umts) {
    slot.record = index;
    slot.frame = std::to_string(record.frame);
    std::string pcTime;
    FileTimeToText(record.time, pcTime, false);
    char text[128];
    const bool showValue = !umts || TargetCapability::Global().IsSupported(TargetCapability::kUl1Timestamp);
    const unsigned value = umts ? static_cast<uint32_t>(record.ul1TimeStamp) : record.targetTime;
    // Without the target's timestamp support a UMTS record shows the PC time alone, in brackets;
    // GSM records show their value regardless.
    if (showValue) {
        if (!pcTime.empty())
            std::snprintf(text, sizeof text, "%u (%s)", value, pcTime.c_str());
        else
            std::snprintf(text, sizeof text, "%u", value);
        slot.time = text;
    } else {
        slot.time = pcTime.empty() ? std::string() : "(" + pcTime + ")";
    }
}

bool TimePanelTracker::Update(int64_t top, TimePanelDocument& document) {
    if (top == last_)
        return false;
    int64_t lower = 0;
    bool stopEarly = true;
    bool search = true;
    // From 500 to 700 the walk covers 699 down to 500; row 500 is included because the earlier
    // walk began at 499. It must not stop early, as slots already filled may have newer records in
    // this stretch.
    if (top > last_ && top - last_ <= kSearchWindow) {
        lower = last_;
        stopEarly = false;
    } else if (top > last_) {
        gsm_.fill(Slot{});
        umts_.fill(Slot{});
        lower = top - kSearchWindow;
    } else {
        // Moving up, a slot whose record lies above the new top still holds the newest one, so
        // only slots beyond it are emptied, and the walk is skipped when no shown row lost its
        // record.
        for (Slot& slot : gsm_)
            if (slot.record > top)
                slot = Slot{};
        for (Slot& slot : umts_)
            if (slot.record > top)
                slot = Slot{};
        lower = top - kSearchWindow;
        search = !EveryShownHasRecord();
    }
    if (search) {
        L1_Trace record;
        for (int64_t i = top - 1; i >= lower && i >= 0; --i) {
            if (stopEarly && EveryShownHasRecord())
                break;
            if (!document.GetL1Record(i, record))
                break;
            const int g = GsmInstanceOf(record.recordType);
            const int u = UmtsInstanceOf(record.recordType);
            Slot* slot = g >= 0 ? &gsm_[g] : u >= 0 ? &umts_[u] : nullptr;
            // The walk runs from high to low indices, so the first hit for an instance is its
            // newest and later hits are passed over.
            if (!slot || i <= slot->record)
                continue;
            const std::vector<Row>& rows = g >= 0 ? gsmRows_ : umtsRows_;
            const int instance = g >= 0 ? g : u;
            bool shown = false;
            for (const Row& row : rows)
                shown = shown || row.instance == instance;
            if (shown)
                Take(*slot, i, record, u >= 0);
        }
    }
    last_ = top;
    WriteRows();
    return true;
}

void TimePanelTracker::WriteRows() {
    auto write = [](std::vector<Row>& rows, const std::array<Slot, kInstances>& slots) {
        for (Row& row : rows) {
            const Slot& slot = slots[row.instance];
            if (slot.record < 0)
                row.texts = {"N/A", "", ""};
            else
                row.texts = {std::to_string(slot.record), slot.frame, slot.time};
        }
    };
    write(gsmRows_, gsm_);
    write(umtsRows_, umts_);
}
