/*
 * Passes the information view's requests straight to the document's store, using view rows
 * unchanged as record indexes.
 */
#include "DocumentInfoSource.h"

#include "InfoTextDB.h"

int64_t DocumentInfoSource::Count() const {
    return store_.GetCount();
}

bool DocumentInfoSource::ReadInfo(int64_t row, InfoText& out) {
    return store_.GetRecord(row, out);
}

int64_t DocumentInfoSource::MatchText(std::string_view search, int64_t row, bool caseSensitive) {
    return store_.MatchText(search, row, caseSensitive);
}
