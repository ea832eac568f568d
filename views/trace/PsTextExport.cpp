/*
 * Runs the export from record count to closed file, leaving the record text itself to
 * PsRecordText. The progress callback is the only way to cancel, and its answer is kept apart from
 * write errors so the two end differently. Cleanup comes after the file is closed.
 */
#include "PsTextExport.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "MessageStructureDump.h"
#include "PsRecordSource.h"
#include "PsRecordText.h"
#include "PsRowFormat.h"

namespace {
// A file left unfinished (cancelled, or a write failed midway) goes, so no
// partial export passes for a whole one; a device the path names (/dev/null)
// stays.
void RemoveUnfinished(const std::string& path) {
    struct stat st {};
    // lstat looks at the path itself, so a symbolic link is not a regular file and stays.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        std::remove(path.c_str());
}
} // namespace

bool SaveAllPsAsText(PsRecordSource& source, const LumbrixTran* engine, const PsFormatOptions& options,
                     const PsTextExportRequest& request) {
    auto tell = [&](const std::string& text) {
        if (request.message)
            request.message(text);
    };
    const int64_t total = source.RecordCount();
    // Checked before fopen, whose "w" mode would empty an existing file.
    if (total <= 0) {
        tell(kNothingToSaveText);
        return false;
    }
    FILE* file = std::fopen(request.path.c_str(), "w");
    if (!file) {
        std::string text;
        AppendFormat(text, kCantCreateFileText, request.path.c_str(), errno);
        tell(text);
        return false;
    }
    if (request.openProgress && !request.openProgress()) {
        tell(kProgressFailedText);
        std::fclose(file);
        return false;
    }
    PsRecordText writer(source, engine);
    writer.options = options;
    writer.peerDecodeMode = request.peerDecodeMode;
    writer.SetDecimal(request.decimal);
    bool stopped = false;
    bool ok = writer.WriteAllRecords(file, [&](int64_t done) {
        stopped = request.progress && !request.progress(done, total);
        return !stopped;
    });
    // Saved at once, since closeProgress and fclose may change errno.
    int writeError = ok ? 0 : errno;
    if (request.closeProgress)
        request.closeProgress();
    // fclose writes out what is still buffered, so a full disk may show only here. It runs first
    // in the condition to close the file in either case, and an earlier error keeps its code.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        writeError = errno;
    }
    // Also written as false when not cancelled; the early returns above leave it untouched.
    if (request.cancelled)
        *request.cancelled = stopped;
    if (stopped) {
        RemoveUnfinished(request.path);
        return false;
    }
    if (!ok) {
        RemoveUnfinished(request.path);
        std::string text;
        AppendFormat(text, kCantCreateFileText, request.path.c_str(), writeError);
        tell(text);
    }
    return ok;
}
