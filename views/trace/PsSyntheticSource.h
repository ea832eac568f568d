#pragma once
// A PS record source that makes every record from its number, for
// benchmarks and demonstrations of the PS log views on stores of any size:
// record n is a primitive (three in four) or a trace, its time stamp n / 4
// and its local time one millisecond per record from a fixed start; 64
// modules, 16 SAPs and 256 messages have names. Its text search looks in
// "<type> <frame> <stamp> <source> <destination> <SAP or class> <message>".
//
// Key -1 lists every record; result keys come from AddResultList.
// Thread-safe.
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "PsRecordSource.h"

class PsSyntheticSource : public PsRecordSource {
public:
    static constexpr FileTime kStartTime = 133000000000000000ull;

    explicit PsSyntheticSource(int64_t records) : records_(records) {}

    void SetRecordCount(int64_t records) { records_.store(records); }
    int64_t RecordsRead() const { return read_.load(); }
    static void MakeRecord(int64_t n, PS_Trc_Prim& out);

    int64_t RowCount(int32_t key) const override;
    int64_t RowToRecord(int32_t key, int64_t row) const override;
    bool HoldsKey(int32_t key) const override;
    int32_t AddResultList() override;
    void AddFound(int32_t key, int64_t record) override;
    int64_t HitCount(int32_t key) const override;
    void ReleaseList(int32_t key) override;
    int64_t RecordCount() const override { return records_.load(); }
    bool ReadRecord(int64_t record, PS_Trc_Prim& out) override;
    int64_t MatchRecordText(std::string_view search, int64_t record, bool caseSensitive, const bool* columns,
                            std::string_view extraText) override;

    bool ModuleName(int32_t id, std::string& name) const override;
    bool SapName(int32_t id, std::string& name) const override;
    bool MessageName(int32_t id, std::string& name) const override;
    const std::vector<std::string>& TraceClassNames() const override;

private:
    std::atomic<int64_t> records_;
    mutable std::atomic<int64_t> read_{0};
    mutable std::mutex mutex_;
    std::map<int32_t, std::vector<int64_t>> results_;
};
