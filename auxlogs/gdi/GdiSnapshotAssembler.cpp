/*
 * Joins the pieces of a snapshot that arrive spread over many records, either into a byte vector
 * or into a local file. Both walks go forward through a GdiRecordSource, pass over unrelated
 * records and use a running position, the next segment number or the bytes written, to notice
 * gaps. Output survives only on kDone: the vector is emptied and the part file removed on other
 * results.
 */
#include "GdiSnapshotAssembler.h"

#include <cstdio>

#include "IniFile.h" // EqualsNoCase

namespace {

constexpr size_t kChunk = 512;

} // namespace

const char* GdiAssemblyText(GdiAssembly result) {
    switch (result) {
    case GdiAssembly::kNotComplete:
        return "GDI Snapshot frame is not complete!";
    case GdiAssembly::kNotYet:
        return "GDI Snapshot not complete yet! Please wait!";
    case GdiAssembly::kFetchFailed:
        return "Failed to get psMsg information!";
    default:
        return "";
    }
}

GdiAssembly AssembleReportSegments(GdiRecordSource& source, int64_t report, std::vector<uint8_t>& out) {
    out.clear();
    GdiPsRecord record;
    if (!source.Fetch(report, record))
        return GdiAssembly::kFetchFailed;
    out = record.clip;
    // record is reused by the loop, so the clip bytes and status of the first segment are saved
    // before the next Fetch.
    const int32_t mode = record.status;
    uint32_t expected = record.clipIndex + 1;
    const int64_t count = source.Count();
    for (int64_t i = report + 1; i < count; ++i) {
        if (!source.Fetch(i, record)) {
            out.clear();
            return GdiAssembly::kFetchFailed;
        }
        if (record.kind != GdiPsRecord::kReport || record.status != mode)
            continue;
        // Starting at segment 0, the indexes 1, 2 and then 0xFFFF finish the report, while 2
        // straight after 0 is a gap.
        if (record.clipIndex == expected) {
            out.insert(out.end(), record.clip.begin(), record.clip.end());
            expected = record.clipIndex + 1;
        } else if ((record.clipIndex & 0xFFFF) == 0xFFFF) {
            return GdiAssembly::kDone;
        } else {
            out.clear();
            return GdiAssembly::kNotComplete;
        }
    }
    out.clear();
    return GdiAssembly::kNotYet;
}

GdiAssembly AssembleTargetFile(GdiRecordSource& source, const std::string& targetName,
                               const std::string& localPath, int64_t* cursor, bool logComplete) {
    const std::string part = localPath + ".part";
    FILE* file = std::fopen(part.c_str(), "wb");
    if (!file)
        return GdiAssembly::kNoFile;
    // The file is closed before removal, since some platforms refuse to delete an open file.
    auto drop = [&](GdiAssembly result) {
        std::fclose(file);
        std::remove(part.c_str());
        return result;
    };
    auto keep = [&]() {
        // fclose writes out buffered data and can fail, so its result counts before the rename
        // makes the file visible under its final name.
        const bool ok = std::fclose(file) == 0 && std::rename(part.c_str(), localPath.c_str()) == 0;
        if (!ok)
            std::remove(part.c_str());
        return ok ? GdiAssembly::kDone : GdiAssembly::kNoFile;
    };
    // Each call starts an empty part file, so a repeat after kNotYet needs *cursor set back to the
    // first chunk.
    uint64_t written = 0;
    GdiPsRecord record;
    for (; *cursor < source.Count(); ++*cursor) {
        if (!source.Fetch(*cursor, record))
            return drop(GdiAssembly::kFetchFailed);
        if (record.kind != GdiPsRecord::kFileContent || !EqualsNoCase(record.filePath, targetName))
            continue;
        // With 512 bytes written, offset 1024 is a gap and offset 0 a repeat; only 512 is
        // appended.
        if (record.fileOffset > written)
            return drop(GdiAssembly::kNotComplete); // a chunk is missing
        if (record.fileOffset < written)
            continue; // a chunk sent again
        if (!record.data.empty() &&
            std::fwrite(record.data.data(), 1, record.data.size(), file) != record.data.size())
            return drop(GdiAssembly::kNoFile);
        written += record.data.size();
        // A file of exactly 1024 bytes ends with an empty chunk at offset 1024. An empty chunk
        // with nothing written before it does not make a file.
        if (record.data.size() < kChunk)
            return written > 0 ? keep() : drop(GdiAssembly::kNotComplete);
    }
    // The records ran out: while the log still grows more chunks may come.
    if (!logComplete)
        return drop(GdiAssembly::kNotYet);
    return written > 0 ? keep() : drop(GdiAssembly::kNotComplete);
}
