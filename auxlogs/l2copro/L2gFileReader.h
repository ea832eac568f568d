#pragma once
// The document's layer-2 coprocessor reader (L2CoproLogReader): an open
// ".l2g" file with its record index and time tables in memory, records read
// on demand by positional reads (so the find-all worker and the user
// interface never share a file position), their texts, and the bridge to the
// outside decoding plug-in "External/L2Copro.so" beside the executable.
//
// Frames are 32-bit little-endian words: the marker (0x00A55A, frame type in
// bits 24-31); for type 0 the target time stamp; otherwise a header word
// (length in bits 0-15), ceil(length / 4) payload words and a checksum word.
// An escape word 0xFF00A55A may precede any word after the marker and stays
// in the file. Types 0xE0-0xEF are the replay's error records.
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "L2CoproLogReader.h"
#include "L2CoproPluginApi.h"
#include "MessageSink.h"
#include "SharedLibrary.h"

class CLumbrixDoc;
class TargetTypeDB;

// What the reader needs of its document and the user interface.
class L2CoproReaderHost {
public:
    virtual ~L2CoproReaderHost() = default;
    // A message box with an OK button; returns when the user closed it
    // (user-interface thread).
    virtual void ShowMessage(const std::string& text) = 0;
    // A line of the information log (user-interface thread).
    virtual void LogInfo(const std::string& text) = 0;
    // The database of the document's target build; null when none.
    virtual const TargetTypeDB* TargetDatabase() = 0;
};

class L2gFileReader final : public L2CoproLogReader {
public:
    static constexpr uint32_t kMarker = 0x00A55A;
    static constexpr uint32_t kMarkerMask = 0x00FFFFFF;
    static constexpr uint32_t kEscapeWord = 0xFF00A55A;
    static constexpr uint8_t kTimeStampType = 0;
    static constexpr uint8_t kNoChannel = 255;

    static constexpr const char* kCouldNotOpenText = "Could not open the file";
    static constexpr const char* kTimeStampText = "TimeStamp Info";
    static constexpr const char* kDescriptionUnknown = "Description Unknown";
    static constexpr const char* kDataWrongText = "The data is wrong!\n";
    // The bridge's texts.
    static constexpr const char* kNoPathText = "Fail to get the path of DLL";
    static constexpr const char* kMissingText = "DLL doesn't exist";
    static constexpr const char* kLoadFailedFormat = "Fail to load DLL. error: %d";
    static constexpr const char* kBindFailedText = "Fail to init DLL functions";
    static constexpr const char* kRefusedText = "The load doesn't support UL2 DNT.";
    static constexpr const char* kPassFailedText = "Failed to pass data to L2Copro DLL.";
    static constexpr const char* kTooManyLengthFiltersText = "The maximum of FilterLength number is 10.";
    static constexpr const char* kVersionEnum = "DntUl2CoproVersion";

    explicit L2gFileReader(std::unique_ptr<L2CoproReaderHost> host);
    ~L2gFileReader() override;
    L2gFileReader(const L2gFileReader&) = delete;
    L2gFileReader& operator=(const L2gFileReader&) = delete;

    // The path of the plug-in library of that name: "External/<name>.so" in
    // the folder of the running executable; empty when that is unknown.
    static std::string GetDllPath(const std::string& name);
    // Loads the library at path instead of the one beside the executable
    // (empty: that one again).
    void SetDllPath(const std::string& path) { dllPath_ = path; }

    bool OpenL2gFile(const std::string& path) override;
    void Reset() override;
    int GetRecordCount() const override;
    bool ReadRecord(int record, L2CoproRecord& out) const override;
    bool GetRecordData(int record, std::vector<uint8_t>& bytes, int& size, bool withHeader) const override;
    std::string GetRecordText(int record) const override;
    std::string GetSummaryText(int record, const bool* columns) const override;
    int FindText(const std::string& text, int record, bool caseSensitive, bool notExist,
                 const bool* columns) const override;
    bool MatchRawData(const std::string& query, int record, bool notExist, bool& syntaxError) const override;
    std::string GetPDUDescription(uint8_t channelId, uint8_t frameType) const override;
    // Serves its walk from blocks of the file read in one go (large ones
    // while the walk goes forwards, small ones after a jump).
    std::unique_ptr<L2CoproRecordScan> NewScan() const override;

