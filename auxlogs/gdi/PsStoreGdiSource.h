#pragma once
// The document's PS record store as the record source of the GDI snapshot
// assembly: snapshot reports (kind 11) and file-content chunks (kind 13)
// read back from the store, every other record only by its kind.
#include <cstdint>

#include "GdiSnapshotAssembler.h"
#include "DecodedRecords.h"

class PS_Trc_PrimDB;

// A kind-11 or kind-13 PS record as the assembly reads it; other kinds give
// their kind only. A file path is the first path length / 2 UTF-16 units as
// UTF-8, at most 256 bytes.
void ToGdiPsRecord(const PS_Trc_Prim& record, GdiPsRecord& out);

class PsStoreGdiSource : public GdiRecordSource {
public:
    explicit PsStoreGdiSource(PS_Trc_PrimDB& store) : store_(store) {}
    int64_t Count() const override;
    bool Fetch(int64_t index, GdiPsRecord& out) override;

private:
    PS_Trc_PrimDB& store_;
    PS_Trc_Prim record_; // reused between fetches
};
