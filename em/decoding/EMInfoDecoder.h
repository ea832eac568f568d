#pragma once
// The engineering-mode decoder of one SIM. The target reports its
// engineering-mode state as primitives (PS records of kind 2) whose local
// parameter is an "l4cps_em_info_req_struct" naming the kind of report in
// em_info and whose peer buffer carries the report structure after a
// "peer_buff_struct" header. Dispatch names the report by its "em_info_enum"
// enumerator and decodes it into the value group of that kind, reading every
// field by name from the bound target database; nothing of a report's layout
// is built in.
//
//   EMInfoDecoder decoder;
//   decoder.SetSourceModules(0, moduleIdsOfSim1);
//   decoder.SetDatabase(&engine.primaryDb);
//   hub.AddEmDecoder(&decoder);                  // Dispatch per kind-2 record
//   EmValueGroups values = decoder.CopyGroups(); // a page's refresh
//
// Threads: Dispatch runs on the thread that delivers records, Reset and the
// readers on the user-interface thread; all of them take the decoder's
// (recursive) lock. Readers take copies, so no value is read while a report
// writes it, and the lock is held only for the copy.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ACriticalSection.h"
#include "EmHistoryMap.h"
#include "EmValueGroups.h"
#include "FieldFormat.h"
#include "HubServices.h"
#include "TargetTypeDB.h"

class DataFormat;
class EmDecoderHost;
class EnumContent;

class EMInfoDecoder final : public EmPrimitiveDecoder {
public:
    // The kinds of report, in dispatch order.
    static constexpr int kKindCount = 75;
    // Read types of ReadField.
    enum ReadType : int32_t { kS8 = 0, kS16 = 1, kS32 = 2, kU8 = 3, kU16 = 4, kU32 = 5 };
    // The measurement sample ring: 11 series (0 the serving cell, 1 to 10
    // the neighbours) of 121 slots, each an ARFCN and a received level.
    static constexpr int kRingSeries = 11;
    static constexpr int kRingSlots = 121;
    struct RingSample {
        int32_t arfcn = 0;
        int32_t level = 0;
        bool operator==(const RingSample&) const = default;
    };
    using MeasurementRing = std::array<std::array<RingSample, kRingSlots>, kRingSeries>;

    EMInfoDecoder();
    ~EMInfoDecoder();
    EMInfoDecoder(const EMInfoDecoder&) = delete;
    EMInfoDecoder& operator=(const EMInfoDecoder&) = delete;

    // ------------------------------------------------ set-up
    // Binds the database (null changes nothing) and chooses both layouts
    // anew: the older TBF record without "rr_em_blk_info_struct", the QoS
    // form of the TCM report when "sm_em_pdp_info_struct" has
    // "human_readable_neg_delay_class".
    void SetDatabase(const TargetTypeDB* database);
    // The SIM (from 0) and the protocol-stack modules whose reports this
    // decoder takes.
    void SetSourceModules(int32_t simIndex, std::vector<int32_t> moduleIds);
    // Where the decoder's requests to the program go (null: nowhere).
    void SetHost(EmDecoderHost* host);
    // Every value group, list, ring and the history to its initial state;
    // flcPoolCount pool states and maxPdp PDP contexts (none for 0 or less;
    // at most 1024 pools and 64 contexts, whatever the database says).
    void Reset(int32_t flcPoolCount, int32_t maxPdp);

    // ------------------------------------------------ reports
    // Decodes one engineering-mode primitive of this decoder's SIM; anything
    // else is ignored without a message.
    void Dispatch(const PS_Trc_Prim& record) override;

    // ------------------------------------------------ field reading
    // The field at fieldPath ("name", "name[i]", "name[i][j]", "a.b") of the
    // structure structName at data, converted by read type; defaultValue when
    // the database lacks the path or the field does not lie wholly within
    // the length bytes at data, or for an unknown read type.
    int64_t ReadField(const uint8_t* data, size_t length, std::string_view fieldPath, std::string_view structName,
                      int32_t readType, int64_t defaultValue) const;
    static bool IsOne(int64_t value) { return value == 1; }
    // name: the enumerator name of value, empty when it has none.
    static void GetEnumName(const EnumContent* enumeration, int32_t value, std::string& name);
    bool IsAcceptedKey(int32_t key) const;

