#pragma once
// Shared pieces of the log container tests: an engine with the sample
// database, its database block bytes, a reading document (engine, record hub,
// lock, container) and small file helpers.
#include <gtest/gtest.h>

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
