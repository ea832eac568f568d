#pragma once
// Gathering the bytes of a GDI snapshot from the PS records that follow its
// report: the further report segments of memory and assert modes, or the
// target files (header, buffers, screen capture) sent as file-content
// chunks. The records come through GdiRecordSource, so the walk does not
// depend on the record store.
#include <cstdint>
#include <string>
#include <vector>

// What the assembly reads of one PS record.
struct GdiPsRecord {
    static constexpr int kReport = 11;      // a snapshot report (segment)
    static constexpr int kFileContent = 13; // a chunk of a target file
    int kind = 0;
    // Report: status, segment number, clip bytes.
    int32_t status = 0;
    uint32_t clipIndex = 0;
    uint32_t layerCount = 0;
    char driveIndex = 0; // the target drive letter of normal mode
    std::vector<uint8_t> clip;
    // File content: chunk offset, target path (as text), data.
    uint32_t fileOffset = 0;
    std::string filePath;
    std::vector<uint8_t> data;
};

class GdiRecordSource {
public:
    virtual ~GdiRecordSource() = default;
    virtual int64_t Count() const = 0;
    // False when the record cannot be fetched.
    virtual bool Fetch(int64_t index, GdiPsRecord& out) = 0;
};

enum class GdiAssembly {
    kDone,
    kNotComplete, // "GDI Snapshot frame is not complete!"
    kNotYet,      // "GDI Snapshot not complete yet! Please wait!"
    kFetchFailed, // "Failed to get psMsg information!"
    kNoFile,      // the local file could not be written
};

// The status text of a result ("" for kDone and kNoFile).
const char* GdiAssemblyText(GdiAssembly result);

// Memory and assert modes: the clip bytes of report r followed by those of
// the next segments of the same status in order, up to the segment whose index
// has 0xFFFF in its low 16 bits (its bytes are not part of the report).
// Other records and statuses between the segments are passed over.
GdiAssembly AssembleReportSegments(GdiRecordSource& source, int64_t report, std::vector<uint8_t>& out);

// Assembles the target file named targetName (compared ignoring case) from
// the chunks found from *cursor on, into localPath. The chunks go into
// "<localPath>.part", renamed to localPath once complete: a chunk shorter
// than 512 bytes ends the file; when the records run out, what was written
// counts as the file only when the log no longer grows (logComplete), else
// kNotYet and nothing is kept. A missing chunk gives kNotComplete. *cursor
// moves on (it stays on the record of the last chunk).
GdiAssembly AssembleTargetFile(GdiRecordSource& source, const std::string& targetName,
                               const std::string& localPath, int64_t* cursor, bool logComplete);
