#pragma once
// Logs for the console converters' tests, benchmarks and fuzzers: a small
// target database, logs built byte by byte (every format version the reader
// takes, both storage formats, the stored forms of older versions), and the
// records of every line form of the converter's text outputs.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "DecodedRecords.h"
#include "LogFormatVersion.h"
#include "SegmentedArray.h"

class LumbrixTran;
using Bytes = std::vector<uint8_t>;

// Fills the engine with the fixture database: layer-1 groups "L1_SRCH" (0),
// "L1_SRCH_2" (1) and "L1_MEAS" (2) with their filter-model modules, the PS
// header types and trace headers (system traces decode), "MOD_BCHS" = 0x3E,
// and the target features given (TargetCapability indexes).
void FillFixtureDatabase(LumbrixTran& engine, std::initializer_list<int> features = {});
// The engine's database block ("LUMD" version 5).
Bytes FixtureDatabaseBlock(LumbrixTran& engine);
// The block around the engine's content at an older block version (plain).
Bytes FixtureDatabaseBlock(LumbrixTran& engine, int32_t version, int32_t subVersion);

// Layer-1 messages as the target sends them (control messages big-endian).
Bytes L1Message(uint8_t module, uint8_t message, const Bytes& parameters = {});
Bytes L1TimeMessage(uint32_t frame, uint16_t qbit, uint32_t targetTime, bool withStamp);
// An L1Time message of SIM n (2..16): record type 4 + n.
Bytes L1SimTimeMessage(int sim, uint32_t frame, uint16_t qbit, uint32_t targetTime, bool withStamp);
Bytes Ul1TimeMessage(uint16_t a, uint32_t c, uint16_t b, int32_t stamp, bool withStamp);
// A system trace frame payload (frame type 101).
Bytes SysTracePayload(LumbrixTran& engine, uint32_t frame, uint32_t frame2, uint32_t timeStamp, uint16_t sfn,
                      const std::string& text);

// The stored form of a record in the layout of a log version (the current
// form from 3.7 on is what Write produces).
Bytes StoredForm(const L1_Trace& r, LogVersion v);
Bytes StoredForm(const SYS_Trace& r, LogVersion v);
Bytes StoredForm(const PS_Trc_Prim& r, LogVersion v);
Bytes StoredForm(const InfoText& r, LogVersion v);

// The local-time map of a frame-stored segment.
struct FixtureTimes {
    std::vector<KeyValue64> l1, sys, ps;
    std::vector<KeyValue32> l1FirstWord, l1SecondWord;
};

// A log built byte by byte: database block, header, extension table, then
// segments (index map, records, index blocks, information records, the
// local-time map of a frame-stored log, the empty sections and the mode byte,
// then the next index map, all zeros).
class LogFixture {
public:
    // magic "LUML", "LDXP" or "" (no header: version 1.1 or 3.2).
    LogFixture(Bytes databaseBlock, LogVersion version, const std::string& magic);

    // The extension table: "EXTS", the count, then (type, body) entries.
    void Extensions(const std::vector<std::pair<uint32_t, Bytes>>& entries);
    void BeginSegment();
    // A stored record (or, frame-stored, a raw entry) of kind 0 (L1), 1
    // (SYS) or 2 (PS); `records` index entries point at it.
    void Add(int kind, const Bytes& entry, int records = 1);
    void AddL1(const L1_Trace& r) { Add(0, StoredForm(r, version_)); }
    void AddSys(const SYS_Trace& r) { Add(1, StoredForm(r, version_)); }
    void AddPs(const PS_Trc_Prim& r) { Add(2, StoredForm(r, version_)); }
    // Raw entries: the L1 length prefix and message; the SYS / PS 3-byte head.
    void AddL1Frame(const Bytes& message, int records = 1);
    void AddPsFrame(int kind, uint8_t type, const Bytes& payload);
    // Appends the index blocks, the information records (stored forms) and,
    // frame-stored, the local-time map; fills the map and opens the next one.
    void EndSegment(const std::vector<Bytes>& infoRecords = {}, const FixtureTimes& times = {});

    Bytes& Data() { return bytes_; }
    int64_t MapPosition() const { return map_; }
    int64_t HeaderPosition() const { return header_; }
    LogVersion Version() const { return version_; }
    bool Save(const std::string& path) const;

private:
    void WriteIndexBlock(int kind);
    void PatchPosition(int64_t at, int64_t value);

    Bytes bytes_;
    LogVersion version_;
    int64_t header_ = 0;
    int64_t map_ = -1;
    std::vector<int64_t> positions_[3]; // every record's position
    size_t saved_[3] = {0, 0, 0};       // records indexed by earlier segments
};

// Records of every line form of the L1, SYS and Basic outputs (two segments).
struct LineFormRecords {
    std::vector<L1_Trace> l1, l1Second;
    std::vector<SYS_Trace> sys;
    InfoText info, infoSecond;
};
LineFormRecords MakeLineFormRecords();

// The logs of the golden outputs: every line form of the L1, SYS and Basic
// outputs, in the layout of a version ("LUML" from 3.3 on, headerless below).
// The engine is filled with the fixture database and the features given.
Bytes LineFormLog(LumbrixTran& engine, LogVersion version, std::initializer_list<int> features);
// The frame-stored log: layer-1 messages of every kind, system traces.
Bytes FrameStoredLog(LumbrixTran& engine, std::initializer_list<int> features);
// 2026-03-04 05:06:07.089 plus ms milliseconds, as a FILETIME.
FileTime FixtureTime(int ms = 0);
