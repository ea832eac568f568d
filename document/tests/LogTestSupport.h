#pragma once
// Shared helpers of the log container tests: an engine with the sample
// database, its database block bytes, a reading document (engine, record hub,
// lock, container) and small file helpers.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ACriticalSection.h"
#include "ByteStream.h"
#include "DatabaseStream.h"
#include "LogFileContainer.h"
#include "LogFileFlag.h"
#include "LogFormatVersion.h"
#include "LoggingDB.h"
#include "LumbrixTran.h"
#include "SampleTargetDatabase.h"
#include "TargetCapability.h"
#include "TempDir.h"

// A fault in file writes: every file of the process may grow only to
// `limit` bytes (a write beyond fails instead of raising the signal) until
// the guard ends.
class FileSizeLimit {
public:
    explicit FileSizeLimit(int64_t limit) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit l = saved_;
        l.rlim_cur = static_cast<rlim_t>(limit);
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    sighandler_t previous_;
};

inline std::vector<uint8_t> ToBytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}
inline std::string ToString(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}
inline std::vector<uint8_t> FileBytes(const std::string& path) {
    return ToBytes(ReadWholeFile(path));
}
inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(WriteWholeFile(path, ToString(bytes)));
}

// Adds an enumeration to the engine's master database (the next block built
// carries it).
inline void AddEnum(LumbrixTran& engine, const std::string& name, std::vector<Enumerator> enumerators) {
    EnumContent e;
    e.byteSize = 4;
    e.enumerators = std::move(enumerators);
    engine.primaryDb.MutableEnums().InsertEnum(name, std::move(e));
    engine.InvalidateDatabaseBlock();
}

// Fills the four slots of the index map at offset map of a log laid out by
// hand, each in the width of log version v.
inline void PutIndexMapSlots(std::vector<uint8_t>& log, size_t map, LogVersion v,
                             const uint64_t (&slots)[4]) {
    const bool wide = v.IsAtLeast(4, 0);
    for (int i = 0; i < 4; ++i) {
        if (wide)
            StoreLe64(log.data() + map + 8 * i, slots[i]);
        else
            StoreLe32(log.data() + map + 4 * i, static_cast<uint32_t>(slots[i]));
    }
}

// A PS trace record numbered i: message id i, text "ps <i>".
inline PS_Trc_Prim NumberedPs(uint32_t i) {
    PS_Trc_Prim r;
    r.kind = kPsTrace;
    r.msgId = i;
    r.text = "ps " + std::to_string(i);
    return r;
}

// A document's reading side: its own engine, hub, lock and container.
struct LogReader {
    LumbrixTran engine;
    LoggingDB hub;
    ACriticalSection lock;
    LogFileContainer container{engine, hub, &lock};
    std::vector<std::string> shown;
    LogReader() {
        container.host.showMessage = [this](const std::string& text) { shown.push_back(text); };
    }
    bool Open(const std::string& path, std::vector<LogCommentEntry>* comments = nullptr,
              uint8_t* mode = nullptr, const SegmentSectionReaders& readers = {}) {
        return container.OpenExistingLog(path, readers, comments, mode);
    }
};

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLogFormatVersion(4, 0);
        SetRawFrameLogFlag(false);
        SetDatabaseBlockVersion(5, 0);
        TargetCapability::Global().Clear();
        ASSERT_TRUE(FillSampleTargetDatabase(engine));
    }
    void TearDown() override {
        SetLogFormatVersion(4, 0);
        SetRawFrameLogFlag(false);
        SetDatabaseBlockVersion(5, 0);
        TargetCapability::Global().Clear();
    }
    // The engine's database block as the log carries it.
    std::vector<uint8_t> DatabaseBlock() {
        std::vector<uint8_t> out;
        ByteWriter w(&out);
        EXPECT_TRUE(engine.WriteDatabaseBlock(w));
        return out;
    }
    std::vector<uint8_t> FilterSettingsBody() {
        std::vector<uint8_t> out;
        ByteWriter w(&out);
        engine.WriteFilterSettings(w);
        return out;
    }

    TempDir dir;
    LumbrixTran engine;
};

