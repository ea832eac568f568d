/*
 * The decoder turns engineering-mode trace records into value groups, lists, rings and a history
 * that other threads can copy. Dispatch takes a record, reads its report number, translates the
 * number through the bound database into a name and from there into a table entry, and calls that
 * entry's decode method on the report bytes. Fields are found by path and structure name in the
 * database, through a cache tied to the database's content generation. Shared state is guarded by
 * lock_, which is taken again in nested calls, so it must stay recursive. A database has to be
 * bound and module ids accepted before records have an effect.
 */
#include "EMInfoDecoder.h"

#include <algorithm>
#include <cstdio>

#include "EmDecoderHost.h"
#include "EmReport.h"
#include "TypedValue.h"

namespace {
// These names are looked up in the bound database and must match its spelling exactly; when either
// structure is not found, Dispatch drops all records.
constexpr const char* kEmInfoRequestStruct = "l4cps_em_info_req_struct";
constexpr const char* kPeerBufferStruct = "peer_buff_struct";
constexpr const char* kEmInfoEnum = "em_info_enum";
// CSCE_EM_SERV_CELL_IND_STRUCT_INFO and CSCE_EM_NEIGH_CELL_IND_STRUCT_INFO.
constexpr int kServCellKind = 24;
// Both numbers are positions in the Kinds() table, counted from 0. Inserting or removing an entry
// above them shifts the positions, and Dispatch would then void the R values on the wrong reports.
constexpr int kNeighCellKind = 25;
} // namespace

// One kind of report: its em_info name and the decoder of its group.
struct EMInfoDecoder::KindEntry {
    const char* name;
    // A null pointer is allowed for a kind that is known by name but not decoded; Dispatch tests
    // for it before the call.
    void (EMInfoDecoder::*decode)(const uint8_t* data, int32_t length);
};

