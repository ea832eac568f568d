/*
 * Serves information records as list rows, with the row number used directly as the record number.
 * RowTexts builds the three cells for display, for the record's text and for the part of a search
 * that the store's own text search does not cover. Records are read on demand, and a read that
 * fails with a standard exception becomes a plain false or a non-match.
 */
#include "InfoRecordSource.h"

#include "CommonHelpers.h"
#include "DecodedRecords.h"
#include "TraceFilterServices.h"

namespace {
const char* const kTitles[InfoRecordSource::kColumnCount] = {"Index", "Local Time", "Message"};
} // namespace

// The columns are touched only after a successful read, so on false they keep their former texts.
bool InfoRecordSource::RowTexts(int64_t row, std::string (&columns)[kColumnCount]) {
    InfoText record;
    try {
        if (!ReadInfo(row, record))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    columns[0] = std::to_string(static_cast<int32_t>(row));
    columns[1].clear();
    FileTimeToText(record.time, columns[1], true);
    columns[2] = std::move(record.text);
    return true;
}

int64_t InfoRecordSource::RowCount(int32_t) const {
    return Count();
}

int64_t InfoRecordSource::RowToRecord(int32_t, int64_t row) const {
    return row >= 0 && row < Count() ? row : -1;
}

void InfoRecordSource::AddFound(int32_t, int64_t) {}

int64_t InfoRecordSource::HitCount(int32_t) const {
    return 0;
}

int32_t InfoRecordSource::AddResultList(TraceViewKind) {
    return -1;
}

std::string InfoRecordSource::ColumnTitle(int column) const {
    return column >= 0 && column < kColumnCount ? kTitles[column] : std::string();
}

bool InfoRecordSource::ReadRow(int64_t record, TraceRow& row) {
    std::string columns[kColumnCount];
    if (!RowTexts(record, columns))
        return false;
    row.record = record;
    row.type = 0;
    row.cells.assign(std::begin(columns), std::end(columns));
    return true;
}

// A tab follows each cell, the last one included; an unreadable record gives an empty string.
std::string InfoRecordSource::RecordText(int64_t record) {
    std::string columns[kColumnCount];
    if (!RowTexts(record, columns))
        return {};
    std::string line;
    for (const std::string& c : columns)
        line += c + "\t";
    return line;
}

// In filter mode the operands are searched in the message text only. In text mode the store is
// asked first, which spares reading and formatting the record when the message already matches.
FindMatch InfoRecordSource::Match(int64_t record, const FindCriteria& criteria) {
    try {
        if (criteria.mode == FindMode::Filter) {
            if (!filters_)
                return FindMatch::No;
            return filters_->Evaluate(criteria.criterion, [&](int32_t operand) {
                std::string text;
                return filters_->Operand(operand, text) && MatchText(text, record, criteria.caseSensitive) >= 0;
            });
        }
        if (MatchText(criteria.text, record, criteria.caseSensitive) >= 0)
            return FindMatch::Yes;
        // Then the index and the local time the row shows.
        std::string columns[kColumnCount];
        if (!RowTexts(record, columns))
            return FindMatch::No;
        // The message, the last cell, is left out because MatchText has just searched it.
        const std::vector<std::string> cells(std::begin(columns), std::end(columns) - 1);
        return CellsContain(cells, criteria.text, criteria.caseSensitive) ? FindMatch::Yes : FindMatch::No;
    } catch (const std::exception&) {
        return FindMatch::No;
    }
}

// substr shortens to what is there, so a message shorter than a prefix, even an empty one, falls
// through to red.
uint32_t InfoRowTextColor(std::string_view message) {
    if (message.substr(0, 9) == "[LumInfo]")
        return 0x000000;
    if (message.substr(0, 6) == "[Lost]")
        return 0x840084;
    return 0x0000FF;
}
