/*
 * Fills the UMAC and URLC pages from the decoder: pool figures go into a grid, and history records
 * are copied and turned into cell text only when asked for. The constructor writes the fixed pool
 * names, and each Refresh then takes the decoder's lock and lets EmRecordsShown::Sync bring the
 * copies up to date. The static cell functions need no model state, just a record, its index and a
 * column number. Those column numbers are positions in the lists returned by Columns, so the two
 * must change together.
 */
#include "UmtsL2Model.h"

#include <iterator>

#include "ACriticalSection.h"
#include "EMInfoDecoder.h"

namespace {
// The wide parameter takes signed and unsigned 32-bit fields alike, and the cast then prints the
// low 32 bits as unsigned: -1 becomes 4294967295.
std::string L2Unsigned(int64_t v) {
    return std::to_string(static_cast<uint32_t>(v));
}

// With int64_t an unsigned code such as 4294967295 stays large instead of turning into -1. The
// sign test must come before the cast to size_t, which would turn a negative code into a huge
// index. N follows the array, so a text added at the end widens the accepted range by itself.
template <size_t N> const char* L2Code(const char* const (&texts)[N], int64_t v, const char* other) {
    return v >= 0 && static_cast<size_t>(v) < N ? texts[v] : other;
}
} // namespace

// ------------------------------------------------------------------ UMAC

UmacStatusModel::UmacStatusModel() {
    static const char* const names[kPoolRows] = {"DL pool", "UL pool1", "UL pool2", "UL pool3", "UL pool total"};
    // Column 0 is written just here; ShowPools fills columns 1 to 3 and relies on this row order.
    for (int r = 0; r < kPoolRows; ++r)
        pools_.SetCell(r, 0, names[r]);
}

const char* UmacStatusModel::QueueText(int32_t code) {
    static const char* const texts[] = {"", "=", "V", "X", "T1", "WS", "T1_WS", "C_T"};
    return L2Code(texts, code, "?");
}

const std::vector<EmListColumn>& UmacStatusModel::Columns(int listId) {
    static const std::vector<EmListColumn> pools = {
        {"Pool ID", -4}, {"MAX usage/T", -4}, {"Avg usage/T", -4}, {"MAX usage", -4}};
    static const std::vector<EmListColumn> rates = {{"No.", 40},
                                                    {"rx_mac_data_rate", -4},
                                                    {"rx_pdcp_data_rate", -4},
                                                    {"tx_mac_data_rate", -4},
                                                    {"tx_pdcp_data_rate", -4}};
    static const std::vector<EmListColumn> reconfigs = {
        {"No.", 40},      {"Frame", -10},   {"Time", -10},    {"Queue0", -10}, {"Queue1", -10}, {"Queue2", -10},
        {"Queue3", -10}, {"Queue4", -10}, {"Queue5", -10}, {"Queue6", -10}, {"Queue7", -10}};
    static const std::vector<EmListColumn> none;
    // An unknown list id gets an empty column list, not an error. The lists are static, so the
    // returned reference stays valid.
    return listId == kPoolList ? pools : listId == kRateList ? rates : listId == kReconfigList ? reconfigs : none;
}

std::string UmacStatusModel::RateCell(const PsDataRateSample& r, size_t index, int column) {
    switch (column) {
    case 0:
        return std::to_string(index);
    case 1:
        return L2Unsigned(r.rx_mac_data_rate);
    case 2:
        return L2Unsigned(r.rx_pdcp_data_rate);
    case 3:
        return L2Unsigned(r.tx_mac_data_rate);
    case 4:
        return L2Unsigned(r.tx_pdcp_data_rate);
    default:
        return {};
    }
}

std::string UmacStatusModel::ReconfigCell(const HsdschReconfigRecord& r, size_t index, int column) {
    if (column == 0)
        return std::to_string(index);
    if (column == 1)
        return L2Unsigned(r.frame_number);
    if (column == 2)
        return L2Unsigned(r.time_stamp);
    // Column 3 shows entry 0, column 10 entry 7. The bound comes from the record's array, so a
    // column past its end falls through to an empty cell.
    if (column >= 3 && column < 3 + static_cast<int>(r.reconfig_info.size()))
        return QueueText(r.reconfig_info[static_cast<size_t>(column - 3)]);
    return {};
}

void UmacStatusModel::ShowPools(const Ul2EmAdmPoolStatusInfo& g) {
    for (int r = 0; r < kPoolRows; ++r) {
        // Row 0 is the downlink pool, so the uplink entries are shifted by one: row 4 reads
        // ul_adm_pool_info[3]. poolMaxKbytes is indexed by the row itself, without the shift.
        const AdmPoolInfo& pool = r == 0 ? g.dl_adm_pool_info : g.ul_adm_pool_info[static_cast<size_t>(r - 1)];
        pools_.SetCell(r, 1, L2Unsigned(pool.max_usage_kbytes));
        pools_.SetCell(r, 2, L2Unsigned(pool.avg_usage_kbytes));
        pools_.SetCell(r, 3, L2Unsigned(g.poolMaxKbytes[static_cast<size_t>(r)]));
    }
}

