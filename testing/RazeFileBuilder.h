#pragma once
// Builds RAZE files for tests, benchmarks and fuzz seeds: the header with its
// information items and init data, records of the standard layout (old or
// new clock, with or without frame numbers), Tarsk packets, and header-less
// legacy records; then the file of any kind ("RAZE_BIN", "RAZEBIN2",
// "RAZEBINV" or legacy).
//
//   RazeFileBuilder b;
//   b.Flags(RazeFileBuilder::kOldClock).JobSize(12).Item(259, 8);
//   b.Record(RazeFileBuilder::Task("IDLE"), 10, 7, {1, 2});
//   WriteWholeFile(path, b.Version1());
#include <cstdint>
#include <string>
#include <vector>

class RazeFileBuilder {
public:
    // Header flag words.
    static constexpr uint32_t kOldClock = 1;
    static constexpr uint32_t kNewClock = 2;
    static constexpr uint32_t kIrqReturnsToTask = 2u << 4;
    static constexpr uint32_t kNoFrameNo = 1u << 8;
    static constexpr uint32_t kTarsk = 1u << 28;
    // The Tarsk items the builder's payloads follow: context id at 0, counter
    // at 4, frame number at 8 (TarskPayload).
    static constexpr uint32_t kTarskTimeStampItem = 0x10000001u;
    static constexpr uint32_t kTarskContextIdItem = 0x10000003u;
    static constexpr uint32_t kTarskCounterItem = 0x1000000Du;

    // ------------------------------------------------------------ header
    RazeFileBuilder& Flags(uint32_t flags);
    RazeFileBuilder& JobSize(uint32_t jobSize);
    // firstFrameNo and frameCounter (written with kNoFrameNo, not Tarsk).
    RazeFileBuilder& FirstFrame(uint32_t firstFrameNo, uint32_t frameCounter);
    // One information item: type, size and the two 4-byte parameters.
    RazeFileBuilder& Item(uint32_t type, uint32_t size, uint32_t parameter0 = 0, uint32_t parameter1 = 0);
    // A plug-in item whose 8 parameter bytes are the name (cut at 8).
    RazeFileBuilder& PluginItem(uint32_t type, uint32_t size, const std::string& name);
    // The three Tarsk offset items of TarskPayload.
    RazeFileBuilder& TarskOffsets(bool withTimeStamp = true);
    // An init-data entry with these bytes; or names of 8 bytes each.
    RazeFileBuilder& Init(uint32_t type, const std::string& bytes);
    RazeFileBuilder& InitNames(uint32_t type, const std::vector<std::string>& names);
    // Header fields taken as given instead of computed (for lying headers).
    RazeFileBuilder& HeaderLengthDelta(int32_t delta);
    RazeFileBuilder& ItemsLengthOverride(uint32_t itemsLength);
    RazeFileBuilder& InitLengthOverride(uint32_t initLength);
    // The RAZE header bytes.
    std::string Header() const;

    // ------------------------------------------------------------ records
    // A standard record in the header's layout; frameLength is written with
    // the old clock, frameNo unless kNoFrameNo.
    RazeFileBuilder& Record(const std::string& id, uint32_t counter, uint32_t frameNo,
                            const std::vector<uint32_t>& extra = {}, uint16_t frameLength = 5000);
    // Tarsk: a data packet, a loss packet, or a whole job in one packet.
    RazeFileBuilder& Packet(uint8_t packetId, uint8_t sequence, const std::string& payload);
    RazeFileBuilder& Loss(uint32_t length);
    RazeFileBuilder& TarskJob(const std::string& id, uint32_t counter, uint32_t frameNo,
                              const std::vector<uint32_t>& extra = {});
    static std::string TarskPayload(const std::string& id, uint32_t counter, uint32_t frameNo,
                                    const std::vector<uint32_t>& extra = {});
    // A header-less record laid out as "SA_LoggingNode_T": identifier,
    // counter (uint16 + uint16 frame length, or uint32 with the new clock),
    // the first valuesBeforeFrame values, the frame number (when withFrame),
    // the other values.
    RazeFileBuilder& LegacyRecord(const std::string& id, uint32_t counter, uint16_t frameLength, bool newClock,
                                  const std::vector<uint32_t>& values, size_t valuesBeforeFrame, bool withFrame,
                                  uint32_t frameNo);
    RazeFileBuilder& Raw(const std::string& bytes);
    const std::string& Records() const { return records_; }
    void ClearRecords() { records_.clear(); }

    // ------------------------------------------------------------ files
    std::string Version1() const;
    // "RAZEBIN2": the header, the optional "WHCP" checkpoint, zeros to 512.
    std::string Version2(bool withCheckpoint = false, uint64_t checkpoint = 0) const;
    // "RAZEBINV" with that version: version 3 is the 1036-byte prefix with the
    // header at 12, records at 1036; version 2 as "RAZEBIN2"; others the
    // header directly followed by the records.
    std::string Prefixed(uint32_t version = 3) const;
    std::string Legacy() const { return records_; }

    // ------------------------------------------------------------ identifiers
    static std::string Task(const std::string& name);
    static std::string TaskId(int32_t id);
    static std::string IrqEntry(uint16_t number);
    static std::string IrqExit();
    static std::string BackToTask();
    static std::string FunctionEntry(const std::string& name);
    static std::string FunctionExit(const std::string& name);
    static std::string SourceMark(const std::string& name);
    static std::string HwStart(const std::string& name);
    static std::string HwEnd(const std::string& name);

    static void PutU16(std::string& out, uint16_t v);
    static void PutU32(std::string& out, uint32_t v);
    static void PutU64(std::string& out, uint64_t v);

private:
    uint32_t flags_ = kOldClock;
    uint32_t jobSize_ = 12;
    uint32_t firstFrameNo_ = 0;
    uint32_t frameCounter_ = 0;
    std::string items_;
    std::string init_;
    int32_t headerLengthDelta_ = 0;
    bool itemsLengthSet_ = false;
    uint32_t itemsLength_ = 0;
    bool initLengthSet_ = false;
    uint32_t initLength_ = 0;
    std::string records_;
};
