#pragma once
// The log file container of one document: the open log file and everything
// the document keeps to find its parts (layout in LogFileFormat.h), with the
// operations that write and find them. The document (CLumbrixDoc) owns one
// and forwards its container operations to it; the record hub and the engine
// are the document's.
//
// Writing a log:
//   OpenLogFile(mode != 0, path, 0)  database block, header, extension table,
//                                    first index map; the stores are bound
//   ... records arrive through the hub ...
//   SaveSegmentSections(...)         the saved sections, the mode byte and
//                                    the next-map position of the segment
//   CloseLogFile() + OpenLogFile(0, path, 0), or BeginNextSegment()
//                                    a new zero index map at the end
//   WriteInfoBlock(...)              info block and trailer after that map
//
// Reading a log (nothing is ever written):
//   OpenExistingLog(path, mode, readers)   database block, header, extension
//   table, every saved segment, the info block; or the single steps below.
//
// Every reader takes the file as hostile: lengths, counts and positions are
// checked against the file before use, and a damaged part ends the read with
// a text in LastError() that names it. Messages meant for the user go to the
// host's ShowMessage as well.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BlockCacheFile.h"
#include "LogFileFormat.h"
#include "LogFormatVersion.h"
#include "ProgramVersion.h"

class ACriticalSection;
class LoggingDB;
class LumbrixTran;

// What the container needs of the application shell and the settings.
struct LogContainerHost {
    // "New DXP logging format which replaces LMG": new logs store frames.
    bool frameStoredLogs = true;
    // `saveRuzIruToLog`: the codec library copy goes into new logs.
    bool saveCodecCopy = true;
    // The working copy of the message codec library (empty: none).
    std::string codecCopyPath;
    // The program's version text, compared with the database's minimum.
    std::string programVersion = kLumbrixVersionText;
    // A message box (may be empty: messages then only reach LastError()).
    std::function<void(const std::string&)> showMessage;
    // A new log file could not be written: delete the capture's side files
    // and the files of the document's file queue (path: the log's path).
    std::function<void(const std::string& path)> discardCaptureFiles;
    // A new log file was created: prepare the bus-monitor outputs (the
    // container then opens the engine's diagnostic logs).
    std::function<void(const std::string& path)> logCreated;
    // A saved segment was read: its mode byte (1 to 7) becomes the mode of
    // the application's logging state.
    std::function<void(int mode)> segmentMode;
};

// Collects the container's messages for a while (a save under the record
// lock, a read behind a progress display) instead of showing them; the
// container's own channel comes back when the deferral ends.
class MessageDeferral {
public:
    explicit MessageDeferral(LogContainerHost& host) : host_(host), saved_(std::move(host.showMessage)) {
        host_.showMessage = [this](const std::string& text) { texts.push_back(text); };
    }
    ~MessageDeferral() { host_.showMessage = std::move(saved_); }
    MessageDeferral(const MessageDeferral&) = delete;
    MessageDeferral& operator=(const MessageDeferral&) = delete;

    std::vector<std::string> texts;

private:
    LogContainerHost& host_;
    std::function<void(const std::string&)> saved_;
};

// Writers of the saved sections that other parts of the program own; an
// empty function writes the section's empty form. Each appends at the end of
// the file and answers false on a failed write.
struct SegmentSectionWriters {
    std::function<bool(FILE*)> psModuleTable;    // PSModuleTable::Save
    std::function<bool(FILE*)> recordIndexTable; // RecordIndexTable::AppendToFile
    std::function<bool(FILE*)> mscViewIndex;     // MscViewIndex::WriteToFile
    // The stores' index blocks; empty: LoggingDB::SaveIndexes as it is.
    std::function<bool(FILE*)> indexBlocks;
};

// Readers of the same sections, each at the file's current position; an
// empty function steps over the section, checking its counts.
struct SegmentSectionReaders {
    std::function<bool(FILE*)> psModuleTable;    // PSModuleTable::Load
    std::function<bool(FILE*)> recordIndexTable; // RecordIndexTable::ReadFromFile
    std::function<bool(FILE*)> mscViewIndex;     // MscViewIndex::ReadFromFile
};

