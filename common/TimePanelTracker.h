#pragma once
// The GSM/UMTS time panel's model: for each of 16 GSM and 16 UMTS layer-1
// instances, the last timing record before the top row of the layer-1 view,
// found by walking the layer-1 records backwards, and the row texts the panel
// shows for it.
//
// Timing records: type 3 is GSM instance 0, 6 to 20 GSM instances 1 to 15,
// type 5 UMTS instance 0, 22 to 36 UMTS instances 1 to 15.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class L1_Trace;

// The open log as the panel reads it.
class TimePanelDocument {
public:
    virtual ~TimePanelDocument() = default;
    virtual int GsmInstanceCount() const = 0;
    virtual int UmtsInstanceCount() const = 0;
    // Layer-1 record `index`; false when it cannot be fetched.
    virtual bool GetL1Record(int64_t index, L1_Trace& out) = 0;
};

class TimePanelTracker {
public:
    static constexpr int kInstances = 16;
    // Records walked back from the top row at most.
    static constexpr int64_t kSearchWindow = 1000;

    struct Row {
        int instance = 0;
        std::array<std::string, 3> texts; // index, frame, time; "N/A", "", "" without a record
    };

    // Which instance is GSM or UMTS for a record type; -1 for other types.
    static int GsmInstanceOf(int32_t recordType);
    static int UmtsInstanceOf(int32_t recordType);

    // One row per shown instance below the document's count; forgets every
    // record and the last position. gsmShown / umtsShown: 16 flags each.
    void Reset(int gsmCount, int umtsCount, const uint8_t* gsmShown, const uint8_t* umtsShown);
    // Follows the view's top row `top` (see the class comment); false when
    // nothing changed (the same position as last time).
    bool Update(int64_t top, TimePanelDocument& document);

    const std::vector<Row>& GsmRows() const { return gsmRows_; }
    const std::vector<Row>& UmtsRows() const { return umtsRows_; }
    // The record taken for an instance, -1 when none.
    int64_t GsmRecord(int instance) const { return gsm_[instance].record; }
    int64_t UmtsRecord(int instance) const { return umts_[instance].record; }
    int64_t LastPosition() const { return last_; }

private:
    struct Slot {
        int64_t record = -1;
        std::string frame;
        std::string time;
    };
    bool EveryShownHasRecord() const;
    void Take(Slot& slot, int64_t index, const L1_Trace& record, bool umts);
    void WriteRows();

    std::array<Slot, kInstances> gsm_;
    std::array<Slot, kInstances> umts_;
    std::vector<Row> gsmRows_;
    std::vector<Row> umtsRows_;
    int64_t last_ = -1;
};
