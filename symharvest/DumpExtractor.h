#pragma once
// The container readers of Symharvest: they recognise the version of a
// memory-dump container, write every memory region it holds into a file of
// its own in an output folder, collect the load information (the text after
// "[LoadInfo]" in the dumped system memory) and report dumps that ended early.
//
// Versions 1 and 4 are the main program's layouts (targettools/container owns
// their constants and transformations); versions 2 and 3 ("DBGINFOV2"/"V3")
// and the extended header "EDBGINFO" (1: block table, 2: plain entries) come
// from other producers. The container is streamed: no region is held whole,
// offsets are 64-bit, every size is checked against the bytes left and a
// table entry may not begin in bytes an earlier entry took.
//
// Entry names come from the container: each is reduced to one plain file name
// ("entry_<n>.bin" when it holds '/', '\\' or a zero byte, or is empty, "."
// or ".."), so every file stays inside the output folder.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class SymharvestLog;

// Finds the load information in the bytes of a region fed chunk by chunk: the
// zero-terminated text after the first "[LoadInfo]" that is followed by text,
// also when the marker or the text crosses a chunk boundary.
class LoadInfoScanner {
public:
    static constexpr std::string_view kMarker = "[LoadInfo]";
    // Texts longer than this are cut.
    static constexpr size_t kMaxText = 4096;
    // skipFormatTexts: an occurrence whose text holds "%s" (the format string
    // itself, also in the dumped memory) is passed over.
    explicit LoadInfoScanner(bool skipFormatTexts) : skipFormatTexts_(skipFormatTexts) {}
    void Feed(const uint8_t* data, size_t size);
    // The region ended: a text still open ends here.
    void Finish();
    bool Found() const { return found_; }
    const std::string& Text() const { return text_; }

private:
    // Takes text from data (size bytes); returns the bytes used.
    size_t Collect(const uint8_t* data, size_t size);
    void EndText();

    bool skipFormatTexts_;
    bool found_ = false;
    bool collecting_ = false;
    std::string text_;
    std::string carry_; // the last bytes fed, shorter than the marker
};

class DumpExtractor {
public:
    // Every text the user is shown (a message box in the dialog, stderr in
    // batch mode).
    using MessageSink = std::function<void(const std::string&)>;
    // Progress of the container being read (bytes done, file length).
    using ProgressSink = std::function<void(uint64_t, uint64_t)>;

    explicit DumpExtractor(MessageSink messages, SymharvestLog* log = nullptr);

    // Reads the container at dumpPath and writes its regions into folder
    // (ending with '/', or empty for the current folder).
    void ReadDumpContainer(const std::string& dumpPath, const std::string& folder);

    void SetProgress(ProgressSink progress) { progress_ = std::move(progress); }
    // A flag another thread may raise to give the run up: the reader stops
    // before its next chunk, removes the region file it was writing (the
    // files it finished stay) and shows no message.
    void SetCancel(const std::atomic<bool>* cancel) { cancel_ = cancel; }
    // The last run was given up.
    bool Cancelled() const { return cancelled_; }
    // True while a container is read only for its load information: no file
    // is written and reading stops at the first region that is not system memory.
    bool versionOnly = false;
    // The load information of the last container read ("" when none was found).
    std::string loadInformation;
    // The container's length less its trailer, and the trailer's code (-1: none).
    int64_t dataEnd = 0;
    int trailerCode = -1;

    // What the last run reported and wrote.
    const std::vector<std::string>& Messages() const { return messages_; }
    const std::vector<std::string>& WrittenFiles() const { return written_; }
    bool Failed() const { return !messages_.empty(); }

    // The output file name of an entry (n counts the container's entries);
    // alwaysAppend: ".bin" is appended also to a name that ends with it (version 1).
    static std::string OutputFileName(const std::string& name, size_t n, bool alwaysAppend = false);
    // The largest uncompressed block accepted.
    static constexpr uint32_t kMaxBlockSize = 1u << 30;
    // Contents of versions 1 to 3 are copied in chunks of at most this size.
    static constexpr uint32_t kCopyChunk = 0x1E00000;

private:
    class DumpFile;
    struct TableEntry;
    struct Block;

    void Message(const std::string& text);
    void Log(const std::string& text);
    void ReadEDumpContainer(DumpFile& file, const std::string& folder);
    void ExtractDumpEntries(DumpFile& file, const std::string& folder);
    void ExtractDumpBlocks(DumpFile& file, const std::string& folder, bool blockCounts);
    enum class TableState { Usable, Unusable, FormatError };
    TableState ReadDumpTable(DumpFile& file, bool blockCounts, std::vector<TableEntry>& entries);
    bool ReadEntryHeader(DumpFile& file, bool blockCounts, TableEntry& entry);
    void ReadVersion1(DumpFile& file, const std::string& folder);
    bool CopyDumpRegion(DumpFile& file, uint32_t size, const std::string& path);
    bool CopyDumpItems(DumpFile& file, uint32_t count, const std::string& path);
    bool ExtractDumpTail(DumpFile& file, const std::string& folder);
    // Copies size bytes of the container into out (may be null), scanning
    // them when scanner is set; false on a short read or write.
    enum class CopyResult { Ok, ShortRead, ShortWrite, Cancelled };
    CopyResult CopyContent(DumpFile& file, uint64_t size, FILE* out, LoadInfoScanner* scanner);
    // One zlib block into out (may be null): false with the message shown.
    bool InflateBlock(DumpFile& file, const Block& block, FILE* out, const std::string& outPath,
                      LoadInfoScanner* scanner, bool& formatError);
    FILE* CreateOutput(const std::string& path, const char* mode);
    // Closes and removes a region file left incomplete by a cancelled run.
    void DiscardOutput(FILE*& out, const std::string& path);
    // True once the cancel flag was seen raised.
    bool CancelRequested();
    void ReportTrailer(bool lowerCaseTexts);

    MessageSink messageSink_;
    ProgressSink progress_;
    const std::atomic<bool>* cancel_ = nullptr;
    bool cancelled_ = false;
    SymharvestLog* log_;
    std::vector<std::string> messages_;
    std::vector<std::string> written_;
    std::vector<uint8_t> buffer_;
    std::vector<uint8_t> inflated_;
};
