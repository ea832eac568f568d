#pragma once
// What the message sequence chart reads: its rows (one PS record each, from
// the document's chart index), the records' five fields it draws, the names
// of modules and messages, and the record-text match of the find. The chart
// reads nothing in advance; every visible row is read when it is painted.
//
// Threads: the find worker calls RowCount, RowRecord and MatchRecord while
// the user-interface thread paints; an implementation serialises what needs
// it (the document's record lock) and holds no lock across a call's return.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MscRow {
    int32_t record = -1;
    uint32_t frame = 0;
    uint32_t time = 0;
    int32_t source = 0;
    int32_t destination = 0;
    int32_t message = 0;
};

// The find's text and flags (the eight column flags of the PS record text).
struct MscSearch {
    std::string text;
    bool caseSensitive = false;
    bool secondFlag = false;
    bool columns[8] = {false, true, true, true, false, false, false, true};
};

class MscRowSource {
public:
    virtual ~MscRowSource() = default;

    virtual int32_t RowCount() const = 0;
    // The module ids of the rows, ascending.
    virtual std::vector<int32_t> Modules() const = 0;
    // The row's PS record number; -1 for none.
    virtual int32_t RowRecord(int32_t row) const = 0;
    // The lowest row of the record; -1 for none.
    virtual int32_t FindRow(int32_t record) const = 0;
    // The row's record; false when it cannot be read.
    virtual bool ReadRow(int32_t row, MscRow& out) = 0;
    // Empty when unknown.
    virtual std::string ModuleName(int32_t id) const = 0;
    // "MsgID = %d" when the database has no name.
    virtual std::string MessageName(int32_t id) const = 0;
    // The record's text for the search's columns holds its text.
    virtual bool MatchRecord(int32_t record, const MscSearch& search) = 0;
    // The position of the first of count records, in their order, that
    // MatchRecord answers true for; count when none. A source may read and
    // search the records together (its reads in store order); this one asks
    // MatchRecord record by record up to the first match.
    virtual size_t MatchFirstRecord(const int32_t* records, size_t count, const MscSearch& search) {
        for (size_t i = 0; i < count; ++i)
            if (MatchRecord(records[i], search))
                return i;
        return count;
    }
};