// The table is built on the first call and shared afterwards. An entry's position is the kind
// index used by KindName, KindIndex and the per-kind report counters, so the order is part of the
// contract. It need not match the numbers in the target's enumeration, because Dispatch goes
// through the name.
const std::array<EMInfoDecoder::KindEntry, EMInfoDecoder::kKindCount>& EMInfoDecoder::Kinds() {
    using D = EMInfoDecoder;
    static const std::array<KindEntry, kKindCount> kinds{{
        {"RR_EM_CELL_SELECT_PARA_INFO", &D::DecodeRrCellSelectPara},
        {"RR_EM_CHANNEL_DESCR_INFO", &D::DecodeRrChannelDescr},
        {"RR_EM_CTRL_CHANNEL_DESCR_INFO", &D::DecodeRrCtrlChannelDescr},
        {"RR_EM_RACH_CTRL_PARA_INFO", &D::DecodeRrRachCtrlPara},
        {"RR_EM_LAI_INFO", &D::DecodeRrLai},
        {"RR_EM_RADIO_LINK_COUNTER_INFO", &D::DecodeRrRadioLinkCounter},
        {"RR_EM_MEASUREMENT_REPORT_INFO", &D::DecodeMeasurementReport},
        {"RR_EM_CONTROL_MSG_INFO", &D::DecodeRrControlMsg},
        {"RR_EM_BLK_INFO", &D::DecodeRrBlk},
        {"RR_EM_TBF_INFO", &D::DecodeRrTbfLayout},
        {"RR_EM_GPRS_GENERAL_INFO", &D::DecodeRrGprsGeneral},
        {"RR_EM_SI2Q_INFO_STRUCT_INFO", &D::DecodeRrSi2q},
        {"RR_EM_MI_INFO_STRUCT_INFO", &D::DecodeRrMi},
        {"CC_EM_CHANNEL_INFO", &D::DecodeCcChannel},
        {"CC_EM_CALL_INFO", &D::DecodeCcCall},
        {"MM_EM_INFO", &D::DecodeMm},
        {"TCM_EM_CONTEXT_INFO", &D::DecodeTcmContext},
        {"SM_EM_INFO", &D::DecodeSmInfo},
        {"GMM_EM_INFO", &D::DecodeGmm},
        {"LLC_EM_INFO", &D::DecodeLlc},
        {"MMRR_EM_PLMN_INFO_STRUCT_INFO", &D::DecodeMmrrPlmn},
        {"UAS_3G_GENERAL_STATUS_IND_STRUCT_INFO", &D::DecodeUas3gGeneralStatus},
        {"UAS_3G_TDD128_HANDOVER_SEQUENCE_IND_STRUCT_INFO", &D::DecodeTdd128HandoverSequence},
        {"SIBE_EM_3G_SIB_IND_STRUCT_INFO", &D::DecodeSib3g},
        {"CSCE_EM_SERV_CELL_IND_STRUCT_INFO", &D::DecodeServCell},
        {"CSCE_EM_NEIGH_CELL_IND_STRUCT_INFO", &D::DecodeNeighCells},
        {"CSCE_EM_R_STATUS_IND_STRUCT_INFO", &D::DecodeRStatus},
        {"CSCE_EM_H_STATUS_IND_STRUCT_INFO", &D::DecodeHStatus},
        {"CSCE_EM_APBCR_STATUS_IND_STRUCT_INFO", &D::DecodeApbcrStatus},
        {"CSCE_EM_MEAS_RULE_STATUS_IND_STRUCT_INFO", &D::DecodeCsceMeasRule},
        {"MEME_EM_INFO_UMTS_CELL_STATUS_STRUCT_INFO", &D::DecodeUmtsCellStatus},
        {"MEME_EM_INFO_GSM_CELL_STATUS_STRUCT_INFO", &D::DecodeGsmCellStatus},
        {"MEME_EM_INFO_H_SERVING_CELL_INFO", &D::DecodeMemeHServingCell},
        {"URR_EM_TGPS_STATUS_IND_STRUCT_INFO", &D::DecodeTgpsStatus},
        {"SLCE_EM_PS_DATA_RATE_STATUS_IND_STRUCT_INFO", &D::DecodePsDataRateStatus},
        {"MEME_EM_3G_BLER_IND_STRUCT_INFO", &D::DecodeBler},
        {"RRM_EM_IR_PROGRESS_STATUS_IND_STRUCT_INFO", &D::DecodeRrmIrProgress},
        {"RRM_EM_IR_PARAMETER_STATUS_IND_STRUCT_INFO", &D::DecodeRrmIrParameter},
        {"RRM_EM_IR_RESELECT_STATUS_IND_STRUCT_INFO", &D::DecodeRrmIrReselect},
        {"RRM_EM_IR_3G_NEIGHBOR_MEAS_STATUS_IND_STRUCT_INFO", &D::DecodeRrmIr3gNeighborMeas},
        {"MEME_EM_INFO_EVENT_TYPE_1_PARAMETER_STRUCT_INFO", &D::DecodeMemeEvent1},
        {"MEME_EM_INFO_EVENT_TYPE_2_PARAMETER_STRUCT_INFO", &D::DecodeMemeEvent2},
        {"MEME_EM_INFO_EVENT_TYPE_3_PARAMETER_STRUCT_INFO", &D::DecodeMemeEvent3},
        {"MEME_EM_INFO_EVENT_TYPE_4_PARAMETER_STRUCT_INFO", &D::DecodeMemeEvent4},
        {"MEME_EM_INFO_EVENT_TYPE_5_PARAMETER_STRUCT_INFO", &D::DecodeMemeEvent5},
        {"MEME_EM_INFO_EVENT_TYPE_6_PARAMETER_STRUCT_INFO", &D::DecodeMemeEvent6},
        {"UL2_EM_ADM_POOL_STATUS_IND_STRUCT_INFO", &D::DecodeAdmPoolStatus},
        {"UL2_EM_PS_DATA_RATE_STATUS_IND_STRUCT_INFO", &D::DecodeL2PsDataRate},
        {"UL2_EM_HSDSCH_RECONFIG_STATUS_IND_STRUCT_INFO", &D::DecodeHsdschReconfig},
        {"UL2_EM_URLC_EVENT_STATUS_IND_STRUCT_INFO", &D::DecodeUrlcEvent},
        {"VT_EM_CALL_STATE_INFO", &D::DecodeVtCallState},
        {"VT_EM_MASTER_SLAVE_STATUS_INFO", &D::DecodeVtMasterSlaveStatus},
        {"VT_EM_RETRANSMISSION_PROTOCOL_INFO", &D::DecodeVtRetransmissionProtocol},
        {"VT_EM_INCOMING_AUDIO_CHANNEL_INFO", &D::DecodeVtIncomingAudio},
        {"VT_EM_OUTGOING_AUDIO_CHANNEL_INFO", &D::DecodeVtOutgoingAudio},
        {"VT_EM_INCOMING_VIDEO_CHANNEL_INFO", &D::DecodeVtIncomingVideo},
        {"VT_EM_OUTGOING_VIDEO_CHANNEL_INFO", &D::DecodeVtOutgoingVideo},
        {"VT_EM_ADM_MEM_MAX_USED_INFO", &D::DecodeVtAdmMemMaxUsed},
        {"VT_EM_STATISTIC_INFO", &D::DecodeVtStatistic},
        {"VT_EM_ROUND_TRIP_DELAY_INFO", &D::DecodeVtRoundTripDelay},
        {"VT_EM_INCOMING_XSRP_INFO", &D::DecodeVtIncomingXsrp},
        {"VT_EM_OUTGOING_XSRP_INFO", &D::DecodeVtOutgoingXsrp},
        {"FLC_EM_INFO", &D::DecodeFlcInfo},
        {"CSCE_EM_INFO_MULTIPLE_PLMN_STRUCT_INFO", &D::DecodeMultiplePlmn},
        {"URR_EM_INFO_UMTS_SRNC_ID_INFO", &D::DecodeUrrSrncId},
        {"RRCE_EM_INFO_UMTS_DCH_STATE_CONFIGURATION_INFO", &D::DecodeRrceDchConfig},
        {"RRCE_EM_INFO_UMTS_FACH_STATE_CONFIGURATION_INFO", &D::DecodeRrceFachConfig},
        {"RRCE_EM_INFO_UMTS_CS_OVER_HSPA_STRUCT_INFO", &D::DecodeRrceCsOverHspa},
        {"UL1_EM_HS_DSCH_CONFIGURATION_INFO", &D::DecodeUl1HsDschConfig},
        {"UL1_EM_EDCH_CONFIGURATION_INFO", &D::DecodeUl1EdchConfig},
        {"UL1_EM_CPC_CONFIGURATION_INFO", &D::DecodeUl1CpcConfig},
        {"UL1_EM_SECONDARY_HS_CONFIGURATION_STATUS_INFO", &D::DecodeUl1SecondaryHsConfig},
        {"UL1_EM_PRIMARY_HS_DSCH_BLER_INFO", &D::DecodeUl1PrimaryHsDschBler},
        {"UL1_EM_SECONDARY_HS_DSCH_BLER_INFO", &D::DecodeUl1SecondaryHsDschBler},
        {"UL1_EM_EDCH_ACK_RATE_INFO", &D::DecodeUl1EdchAckRate},
    }};
    return kinds;
}

