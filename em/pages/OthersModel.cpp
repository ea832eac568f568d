/*
 * Turns the mobility management, call control and PLMN groups into field texts and two grids. A
 * refresh copies the four groups in one callback, then formats the copy with the decoder's type
 * database. Most fields are rewritten on each pass, but the T3212 pair changes only when the
 * running state does, so the model carries that state from one call to the next.
 */
#include "OthersModel.h"

#include <iterator>

#include "EMInfoDecoder.h"
#include "EmPageFormat.h"

using namespace EmFormat;

// A null clock is replaced here, so Show can call clock_ without testing it.
OthersModel::OthersModel(bool tdd, Clock clock) : tdd_(tdd), clock_(clock ? std::move(clock) : Clock(EmLocalTimeOfDay)) {}

const char* OthersModel::BarringText(uint32_t v) {
    static const char* const texts[] = {"not barred", "ECC only", "all barred"};
    // The code is unsigned, so one comparison covers the whole range: 2 gives "all barred", 3
    // gives "N/A".
    return v < std::size(texts) ? texts[v] : "N/A";
}

const char* OthersModel::DomainText(uint32_t v) {
    static const char* const texts[] = {"none domain", "CS domain", "PS domain", "CS/PS domain"};
    return v < std::size(texts) ? texts[v] : "N/A";
}

const char* OthersModel::IdentityText(uint32_t v) {
    return v == 1 ? "IMSI" : v == 4 ? "TMSI" : "NONE";
}

const std::vector<int>& OthersModel::AccessFieldIds() {
    // These are the same six ids that Show writes only when tdd_ is false; a change to one list
    // needs the same change in the other.
    static const std::vector<int> ids = {kCommonAccess, kCsAccess, kPsAccess, kPaging, kRegistration, kLrAccess};
    return ids;
}

void OthersModel::Refresh(const EMInfoDecoder& decoder) {
    Groups g;
    decoder.WithGroups([&g](const EmValueGroups& v) {
        g.mm = v.mm;
        g.ccChannel = v.ccChannel;
        g.ccCall = v.ccCall;
        g.plmn = v.mmrrPlmn;
    });
    Show(g, decoder.Database());
}

void OthersModel::Show(const Groups& g, const TargetTypeDB* database) {
    EmFormValues& v = values_;
    const MmEmInfo& mm = g.mm;
    v.Set(kIdentity, IdentityText(mm.lu_req_mobile_identity));
    v.Set(1058, Unsigned(mm.t3212_timer_value));
    v.Set(1067, Unsigned(mm.att_flag));
    v.Set(1082, Unsigned(mm.rac));
    v.Set(1088, Unsigned(mm.mm_cause));
    // The ids are not consecutive (1089, then 1095 to 1097), so they are looked up by index
    // instead of computed.
    const int tmsi[] = {kTmsi0, kTmsi1, kTmsi2, kTmsi3};
    for (size_t i = 0; i < 4; ++i)
        v.Set(tmsi[i], Hex2(mm.tmsi[i]));
    const int mcc[] = {1053, 1070, 1071};
    const int mnc[] = {1072, 1073, 1074};
    for (size_t i = 0; i < 3; ++i) {
        v.Set(mcc[i], Hex2(mm.mcc[i]));
        v.Set(mnc[i], Hex2(mm.mnc[i]));
    }
    v.Set(1075, Hex2(mm.loc[0]));
    v.Set(1076, Hex2(mm.loc[1]));

    // T3212: the start time is taken once, when the timer is seen starting.
    if (mm.is_t3212_running && !t3212Running_) {
        // Later reports with the timer still running enter neither branch, so the start time does
        // not drift with the clock.
        t3212Running_ = true;
        v.Set(kT3212Timer, "RUNNING");
        v.Set(kT3212Start, StartTime(clock_(), mm.t3212_passed_time));
    } else if (!mm.is_t3212_running && t3212Running_) {
        // Reached only after a start was seen. A model that has not yet seen the timer run writes
        // neither field.
        t3212Running_ = false;
        v.Set(kT3212Timer, "NOT_RUNNING");
        v.Set(kT3212Start, "0");
    }

    if (!tdd_) {
        v.Set(kCommonAccess, BarringText(mm.common_access_class));
        v.Set(kCsAccess, BarringText(mm.cs_access_class));
        v.Set(kPsAccess, BarringText(mm.ps_access_class));
        v.Set(kPaging, DomainText(mm.paging_for_ppac));
        v.Set(kRegistration, DomainText(mm.lr_for_ppac));
        // Only the low byte is looked up: 0x102 becomes 2, "all barred", where the full value
        // would give "N/A".
        v.Set(kLrAccess, BarringText(mm.lr_access_class & 0xFF));
    }

    v.Set(1051, Unsigned(g.ccChannel.cause));
    v.Set(kChannelMode, EnumText(database, "channel_mode_enum", g.ccChannel.channel_mode));
    v.Set(kChannelType, EnumText(database, "channel_type_enum", g.ccChannel.channel_type));

    const CcEmCallInfo& call = g.ccCall;
    v.Set(1055, Unsigned(call.call_id));
    v.Set(1054, Unsigned(call.ti));
    v.Set(1094, Unsigned(call.pi));
    v.Set(1056, Unsigned(call.state));
    v.Set(1057, Unsigned(call.cause));
    v.Set(1060, Unsigned(call.cause_location));
    v.Set(1061, Unsigned(call.aux_state));

    const MmrrEmPlmnInfo& p = g.plmn;
    v.Set(1077, Unsigned(p.is_higher_pri_plmn_srch));
    v.Set(1078, Unsigned(p.hp_timeout_timer));
    v.Set(1099, Unsigned(p.hp_count_down_timer));
    // The six ids fall into two runs, 1079 to 1081 and 1084 to 1086, so adding an index to the
    // first would hit the wrong fields.
    const int rplmn[] = {1079, 1080, 1081, 1084, 1085, 1086};
    for (size_t i = 0; i < 6; ++i)
        v.Set(rplmn[i], Unsigned(p.rplmn[i]));
    // The bounds here and in the next loop must match the 5 x 6 and 4 x 6 grids declared in the
    // class.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 6; ++j)
            eqPlmn_.SetCell(i, j, Signed(p.eq_plmn[static_cast<size_t>(i)][static_cast<size_t>(j)]));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 6; ++j)
            forbidPlmn_.SetCell(i, j, Signed(p.forbid_plmn[static_cast<size_t>(i)][static_cast<size_t>(j)]));
}
