#pragma once
// The layer-2 coprocessor log (".l2g") that a queued dump replay writes
// beside the dump (QueuedReplay), and the interface of its readers.
//
// File layout, little-endian:
//   0  "L2CP"
//   4  u32 version (2; readers accept up to 2)
//   8  u64 position of the index; 0 until the writer closes the file
//   16 records: queue id (1 byte), then one unit of an L2CoproQueue
//   index: u32 record count n, n x u64 record file position,
//          value index (SegmentedArray<KeyValue32>: record number, value),
//          time index (SegmentedArray<KeyValue64>: record number, 0, FILETIME)
//
// The auxiliary-log reader implements L2CoproLogReader; ReadL2gFileIndex is
// the shared parse of the header and the index that its OpenL2gFile runs.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "SegmentedArray.h"

constexpr char kL2gMagic[4] = {'L', '2', 'C', 'P'};
constexpr uint32_t kL2gVersion = 2;
constexpr int kL2gHeaderSize = 16;

// The texts OpenL2gFile reports.
constexpr const char* kL2gWrongHeaderText = "The file header is wrong.";
constexpr const char* kL2gNewerVersionText = "Please use the latest Lumbrix to parse the file.";
constexpr const char* kL2gParseFailedText = "Parse L2Coprocessor log file failed.";

// The header and index of one .l2g file.
struct L2gFileIndex {
    uint32_t version = 0;
    uint64_t indexPosition = 0;
    SegmentedArray<uint64_t> recordPositions;
    SegmentedArray<KeyValue32> valueChanges;
    SegmentedArray<KeyValue64> timeChanges;

    L2gFileIndex();
};

// Reads the header and the index of the file at path. False with one of the
// three texts above in `error`: a wrong magic, a version above 2, or a file
// that ends (or whose index position or counts point) outside its bytes.
// Memory grows only with the bytes present.
bool ReadL2gFileIndex(const std::string& path, L2gFileIndex& index, std::string& error);
// The same on a file open for reading (its position is left anywhere); a
// file that cannot be sized or read gives the parse text.
bool ReadL2gFileIndex(FILE* file, L2gFileIndex& index, std::string& error);

// One record as a reader returns it.
struct L2CoproRecord {
    uint8_t channelId = 255; // 255 until read, and in files below version 2
    uint8_t frameType = 0;
    int32_t length = 0;      // payload bytes (bits 0-15 of the header word); 0 for time stamps
    uint32_t targetTime = 0; // the target-time table's value (0 when empty)
    uint64_t localTime = 0;  // FILETIME of the local-time table (0 when empty)
    std::string description;
};

// The plug-in's filter lists as the reader keeps them.
struct L2CoproFilterItem {
    std::string name;
    uint8_t state = 0;
};
struct L2CoproFilterGroup {
    std::string name;
    std::vector<L2CoproFilterItem> items;
};
struct L2CoproLengthFilter {
    std::string name;
    int32_t value = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
};

// A walk over records in ascending record order on one thread (a find
// all): the reader may serve it from large sequential reads of the file
// instead of a read per record. The answers are the reader's own. Made by
// L2CoproLogReader::NewScan; it does not outlive the reader's open file.
class L2CoproRecordScan {
public:
    virtual ~L2CoproRecordScan() = default;
    virtual int FindText(const std::string& text, int record, bool caseSensitive, bool notExist,
                         const bool* columns) = 0;
    virtual bool MatchRawData(const std::string& query, int record, bool notExist, bool& syntaxError) = 0;
};

// The layer-2 coprocessor reader of a document: the open .l2g file with its
// index, the record texts, and the bridge to the outside decoding plug-in.
// The document owns one (made by the factory the program installs) and
// calls Reset and ReceiveCommand; the views reach the rest through it.
class L2CoproLogReader {
public:
    // The four columns a summary text and a text search use.
    static constexpr int kColumnCount = 4; // type, target time, length, description
    static constexpr int kFilterBlockSize = 1024;

    virtual ~L2CoproLogReader() = default;
    // Opens the file at path: checks the magic and the version, reads the
    // index position, the record positions and the two indexes. False (after
    // reporting one of the texts above) when the file cannot be used.
    virtual bool OpenL2gFile(const std::string& path) = 0;
    // Closes the file and forgets its index, tables, description cache and
    // filter lists; the plug-in stays loaded.
    virtual void Reset() = 0;
    virtual int GetRecordCount() const = 0;
    virtual bool ReadRecord(int record, L2CoproRecord& out) const = 0;
    // The record's raw bytes: without header the payload words (size is the
    // length), with header marker, header, payload and checksum words.
    virtual bool GetRecordData(int record, std::vector<uint8_t>& bytes, int& size, bool withHeader) const = 0;
    virtual std::string GetRecordText(int record) const = 0;
    // columns: kColumnCount flags, or null.
    virtual std::string GetSummaryText(int record, const bool* columns) const = 0;
    virtual int FindText(const std::string& text, int record, bool caseSensitive, bool notExist,
                         const bool* columns) const = 0;
    virtual bool MatchRawData(const std::string& query, int record, bool notExist, bool& syntaxError) const = 0;
    virtual std::string GetPDUDescription(uint8_t channelId, uint8_t frameType) const = 0;
    // A scan for a walk over many records; this one asks the reader record
    // by record.
    virtual std::unique_ptr<L2CoproRecordScan> NewScan() const;

    // The plug-in bridge.
    virtual bool LoadDll(const std::string& configuration) = 0;
    virtual bool LoadDllForDocument() = 0;
    virtual void UnloadDll() = 0;
    virtual bool IsDllLoaded() const = 0;
    // A packet of the target on virtual channel 1 (the channel thread).
    virtual bool ReceiveCommand(int length, const uint8_t* data) = 0;
    virtual bool GetFilterInfo(uint8_t (&block)[kFilterBlockSize]) = 0;
    virtual void ParseFilterInfo(const uint8_t (&block)[kFilterBlockSize]) = 0;
    virtual void SetFilterInfo() = 0;
    virtual std::vector<L2CoproFilterGroup>& FilterGroups() = 0;
    virtual std::vector<L2CoproLengthFilter>& LengthFilters() = 0;
    // Set by the filter dialog once it fetched the plug-in's lists for the
    // open file; cleared by every reset.
    virtual bool FilterInfoFetched() const = 0;
    virtual void SetFilterInfoFetched(bool fetched) = 0;
};

namespace l2copro_detail {
class ReaderScan final : public L2CoproRecordScan {
public:
    explicit ReaderScan(const L2CoproLogReader& reader) : reader_(reader) {}
    int FindText(const std::string& text, int record, bool caseSensitive, bool notExist,
                 const bool* columns) override {
        return reader_.FindText(text, record, caseSensitive, notExist, columns);
    }
    bool MatchRawData(const std::string& query, int record, bool notExist, bool& syntaxError) override {
        return reader_.MatchRawData(query, record, notExist, syntaxError);
    }

private:
    const L2CoproLogReader& reader_;
};
} // namespace l2copro_detail

inline std::unique_ptr<L2CoproRecordScan> L2CoproLogReader::NewScan() const {
    return std::make_unique<l2copro_detail::ReaderScan>(*this);
}
