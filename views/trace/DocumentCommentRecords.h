#pragma once
// The comment file's view of a document: its PS log positions and the record
// lines of each commented record, read from the document's stores under its
// record lock.
#include "CommentFile.h"

class CLumbrixDoc;
class PsRecordSource;

class DocumentCommentRecords : public CommentFileRecords {
public:
    // names: the PS view source whose look-ups name modules, SAPs, messages
    // and traces (null: numbers stay unnamed).
    DocumentCommentRecords(CLumbrixDoc& doc, PsRecordSource* names);

    int64_t PsRecordCount() override;
    int64_t PsLogPosition(int64_t n) override;
    bool RecordLines(const CommentItem& item, std::string& out) override;
    bool HasRecord(int32_t kind, int32_t index) override;

    // Layer-1 record types that begin a group of lines (3, 5 to 20, 22 to 36).
    static bool IsL1HeadingType(int32_t type);

private:
    bool L1Lines(int64_t index, std::string& out);
    bool PsLines(int64_t index, std::string& out);

    CLumbrixDoc& doc_;
    PsRecordSource* names_;
};