UmacStatusModel::Changes UmacStatusModel::Refresh(const EMInfoDecoder& decoder) {
    Changes changes;
    Ul2EmAdmPoolStatusInfo pools;
    // The histories grow on the decoder's thread: copy under its lock.
    ALockGuard guard(decoder.Lock());
    decoder.WithGroups([&pools](const EmValueGroups& v) { pools = v.ul2AdmPoolStatus; });
    // Read under the same lock as the lists, so that number and records belong together. If 10
    // records are held and a reset list has grown to 12, the sizes alone would suggest 2 new ones;
    // the changed generation makes Sync replace the whole copy.
    const uint64_t generation = decoder.ListsGeneration();
    decoder.WithLists([&](const EmListRecords& lists) {
        changes.rates = rates_.Sync(lists.psDataRateSamples, generation);
        changes.reconfigs = reconfigs_.Sync(lists.hsdschReconfigEvents, generation);
    });
    autoSwitch_ = decoder.AutoPageSwitch();
    ShowPools(pools);
    return changes;
}

// ------------------------------------------------------------------ URLC

const char* UrlcStatusModel::ActionText(int32_t code) {
    static const char* const texts[] = {"EST", "REEST", "RECFG", "REL", "SUSPD", "RES", "RST", "DISCD"};
    return L2Code(texts, code, "?");
}

const char* UrlcStatusModel::DomainText(uint32_t v) {
    static const char* const texts[] = {"CS", "PS", "ALL"};
    return L2Code(texts, v, "");
}

// Code 0 and codes above 3 give the same "Error" text, so the cell does not tell them apart.
const char* UrlcStatusModel::RlcModeText(uint32_t v) {
    static const char* const texts[] = {"Error", "TM", "UM", "AM"};
    return L2Code(texts, v, "Error");
}

const char* UrlcStatusModel::DirectionText(uint32_t v) {
    static const char* const texts[] = {"Error", "UL", "DL", "Both"};
    return L2Code(texts, v, "Error");
}

const std::vector<EmListColumn>& UrlcStatusModel::Columns() {
    static const std::vector<EmListColumn> columns = {
        {"No.", -15},          {"RB Id", -15},         {"Action", -15},    {"SRB", -15},         {"Domain", -15},
        {"RLC Mode", -15},     {"Dir", -15},           {"PDU Size", -15},  {"TxWin", -15},       {"RxWin", -15},
        {"Discard Mode", -15}, {"Discard Value", -15}, {"Flush", -15},     {"Reset Cause", -15}, {"Time", -15}};
    return columns;
}

std::string UrlcStatusModel::EventCell(const UrlcEventRecord& r, size_t index, int column) {
    switch (column) {
    case 0:
        return std::to_string(index);
    case 1:
        return std::to_string(r.rb_id);
    case 2:
        return ActionText(r.rlc_action);
    case 3:
        return r.rb_info.is_srb ? "S" : "U";
    case 4:
        return DomainText(r.rb_info.cn_domain);
    case 5:
        return RlcModeText(r.rlc_info.rlc_mode);
    case 6:
        return DirectionText(r.rlc_info.direction);
    case 7:
        return L2Unsigned(r.rlc_parameter.pdu_Size);
    case 8:
        return L2Unsigned(r.rlc_parameter.tx_window_size);
    case 9:
        return L2Unsigned(r.rlc_parameter.rx_window_size);
    case 10:
        return L2Unsigned(r.rlc_parameter.discard_mode);
    case 11:
        return L2Unsigned(r.rlc_parameter.discard_value);
    case 12:
        return r.flush_data_indicator ? "Flush" : "";
    case 13:
        return L2Unsigned(r.reset_cause);
    case 14:
        return L2Unsigned(r.time_stamp);
    default:
        return {};
    }
}

EmHistorySync UrlcStatusModel::Refresh(const EMInfoDecoder& decoder) {
    EmHistorySync sync;
    {
        // One lock spans the generation and the copy, so a reset cannot fall between them. The
        // block ends the lock as soon as the records are copied.
        ALockGuard guard(decoder.Lock());
        const uint64_t generation = decoder.ListsGeneration();
        decoder.WithLists([&](const EmListRecords& lists) { sync = events_.Sync(lists.urlcEvents, generation); });
    }
    autoSwitch_ = decoder.AutoPageSwitch();
    return sync;
}