    // ------------------------------------------------ history
    // One sample at the current report's frame and time.
    void AppendHistoryText(int32_t value, int32_t series, const std::string& label);
    void AppendHistoryValue(int32_t value, int32_t series, int32_t n);
    void AppendHistoryPair(int32_t value, int32_t series, int32_t a, int32_t b);
    void AppendHistoryTriple(int32_t value, int32_t series, int32_t a, int32_t b, int32_t c);
    // An R or H value of the cell with that index: the serving cell's series
    // (7, 8), a 3G neighbour's (11, 12), a 2G neighbour's (15, 16).
    void AppendCellRValue(int32_t value, int32_t cellIndex);
    void AppendCellHValue(int32_t value, int32_t cellIndex);

    // ------------------------------------------------ measurement ring
    void AdvanceMeasurementRing();
    // Copies the last-written slot of every series to the write slot and
    // advances (timer 313 + simIndex while reports are missing).
    void RepeatLastMeasurement();
    void GetMeasurementRing(int32_t& start, int32_t& count) const;
    static int32_t NextMeasurementSlot(int32_t slot) { return slot >= kRingSlots - 1 ? 0 : slot + 1; }
    void ResetRings();
    // The ring's state and slots, taken together.
    struct RingState {
        int32_t count = 0, start = 0, write = 0, last = 0;
        bool operator==(const RingState&) const = default;
    };
    RingState MeasurementRingState() const;
    MeasurementRing CopyMeasurementRing() const;
    // Writes one sample at the write index and makes it the last written
    // (the measurement report's decoder; then AdvanceMeasurementRing).
    void WriteMeasurementSample(const std::array<RingSample, kRingSeries>& sample);

    // ------------------------------------------------ readers (copies)
    EmValueGroups CopyGroups() const;
    // Puts groups in place of the decoder's (a saved state, a test's lists).
    void ReplaceGroups(const EmValueGroups& groups);
    EmHistoryMap CopyHistory() const;
    std::vector<PdpContextRecord> CopyPdpContexts() const;
    std::vector<int32_t> CopyFlcPoolStatus() const;
    int32_t MaxPdpContexts() const;
    int32_t FlcPoolCount() const;
    // Calls f with the groups under the lock (keep it short: no formatting).
    template <class F> void WithGroups(F&& f) const {
        ALockGuard guard(lock_);
        f(static_cast<const EmValueGroups&>(groups_));
    }

    int32_t SimIndex() const;
    std::vector<int32_t> AcceptedKeys() const;
    const TargetTypeDB* Database() const;
    bool IsOldTbfLayout() const;
    bool IsPdpQosLayout() const;
    bool IsEmActive() const { return emActive_.load(); }
    void SetEmActive(bool active) { emActive_.store(active); }
    bool AutoPageSwitch() const { return autoPageSwitch_.load(); }
    void SetAutoPageSwitch(bool on) { autoPageSwitch_.store(on); }

    // Counts since construction (not reset): reports a value-group decoder
    // took, and per kind (dispatch order, 0-based) how many filled its group.
    int64_t DecodedReportCount() const;
    int64_t KindReportCount(int kind) const;
    // The kind's name and its index in dispatch order (-1 when none).
    static const char* KindName(int kind);
    static int KindIndex(std::string_view name);

    // The lock every write holds (recursive): a reader that walks several
    // things at once may hold it over them.
    ACriticalSection& Lock() const { return lock_; }

private:
    struct Report; // a report structure bound for reading
    struct KindEntry;
    struct FieldCacheEntry {
        bool found = false;
        int32_t offset = -1;
        FieldFormat field;
    };
    static const std::array<KindEntry, kKindCount>& Kinds();

