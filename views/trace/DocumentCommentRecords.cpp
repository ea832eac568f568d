/*
 * Turns a commented record, given by store kind and index, into tab-separated text lines, and
 * reports the PS store's length and log positions. RecordLines picks the store by kind (0 layer-1,
 * 1 system trace, 2 PS, 3 information), and HasRecord uses the same numbers, so the two must
 * change together. Lines are appended to the caller's string, which is not cleared first.
 */
#include "DocumentCommentRecords.h"

#include <cstdio>

#include "ACriticalSection.h"
#include "CommonHelpers.h"
#include "DecodedRecords.h"
#include "LogFormatVersion.h"
#include "LumbrixDoc.h"
#include "PsRecordSource.h"

namespace {

// The name is taken by reference, so a caller can fill it in the first argument of the same call:
// it is read only in the body.
std::string Name(bool found, const std::string& name, int64_t id) {
    return found ? name : std::to_string(id);
}

} // namespace

DocumentCommentRecords::DocumentCommentRecords(CLumbrixDoc& doc, PsRecordSource* names)
    : doc_(doc), names_(names) {}

// The gaps matter: types 4 and 21 are ordinary lines, which L1Lines indents and does not stop at.
bool DocumentCommentRecords::IsL1HeadingType(int32_t type) {
    return type == 3 || (type >= 5 && type <= 20) || (type >= 22 && type <= 36);
}

int64_t DocumentCommentRecords::PsRecordCount() {
    ALockGuard lock(doc_.RecordLock());
    return doc_.Hub().GetPsDB().GetCount();
}

int64_t DocumentCommentRecords::PsLogPosition(int64_t n) {
    ALockGuard lock(doc_.RecordLock());
    // The range check and the read share one take of the lock, so the count tested still holds
    // when the position is read.
    if (n < 0 || n >= doc_.Hub().GetPsDB().GetCount())
        return 0;
    return doc_.Hub().GetPsDB().GetFilePosition(n);
}

bool DocumentCommentRecords::HasRecord(int32_t kind, int32_t index) {
    ALockGuard lock(doc_.RecordLock());
    LoggingDB& hub = doc_.Hub();
    switch (kind) {
    case 0:
        return index < hub.GetL1DB().GetCount();
    case 1:
        return index < hub.GetSysDB().GetCount();
    case 2:
        return index < hub.GetPsDB().GetCount();
    case 3:
        return index < hub.GetInfoDB().GetCount();
    default:
        return false;
    }
}

bool DocumentCommentRecords::RecordLines(const CommentItem& item, std::string& out) {
    try {
        switch (item.kind) {
        case 0:
            return L1Lines(item.index, out);
        case 1: {
            SYS_Trace record;
            {
                // Held just for the copy; the formatting below works on the local record.
                ALockGuard lock(doc_.RecordLock());
                if (!doc_.Hub().GetSysDB().GetRecord(item.index, record, false))
                    return false;
            }
            std::string time;
            FileTimeToText(record.time, time, true);
            out += "Frame #: " + std::to_string(static_cast<int32_t>(record.frameNumber)) +
                   "\tTime: " + std::to_string(static_cast<int32_t>(record.timeStamp)) + "\tLocal Time: " + time +
                   "\tMessage: " + record.text + "\n";
            return true;
        }
        case 2:
            return PsLines(item.index, out);
        case 3: {
            InfoText record;
            // The record lock is not taken here: the information store takes its own lock per
            // call.
            if (!doc_.Hub().GetInfoDB().GetRecord(item.index, record))
                return false;
            std::string time;
            FileTimeToText(record.time, time, true);
            out += "Local Time: " + time + "\tMessage: \"" + record.text + "\"\n";
            return true;
        }
        default:
            return false;
        }
    } catch (const std::exception&) {
        return false; // a damaged record is skipped like an unreadable one
    }
}

// Appends the record at index and those after it, up to the next heading. From the first of types
// 5, 1, 2, 7 it writes one heading line and two indented ones, then stops at the 7. Started on an
// ordinary line, it writes the rest of that group without its heading.
bool DocumentCommentRecords::L1Lines(int64_t index, std::string& out) {
    ALockGuard lock(doc_.RecordLock());
    L1_TraceDB& store = doc_.Hub().GetL1DB();
    L1_Trace record;
    if (!store.GetRecord(index, record, false))
        return false;
    for (int64_t i = index;;) {
        if (IsL1HeadingType(record.recordType)) {
            std::string time;
            FileTimeToText(record.time, time, false);
            out += record.text + "\t" + std::to_string(static_cast<int32_t>(record.frame));
            out += time.empty() ? "\n" : "(" + time + ")\n";
        } else {
            out += "\t" + record.text + "\n";
        }
        // A failed read here, as at the end of the store, just ends the group; a failed read of
        // the first record is what returns false.
        if (!store.GetRecord(++i, record, false) || IsL1HeadingType(record.recordType))
            break;
    }
    return true;
}

bool DocumentCommentRecords::PsLines(int64_t index, std::string& out) {
    PS_Trc_Prim record;
    {
        ALockGuard lock(doc_.RecordLock());
        if (!doc_.Hub().GetPsDB().GetRecord(index, record, false))
            return false;
    }
    std::string time;
    // Logs of format 3.2 take the time column from the record's legacyText instead of formatting
    // its file time.
    if (LogFormatVersion() == LogVersion{3, 2})
        time = record.legacyText;
    else
        FileTimeToText(record.time, time, true);
    auto module = [this](uint32_t id) {
        std::string name;
        // The look-up gets the id as a signed number, but the fallback prints it unsigned: an
        // unnamed 0xFFFFFFFF shows as 4294967295, not -1.
        return Name(names_ && names_->ModuleName(static_cast<int32_t>(id), name), name, id);
    };
    auto trace = [this](uint32_t id) {
        std::string name;
        return Name(names_ && names_->TraceIdName(id, name), name, id);
    };
    const std::string prefix =
        std::to_string(static_cast<int32_t>(record.frameNumber)) + ":" + std::to_string(static_cast<int32_t>(record.timeStamp));
    switch (record.kind) {
    case 0:
        out += prefix + " [Trace]\t" + time + "\t" + module(record.srcModId) + ", " + trace(record.traceId) + "\t\"" +
               record.text + "\"\n";
        break;
    case 1:
    case 4:
    case 5: {
        std::string sap, message;
        const bool sapFound = names_ && names_->SapName(static_cast<int32_t>(record.sapId), sap);
        const bool messageFound = names_ && names_->MessageName(static_cast<int32_t>(record.msgId), message);
        out += prefix + " [Primitive]\t" + time + "\t" + module(record.srcModId) + "->" + module(record.destModId) +
               "\t" + Name(sapFound, sap, record.sapId) + "\t" + Name(messageFound, message, record.msgId) + "\n";
        break;
    }
    case 7:
        out += prefix + " [Error]\t" + time + "\t\"" + record.text + "\"\n";
        break;
    case 9:
        out += prefix + " [Var/Mem]\t" + time + "\t" + module(record.srcModId) + ", " + trace(record.traceId) +
               "\t\"" + record.text + "\"\n";
        break;
    // Other kinds add no line, yet the result is still true because the record was readable.
    default:
        break;
    }
    return true;
}