// ------------------------------------------------------------ older logs
struct OldLog {
    const char* name;
    const char* magic; // null: no header
    LogVersion version;
    bool extensionTable;
    bool infoBlock = true;
    uint32_t legacySeconds = 0; // the record's 4-byte time (3.3 and 3.4)
};

// A log of one saved segment holding one system-trace record, in the layout
// of log.version; then an unsaved map, and (unless log.infoBlock is false) an
// info block with one comment.
inline std::vector<uint8_t> BuildOldLog(const std::vector<uint8_t>& block,
                                        const std::vector<uint8_t>& filters, const OldLog& log) {
    const LogVersion v = log.version;
    const bool wide = v.IsAtLeast(4, 0);
    std::vector<uint8_t> out = block;
    ByteWriter w(&out);
    if (log.magic) {
        w.Bytes(log.magic);
        w.I32(v.majorVersion);
        w.I32(v.minorVersion);
    }
    if (log.extensionTable) {
        w.Bytes("EXTS");
        w.U32(3);
        w.U32(0);
        w.U32(static_cast<uint32_t>(filters.size()));
        w.Bytes(filters.data(), filters.size());
        w.U32(9); // a type readers do not know: read over by its length
        w.U32(3);
        w.Bytes("abc");
        w.U32(1);
        w.U32(0);
    }
    const size_t map = out.size();
    w.Zeros(wide ? 32 : 16);
    // The record.
    const uint64_t record = out.size();
    w.U32(7);      // frame number
    w.U32(0x1234); // target time
    if (v.IsAtLeast(3, 5)) {
        w.U64(0x01D0000000000000ull);
        w.I16(-1);
        w.U16(0);
    } else if (v.IsAtLeast(3, 3)) {
        w.U32(log.legacySeconds);
    }
    w.U32(3);
    w.Bytes("hi", 3);
    if (v.IsAtLeast(3, 7))
        w.U32(0);
    // Saved sections: L1, SYS, PS index blocks and the information block.
    const uint64_t l1Block = out.size();
    w.U32(kEmptyIndexBlock);
    const uint64_t sysBlock = out.size();
    w.U32(1);
    if (wide) {
        w.U16(static_cast<uint16_t>(record & 0xFFFF));
        w.U32(1);
        w.I32(0);
        w.U32(static_cast<uint32_t>(((record >> 32) << 16) | ((record & 0xFFFFFFFF) >> 16)));
    } else {
        w.U32(static_cast<uint32_t>(record));
    }
    const uint64_t psBlock = out.size();
    w.U32(kEmptyIndexBlock);
    w.U32(kEmptyIndexBlock);
    if (log.magic && std::string(log.magic) == "LDXP")
        w.Zeros(5 * 4); // the local-time map: five empty tables
    w.U32(0);
    w.U32(0);
    w.U32(0);
    w.U32(0);
    w.U8(2); // mode
    const uint64_t next = out.size();
    w.Zeros(wide ? 32 : 16);
    // Patch the first map.
    PutIndexMapSlots(out, map, v, {l1Block, sysBlock, psBlock, next});
    if (!log.infoBlock)
        return out;
    // Info block: tag, data position (8 bytes; older readers take 4), the
    // comment list, the trailer.
    const uint64_t info = out.size();
    w.Bytes("LUMGINFO");
    w.U64(info + 16);
    w.U32(1);
    w.U32(2);
    if (v.IsAtLeast(3, 5))
        w.U64(0x01D0000000000001ull);
    else
        w.U32(86400);
    w.U32(0);
    w.U32(3);
    w.Bytes("old");
    w.U32(0);
    w.Bytes("LUMGINFO");
    w.U64(info + 16);
    return out;
}