    // Looks up what the decoder keeps of the bound database.
    void Bind();
    // Finds the report structure and counts the report; false when the
    // structure is missing or longer than length.
    bool OpenReport(const char* structName, const uint8_t* data, int32_t length, Report& report);
    const FieldCacheEntry* LookUpField(std::string_view fieldPath, std::string_view structName) const;

    // 2G value groups.
    void DecodeRrCellSelectPara(const uint8_t* data, int32_t length);
    void DecodeRrChannelDescr(const uint8_t* data, int32_t length);
    void DecodeRrCtrlChannelDescr(const uint8_t* data, int32_t length);
    void DecodeRrRachCtrlPara(const uint8_t* data, int32_t length);
    void DecodeRrLai(const uint8_t* data, int32_t length);
    void DecodeRrRadioLinkCounter(const uint8_t* data, int32_t length);
    void DecodeRrControlMsg(const uint8_t* data, int32_t length);
    void DecodeRrSi2q(const uint8_t* data, int32_t length);
    void DecodeRrMi(const uint8_t* data, int32_t length);
    void DecodeCcChannel(const uint8_t* data, int32_t length);
    void DecodeCcCall(const uint8_t* data, int32_t length);
    void DecodeMm(const uint8_t* data, int32_t length);
    void DecodeMmrrPlmn(const uint8_t* data, int32_t length);
    // GPRS value groups.
    void DecodeRrTbfLayout(const uint8_t* data, int32_t length);
    void DecodeRrTbf(const uint8_t* data, int32_t length);
    void DecodeRrTbfOld(const uint8_t* data, int32_t length);
    void DecodeRrBlk(const uint8_t* data, int32_t length);
    void DecodeRrGprsGeneral(const uint8_t* data, int32_t length);
    void DecodeGmm(const uint8_t* data, int32_t length);
    void DecodeLlc(const uint8_t* data, int32_t length);
    void ReadTbfRelCauseNames();

public:
    // Record readers of the SM and TCM reports: one "sm_em_pdp_info_struct"
    // or "tcm_mmi_em_data_speed_struct" of length bytes at data into record
    // index (0 to 6; others change nothing).
    void ReadPdpContext(const uint8_t* data, size_t length, int32_t index);
    void ReadDataSpeed(const uint8_t* data, size_t length, int32_t index);

private:
    mutable ACriticalSection lock_;
    EmValueGroups groups_;
    int32_t maxPdpContexts_ = 0;
    std::vector<PdpContextRecord> pdpContexts_;
    std::atomic<bool> autoPageSwitch_{true};
    int32_t flcPoolCount_ = 0;
    std::vector<int32_t> flcPoolStatus_;
    uint32_t currentFrame_ = 0;
    uint64_t currentTime_ = 0;
    EmHistoryMap history_;
    std::atomic<bool> emActive_{false};
    int32_t simIndex_ = 0;
    std::vector<int32_t> acceptedKeys_; // ascending
    const TargetTypeDB* database_ = nullptr;
    const DataFormat* emInfoRequestStruct_ = nullptr;
    const DataFormat* peerBufferStruct_ = nullptr;
    uint64_t boundGeneration_ = 0;
    RingState ring_;
    MeasurementRing measurementRing_{};
    bool oldTbfLayout_ = true;
    bool pdpQosLayout_ = false;
    EmDecoderHost* host_ = nullptr;

    int64_t decodedReports_ = 0;
    std::array<int64_t, kKindCount> kindReports_{};
    // Field lookups of the bound database's current content: structure name
    // -> field path -> where the field lies (same answers as the lookups).
    mutable uint64_t cacheGeneration_ = 0;
    mutable const TargetTypeDB* cacheDatabase_ = nullptr;
    using PathCache = std::unordered_map<std::string, FieldCacheEntry, TransparentStringHash, std::equal_to<>>;
    mutable std::unordered_map<std::string, PathCache, TransparentStringHash, std::equal_to<>> fieldCache_;
};