// Gives nullptr for an index outside the table, so -1 from KindIndex can be passed straight in.
const char* EMInfoDecoder::KindName(int kind) {
    return kind >= 0 && kind < kKindCount ? Kinds()[static_cast<size_t>(kind)].name : nullptr;
}

// Compares whole names, case included, and returns the first match or -1. The scan is linear, at
// most kKindCount comparisons for a record.
int EMInfoDecoder::KindIndex(std::string_view name) {
    const auto& kinds = Kinds();
    for (size_t k = 0; k < kinds.size(); ++k) {
        if (name == kinds[k].name)
            return static_cast<int>(k);
    }
    return -1;
}

EMInfoDecoder::EMInfoDecoder() = default;
EMInfoDecoder::~EMInfoDecoder() = default;

// ------------------------------------------------------------------ set-up

void EMInfoDecoder::SetDatabase(const TargetTypeDB* database) {
    // A null database leaves the earlier binding in force instead of removing it.
    if (!database)
        return;
    ALockGuard guard(lock_);
    // Only the pointer is kept, so the database must outlive its use by this decoder.
    database_ = database;
    Bind();
}

// Looks up what the decoder needs from database_, which must not be null. The caller holds lock_,
// as the results have to change together with the generation they belong to.
void EMInfoDecoder::Bind() {
    // Dispatch compares this number with the database's present one to learn that the structure
    // pointers found below are no longer valid.
    boundGeneration_ = database_->ContentGeneration();
    emInfoRequestStruct_ = database_->FindStruct(kEmInfoRequestStruct, false);
    peerBufferStruct_ = database_->FindStruct(kPeerBufferStruct, false);
    // The older TBF layout is recognised by the absence of rr_em_blk_info_struct, not by a version
    // number.
    oldTbfLayout_ = database_->FindStruct("rr_em_blk_info_struct", false) == nullptr;
    // Both layouts follow the database bound now: a decoder bound again to a
    // database without the QoS fields reads the TCM report in its plain form.
    const DataFormat* pdp = database_->FindStruct("sm_em_pdp_info_struct", false);
    pdpQosLayout_ = pdp && pdp->FindField("human_readable_neg_delay_class");
    // Feature 4 of the target build, from the database bound now.
    const EnumContent* features = database_->FindEnum("Lumbrix_Version_Info_Enum");
    // GetValue needs somewhere to put the number, but only its answer counts: the feature is on
    // when the enumeration holds that name, whatever its value.
    int32_t feature = 0;
    independentUpdate_ =
        features && features->GetValue("LUMBRIX_ENGINEERING_MODE_INDEPENDENT_UPDATE", feature);
    // A missing FLC enumeration is told once per binding.
    flcEnumReported_ = false;
}

