#pragma once
// The event view's records over a document: its frame index and the main
// layer-1 view's row map (read under the document's record lock, which the
// capture holds while it appends to them) and its layer-1 store (read
// without the lock, as every view does).
#include "DecodedRecords.h"
#include "EvvChart.h"

class CLumbrixDoc;

class EvvDocSource : public EvvRecordSource {
public:
    explicit EvvDocSource(CLumbrixDoc& doc) : doc_(doc) {}

    CLumbrixDoc& Document() const { return doc_; }

    int32_t ColumnCount() const override;
    int32_t ColumnRecord(int64_t column) const override;
    int64_t ColumnOf(int32_t record) const override;
    int64_t RecordToRow(int64_t record) const override;
    int64_t RowToRecord(int64_t row) const override;
    bool ReadRecord(int64_t record, EvvRecord& out) override;

private:
    CLumbrixDoc& doc_;
    L1_Trace trace_;
};
