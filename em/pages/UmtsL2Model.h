#pragma once
// What the "UMAC Status" and "URLC Status" pages show: the ADM pool table
// and three append-only histories (layer-2 PS data rates, HS-DSCH
// reconfigurations, RLC events), newest on top. A page keeps a copy of the
// records it shows; each refresh copies only the records added since, under
// the decoder's lock, so its cost does not grow with the history. Row r of a
// history list shows record count - 1 - r, numbered by its place in the
// decoder's history (0 for the oldest).
//
//   UmacStatusModel model;
//   const UmacStatusModel::Changes c = model.Refresh(decoder);
//   if (c.rates.reset) ...; else if (c.rates.added) ...;   // the list's rows
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "EmFormValues.h"
#include "EmValueGroups.h"

class EMInfoDecoder;

// What one refresh did to a history copy.
struct EmHistorySync {
    bool reset = false; // emptied and filled again (the decoder was reset)
    size_t added = 0;   // records appended at the end (rows at the top)
};

// The records of one decoder history that a page shows.
template <class Record> class EmRecordsShown {
public:
    // Takes the records of source not copied yet. A source of another
    // generation than the records held (the decoder's lists generation: a
    // reset emptied it since, however long it grew again) or shorter than the
    // copy replaces the copy entirely.
    EmHistorySync Sync(const std::vector<Record>& source, uint64_t generation = 0) {
        EmHistorySync result;
        const bool otherGeneration = generation != generation_ && !records_.empty();
        generation_ = generation;
        if (otherGeneration || source.size() < records_.size()) {
            records_ = source;
            result.reset = true;
            return result;
        }
        result.added = source.size() - records_.size();
        records_.insert(records_.end(), source.begin() + static_cast<std::ptrdiff_t>(records_.size()), source.end());
        return result;
    }
    size_t Count() const { return records_.size(); }
    const Record& At(size_t index) const { return records_[index]; }
    // The record shown in row r (newest on top).
    size_t RecordOfRow(size_t row) const { return records_.size() - 1 - row; }

private:
    std::vector<Record> records_;
    uint64_t generation_ = 0;
};

class UmacStatusModel {
public:
    enum : int { kPoolList = 1817, kRateList = 1818, kReconfigList = 1421, kAutoSwitch = 1658 };
    static constexpr int kPoolRows = 5;

    struct Changes {
        EmHistorySync rates;
        EmHistorySync reconfigs;
    };

    UmacStatusModel();
    // Pools, flag and the new history records, copied under the decoder's lock.
    Changes Refresh(const EMInfoDecoder& decoder);
    void ShowPools(const Ul2EmAdmPoolStatusInfo& pools);

    const EmGridValues& Pools() const { return pools_; }
    bool AutoSwitch() const { return autoSwitch_; }
    const EmRecordsShown<PsDataRateSample>& Rates() const { return rates_; }
    const EmRecordsShown<HsdschReconfigRecord>& Reconfigs() const { return reconfigs_; }

    // The cell text of history record index in column c.
    static std::string RateCell(const PsDataRateSample& r, size_t index, int column);
    static std::string ReconfigCell(const HsdschReconfigRecord& r, size_t index, int column);
    // A queue code: empty, "=", "V", "X", "T1", "WS", "T1_WS", "C_T"; "?"
    // for a code outside 0 to 7.
    static const char* QueueText(int32_t code);
    static const std::vector<EmListColumn>& Columns(int listId);

private:
    EmGridValues pools_{kPoolRows, 4};
    bool autoSwitch_ = false;
    EmRecordsShown<PsDataRateSample> rates_;
    EmRecordsShown<HsdschReconfigRecord> reconfigs_;
};

class UrlcStatusModel {
public:
    enum : int { kEventList = 1286, kAutoSwitch = 1658 };

    EmHistorySync Refresh(const EMInfoDecoder& decoder);
    bool AutoSwitch() const { return autoSwitch_; }
    const EmRecordsShown<UrlcEventRecord>& Events() const { return events_; }
    // Takes the records of events not copied yet (a test's or benchmark's
    // own history).
    EmHistorySync Sync(const std::vector<UrlcEventRecord>& events) { return events_.Sync(events); }

    static std::string EventCell(const UrlcEventRecord& r, size_t index, int column);
    static const char* ActionText(int32_t code); // "?" outside 0 to 7
    static const char* DomainText(uint32_t v);   // empty for 3 or more
    static const char* RlcModeText(uint32_t v);
    static const char* DirectionText(uint32_t v);
    static const std::vector<EmListColumn>& Columns();

private:
    bool autoSwitch_ = false;
    EmRecordsShown<UrlcEventRecord> events_;
};
