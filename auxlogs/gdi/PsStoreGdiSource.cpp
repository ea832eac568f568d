/*
 * Turns stored PS records into the form the GDI assembly reads, looking at a record's kind before
 * reading its content. Fetch takes the kind from a block read ahead by KindOf and loads the full
 * record only for screen images and file transfers, which ToGdiPsRecord then copies. The block and
 * the record buffer live on between fetches, so a forward pass is cheap.
 */
#include "PsStoreGdiSource.h"

#include "PS_Trc_PrimDB.h"
#include "Utf16Text.h"

namespace {
// Bytes of a converted target path kept at most.
constexpr size_t kMaxPathBytes = 256;
} // namespace

void ToGdiPsRecord(const PS_Trc_Prim& record, GdiPsRecord& out) {
    // Starting from a fresh value keeps fields of an earlier record of the other kind from showing
    // through.
    out = GdiPsRecord{};
    out.kind = record.kind;
    if (record.kind == kPsScreenImage) {
        out.status = static_cast<int32_t>(record.GdiStatus());
        out.clipIndex = record.GdiClipIndex();
        out.layerCount = record.GdiLayerCount();
        out.driveIndex = static_cast<char>(record.GdiDriveIndex());
        const uint8_t* clip = record.GdiBuffer();
        out.clip.assign(clip, clip + record.GdiBufferLength());
    } else if (record.kind == kPsFileTransfer) {
        out.fileOffset = record.FileTransferStartAddress();
        Utf16Limits limits;
        limits.maxBytes = kMaxPathBytes;
        out.filePath = Utf16LeToUtf8(record.FileTransferPath(), record.FileTransferPathLength(), limits);
        const uint8_t* data = record.FileTransferData();
        out.data.assign(data, data + record.FileTransferDataLength());
    }
}

// An index outside the block, before or after it, reloads the block starting at that index: after
// 0 to 4095, index 4096 loads anew. An index the read did not cover counts as kPsEmpty.
int32_t PsStoreGdiSource::KindOf(int64_t index) {
    if (index < kindsFirst_ || index - kindsFirst_ >= static_cast<int64_t>(kinds_.size())) {
        kindsFirst_ = index;
        store_.ReadKinds(index, kKindBlock, kinds_);
    }
    const int64_t at = index - kindsFirst_;
    return at < static_cast<int64_t>(kinds_.size()) ? kinds_[static_cast<size_t>(at)] : kPsEmpty;
}

int64_t PsStoreGdiSource::Count() const {
    return store_.GetCount();
}

bool PsStoreGdiSource::Fetch(int64_t index, GdiPsRecord& out) {
    if (index < 0 || index >= store_.GetCount())
        return false;
    // A record of another kind is not read beyond its kind.
    int32_t kind = KindOf(index);
    // kPsEmpty can also mean that the block did not reach this index, so the store is asked for
    // the single record before giving up.
    if (kind == kPsEmpty && !store_.ReadKind(index, kind))
        return false;
    if (kind != kPsScreenImage && kind != kPsFileTransfer) {
        out.kind = kind;
        out.status = 0;
        out.clipIndex = 0;
        out.clip.clear();
        out.filePath.clear();
        out.data.clear();
        return true;
    }
    if (!store_.GetRecord(index, record_, false))
        return false;
    ToGdiPsRecord(record_, out);
    return true;
}