// The content of the info block after its tag and data position.
struct InfoBlockWriters {
    // The comment list (count and entries); empty: the empty list.
    std::function<bool(FILE*)> comments;
    // The find results ("FdRt" block); empty: none.
    std::function<bool(FILE*)> findResults;
};

// What reading an index map found.
enum class IndexMapState {
    Saved,   // a slot of the three index blocks is set
    Unsaved, // all three are 0: the segment was never saved
    Short,   // the file ends inside the map
    Damaged, // a slot points outside the segment's part of the file
};

// The stdio buffer of a log created for logging into.
inline constexpr size_t kLogFileBufferSize = 64 * 1024;

class LogFileContainer {
public:
    // Texts of the container (the user sees them).
    static constexpr const char* kSaveDatabaseFailed = "Failed to save database to temp file.";
    static constexpr const char* kVersionTooNewFormat =
        "Failed to parse file whose version is newer than LUML %d.%d\nPlease use the latest version of "
        "Lumbrix.";
    static constexpr const char* kNoTimeInfo =
        "The file version is too old.\n\n It doesn't contain time information to replay.";
    static constexpr const char* kProgramTooOldFormat =
        "Lumbrix version is too old.\nPlease use Lumbrix greater or equal to v%d.%d.%d.";
    // Texts of the segment saves and reads.
    static constexpr const char* kSaveIndexesFailed = "Failed to save logging messages.";
    static constexpr const char* kSaveLocalTimeFailed = "Failed to save local time map of logging messasges.";
    static constexpr const char* kSaveTimeMapsFailed = "Failed to save time/FN map of logging messages.";
    static constexpr const char* kSavePsModulesFailed = "Failed to save logging messages of each PS module.";
    static constexpr const char* kSaveFrameInfoFailed = "Failed to save info of Frame.";
    static constexpr const char* kSaveMscInfoFailed = "Failed to save info of Msc view.";
    static constexpr const char* kSaveModeFailed = "Failed to save application mode.";
    static constexpr const char* kReadIndexesFailed = "Failed to read database of logging messages.";
    static constexpr const char* kReadLocalTimeFailed = "Failed to read local time map of logging messages.";
    static constexpr const char* kReadTimeMapsFailed = "Failed to read time/FN map of logging messages.";
    static constexpr const char* kReadPsModulesFailed = "Failed to read logging messages of each PS module.";
    static constexpr const char* kReadFrameInfoFailed = "Failed to read info of Frame.";
    static constexpr const char* kReadMscInfoFailed = "Failed to read info of Msc view.";
    static constexpr const char* kReadModeFailed = "Failed to read application mode.";
    static constexpr const char* kOpenFailed = "Failed to open file.";
    static constexpr const char* kReadDatabaseFailed =
        "Failed to read database.\n\nPlease set database path again [Confing/Set Database Path]\nor use the "
        "latest Lumbrix.";

    LogContainerHost host;

    // recordLock: the document's record lock, handed to the stores.
    LogFileContainer(LumbrixTran& engine, LoggingDB& hub, ACriticalSection* recordLock);
    ~LogFileContainer();
    LogFileContainer(const LogFileContainer&) = delete;
    LogFileContainer& operator=(const LogFileContainer&) = delete;

    // ------------------------------------------------------------ the file
    // Mode != 0: creates path as a new log (database block from the engine,
    // header, extension table, first index map) and binds the stores to it.
    // Mode 0: opens the existing log at path for update (read-only when that
    // fails); with indexMapPosition 0 a new zero index map is appended at its
    // end (logging goes on into a saved file), else that map is the current
    // one. True on success (LastError() tells why not).
    bool OpenLogFile(int mode, const std::string& path, int64_t indexMapPosition);
    // Detaches the frame cache and closes the log file (nothing when none).
    // False when the last writes could not be flushed.
    bool CloseLogFile();
    FILE* LogFile() const { return logFile_; }
    BlockCacheFile& FrameFile() { return frameFile_; }
    bool IsReadOnly() const { return readOnly_; }
    const std::string& LogPath() const { return logPath_; }
    // The open file was renamed or moved under another name (the FILE stays
    // open and keeps its position).
    void SetLogPath(const std::string& path) { logPath_ = path; }

