#pragma once
// The chart's rows over a document: its chart index (read under the
// document's record lock, the lock it holds when it adds rows), its PS record
// store, the module names of its filter set and the message names of its
// database. The lock is never held across a record read.
#include "MscRowSource.h"

class CLumbrixDoc;
class MscViewIndex;

// The lowest row of a record in a chart index, by binary search while the
// rows' record numbers never go down (the document adds them in record
// order). The order of the rows added since the previous look-up is checked
// first, each row once; rows out of order (a damaged index block) fall back
// to the index's own scan. The caller holds the index's lock.
class MscRowLookup {
public:
    int32_t Find(const MscViewIndex& index, int32_t record);

private:
    int32_t checkedRows_ = 0;
    bool ordered_ = true;
    int32_t lastRecord_ = 0;
};

class MscDocRowSource : public MscRowSource {
public:
    explicit MscDocRowSource(CLumbrixDoc& doc) : doc_(doc) {}

    CLumbrixDoc& Document() const { return doc_; }

    int32_t RowCount() const override;
    std::vector<int32_t> Modules() const override;
    int32_t RowRecord(int32_t row) const override;
    int32_t FindRow(int32_t record) const override;
    bool ReadRow(int32_t row, MscRow& out) override;
    std::string ModuleName(int32_t id) const override;
    std::string MessageName(int32_t id) const override;
    bool MatchRecord(int32_t record, const MscSearch& search) override;
    // The records read from the PS store together (in blocks) and searched
    // under one take of its lock, as MatchRecord searches one.
    size_t MatchFirstRecord(const int32_t* records, size_t count, const MscSearch& search) override;

private:
    CLumbrixDoc& doc_;
    mutable MscRowLookup lookup_; // under the record lock
};
