#pragma once
// The document's PS record store as the record source of the GDI snapshot
// assembly: snapshot reports (kind 11) and file-content chunks (kind 13)
// read back from the store, every other record only by its kind.
#include <cstdint>
#include <vector>

#include "GdiSnapshotAssembler.h"
#include "DecodedRecords.h"

class PS_Trc_PrimDB;

// A kind-11 or kind-13 PS record as the assembly reads it; other kinds give
// their kind only. A file path is the first path length / 2 UTF-16 units as
// UTF-8, at most 256 bytes.
void ToGdiPsRecord(const PS_Trc_Prim& record, GdiPsRecord& out);

// The kinds of the records are read ahead a block at a time, so a source
// serves one pass over the store (a reset store's records are others).
class PsStoreGdiSource : public GdiRecordSource {
public:
    static constexpr int64_t kKindBlock = 4096;
    explicit PsStoreGdiSource(PS_Trc_PrimDB& store) : store_(store) {}
    int64_t Count() const override;
    bool Fetch(int64_t index, GdiPsRecord& out) override;

private:
    int32_t KindOf(int64_t index);

    PS_Trc_PrimDB& store_;
    PS_Trc_Prim record_; // reused between fetches
    int64_t kindsFirst_ = 0;
    std::vector<int32_t> kinds_; // of records kindsFirst_ ..
};
