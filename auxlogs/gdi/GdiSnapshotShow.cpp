/*
 * Decides what one snapshot record yields for display, in three steps: refuse while an older or
 * equal target-file request is queued, fetch the record, then branch on its status. Statuses 1 and
 * 2 are decoded from bytes assembled in memory. Status 0 goes through files kept in a cache
 * folder, and status -1 gives only the path of a cached file. The cached branches assemble target
 * files only when they are absent, so showing the same record again needs no second search. Each
 * early return leaves the remaining outcome fields at their defaults, which callers read as
 * nothing to show.
 */
#include "GdiSnapshotShow.h"

#include <filesystem>
#include <system_error>

#include "ByteStream.h"
#include "GdiReportStatus.h"
#include "Utf16Text.h"

namespace {

// The longest path the system opens (PATH_MAX with its terminator).
constexpr size_t kMaxCachePathBytes = 4096;

constexpr const char* kNotDownloaded = "Relevant files are not downloaded completely! Please wait!";

std::string TargetPath(char drive, const std::string& name) {
    return std::string(1, drive) + ":\\GDILog\\" + name;
}

// The first four clip bytes, little-endian, give the number that names every file of the snapshot.
// With number 5, drive C and two layers these are C:\GDILog\5.log and C:\GDILog\5_0_0.raw up to
// 5_1_1.raw. A shorter clip or a missing log name leaves the outcome empty, without a status text.
void ShowNormalMode(const GdiShowContext& c, int64_t r, const GdiPsRecord& report, GdiShowOutcome& out) {
    if (report.clip.size() < 4 || c.logFolder.empty() || c.logFileName.empty())
        return;
    const uint32_t n = LoadLe32(report.clip.data());
    const std::string cache = GdiCacheFolder(c.logFolder, c.logFileName);
    std::error_code error;
    std::filesystem::create_directories(cache, error);
    const std::string header = GdiHeaderFilePath(cache, n);
    // The header file stands for the whole snapshot: once it exists, neither it nor the buffers
    // are assembled again.
    if (!std::filesystem::exists(header)) {
        // The search starts at the record after the report. Header and buffers share this one
        // cursor, in the order header, then the two buffers of each layer in turn.
        int64_t cursor = r + 1;
        const GdiAssembly got =
            AssembleTargetFile(*c.source, TargetPath(report.driveIndex, std::to_string(n) + ".log"), header,
                               &cursor, c.logComplete);
        if (got != GdiAssembly::kDone) {
            // Two results keep their own text; every other failure is told as not complete.
            out.status = got == GdiAssembly::kNotYet || got == GdiAssembly::kFetchFailed
                             ? GdiAssemblyText(got)
                             : GdiAssemblyText(GdiAssembly::kNotComplete);
            return;
        }
        // A buffer file that cannot be assembled is an absent image.
        for (uint32_t i = 0; i < report.layerCount; ++i)
            for (int k = 0; k < 2; ++k)
                AssembleTargetFile(*c.source,
                                   TargetPath(report.driveIndex, std::to_string(n) + "_" + std::to_string(i) +
                                                                     "_" + std::to_string(k) + ".raw"),
                                   GdiBufferFilePath(cache, n, i, k), &cursor, c.logComplete);
    }
    const GdiReadResult read = ReadGdiFiles(cache, n, c.read, out.images);
    out.status = GdiReadStatusText(read);
    out.shown = read == GdiReadResult::kShown;
    out.fromCache = true;
}

// Here the clip is not image data but the target path in UTF-16. The file is not decoded, so shown
// stays false and the caller gets only the path.
void ShowCapture(const GdiShowContext& c, int64_t r, const GdiPsRecord& report, GdiShowOutcome& out) {
    Utf16Limits limits;
    limits.maxBytes = 256;
    const std::string target = Utf16LeToUtf8(report.clip.data(), report.clip.size(), limits);
    if (c.logFolder.empty() || c.logFileName.empty())
        return;
    const std::string cache = GdiCacheFolder(c.logFolder, c.logFileName);
    const std::string local = cache + "/" + GdiCaptureFileName(target, r);
    // A path the system cannot open is never assembled.
    if (local.size() >= kMaxCachePathBytes) {
        out.status = GdiAssemblyText(GdiAssembly::kNotComplete);
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(cache, error);
    if (!std::filesystem::exists(local)) {
        int64_t cursor = r + 1;
        const GdiAssembly got = AssembleTargetFile(*c.source, target, local, &cursor, c.logComplete);
        if (got != GdiAssembly::kDone) {
            // Unlike normal mode, a failed fetch is told as not complete here too.
            out.status = got == GdiAssembly::kNotYet ? GdiAssemblyText(got)
                                                     : GdiAssemblyText(GdiAssembly::kNotComplete);
            return;
        }
    }
    out.jpeg = true;
    out.jpegPath = local;
}

} // namespace

std::string GdiReportStatusText(int32_t status, uint32_t n) {
    if (status == 0)
        return "Normal Mode, success! " + std::to_string(n) + ".log";
    return GdiStatusText(status);
}

GdiShowOutcome ShowGdiSnapshot(const GdiShowContext& c, int64_t r) {
    GdiShowOutcome out;
    if (!c.source)
        return out;
    // With the oldest request at record 7, records 7 and 9 are refused and record 6 goes on; -1
    // refuses none.
    if (c.oldestPendingRecord >= 0 && c.oldestPendingRecord <= r) {
        out.status = kNotDownloaded;
        return out;
    }
    GdiPsRecord report;
    if (!c.source->Fetch(r, report)) {
        out.status = GdiAssemblyText(GdiAssembly::kFetchFailed);
        return out;
    }
    switch (report.status) {
    case 1:
    case 2: {
        std::vector<uint8_t> bytes;
        // The segments are collected from the report's own record on, not from the one after it as
        // target files are.
        const GdiAssembly got = AssembleReportSegments(*c.source, r, bytes);
        if (got != GdiAssembly::kDone) {
            out.status = GdiAssemblyText(got);
            return out;
        }
        const GdiReadResult read = ReadGdiReport(bytes.data(), bytes.size(), c.read, out.images);
        out.status = GdiReadStatusText(read);
        out.shown = read == GdiReadResult::kShown;
        return out;
    }
    case 0:
        ShowNormalMode(c, r, report, out);
        return out;
    case -1:
        ShowCapture(c, r, report, out);
        return out;
    default:
        // Statuses 3 to 7 have a text but no image; an unlisted status returns an empty outcome.
        // The 0 is not used, as the number appears only in the text of status 0.
        if (report.status >= 3 && report.status <= 7)
            out.status = GdiReportStatusText(report.status, 0);
        return out;
    }
}
