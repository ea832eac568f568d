/*
 * Turns a decoder's TBF, block and general GPRS records into the texts and enabled states of
 * numbered boxes. Refresh copies the three records out of the decoder and hands them to Show,
 * which can also be called directly with records from elsewhere. Show writes into values_ and
 * replaces both timeslot arrays, so the getters give the state of the last Show. The static
 * helpers turn codes into names or numbers and keep no state.
 */
#include "BlkModel.h"

#include "EMInfoDecoder.h"
#include "EmPageFormat.h"

using EmFormat::Unsigned;

// The position is the timeslot number, so the ids must not be sorted: slot 1 has id 1130, which is
// why kGprsGeneralIds goes from 1129 to 1131.
const std::array<int, 8> BlkModel::kUlTimeslotIds = {1374, 1130, 1375, 1376, 1377, 1382, 1383, 1384};
const std::array<int, 8> BlkModel::kDlTimeslotIds = {1218, 1219, 1223, 1224, 1225, 1226, 1227, 1228};
const std::array<int, 9> BlkModel::kGprsGeneralIds = {1126, 1127, 1128, 1129, 1131, 1132, 1133, 1134, 1135};

namespace {
// N is deduced from the array, so a name added to a table widens the accepted range by itself. A
// code past the end, 255 included, gives an empty text instead of a read outside the table.
template <size_t N> const char* NameOf(const char* const (&names)[N], uint32_t v) {
    return v < N ? names[v] : "";
}
constexpr uint32_t kInvalid8 = 255;
constexpr uint32_t kInvalid16 = 65535;

} // namespace

std::string BlkModel::RelCauseText(const std::string& name, uint8_t value) {
    return name.empty() ? std::to_string(static_cast<int32_t>(value)) : name;
}

const char* BlkModel::UplinkStatusName(uint32_t v) {
    static const char* const names[] = {"Inactive", "Access", "Active"};
    return NameOf(names, v);
}
const char* BlkModel::DownlinkStatusName(uint32_t v) {
    static const char* const names[] = {"Inactive", "Active", "Release pending"};
    return NameOf(names, v);
}
const char* BlkModel::RlcModeName(uint32_t v) {
    static const char* const names[] = {"RLC acknowledged", "RLC unacknowledged"};
    return NameOf(names, v);
}
const char* BlkModel::MacModeName(uint32_t v) {
    static const char* const names[] = {"Dynamic allocation", "Extended Dynamic Allocation",
                                        "Fixed Allocation, not half duplex mode", "Fixed Allocation, half duplex mode"};
    return NameOf(names, v);
}

void BlkModel::Refresh(const EMInfoDecoder& decoder) {
    Groups g;
    // The callback just copies; the formatting runs afterwards, on g.
    decoder.WithGroups([&g](const EmValueGroups& v) {
        g.tbf = v.rrTbf;
        g.blk = v.rrBlk;
        g.general = v.rrGprsGeneral;
    });
    Show(g);
}