// The ids are sorted and freed of duplicates, since IsAcceptedKey searches them by halves: {5, 3,
// 5} becomes {3, 5}. This works on the parameter, so it is done before the lock is taken. An empty
// list makes Dispatch drop every record.
void EMInfoDecoder::SetSourceModules(int32_t simIndex, std::vector<int32_t> moduleIds) {
    std::sort(moduleIds.begin(), moduleIds.end());
    moduleIds.erase(std::unique(moduleIds.begin(), moduleIds.end()), moduleIds.end());
    ALockGuard guard(lock_);
    acceptedKeys_.clear();
    simIndex_ = simIndex;
    acceptedKeys_ = std::move(moduleIds);
}

// The host is held by pointer and not owned here.
void EMInfoDecoder::SetHost(EmDecoderHost* host) {
    ALockGuard guard(lock_);
    host_ = host;
}

// Starts a new session: values, rings, history and lists are emptied and the two count-sized lists
// are made anew. The database binding and the accepted modules are not touched by the assignments
// here.
void EMInfoDecoder::Reset(int32_t flcPoolCount, int32_t maxPdp) {
    ALockGuard guard(lock_);
    groups_ = EmValueGroups{};
    // Both counts come from the loaded database: a hostile one must not size
    // the lists to gigabytes.
    constexpr int32_t kMaxPdpContexts = 64;
    constexpr int32_t kMaxFlcPools = 1024;
    // The limits work upwards only: 5000 pools become 1024. A count of zero or below passes
    // through and leaves its list empty, thanks to the tests for > 0 below.
    maxPdp = std::min(maxPdp, kMaxPdpContexts);
    flcPoolCount = std::min(flcPoolCount, kMaxFlcPools);
    maxPdpContexts_ = maxPdp;
    // Clearing before the resize matters: resize alone would keep the old records that fit and
    // only add or cut at the end.
    pdpContexts_.clear();
    pdpContextsReceived_ = false;
    if (maxPdp > 0)
        pdpContexts_.resize(static_cast<size_t>(maxPdp));
    ResetRings();
    flcPoolCount_ = flcPoolCount;
    flcPoolStatus_.clear();
    if (flcPoolCount > 0)
        flcPoolStatus_.assign(static_cast<size_t>(flcPoolCount), 0);
    history_.Clear();
    lists_ = EmListRecords{};
    // The generation rises even though the lists are now empty, so that a reader comparing numbers
    // notices the reset and drops its old copy.
    ++listsGeneration_;
    ResetVtValues();
}

// ------------------------------------------------------------------ dispatch

