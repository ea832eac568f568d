/*
 * Drives a LogFileContainer through the life of a log: Begin opens the file, the Add calls fill
 * the shared hub, SaveSegment writes the segment and begins the next, and Finish adds the info
 * block and closes. Comments are held in memory until Finish. Failures come back as false, with
 * the text available from Error. WriteTestLog runs the whole sequence for ready-made segments.
 */
#include "LogBuilder.h"

#include <cstdio>
#include <utility>

#include "LogFileFlag.h"
#include "LogFormatVersion.h"
#include "LumbrixTran.h"
#include "TargetCapability.h"
#include "TempDir.h"

LogBuilder::LogBuilder(LumbrixTran& engine, std::string path, LogBuilderOptions options)
    : engine_(engine), path_(std::move(path)), options_(std::move(options)),
      container_(std::make_unique<LogFileContainer>(engine_, hub_, &lock_)) {}

LogBuilder::~LogBuilder() {
    // The log is closed before the codec copy beside it is removed.
    container_->CloseLogFile();
    if (!codecPath_.empty())
        std::remove(codecPath_.c_str());
}

std::string LogBuilder::Error() const {
    // The builder's own message, set when the codec copy cannot be written, goes before the
    // container's.
    return error_.empty() ? container_->LastError() : error_;
}

bool LogBuilder::Begin() {
    TargetCapability::Global().ReadFromDatabase(engine_.primaryDb);
    hub_.Reset();
    // The host settings have to be in place before OpenLogFile below.
    LogContainerHost& host = container_->host;
    host.frameStoredLogs = options_.frameStored;
    host.saveCodecCopy = !options_.codecCopy.empty();
    if (host.saveCodecCopy) {
        // Remembered before the write, so the destructor also removes a partly written copy.
        codecPath_ = path_ + ".codec-copy";
        if (!WriteWholeFile(codecPath_, std::string(options_.codecCopy.begin(), options_.codecCopy.end()))) {
            error_ = "Cannot write the codec library copy beside the log.";
            return false;
        }
        host.codecCopyPath = codecPath_;
    }
    if (!container_->OpenLogFile(1, path_, 0))
        return false;
    if (options_.version == LogVersion{4, 0})
        return true;
    // The first map was written 4.0-wide: the narrower one fits at its start.
    SetLogFormatVersion(options_.version.majorVersion, options_.version.minorVersion);
    // Process-wide version and container version change together, then the slots are set again
    // from the first map.
    container_->SetVersion(options_.version);
    container_->SetIndexSlots(container_->FirstIndexMap());
    return true;
}

void LogBuilder::AddL1(L1_Trace record) {
    hub_.AddL1Record(record);
}

void LogBuilder::AddSys(SYS_Trace record) {
    hub_.AddSysRecord(record);
}

void LogBuilder::AddPs(PS_Trc_Prim record) {
    hub_.AddPsRecord(record);
}

void LogBuilder::AddInfo(InfoText record) {
    hub_.AddInfoRecord(LoggingDB::kInfoRecord, std::move(record));
}

bool LogBuilder::SaveSegment(const SegmentSectionWriters& writers) {
    // The next segment is begun only if this one's sections were saved.
    return container_->SaveSegmentSections(writers, options_.settingsLoggingMode, options_.segmentMode) &&
           container_->BeginNextSegment();
}

void LogBuilder::AddComment(LogCommentEntry comment) {
    comments_.push_back(std::move(comment));
}

bool LogBuilder::Finish(bool withInfoBlock) {
    bool ok = true;
    if (withInfoBlock) {
        InfoBlockWriters writers;
        // Runs inside WriteInfoBlock, so comments added at any time before Finish are included;
        // without an info block they are not written.
        writers.comments = [this](FILE* f) { return WriteCommentList(f, comments_); };
        ok = container_->WriteInfoBlock(writers);
    }
    // Closing comes first in the expression so that the file is closed even when the info block
    // failed.
    return container_->CloseLogFile() && ok;
}

bool LogBuilder::AddSegment(const TestLogSegment& segment) {
    // Records go in grouped by kind; a test that needs kinds interleaved calls the Add methods
    // itself.
    for (const L1_Trace& r : segment.l1)
        AddL1(r);
    for (const SYS_Trace& r : segment.sys)
        AddSys(r);
    for (const PS_Trc_Prim& r : segment.ps)
        AddPs(r);
    for (const InfoText& r : segment.info)
        AddInfo(r);
    return SaveSegment();
}

bool WriteTestLog(LumbrixTran& engine, const std::string& path, const std::vector<TestLogSegment>& segments,
                  const LogBuilderOptions& options, const std::vector<LogCommentEntry>& comments,
                  std::string* error) {
    LogBuilder log(engine, path, options);
    bool ok = log.Begin();
    // Stops at the first segment that fails; Finish is then skipped and the destructor closes the
    // file.
    for (size_t i = 0; ok && i < segments.size(); ++i)
        ok = log.AddSegment(segments[i]);
    for (const LogCommentEntry& c : comments)
        log.AddComment(c);
    ok = ok && log.Finish();
    // The caller's string is left untouched on success.
    if (!ok && error)
        *error = log.Error();
    return ok;
}
