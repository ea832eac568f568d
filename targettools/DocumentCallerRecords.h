#pragma once
// The open log's records for "Convert all PS traces" / "Convert all SYS
// traces": one of the document's stores read under its record lock, and the
// conversion entered in the document's comment table as the comment of the
// record it came from.
#include <cstdint>
#include <string>

#include "CallerAddressConversion.h"
#include "DecodedRecords.h"

class CLumbrixDoc;
class CommentTable;

class DocumentCallerRecords : public CallerAddressRecordSource {
public:
    DocumentCallerRecords(CLumbrixDoc& doc, bool ps) : doc_(doc), ps_(ps) {}
    int64_t Count() override;
    Fetch Read(int64_t index, CallerAddressRecord& out) override;

private:
    CLumbrixDoc& doc_;
    bool ps_;
    PS_Trc_Prim psRecord_;
    SYS_Trace sysRecord_;
};

// Enters one conversion in comments (its current group) with the record's
// times; kind is kPsCallerCommentKind or kSysCallerCommentKind.
void AddCallerAddressComment(CommentTable& comments, int32_t kind, int64_t index, const CallerAddressRecord& record,
                             const std::string& result);
