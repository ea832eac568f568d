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
    // Puts a history in place of the decoder's (a test's samples).
    void ReplaceHistory(EmHistoryMap history);
    std::vector<PdpContextRecord> CopyPdpContexts() const;
    std::vector<int32_t> CopyFlcPoolStatus() const;
    bool PdpContextsReceived() const;
    int32_t MaxPdpContexts() const;
    int32_t FlcPoolCount() const;
    // Calls f with the groups under the lock (keep it short: no formatting).
    template <class F> void WithGroups(F&& f) const {
        ALockGuard guard(lock_);
        f(static_cast<const EmValueGroups&>(groups_));
    }
    // Calls f with the value history under the lock (the graphs copy what
    // one painting needs and paint without it).
    template <class F> void WithHistory(F&& f) const {
        ALockGuard guard(lock_);
        f(static_cast<const EmHistoryMap&>(history_));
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

    // A report structure bound for reading (the decoders' EmReport.h).
    struct Report;

private:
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
    // List, context and rate reports.
    void DecodeMeasurementReport(const uint8_t* data, int32_t length);
    void DecodeSmInfo(const uint8_t* data, int32_t length);
    void DecodeTcmContext(const uint8_t* data, int32_t length);
    void DecodeTcmDataSpeed(const uint8_t* data, int32_t length);
    void DecodeTcmPdpContexts(const uint8_t* data, int32_t length);
    void DecodeUas3gGeneralStatus(const uint8_t* data, int32_t length);
    void DecodeTdd128HandoverSequence(const uint8_t* data, int32_t length);
    void DecodeSib3g(const uint8_t* data, int32_t length);
    void DecodeServCell(const uint8_t* data, int32_t length);
    void DecodeNeighCells(const uint8_t* data, int32_t length);
    void DecodeRStatus(const uint8_t* data, int32_t length);
    void DecodeHStatus(const uint8_t* data, int32_t length);
    void DecodeApbcrStatus(const uint8_t* data, int32_t length);
    void DecodeUmtsCellStatus(const uint8_t* data, int32_t length);
    void DecodeGsmCellStatus(const uint8_t* data, int32_t length);
    void DecodeTgpsStatus(const uint8_t* data, int32_t length);
    void DecodePsDataRateStatus(const uint8_t* data, int32_t length);
    void DecodeBler(const uint8_t* data, int32_t length);
    void DecodeAdmPoolStatus(const uint8_t* data, int32_t length);
    void DecodeL2PsDataRate(const uint8_t* data, int32_t length);
    void DecodeHsdschReconfig(const uint8_t* data, int32_t length);
    void DecodeUrlcEvent(const uint8_t* data, int32_t length);
    void DecodeFlcInfo(const uint8_t* data, int32_t length);
    void DecodeMultiplePlmn(const uint8_t* data, int32_t length);
    // 3G cell and measurement groups decoded directly.
    void DecodeCsceMeasRule(const uint8_t* data, int32_t length);
    void DecodeMemeHServingCell(const uint8_t* data, int32_t length);
    void DecodeMemeEvent1(const uint8_t* data, int32_t length);
    void DecodeMemeEvent2(const uint8_t* data, int32_t length);
    void DecodeMemeEvent3(const uint8_t* data, int32_t length);
    void DecodeMemeEvent4(const uint8_t* data, int32_t length);
    void DecodeMemeEvent5(const uint8_t* data, int32_t length);
    void DecodeMemeEvent6(const uint8_t* data, int32_t length);
    // Inter-RAT, layer-1, RRC groups.
    void DecodeRrmIrProgress(const uint8_t* data, int32_t length);
    void DecodeRrmIrParameter(const uint8_t* data, int32_t length);
    void DecodeRrmIrReselect(const uint8_t* data, int32_t length);
    void DecodeRrmIr3gNeighborMeas(const uint8_t* data, int32_t length);
    void DecodeUrrSrncId(const uint8_t* data, int32_t length);
    void DecodeRrceDchConfig(const uint8_t* data, int32_t length);
    void DecodeRrceFachConfig(const uint8_t* data, int32_t length);
    void DecodeRrceCsOverHspa(const uint8_t* data, int32_t length);
    void DecodeUl1HsDschConfig(const uint8_t* data, int32_t length);
    void DecodeUl1EdchConfig(const uint8_t* data, int32_t length);
    void DecodeUl1CpcConfig(const uint8_t* data, int32_t length);
    void DecodeUl1SecondaryHsConfig(const uint8_t* data, int32_t length);
    void DecodeUl1PrimaryHsDschBler(const uint8_t* data, int32_t length);
    void DecodeUl1SecondaryHsDschBler(const uint8_t* data, int32_t length);
    void DecodeUl1EdchAckRate(const uint8_t* data, int32_t length);
    // Video telephony.
    void DecodeVtCallState(const uint8_t* data, int32_t length);
    void DecodeVtMasterSlaveStatus(const uint8_t* data, int32_t length);
    void DecodeVtRetransmissionProtocol(const uint8_t* data, int32_t length);
    void DecodeVtAdmMemMaxUsed(const uint8_t* data, int32_t length);
    void DecodeVtRoundTripDelay(const uint8_t* data, int32_t length);
    void DecodeVtIncomingAudio(const uint8_t* data, int32_t length);
    void DecodeVtOutgoingAudio(const uint8_t* data, int32_t length);
    void DecodeVtIncomingVideo(const uint8_t* data, int32_t length);
    void DecodeVtOutgoingVideo(const uint8_t* data, int32_t length);
    void DecodeVtStatistic(const uint8_t* data, int32_t length);
    void DecodeVtIncomingXsrp(const uint8_t* data, int32_t length);
    void DecodeVtOutgoingXsrp(const uint8_t* data, int32_t length);
    // Shared steps of the decoders above.
    bool DecodeVtSingleValue(const uint8_t* data, int32_t length, int32_t& value, int32_t low, int32_t high);
    void DecodeVtChannel(const uint8_t* data, int32_t length, VtEmChannelInfo& channel, bool video);
    void DecodeVtXsrp(const uint8_t* data, int32_t length, const char* structName, VtEmXsrpInfo& xsrp,
                      size_t firstTable);
    void ReadHandoverStatus(const uint8_t* data, size_t length);
    // The fields of the 3G cell records up to ec_no; srxlev, squal, rscp
    // and ec_no each appended to its series.
    void ReadCell3gValues(const Report& r, CsceEm3gCellValues& c, const std::array<int32_t, 4>& series);
    template <class Group, class ReadEvent>
    void DecodeMemeEvents(const uint8_t* data, int32_t length, const char* reportStruct, const char* elementStruct,
                          Group& g, ReadEvent&& read);
    // Calls read(element bytes, index) for the elements 0 to count - 1 of the
    // array field of report r that lie wholly inside it.
    template <class Read> void WalkArray(const Report& r, std::string_view field, size_t count, Read&& read);
    // A sub-record field of r: its bytes and length, or false.
    bool SubRecord(const Report& r, std::string_view field, const uint8_t*& data, size_t& length) const;

public:
    // Record readers of the SM and TCM reports: one "sm_em_pdp_info_struct"
    // or "tcm_mmi_em_data_speed_struct" of length bytes at data into record
    // index (0 to 6; others change nothing).
    void ReadPdpContext(const uint8_t* data, size_t length, int32_t index);
    void ReadDataSpeed(const uint8_t* data, size_t length, int32_t index);

    // Record readers of the 3G groups. The whole-record readers take the
    // bytes available; the indexed readers take one element that their
    // caller placed inside the report (its bytes up to the report's end) and
    // change nothing for null data or an index outside their slots.
    void ReadUas3gStatus(const uint8_t* data, size_t length);
    void ReadSibStatus(const uint8_t* data, size_t length);
    void ReadServCellStatus(const uint8_t* data, size_t length);
    void ReadNeighCellStatus(const uint8_t* data, size_t length, int32_t index);
    void Read2gNeighCellStatus(const uint8_t* data, size_t length, int32_t index);
    void ReadCellRStatus(const uint8_t* data, size_t length, int32_t index);
    void ReadCellHStatus(const uint8_t* data, size_t length, int32_t index);
    void ReadCellApbcrStatus(const uint8_t* data, size_t length, int32_t index);
    void ReadUmtsCell(const uint8_t* data, size_t length, int32_t index);
    void ReadGsmCell(const uint8_t* data, size_t length, int32_t index);
    void ReadTgpsStatus(const uint8_t* data, size_t length, int32_t index);
    void ReadTrchBler(const uint8_t* data, size_t length, int32_t index);
    void ReadPsDataStatus(const uint8_t* data, size_t length, int32_t index);
    // The downlink record accepts index 0 only, the uplink ones 0 to 3.
    void ReadAdmPool(const uint8_t* data, size_t length, int32_t index, bool downlink);
    void ReadPlmn(const uint8_t* data, size_t length, int32_t index);
    // Into the caller's record; nothing of the decoder changes.
    void ReadRbInfo(const uint8_t* data, size_t length, Ul2EmRbInfo& record) const;
    void ReadRlcInfo(const uint8_t* data, size_t length, Ul2EmRlcInfo& record) const;
    void ReadRlcParameter(const uint8_t* data, size_t length, Ul2EmRlcParameter& record) const;

    // ------------------------------------------------ video telephony
    // value is stored when it lies in -1 to 19 (codec) or -1 to 2.
    static void StoreVtCodecType(int32_t* member, int64_t value);
    static void StoreVtSmallEnum(int32_t* member, int64_t value);
    // Advances ring 0 to 7 past its write index (count, oldest, write).
    void AdvanceVtRing(int32_t ring);
    static int32_t NextVtSlot(int32_t slot) { return slot >= VtRings::kSlots - 1 ? 0 : slot + 1; }
    // The ring's oldest index and count; nothing for a ring outside 0 to 7.
    void GetVtRing(int32_t ring, int32_t& oldest, int32_t& count) const;
    VtRings CopyVtRings() const;
    // Every VT group, statistic, xSRP table and ring sample to its reset value
    // (takes no lock itself); the rings' counts and indexes to 0.
    void ResetVtValues();
    void ResetVtRings();

    // ------------------------------------------------ lists (copies)
    EmListRecords CopyLists() const;
    // The handover sequence's records from index first on (none when first
    // is past its end) and its length, taken together.
    std::vector<HandoverRecord> CopyHandoverSequence(size_t first, size_t& length) const;
    // Calls f with the lists under the lock (a page copies the records it
    // has not shown yet).
    template <class F> void WithLists(F&& f) const {
        ALockGuard guard(lock_);
        f(static_cast<const EmListRecords&>(lists_));
    }
    // The lists only grow until a Reset empties them: the number of resets
    // so far. A page that keeps a copy compares it to tell lists that were
    // emptied and grew again since its last look from lists that only grew
    // (read it under Lock() together with the records).
    uint64_t ListsGeneration() const;
    // The text of a pool's FLC state; empty for another state or index.
    std::string GetFlcPoolStatusText(int32_t index) const;

private:
    mutable ACriticalSection lock_;
    EmValueGroups groups_;
    int32_t maxPdpContexts_ = 0;
    std::vector<PdpContextRecord> pdpContexts_;
    bool pdpContextsReceived_ = false; // a TCM report filled all of them
    std::atomic<bool> autoPageSwitch_{true};
    int32_t flcPoolCount_ = 0;
    std::vector<int32_t> flcPoolStatus_;
    uint32_t currentFrame_ = 0;       // the primitive's time_stamp
    uint32_t currentFrameNumber_ = 0; // its frame_number
    uint64_t currentTime_ = 0;
    EmHistoryMap history_;
    EmListRecords lists_;
    uint64_t listsGeneration_ = 0;
    VtRings vtRings_;
    // The missing FLC enumeration was reported for the database bound now.
    bool flcEnumReported_ = false;
    // The target has feature 4 (engineering mode switched per item): the
    // neighbour-cell report takes its newer structure.
    bool independentUpdate_ = false;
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