void EMInfoDecoder::Dispatch(const PS_Trc_Prim& record) {
    // Held for the whole record, so readers never copy a group that is half written. LookUpField,
    // ReadField and IsAcceptedKey take it again on the same thread.
    ALockGuard guard(lock_);
    // Records that cannot hold a report, or come from a module that was not accepted, are dropped
    // before any database lookup.
    if (!database_ || !emInfoRequestStruct_ || !peerBufferStruct_ || record.localLen == 0 ||
        !record.localParam || !record.peerMsg || !IsAcceptedKey(static_cast<int32_t>(record.srcModId)))
        return;
    // The database read new content since it was bound: the structures
    // found then are gone.
    if (database_->ContentGeneration() != boundGeneration_) {
        // The new content may lack the structures, so the pointers are tested again after binding.
        Bind();
        if (!emInfoRequestStruct_ || !peerBufferStruct_)
            return;
    }
    // The decode methods get only bytes and a length; the history methods take frame and time from
    // these members, so they must be set before a decoder runs.
    currentFrame_ = record.timeStamp;
    currentFrameNumber_ = record.frameNumber;
    currentTime_ = record.time;

    const uint8_t* local = record.localParam.get();
    const uint8_t* peer = record.peerMsg.get();
    const FieldCacheEntry* emInfo = LookUpField("em_info", emInfoRequestStruct_->name);
    const FieldCacheEntry* freeSpace = LookUpField("free_header_space", kPeerBufferStruct);
    // Both are read only from within their bytes.
    auto inside = [](const FieldCacheEntry* f, size_t length) {
        // A missing field passes, because ReadField then supplies 0. A field that is present must
        // lie wholly inside: offset 4 with 4 bytes needs a length of at least 8. Without this test
        // a cut-off record would read as report number 0 and be decoded as the wrong kind.
        return !f || !f->found ||
               (f->offset >= 0 && f->field.byteSize >= 0 &&
                static_cast<size_t>(f->offset) + static_cast<size_t>(f->field.byteSize) <= length);
    };
    // A request structure without em_info reads it as 0, as a missing
    // field reads as its default everywhere else.
    if (!inside(emInfo, record.localLen) || !inside(freeSpace, record.peerLen))
        return;
    const auto value =
        static_cast<uint32_t>(ReadField(local, record.localLen, "em_info", emInfoRequestStruct_->name, kU32, 0));
    const auto freeHeaderSpace =
        static_cast<uint32_t>(ReadField(peer, record.peerLen, "free_header_space", kPeerBufferStruct, kU8, 0));

    // The report follows the peer structure and a gap whose size the structure itself states. With
    // 10 bytes of gap and an 8-byte structure it starts at byte 18, so a 30-byte peer part holds a
    // 12-byte report and one of 18 bytes holds none. The sum is taken in 64 bits to keep it from
    // overflowing.
    const int64_t header = static_cast<int64_t>(freeHeaderSpace) + peerBufferStruct_->byteSize;
    if (static_cast<int64_t>(record.peerLen) <= header || header < 0)
        return;
    const uint8_t* report = peer + header;
    const auto length = static_cast<int32_t>(record.peerLen - header);

    // The numbers of em_info_enum belong to the database in use, so the number is turned into a
    // name first; the name is what the table knows.
    const EnumContent* kinds = database_->FindEnum(kEmInfoEnum);
    if (!kinds)
        return;
    const std::string* name = kinds->NameOf(static_cast<int32_t>(value));
    if (!name)
        return;
    // A name the table does not have is ignored without a message, which lets newer databases
    // bring additional kinds.
    const int kind = KindIndex(*name);
    if (kind < 0)
        return;
    const KindEntry& entry = Kinds()[static_cast<size_t>(kind)];
    // A cell report of either list makes the R values of the cells void.
    if (kind == kServCellKind || kind == kNeighCellKind)
        groups_.csceRStatus = CsceEmRStatusInfo{};
    if (entry.decode) {
        // Decode methods return nothing, so success is read from the counter that OpenReport
        // raises. A report too short for its structure leaves it unchanged and is not counted for
        // its kind; a decoder that opens several structures still counts once.
        const int64_t before = decodedReports_;
        (this->*entry.decode)(report, length);
        if (decodedReports_ != before)
            ++kindReports_[static_cast<size_t>(kind)];
    }
}

// ------------------------------------------------------------------ field reading

const EMInfoDecoder::FieldCacheEntry* EMInfoDecoder::LookUpField(std::string_view fieldPath,
                                                                 std::string_view structName) const {
    // Results are cached by structure name and then by path, so the database is searched once for
    // each pair. The returned pointer is good only until the cache is cleared, so callers hold
    // lock_ while they use it.
    ALockGuard guard(lock_);
    if (!database_)
        return nullptr;
    const uint64_t generation = database_->ContentGeneration();
    // Both the pointer and the generation are compared: a different database may happen to have
    // the same generation number, and the same database may have read new content.
    if (cacheDatabase_ != database_ || cacheGeneration_ != generation) {
        fieldCache_.clear();
        cacheDatabase_ = database_;
        cacheGeneration_ = generation;
    }
    // The search uses the view directly, and a std::string is built only when a new entry has to
    // be added.
    auto s = fieldCache_.find(structName);
    if (s == fieldCache_.end())
        s = fieldCache_.emplace(std::string(structName), PathCache{}).first;
    auto f = s->second.find(fieldPath);
    if (f == s->second.end()) {
        FieldCacheEntry entry;
        entry.found = database_->FindFieldByPath(fieldPath, structName, entry.field, 0);
        if (entry.found)
            entry.offset = database_->GetFieldOffset(fieldPath, structName, 0);
        // Failures are cached too, with found set to false, so a field this database lacks does
        // not cost a new search for every record. A negative offset counts as not found.
        entry.found = entry.found && entry.offset >= 0;
        f = s->second.emplace(std::string(fieldPath), std::move(entry)).first;
    }
    return &f->second;
}