    // ------------------------------------------------- container operations
    // The 12-byte header; false for a null FILE or a short write.
    bool WriteLogHeader(FILE* f, bool frameStored);
    // Reads the header at f's position (logging mode 0 or 6; any other mode
    // opens a bare database file: version 4.0, nothing read), publishes the
    // version process-wide and leaves f after the header. A log without a
    // magic is 1.1, or 3.2 after a database block of version 3.2. False when
    // the file ends inside a header.
    bool ReadLogHeader(FILE* f, int loggingMode);
    // "EXTS", count 2, the filter settings and the codec library copy.
    bool WriteExtensionTable(FILE* f);
    bool WriteExtensionEntry(FILE* f, uint32_t type);
    // The codec library copy (nothing when the setting is off or there is no
    // copy), in blocks of kCodecCopyBlockSize bytes.
    bool WriteCodecCopy(FILE* f);
    // Reads the table at f's position when there is one (older logs have
    // none: f stays). False when an entry runs past the end of the file.
    bool ReadExtensionTable(FILE* f);
    bool ReadExtensionEntry(FILE* f);
    // Four zero slots in the log's width; the position after them becomes the
    // info position. False on a short write.
    bool WriteIndexMap(FILE* f);
    // Binds the layer-1, system-trace and PS stores to the log file, the
    // frame cache, the record lock and the slots of the map at mapPosition.
    void SetIndexSlots(int64_t mapPosition);
    // Reads the index map at f's position, which becomes the current map, and
    // hands its slots to the stores. True when the segment was saved.
    bool ReadNextIndexMap(FILE* f);
    IndexMapState ReadIndexMap(FILE* f);
    // The info block at the info position and the trailer (nothing without a
    // log file: false).
    bool WriteInfoBlock(const InfoBlockWriters& writers = {});
    // The same block and trailer written into f at position (where its last
    // index map ends), for a log that is not the container's own: a copy.
    // False on a failed write.
    static bool WriteInfoBlockAt(FILE* f, int64_t position, const InfoBlockWriters& writers);
    // True, with the position of the comment list, when the info block is
    // found at the info position or through the trailer; -1 otherwise.
    bool FindInfoBlock(FILE* f, int64_t* dataPosition);
    // False (after the message) when the database asks for a newer program.
    bool CheckMinimumVersion(int loggingMode);
    bool IsLogVersionKnown() const;
    bool LogHasTimeInfo() const;
    bool LogHasInfoBlock() const;

    // -------------------------------------------------------------- segments
    // Appends the saved sections of the current segment in order (index
    // blocks and information records, local-time map of a frame-stored log,
    // L1 time maps when the target has no PS frame numbers, the three tables
    // in full when settingsLoggingMode is not 0 and empty otherwise), then the
    // mode byte, and writes the position after it into the map's next-map
    // slot. The frame cache is flushed first and stays detached. False, with
    // the failed step's text, when a write fails.
    bool SaveSegmentSections(const SegmentSectionWriters& writers, int settingsLoggingMode, uint8_t mode);
    // Appends a new zero index map at the end of the open log and binds the
    // stores to it (logging continues into the same file); the frame cache is
    // attached again.
    bool BeginNextSegment();
    // Writes the engine's filter settings over the extension table's body
    // (same length); nothing while no body position is known.
    bool RewriteFilterSettings();
    // Reads the saved sections of the current segment at f's position (the
    // stores hold the map's slots): the index blocks, then the other sections
    // in order. mode receives the segment's mode byte. False with the step's
    // text.
    bool ReadSegmentSections(FILE* f, const SegmentSectionReaders& readers, uint8_t* mode);
    // Every saved segment from the current map on, then the info position.
    // lastMode receives the mode byte of the last segment (0 when none).
    bool ReadSavedSegments(FILE* f, const SegmentSectionReaders& readers, uint8_t* lastMode);

