#pragma once
// Lmgcap's log reader: opens one log (.lmg) into its own engine (the target
// database from the log's database block), reads the header, steps over the
// extension table, follows the chain of index maps for the layer-1 and PS
// record positions (and, in the frame-stored format, the information records
// and the local-time tables), and then hands out PS records by number,
// decoding stored frames again through the engine's PS decoder.
//
// The record stores and the decoder are the core's (PS_Trc_PrimDB with its
// cache of 1,024 records, TraceDecoder); the system-trace index is never
// read. Name lookups by value take the first enumerator, in list order, whose
// value equals the value or the value cut to the enumeration's width.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ACriticalSection.h"
#include "BlockCacheFile.h"
#include "DecodedRecords.h"
#include "L1_TraceDB.h"
#include "LogFormatVersion.h"
#include "PS_Trc_PrimDB.h"
#include "PacketRecord.h"

class EnumContent;
class LumbrixTran;

namespace lmgcap {

// Value -> name of one enumeration with the list-walk rule above, in one
// lookup.
class EnumNameIndex {
public:
    void Build(const EnumContent* content);
    bool GetName(int32_t value, std::string& name) const;

private:
    const EnumContent* content_ = nullptr;
    uint32_t mask_ = 0;
    std::unordered_map<int32_t, uint32_t> first_; // value -> first enumerator index
};

class LmgFile : public MessageIdSource {
public:
    // The reader's exception: one message text.
    class LmgFileEx {
    public:
        explicit LmgFileEx(std::string text) : text_(std::move(text)) {}
        const std::string& Text() const { return text_; }

    private:
        std::string text_;
    };
    static constexpr const char* kIncorrectFile = "Incorrect File.";

    LmgFile();
    ~LmgFile();
    LmgFile(const LmgFile&) = delete;
    LmgFile& operator=(const LmgFile&) = delete;

    // Opens the log: true when it was read; false, after the version message
    // on standard output, for a log newer than 4.0. Every other failure
    // throws LmgFileEx("Incorrect File.").
    bool Open_Lmgcap(const std::string& path);

    bool IsOpen() const { return opened_; }
    bool IsFrameStored() const { return frameStored_; }
    LogVersion Version() const { return version_; }
    int64_t PsRecordCount() const;
    int64_t L1RecordCount() const;

    // PS record n into out; false (never throws) when it cannot be had. In
    // the frame-stored format a record that was not cached and is not the
    // first of its stored frame comes without its raw frame. Read in store
    // order, each stored frame is decoded once, for its first record, and
    // its other records come as the cache would give them.
    bool GetPsRecord(int64_t n, PS_Trc_Prim& out);
    // The reader's own copy of PS record n (valid until the next call), the
    // same record GetPsRecord gives; null when it cannot be had.
    const PS_Trc_Prim* FetchPsRecord(int64_t n);
    // The category 0..4 of PS record n, without decoding where it can: from
    // the cached record, else (frame-stored format) from the stored frame's
    // type. In the stored-record format the record read is kept, so that
    // fetching it next reads nothing again.
    bool GetPsRecordCategory(int64_t n, int& category);
    // Byte size of the trace header structure a trace frame of that type
    // begins with; 0 for other types or when the structure is absent.
    int GetTraceHeaderSize(uint8_t frameType) const;

    bool LookupSapName(uint32_t sapId, std::string& text) const;
    bool LookupModuleName(uint32_t moduleId, std::string& text) const;
    bool LookupMessageName(uint32_t msgId, std::string& text) const;
    int32_t GetMessageId(std::string_view name) const override;

    // Fetches PS record j and fills a packet record from it (its source is
    // the reader's copy). False when the record cannot be fetched.
    bool FillPacketRecord(int64_t j, PacketRecord& record);

    LumbrixTran& Engine() { return *engine_; }

    // Frame type -> record kind, and record kind -> category.
    static int32_t KindOfFrameType(uint8_t frameType);
    static int CategoryOfKind(int32_t kind);

private:
    void Close();
    [[noreturn]] void Fail(const char* reason);
    void ReadDatabase(const std::string& path, int64_t& headerPosition);
    void ReadHeader();
    void ReadExtensionTable();
    bool ReadIndexMapHeader(int64_t (&slots)[4]);
    void ReadIndexChain();
    bool IsCachedPs(int64_t n, int32_t* kind) const;

    std::unique_ptr<LumbrixTran> engine_;
    ACriticalSection lock_;
    L1_TraceDB l1_;
    PS_Trc_PrimDB ps_;
    BlockCacheFile cache_;
    FILE* file_ = nullptr;
    bool opened_ = false;
    bool frameStored_ = false;
    LogVersion version_;
    std::string reason_; // why the open failed (never shown)

    // The frame-stored format's records [frameFirst_, frameFirst_ + size)
    // of the stored frame read last (ReadFrameRecords): a pass in store order
    // decodes each frame once and takes its records from here.
    bool InFrame(int64_t n) const {
        return n >= frameFirst_ && n - frameFirst_ < static_cast<int64_t>(frameRecords_.size());
    }
    std::vector<PS_Trc_Prim> frameRecords_;
    std::vector<uint8_t> frameRecordOk_;
    int64_t frameFirst_ = -1;

    PS_Trc_Prim current_;
    int64_t currentIndex_ = -1;
    EnumNameIndex moduleNames_;
    EnumNameIndex messageNames_;
};

} // namespace lmgcap