// Returns the default when the type is unknown, the field is missing or its bytes are not all
// there. The result is 64 bits wide so that signed values and the full kU32 range both fit.
int64_t EMInfoDecoder::ReadField(const uint8_t* data, size_t length, std::string_view fieldPath,
                                 std::string_view structName, int32_t readType, int64_t defaultValue) const {
    if (!data || readType < kS8 || readType > kU32)
        return defaultValue;
    // The cache entry lives only until Dispatch on another thread sees a
    // reloaded database and clears the cache.
    ALockGuard guard(lock_);
    const FieldCacheEntry* f = LookUpField(fieldPath, structName);
    // The offset is tested before it is subtracted below; otherwise the unsigned difference would
    // wrap to a huge length for a short record.
    if (!f || !f->found || static_cast<size_t>(f->offset) > length)
        return defaultValue;
    TypedValue value;
    value.kind = TypedValue::kInt32;
    const size_t available = length - static_cast<size_t>(f->offset);
    const int32_t size = f->field.byteSize;
    // Only these sizes are read as numbers. A field of another size, such as 12 bytes, passes the
    // range test but is not read, and the result is then what the fresh TypedValue converts to,
    // not defaultValue.
    const bool readable = size == 1 || size == 2 || size == 4 || size == 8;
    // A field not wholly inside the record reads as its default.
    if (size < 0 || static_cast<size_t>(size) > available)
        return defaultValue;
    if (readable)
        GetFieldValue(f->field, data + f->offset, available, value);
    // The requested type decides how the low bits are read, whatever the field's own type: a byte
    // 0xFF gives -1 as kS8 and 255 as kU8.
    switch (readType) {
    case kS8:
        return static_cast<int8_t>(value.ToUInt8());
    case kU8:
        return value.ToUInt8();
    case kS16:
        return value.ToInt16();
    case kU16:
        return static_cast<uint16_t>(value.ToInt16());
    case kS32:
        return value.ToInt32();
    default:
        // Only kU32 gets here, as the range was tested at the top. The cast keeps large values
        // positive: -1 becomes 4294967295.
        return static_cast<uint32_t>(value.ToInt32());
    }
}

// An unknown value or a missing enumeration empties the text, so the name of an earlier value
// cannot stay behind in a reused string.
void EMInfoDecoder::GetEnumName(const EnumContent* enumeration, int32_t value, std::string& name) {
    if (!enumeration || !enumeration->GetName(value, name))
        name.clear();
}

bool EMInfoDecoder::IsAcceptedKey(int32_t key) const {
    ALockGuard guard(lock_);
    return std::binary_search(acceptedKeys_.begin(), acceptedKeys_.end(), key);
}

// The entry step of a decode method: it finds the structure, checks that the report covers it and
// counts the report. It takes no lock itself and relies on the one Dispatch holds. On false,
// report is left as it was.
bool EMInfoDecoder::OpenReport(const char* structName, const uint8_t* data, int32_t length, Report& report) {
    if (!database_ || !data)
        return false;
    const DataFormat* format = database_->FindStruct(structName, false);
    // A report longer than the structure is accepted, which allows for trailing data; a shorter
    // one is refused whole, not decoded in part.
    if (!format || length < format->byteSize || length < 0)
        return false;
    report = Report(*this, format->name, data, static_cast<size_t>(length));
    ++decodedReports_;
    return true;
}

// ------------------------------------------------------------------ history

void EMInfoDecoder::AppendHistoryText(int32_t value, int32_t series, const std::string& label) {
    // The point is stamped with the frame and time of the record being dispatched, so a call
    // outside Dispatch gets those of the last record.
    ALockGuard guard(lock_);
    history_.Append(static_cast<int32_t>(currentFrame_), currentTime_, value, series, label);
}

void EMInfoDecoder::AppendHistoryValue(int32_t value, int32_t series, int32_t n) {
    char label[16];
    // The longest 32-bit number has 11 characters with its sign, so 16 bytes suffice. The pair
    // needs at most 24 and the triple 36, both below their buffers.
    std::snprintf(label, sizeof label, "%d", n);
    AppendHistoryText(value, series, label);
}

void EMInfoDecoder::AppendHistoryPair(int32_t value, int32_t series, int32_t a, int32_t b) {
    char label[32];
    std::snprintf(label, sizeof label, "%d/%d", a, b);
    AppendHistoryText(value, series, label);
}

void EMInfoDecoder::AppendHistoryTriple(int32_t value, int32_t series, int32_t a, int32_t b, int32_t c) {
    char label[48];
    std::snprintf(label, sizeof label, "%d/%d/%d", a, b, c);
    AppendHistoryText(value, series, label);
}

