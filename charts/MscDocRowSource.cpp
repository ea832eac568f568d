#include "MscDocRowSource.h"

#include "CommonHelpers.h"
#include "LumbrixDoc.h"

int32_t MscDocRowSource::RowCount() const {
    ALockGuard guard(&doc_.RecordLock());
    return doc_.MscIndex().GetCount();
}

std::vector<int32_t> MscDocRowSource::Modules() const {
    ALockGuard guard(&doc_.RecordLock());
    const std::set<int32_t>& ids = doc_.MscIndex().Modules();
    return {ids.begin(), ids.end()};
}

int32_t MscDocRowSource::RowRecord(int32_t row) const {
    ALockGuard guard(&doc_.RecordLock());
    return doc_.MscIndex().GetRecord(row);
}

int32_t MscDocRowSource::FindRow(int32_t record) const {
    ALockGuard guard(&doc_.RecordLock());
    return doc_.MscIndex().FindRow(record);
}

bool MscDocRowSource::ReadRow(int32_t row, MscRow& out) {
    const int32_t record = RowRecord(row);
    if (record < 0)
        return false;
    PS_Trc_Prim prim;
    if (!doc_.Hub().GetPsDB().GetRecord(record, prim, false))
        return false;
    out.record = record;
    out.frame = prim.frameNumber;
    out.time = prim.timeStamp;
    out.source = static_cast<int32_t>(prim.srcModId);
    out.destination = static_cast<int32_t>(prim.destModId);
    out.message = static_cast<int32_t>(prim.msgId);
    return true;
}

std::string MscDocRowSource::ModuleName(int32_t id) const {
    return doc_.Engine().filterSet.GetModuleName(id);
}

std::string MscDocRowSource::MessageName(int32_t id) const {
    return GetMessageIdText(&doc_.Engine().primaryDb, id);
}

bool MscDocRowSource::MatchRecord(int32_t record, const MscSearch& search) {
    return doc_.Hub().GetPsDB().MatchRecordText(search.text, record, search.caseSensitive, search.columns, "") >= 0;
}
