#pragma once
// Writes complete logs (.lmg) for tests with the log document's own writer:
// the database block of an engine, the header ("LUML" or "LDXP", 4.0), the
// extension table, segments of records with their saved sections, and the
// info block with its trailer.
//
//   LumbrixTran engine;
//   LoadDatabaseFile(LUMBRIX_SAMPLE_DB, engine);   // or FillSampleTargetDatabase
//   LogBuilder log(engine, dir.File("a.lmg"));
//   ASSERT_TRUE(log.Begin());
//   log.AddPs(record);  log.AddL1(l1);  log.AddInfo(info);   // segment 1
//   ASSERT_TRUE(log.SaveSegment());
//   log.AddSys(sys);                                          // segment 2
//   ASSERT_TRUE(log.SaveSegment());
//   log.AddComment({0, time, 3, "comment", ""});
//   ASSERT_TRUE(log.Finish());                               // info block, close
//
// or in one call: WriteTestLog(engine, path, {{.ps = {...}}, {.l1 = {...}}}).
//
// Records are copied into the log's record stores as the capture would store
// them: in a stored-record log ("LUML", the default) their stored forms, in a
// frame-stored log ("LDXP") their raw frames (records without a raw frame
// then share the position of the last frame, as the further records one frame
// yields). The builder sets the process-wide log state a capture sets (log
// version 4.0, the raw-frame flag, the target's feature flags from the
// engine's database); a reader in the same process sets its own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ACriticalSection.h"
#include "DecodedRecords.h"
#include "LogFileContainer.h"
#include "LogFileFormat.h"
#include "LoggingDB.h"

class LumbrixTran;

struct LogBuilderOptions {
    // "LDXP" (raw frames, the local-time map in every segment) or "LUML".
    bool frameStored = false;
    // The settings' logging mode: nonzero writes the section writers' tables
    // in full, 0 their empty forms.
    int settingsLoggingMode = 1;
    // The mode byte of every segment (1 to 7).
    uint8_t segmentMode = 1;
    // The body of the codec library copy entry (empty: an empty body).
    std::vector<uint8_t> codecCopy;
    // The format version the segments are written in (index maps and index
    // blocks take its slot width: 4 bytes before 4.0). The header still
    // names 4.0: a reader given the first index map reads the chain in the
    // process-wide version the builder leaves set.
    LogVersion version{4, 0};
};

// The records of one segment.
struct TestLogSegment {
    std::vector<L1_Trace> l1;
    std::vector<SYS_Trace> sys;
    std::vector<PS_Trc_Prim> ps;
    std::vector<InfoText> info;
};

class LogBuilder {
public:
    LogBuilder(LumbrixTran& engine, std::string path, LogBuilderOptions options = {});
    ~LogBuilder();
    LogBuilder(const LogBuilder&) = delete;
    LogBuilder& operator=(const LogBuilder&) = delete;

    // Creates the file: database block, header, extension table, first index
    // map. False (Error() tells why) when it cannot be written.
    bool Begin();
    // Records of the current segment.
    void AddL1(L1_Trace record);
    void AddSys(SYS_Trace record);
    void AddPs(PS_Trc_Prim record);
    void AddInfo(InfoText record);
    // Closes the current segment (saved sections, mode byte, next-map slot)
    // and begins the next one (a zero index map). writers give the PS module
    // table, record-index table and MSC view index sections (empty forms by
    // default).
    bool SaveSegment(const SegmentSectionWriters& writers = {});
    // The segment's records, then SaveSegment.
    bool AddSegment(const TestLogSegment& segment);
    void AddComment(LogCommentEntry comment);
    // Writes the info block (the comments given) and its trailer after the
    // last index map and closes the file. withInfoBlock false leaves the log
    // as a capture closed after its last save (no info block).
    bool Finish(bool withInfoBlock = true);

    const std::string& Path() const { return path_; }
    std::string Error() const;
    LoggingDB& Hub() { return hub_; }
    LogFileContainer& Container() { return *container_; }

private:
    LumbrixTran& engine_;
    std::string path_;
    LogBuilderOptions options_;
    ACriticalSection lock_;
    LoggingDB hub_;
    std::unique_ptr<LogFileContainer> container_;
    std::vector<LogCommentEntry> comments_;
    std::string codecPath_;
    std::string error_;
};

// A whole log in one call: one SaveSegment per segment, then Finish.
bool WriteTestLog(LumbrixTran& engine, const std::string& path, const std::vector<TestLogSegment>& segments,
                  const LogBuilderOptions& options = {}, const std::vector<LogCommentEntry>& comments = {},
                  std::string* error = nullptr);