namespace {
// Finds the cells that have this index and appends the value to a series chosen by cell type:
// serving 7 for R or 8 for H, 3G neighbour 11 or 12, GSM neighbour 15 or 16. The label tells which
// cell it was, by channel and code.
void AppendCellValue(EMInfoDecoder& d, const EmValueGroups& g, int32_t value, int32_t cellIndex, bool isR) {
    const CsceEmServCellStatus& serving = g.csceServCell.serv_cell;
    // No return here: the search goes on through the neighbours, so an index found as serving cell
    // and as 3G neighbour adds an R value to series 7 and also to series 11.
    if (serving.cellidx == cellIndex)
        d.AppendHistoryPair(value, isR ? 7 : 8, serving.uarfcn_DL, serving.psc);
    const CsceEmNeighCellInfo& n = g.csceNeighCell;
    // The count comes from the report and may exceed the entries kept, so it is limited to the
    // size of the list.
    const size_t count3g = std::min<size_t>(n.neigh_cells_count, n.neigh_cells.size());
    for (size_t k = 0; k < count3g; ++k) {
        const CsceEmNeighCellStatus& c = n.neigh_cells[k];
        if (c.cellidx == cellIndex) {
            d.AppendHistoryPair(value, isR ? 11 : 12, c.uarfcn_DL, c.psc);
            if (!isR)
                return;
            // An R value only leaves this loop and goes on to the GSM list, while an H value has
            // already returned.
            break;
        }
    }
    const size_t count2g = std::min<size_t>(n.GSM_neigh_cells_count, n.GSM_neigh_cells.size());
    for (size_t k = 0; k < count2g; ++k) {
        const CsceEm2gNeighCellStatus& c = n.GSM_neigh_cells[k];
        if (c.cellidx == cellIndex) {
            d.AppendHistoryTriple(value, isR ? 15 : 16, c.freq_band, c.arfcn, c.bsic);
            return;
        }
    }
}
} // namespace

// The cells are looked up in the groups as they stand now, so the cell reports must have been
// decoded before the values that refer to them by index.
void EMInfoDecoder::AppendCellRValue(int32_t value, int32_t cellIndex) {
    ALockGuard guard(lock_);
    AppendCellValue(*this, groups_, value, cellIndex, true);
}

void EMInfoDecoder::AppendCellHValue(int32_t value, int32_t cellIndex) {
    ALockGuard guard(lock_);
    AppendCellValue(*this, groups_, value, cellIndex, false);
}

// ------------------------------------------------------------------ measurement ring

void EMInfoDecoder::AdvanceMeasurementRing() {
    ALockGuard guard(lock_);
    // Called after a slot has been written. The count is not capped, so it tells how many samples
    // were written since the reset, not how many are held.
    ++ring_.count;
    // From the write that brings the count to kRingSlots, the start moves along with each write.
    // With 4 slots, the fourth write moves it on by one, so the slot to be written next is never
    // the oldest one a reader begins with.
    if (ring_.count >= kRingSlots)
        ring_.start = NextMeasurementSlot(ring_.start);
    ring_.write = NextMeasurementSlot(ring_.write);
}

// Copies the latest sample of each series into the next slot, which keeps the series in step when
// there is no new measurement to store.
void EMInfoDecoder::RepeatLastMeasurement() {
    ALockGuard guard(lock_);
    for (auto& series : measurementRing_)
        series[static_cast<size_t>(ring_.write)] = series[static_cast<size_t>(ring_.last)];
    // Must precede the advance, which moves write on to a slot that has not been filled yet.
    ring_.last = ring_.write;
    AdvanceMeasurementRing();
}

// One sample holds a value for each series, and they all go to the same slot index, so a slot is
// one moment across the whole ring.
void EMInfoDecoder::WriteMeasurementSample(const std::array<RingSample, kRingSeries>& sample) {
    ALockGuard guard(lock_);
    for (size_t s = 0; s < sample.size(); ++s)
        measurementRing_[s][static_cast<size_t>(ring_.write)] = sample[s];
    ring_.last = ring_.write;
    AdvanceMeasurementRing();
}

// Both numbers are read under one lock and therefore belong to the same moment.
void EMInfoDecoder::GetMeasurementRing(int32_t& start, int32_t& count) const {
    ALockGuard guard(lock_);
    start = ring_.start;
    count = ring_.count;
}

void EMInfoDecoder::ResetRings() {
    ALockGuard guard(lock_);
    // Only the positions are reset. Old samples stay in the array, but a reader that goes by the
    // count does not reach them.
    ring_ = RingState{};
    ResetVtRings();
}

