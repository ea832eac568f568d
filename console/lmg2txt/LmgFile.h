#pragma once
// The console converters' log reader: opens one .lmg log without the
// document of the main program, loads the target database of its database
// block into an engine, reads the header version, the extension table, the
// chain of index maps with the record positions of the layer-1, system-trace
// and PS records, the time tables of the frame-stored format and the
// information records, and then hands out any record by its number.
//
// The record positions live in the record stores of the decoding layer
// (L1_TraceDB, SYS_TraceDB, PS_Trc_PrimDB), which read the index blocks and
// keep the floor tables. A stored-record log's records are read in place from
// a read-only mapping of the file. A frame-stored log's system-trace and PS
// records are decoded again through their stores; its layer-1 records are
// decoded here, because the converter gives a decoded message its frame
// words by the type of the message's first record and leaves out a message
// that yields nothing.
//
// The header version found is published process-wide (LogFormatVersion), as
// is the storage format (RawFrameLogFlag); the writers read the version.
//
// Hostile input: nothing is read beyond the file, the chain of index maps
// only moves forward through the file, and every index block must lie behind
// its map, so a damaged log ends the chain instead of looping or growing.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ACriticalSection.h"
#include "BlockCacheFile.h"
#include "DecodedRecords.h"
#include "L1_TraceDB.h"
#include "LogFileFormat.h"
#include "LogFormatVersion.h"
#include "PS_Trc_PrimDB.h"
#include "RecordCache.h"
#include "SYS_TraceDB.h"

class LumbrixTran;
class MappedFile;

class LmgFile {
public:
    // The reader's exception: one message text, thrown by value. Every
    // failure of the opening reaches the caller with the text "Incorrect
    // File."; the reason names the step that failed.
    class LmgFileEx {
    public:
        explicit LmgFileEx(std::string text, std::string reason = {})
            : text_(std::move(text)), reason_(std::move(reason)) {}
        const std::string& Text() const { return text_; }
        const std::string& Reason() const { return reason_; }

    private:
        std::string text_;
        std::string reason_;
    };

    static constexpr const char* kIncorrectFile = "Incorrect File.";
    // The newest log format the reader takes (the one this system writes).
    static constexpr LogVersion kNewestVersion{kLogMajorVersion, kLogMinorVersion};
    // An information text keeps at most this many bytes.
    static constexpr size_t kMaxInfoTextBytes = 511;
    // A stored layer-1 message longer than this is not decoded.
    static constexpr uint32_t kMaxL1FrameLength = 0x10000;
    static constexpr int kRecordCacheSize = 1024;

    // Opens the log at path and loads its database into engine. Information
    // records are kept only with keepInformation. Throws LmgFileEx.
    LmgFile(const std::string& path, LumbrixTran& engine, bool keepInformation);
    ~LmgFile();
    LmgFile(const LmgFile&) = delete;
    LmgFile& operator=(const LmgFile&) = delete;

    // Record n of a kind into out; false (out untouched when n is out of
    // range) when the record cannot be read. Never throws.
    bool GetL1Record(int64_t n, L1_Trace& out, LumbrixTran& engine);
    bool GetPsRecord(int64_t n, PS_Trc_Prim& out, LumbrixTran& engine);
    bool GetSysRecord(int64_t n, SYS_Trace& out, LumbrixTran& engine);

    int64_t L1Count() const { return l1_.GetCount(); }
    int64_t PsCount() const { return ps_.GetCount(); }
    int64_t SysCount() const { return sys_.GetCount(); }
    const std::vector<InfoText>& InformationRecords() const { return infos_; }
    // File position of the codec library copy's length field; 0 when none.
    int64_t CodecCopyPosition() const { return codecCopyPosition_; }
    LogVersion Version() const { return version_; }
    bool FrameStored() const { return frameStored_; }
    // Number of index maps whose records were taken.
    int SegmentCount() const { return segments_; }

    // Set for a log newer than the reader: the text to show on standard
    // output (the reader then holds no records).
    const std::string& Notice() const { return notice_; }
    // Set when the chain of index maps ended at damage rather than at its
    // end: what was read stays, the text says where the reading stopped.
    const std::string& DamageNote() const { return damage_; }
    // Set when the capture of the log ended without a save: the text says
    // whether and how many records of its open segment were recovered from
    // the capture's checkpoints (they follow the saved ones).
    const std::string& RecoveryNote() const { return recovery_; }
    int64_t RecoveredRecords() const { return recoveredRecords_; }

    static constexpr const char* kNotClosedNote =
        "The log was not closed normally: the records logged after its last save are not shown.";
    static constexpr const char* kRecoveredNoteFormat =
        "The log was not closed normally: %lld records logged after its last save were recovered; the "
        "records of its last moments may be missing.";

private:
    void Open(const std::string& path, LumbrixTran& engine);
    void ReadDatabaseBlock(LumbrixTran& engine);
    // False for a log newer than the reader.
    bool ReadHeader(LumbrixTran& engine);
    void ReadExtensionTable();
    // The four positions of the index map at the file's position.
    bool ReadIndexMapHeader(int64_t positions[4]);
    void ReadIndexChain(int64_t firstMap);
    // One segment's index blocks, information records and time tables; false
    // (damage_ set) when they cannot be read whole.
    bool ReadSegment(int64_t map, const int64_t positions[4], int64_t nextMap);
    bool ReadInformationRecords();
    // The open segment at map: what the capture's checkpoints saved of it,
    // and the note about a capture that ended without a save.
    void RecoverOpenSegment(int64_t map, int64_t firstMap, bool interrupted);
    bool ReadFramedL1Record(int64_t n, L1_Trace& out, LumbrixTran& engine);
    // A stored-record log's record n, read in place from the mapping.
    template <class Record> bool ReadStoredRecord(const TraceDB& db, int64_t n, Record& out);
    // A system-trace or PS record: stored, or decoded again through its store.
    template <class Record, class Store>
    bool GetDecodedRecord(Store& store, int64_t n, Record& out, LumbrixTran& engine);
    void SetDamage(const char* what, int64_t position);

    bool keepInformation_;
    bool opened_ = false;
    std::unique_ptr<FILE, int (*)(FILE*)> file_{nullptr, &std::fclose};
    std::unique_ptr<MappedFile> mapping_;
    int64_t fileSize_ = 0;
    ACriticalSection lock_;
    L1_TraceDB l1_;
    PS_Trc_PrimDB ps_;
    SYS_TraceDB sys_;
    BlockCacheFile frames_;
    L1_TraceCache l1Cache_{kRecordCacheSize};
    std::unique_ptr<uint8_t[]> l1Frame_;
    bool frameStored_ = false;
    LogVersion version_{1, 1};
    std::vector<InfoText> infos_;
    int64_t infoCount_ = 0; // information records read, kept or not
    int64_t codecCopyPosition_ = 0;
    int segments_ = 0;
    std::string notice_;
    std::string damage_;
    std::string recovery_;
    int64_t recoveredRecords_ = 0;
};
