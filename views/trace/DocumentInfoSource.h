#pragma once
// The information view's records over a document: its information store
// (the first InfoTextDB of its hub), which takes its own lock per call.
#include "InfoRecordSource.h"

class InfoTextDB;

class DocumentInfoSource : public InfoRecordSource {
public:
    explicit DocumentInfoSource(InfoTextDB& store) : store_(store) {}
    int64_t Count() const override;
    bool ReadInfo(int64_t row, InfoText& out) override;
    int64_t MatchText(std::string_view search, int64_t row, bool caseSensitive) override;

private:
    InfoTextDB& store_;
};