EMInfoDecoder::RingState EMInfoDecoder::MeasurementRingState() const {
    ALockGuard guard(lock_);
    return ring_;
}

// The state is fetched by a separate call, so a sample may be written between the two; the array
// alone does not say where it starts.
EMInfoDecoder::MeasurementRing EMInfoDecoder::CopyMeasurementRing() const {
    ALockGuard guard(lock_);
    return measurementRing_;
}

// ------------------------------------------------------------------ readers

EmValueGroups EMInfoDecoder::CopyGroups() const {
    // A full copy lets the reader work on it without holding up Dispatch; the same holds for the
    // other Copy methods.
    ALockGuard guard(lock_);
    return groups_;
}

void EMInfoDecoder::ReplaceGroups(const EmValueGroups& groups) {
    ALockGuard guard(lock_);
    groups_ = groups;
}

// The history is taken by value and moved in, so a caller's copy is made before the lock is held.
void EMInfoDecoder::ReplaceHistory(EmHistoryMap history) {
    ALockGuard guard(lock_);
    history_ = std::move(history);
}

EmHistoryMap EMInfoDecoder::CopyHistory() const {
    ALockGuard guard(lock_);
    return history_;
}

std::vector<PdpContextRecord> EMInfoDecoder::CopyPdpContexts() const {
    ALockGuard guard(lock_);
    return pdpContexts_;
}

EmListRecords EMInfoDecoder::CopyLists() const {
    ALockGuard guard(lock_);
    return lists_;
}

// Lets a reader that already has the first records fetch only the new ones. With 10 records and
// first = 7 it returns 3 and sets length to 10.
std::vector<HandoverRecord> EMInfoDecoder::CopyHandoverSequence(size_t first, size_t& length) const {
    ALockGuard guard(lock_);
    const std::vector<HandoverRecord>& sequence = lists_.handoverSequence;
    length = sequence.size();
    // A start at or past the end gives an empty result, but length is already set, so the caller
    // can tell that the sequence was reset and is now shorter.
    if (first >= length)
        return {};
    return {sequence.begin() + static_cast<std::ptrdiff_t>(first), sequence.end()};
}

// A cheap test for readers: they compare this number with the one they kept before they copy the
// lists.
uint64_t EMInfoDecoder::ListsGeneration() const {
    ALockGuard guard(lock_);
    return listsGeneration_;
}

// Reset already sizes the context list with default records, so its size cannot tell whether a
// report has arrived; this flag can.
bool EMInfoDecoder::PdpContextsReceived() const {
    ALockGuard guard(lock_);
    return pdpContextsReceived_;
}

std::vector<int32_t> EMInfoDecoder::CopyFlcPoolStatus() const {
    ALockGuard guard(lock_);
    return flcPoolStatus_;
}

// The number after Reset has limited it to 64, which may be lower than what was asked for.
int32_t EMInfoDecoder::MaxPdpContexts() const {
    ALockGuard guard(lock_);
    return maxPdpContexts_;
}

int32_t EMInfoDecoder::FlcPoolCount() const {
    ALockGuard guard(lock_);
    return flcPoolCount_;
}

int32_t EMInfoDecoder::SimIndex() const {
    ALockGuard guard(lock_);
    return simIndex_;
}

std::vector<int32_t> EMInfoDecoder::AcceptedKeys() const {
    ALockGuard guard(lock_);
    return acceptedKeys_;
}

const TargetTypeDB* EMInfoDecoder::Database() const {
    // The lock covers only the reading of the pointer, not what the caller does with the database
    // afterwards.
    ALockGuard guard(lock_);
    return database_;
}

bool EMInfoDecoder::IsOldTbfLayout() const {
    ALockGuard guard(lock_);
    return oldTbfLayout_;
}

bool EMInfoDecoder::IsPdpQosLayout() const {
    ALockGuard guard(lock_);
    return pdpQosLayout_;
}

int64_t EMInfoDecoder::DecodedReportCount() const {
    // Counts structures opened, so a decoder that opens two adds 2 here but 1 to its kind's count.
    ALockGuard guard(lock_);
    return decodedReports_;
}

// An index outside the table gives 0, so -1 from KindIndex needs no test by the caller.
int64_t EMInfoDecoder::KindReportCount(int kind) const {
    ALockGuard guard(lock_);
    return kind >= 0 && kind < kKindCount ? kindReports_[static_cast<size_t>(kind)] : 0;
}