void BlkModel::Show(const Groups& g) {
    EmFormValues& v = values_;
    // GPRS general information: plain numbers.
    const RrEmGprsGeneralInfo& gen = g.general;
    // Same order as kGprsGeneralIds, since the loop pairs the two by index: t3192 goes to 1126,
    // bep_period to 1135. These go through Set, so a 255 here is shown as a number.
    const uint32_t general[] = {gen.t3192,  gen.t3168,       gen.rp,          gen.gprs_support, gen.egprs_support,
                                gen.sgsn_r, gen.pfc_support, gen.epcr_support, gen.bep_period};
    for (size_t i = 0; i < kGprsGeneralIds.size(); ++i)
        v.Set(kGprsGeneralIds[i], Unsigned(general[i]));

    // Block information: 255 (65535 for the block sequence numbers) disables.
    const RrEmBlkInfo& b = g.blk;
    auto u8 = [&v](int id, uint8_t value) { v.SetOrDisable(id, value != kInvalid8, Unsigned(value)); };
    auto u16 = [&v](int id, uint16_t value) { v.SetOrDisable(id, value != kInvalid16, Unsigned(value)); };
    u8(1194, b.ul_coding_scheme);
    u8(1195, b.ul_cv);
    u8(1196, b.ul_tlli);
    u16(1198, b.ul_bsn1);
    u16(1199, b.ul_bsn2);
    u8(1200, b.ul_cps);
    u8(1201, b.ul_rsb);
    u8(1202, b.ul_spb);
    u8(1359, b.dl_c_value_in_rx_level);
    u8(1360, b.dl_rxqual);
    u8(1362, b.dl_sign_var);
    u8(1209, b.dl_coding_scheme);
    u8(1210, b.dl_fbi);
    u16(kDlBsn1, b.dl_bsn1);
    u16(1204, b.dl_bsn2);
    u8(1205, b.dl_cps);
    u8(1206, b.dl_gmsk_mean_bep_lev);
    u8(1208, b.dl_8psk_mean_bep_lev);
    // Index i is the timeslot in both tables. The ids have gaps: 1362, between the first two of
    // bep, is the dl_sign_var box written above.
    static const int bep[] = {1361, 1363, 1364, 1365, 1366, 1367, 1368, 1369};
    static const int interference[] = {1370, 1371, 1372, 1373, 1378, 1379, 1380, 1381};
    for (size_t i = 0; i < 8; ++i) {
        u8(bep[i], b.dl_tn_mean_bep_lev[i]);
        u8(interference[i], b.dl_tn_interference_lev[i]);
    }

    // The TBF record: the text first, then 255 (65535) disables and empties.
    const RrEmTbfRecord& t = g.tbf.tbf;
    // Modes 0 and 1 have names; another mode, such as 2, shows as its number.
    const char* mode = t.tbf_mode == 0 ? "GPRS_TBF" : t.tbf_mode == 1 ? "EGPRS_TBF" : nullptr;
    v.SetOrDisable(kTbfMode, t.tbf_mode != kInvalid8, mode ? mode : Unsigned(t.tbf_mode));
    // The raw code decides whether the box is enabled, not the text: a downlink status of 3 has no
    // name and leaves its box enabled but empty, while 255 disables it.
    auto text8 = [&v](int id, uint8_t value, std::string text) { v.SetOrDisable(id, value != kInvalid8, std::move(text)); };
    auto num8 = [&](int id, uint8_t value) { text8(id, value, Unsigned(value)); };
    text8(kUlTbfStatus, t.ul_tbf_status, UplinkStatusName(t.ul_tbf_status));
    text8(kUlRelCause, t.ul_rel_cause, RelCauseText(g.tbf.ulRelCauseName, t.ul_rel_cause));
    text8(1193, t.ul_rlc_mode, RlcModeName(t.ul_rlc_mode));
    text8(1110, t.ul_mac_mode, MacModeName(t.ul_mac_mode));
    u16(1197, t.number_rlc_octect);
    num8(1207, t.ul_tfi);
    num8(1211, t.ul_granularity);
    num8(1212, t.ul_usf);
    num8(1213, t.ul_tai);
    u16(1214, t.ul_tqi);
    u16(1215, t.ul_window_size);
    text8(1109, t.dl_tbf_status, DownlinkStatusName(t.dl_tbf_status));
    text8(1112, t.dl_rel_cause, RelCauseText(g.tbf.dlRelCauseName, t.dl_rel_cause));
    text8(1216, t.dl_rlc_mode, RlcModeName(t.dl_rlc_mode));
    text8(1113, t.dl_mac_mode, MacModeName(t.dl_mac_mode));
    num8(1220, t.dl_tfi);
    num8(1221, t.dl_tai);
    u16(1222, t.dl_window_size);
    num8(1217, t.dl_out_of_memory);

    ulTimeslots_ = TimeslotRadios(t.ul_ts_allocation);
    dlTimeslots_ = TimeslotRadios(t.dl_ts_allocation);
}

std::array<int32_t, 8> BlkModel::TimeslotRadios(uint32_t allocation) {
    std::array<int32_t, 8> radios{};
    // Bit i belongs to radio i, lowest bit first, and bits above 7 are ignored: 0x05 gives 0 at
    // indexes 0 and 2 and -1 elsewhere.
    for (size_t i = 0; i < radios.size(); ++i)
        radios[i] = (allocation >> i) & 1 ? 0 : -1;
    return radios;
}