    bool LoadDll(const std::string& configuration) override;
    bool LoadDllForDocument() override;
    void UnloadDll() override;
    bool IsDllLoaded() const override { return library_ != nullptr; }
    bool ReceiveCommand(int length, const uint8_t* data) override;
    bool GetFilterInfo(uint8_t (&block)[kFilterBlockSize]) override;
    void ParseFilterInfo(const uint8_t (&block)[kFilterBlockSize]) override;
    void SetFilterInfo() override;
    std::vector<L2CoproFilterGroup>& FilterGroups() override { return groups_; }
    std::vector<L2CoproLengthFilter>& LengthFilters() override { return lengthFilters_; }
    bool FilterInfoFetched() const override { return filterInfoFetched_; }
    void SetFilterInfoFetched(bool fetched) override { filterInfoFetched_ = fetched; }

    const std::string& Path() const { return path_; }
    int32_t Version() const { return version_; }

private:
    // Where a record's words lie and what its head says.
    struct Head {
        uint64_t position = 0; // of the marker word
        uint64_t headerEnd = 0; // just after the header word (an escape before it skipped)
        uint32_t word = 0;      // the header word (type 0: the time stamp)
        L2CoproRecord record;
    };
    // Where the bytes of records come from: a read of the file per
    // request, or the block a scan holds.
    class Bytes;
    class Scan;
    bool ReadHead(Bytes& bytes, int record, Head& head) const;
    // count words from offset, each escape word before a word skipped;
    // false when the file ends first.
    bool ReadWords(Bytes& bytes, uint64_t offset, size_t count, uint8_t* out) const;
    bool ReadRecordFrom(Bytes& bytes, int record, L2CoproRecord& out) const;
    bool GetRecordDataFrom(Bytes& source, int record, std::vector<uint8_t>& bytes, int& size, bool withHeader) const;
    std::string GetSummaryTextFrom(Bytes& bytes, int record, const bool* columns) const;
    int FindTextFrom(Bytes& bytes, const std::string& text, int record, bool caseSensitive, bool notExist,
                     const bool* columns) const;
    bool MatchRawDataFrom(Bytes& source, std::vector<uint8_t>& data, const std::string& query, int record,
                          bool notExist, bool& syntaxError) const;
    std::string ErrorText(const L2CoproRecord& record, uint32_t word) const;
    // The words a 0xE6 record skipped, as a dump.
    std::string DumpText(int record) const;
    void CloseFile();
    void ReportPassFailed();

    class Notices;
    std::unique_ptr<L2CoproReaderHost> host_;
    std::string path_;
    int fd_ = -1;
    uint64_t fileSize_ = 0;
    bool filterInfoFetched_ = false;
    int32_t version_ = 0;
    L2gFileIndex index_;
    // The PDU description cache, by channel id and frame type: read without
    // a lock (a text once entered stays until the reset), filled under
    // descriptionLock_, so the plug-in is asked once per pair. The lock
    // also keeps the plug-in's description and parsing calls one at a time.
    struct DescriptionRow {
        std::atomic<const std::string*> byType[256] = {};
    };
    mutable std::mutex descriptionLock_;
    mutable std::atomic<DescriptionRow*> descriptionRows_[256] = {};
    mutable std::unique_ptr<DescriptionRow> descriptionRowStore_[256];
    mutable std::deque<std::string> descriptionTexts_;
    void ClearDescriptions();
    std::vector<L2CoproFilterGroup> groups_;
    std::vector<L2CoproLengthFilter> lengthFilters_;

    std::string dllPath_;
    std::vector<char> configuration_;
    SharedLibraryHandle library_ = nullptr;
    L2DLLInitConfigFn initConfig_ = nullptr;
    std::atomic<L2DLLReceiveCommandFn> receiveCommand_{nullptr};
    L2DLLGetFilterInfoFn getFilterInfo_ = nullptr;
    L2DLLSetFilterInfoFn setFilterInfo_ = nullptr;
    L2DLLGetPDUDescriptionFn getPduDescription_ = nullptr;
    L2DLLParsingInfoFn parsingInfo_ = nullptr;
    // "Failed to pass data to L2Copro DLL." from the channel thread: one box
    // at a time on the user-interface thread, the rest counted.
    std::unique_ptr<Notices> notices_;
};

// The callback the plug-in sends its packets through: to the target of the
// current document on virtual channel 1 (nothing without a document).
extern "C" void L2CoproSendCallback(int32_t length, const uint8_t* bytes);

// The host over a document: its message boxes and information log, and the
// primary database of its engine.
std::unique_ptr<L2CoproReaderHost> MakeDocL2CoproReaderHost(CLumbrixDoc& doc);
// Installs the document factory that gives every document an L2gFileReader.
void InstallL2CoproLogReaderFactory();