    // ------------------------------------------------------------- opening
    // The container's part of opening a log (mode 0) for reading: database
    // block into the engine, header, version test, extension table, the log
    // file (update, else read-only), every saved segment and the comment list
    // of the info block. Nothing is written. False with the reason in
    // LastError() (and shown).
    bool OpenExistingLog(const std::string& path, const SegmentSectionReaders& readers = {},
                         std::vector<LogCommentEntry>* comments = nullptr, uint8_t* lastMode = nullptr);

    // -------------------------------------------------------------- state
    const std::string& LastError() const { return lastError_; }
    // Damage that did not stop the opening (an info block that points
    // outside the file, a cut-off comment list).
    const std::vector<std::string>& Warnings() const { return warnings_; }
    LogVersion Version() const { return version_; }
    void SetVersion(LogVersion v) { version_ = v; }
    bool FrameStored() const { return frameStored_; }
    void SetFrameStored(bool on) { frameStored_ = on; }
    int64_t DatabaseEnd() const { return databaseEnd_; }
    int64_t CurrentIndexMap() const { return currentIndexMap_; }
    int64_t FirstIndexMap() const { return firstIndexMap_; }
    int64_t InfoPosition() const { return infoPosition_; }
    int64_t InfoDataPosition() const { return infoDataPosition_; }
    int64_t FileEnd() const { return fileEnd_; }
    void SetFileEnd(int64_t end) { fileEnd_ = end; }
    // The document's opening reads the parts itself and sets what it found:
    // first every position unknown (-1; no filter-settings body, no codec
    // copy, no error or warning), then each as it is read.
    void ResetOpenedPositions() {
        databaseEnd_ = fileEnd_ = infoPosition_ = infoDataPosition_ = -1;
        filterSettingsBody_ = codecCopyLengthField_ = 0;
        lastError_.clear();
        warnings_.clear();
    }
    void SetDatabaseEnd(int64_t end) { databaseEnd_ = end; }
    void SetFirstIndexMap(int64_t position) { firstIndexMap_ = position; }
    void SetInfoPosition(int64_t position) { infoPosition_ = position; }
    int64_t FilterSettingsBody() const { return filterSettingsBody_; }
    int64_t CodecCopyLengthField() const { return codecCopyLengthField_; }
    // Reads the codec library copy the extension table of the open log
    // carries (empty when none). False when the log has no copy or it
    // cannot be read whole.
    bool ReadCodecCopy(std::vector<uint8_t>& bytes);

private:
    bool Fail(const std::string& text, bool show = false);
    bool CreateLogFile(int mode, const std::string& path);
    bool OpenSavedLogFile(int loggingMode, const std::string& path, int64_t indexMapPosition);
    void PublishFormat();
    int SlotWidth() const;
    // The body of an extension entry (f at the body): the filter settings
    // are taken, the codec copy's length field noted.
    bool ReadExtensionBody(FILE* f, const LogExtensionEntry& entry);
    // The text of an extension table failure (false).
    bool ExtensionFailure(LogExtensionStatus status, const LogExtensionEntry& entry, uint32_t count);
    // Appends a section's empty form: words 32-bit zeros.
    static bool WriteZeros(FILE* f, int words);
    bool PatchNextMapSlot(int64_t nextMap);

    LumbrixTran& engine_;
    LoggingDB& hub_;
    ACriticalSection* recordLock_ = nullptr;
    FILE* logFile_ = nullptr;
    bool readOnly_ = false;
    BlockCacheFile frameFile_;
    std::string logPath_;
    std::string lastError_;
    std::vector<std::string> warnings_;
    // The index block positions of the segment read last.
    int64_t segmentSlots_[3] = {};

    LogVersion version_{kLogMajorVersion, kLogMinorVersion};
    bool frameStored_ = false;
    int64_t databaseEnd_ = -1;
    int64_t currentIndexMap_ = 0;
    int64_t firstIndexMap_ = 0;
    int64_t infoPosition_ = -1;
    int64_t infoDataPosition_ = -1;
    int64_t fileEnd_ = -1;
    int64_t filterSettingsBody_ = 0;
    int64_t codecCopyLengthField_ = 0;
};
