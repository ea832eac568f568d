#pragma once
// What the information view reads: the document's information records
// (InfoText), row r being record r, read one at a time when a row is shown.
// Nothing is copied per row ahead of time, so a store of a million lines
// costs the view only the rows on the screen.
//
// It is also a TraceRecordSource over those rows (every row its own record,
// no keyed lists, no find all), so find next walks it like the other views.
#include <cstdint>
#include <string>
#include <string_view>

#include "TraceRecordSource.h"

class InfoText;
class TraceFilterServices;

class InfoRecordSource : public TraceRecordSource {
public:
    static constexpr int kColumnCount = 3;

    // The number of information records.
    virtual int64_t Count() const = 0;
    // Reads record row; false when there is none. May throw for a damaged
    // record.
    virtual bool ReadInfo(int64_t row, InfoText& out) = 0;
    // The store's text search: row when its text holds search, else -1.
    virtual int64_t MatchText(std::string_view search, int64_t row, bool caseSensitive) = 0;

    // The three texts of a row: "%d" of the row, the local time with date and
    // the message; false when the record cannot be read.
    bool RowTexts(int64_t row, std::string (&columns)[kColumnCount]);

    int64_t RowCount(int32_t key) const override;
    int64_t RowToRecord(int32_t key, int64_t row) const override;
    void AddFound(int32_t key, int64_t record) override;
    int64_t HitCount(int32_t key) const override;
    int32_t AddResultList(TraceViewKind kind) override;
    int ColumnCount() const override { return kColumnCount; }
    std::string ColumnTitle(int column) const override;
    bool ReadRow(int64_t record, TraceRow& row) override;
    std::string RecordText(int64_t record) override;
    // Text mode: the store's text search with the criteria's case option;
    // filter mode: the criterion through the filters, each operand's text
    // searched the same way (no filters: no match).
    FindMatch Match(int64_t record, const FindCriteria& criteria) override;
    void SetFilters(TraceFilterServices* filters) { filters_ = filters; }

private:
    TraceFilterServices* filters_ = nullptr;
};

// The text colour of a row that is not highlighted, by the start of its
// message: "[LumInfo]" black, "[Lost]" purple, anything else red (Windows
// colours 0x00BBGGRR).
uint32_t InfoRowTextColor(std::string_view message);
