/*
 * Turns the opening and closing of pages into switch requests by counting the users of each EM
 * info. A fixed list names the infos of each page, and Build translates those names into the
 * values of the loaded enumeration. Switch then looks up a page's values and passes them to Use,
 * which reports a change only when a counter leaves or reaches zero. Build has to run first:
 * before it there are no counters, and Switch returns an empty list.
 */
#include "EmInfoPageTable.h"

#include <string>

#include "TargetTypeDB.h"

namespace {

// Names rather than numbers are kept, because the values come from the enumeration given to Build.
struct Page {
    int id;
    std::vector<const char*> names;
};

// The list is built once, on the first call, and shared by later ones.
const std::vector<Page>& PageList() {
    static const std::vector<Page> pages = {
        {1,
         {"RR_EM_CELL_SELECT_PARA_INFO", "RR_EM_CHANNEL_DESCR_INFO", "RR_EM_CTRL_CHANNEL_DESCR_INFO",
          "RR_EM_RACH_CTRL_PARA_INFO", "RR_EM_LAI_INFO", "RR_EM_RADIO_LINK_COUNTER_INFO",
          "RR_EM_MEASUREMENT_REPORT_INFO", "RR_EM_CONTROL_MSG_INFO", "RR_EM_SI2Q_INFO_STRUCT_INFO",
          "RR_EM_MI_INFO_STRUCT_INFO"}},
        {2, {"RR_EM_MEASUREMENT_REPORT_INFO"}},
        {3, {"RR_EM_MEASUREMENT_REPORT_INFO"}},
        {4, {"RR_EM_MEASUREMENT_REPORT_INFO"}},
        {5, {"MM_EM_INFO", "CC_EM_CHANNEL_INFO", "CC_EM_CALL_INFO", "MMRR_EM_PLMN_INFO_STRUCT_INFO"}},
        {6, {"RR_EM_TBF_INFO"}},
        {7, {"RR_EM_GPRS_GENERAL_INFO", "RR_EM_BLK_INFO", "RR_EM_TBF_INFO"}},
        {8, {"RR_EM_TBF_INFO", "RR_EM_BLK_INFO"}},
        {9, {"TCM_EM_CONTEXT_INFO", "GMM_EM_INFO", "LLC_EM_INFO", "SM_EM_INFO"}},
        {10, {"FLC_EM_INFO"}},
        {12,
         {"UAS_3G_GENERAL_STATUS_IND_STRUCT_INFO", "SIBE_EM_3G_SIB_IND_STRUCT_INFO",
          "CSCE_EM_SERV_CELL_IND_STRUCT_INFO", "CSCE_EM_NEIGH_CELL_IND_STRUCT_INFO",
          "CSCE_EM_R_STATUS_IND_STRUCT_INFO", "CSCE_EM_H_STATUS_IND_STRUCT_INFO",
          "CSCE_EM_MEAS_RULE_STATUS_IND_STRUCT_INFO", "MEME_EM_INFO_UMTS_CELL_STATUS_STRUCT_INFO",
          "MEME_EM_INFO_GSM_CELL_STATUS_STRUCT_INFO", "URR_EM_TGPS_STATUS_IND_STRUCT_INFO",
          "SLCE_EM_PS_DATA_RATE_STATUS_IND_STRUCT_INFO", "UAS_3G_TDD128_HANDOVER_SEQUENCE_IND_STRUCT_INFO",
          "MEME_EM_INFO_H_SERVING_CELL_INFO", "CSCE_EM_INFO_MULTIPLE_PLMN_STRUCT_INFO",
          "URR_EM_INFO_UMTS_SRNC_ID_INFO", "RRCE_EM_INFO_UMTS_DCH_STATE_CONFIGURATION_INFO",
          "RRCE_EM_INFO_UMTS_FACH_STATE_CONFIGURATION_INFO", "RRCE_EM_INFO_UMTS_CS_OVER_HSPA_STRUCT_INFO",
          "UL1_EM_HS_DSCH_CONFIGURATION_INFO", "UL1_EM_EDCH_CONFIGURATION_INFO", "UL1_EM_CPC_CONFIGURATION_INFO",
          "UL1_EM_SECONDARY_HS_CONFIGURATION_STATUS_INFO", "UL1_EM_PRIMARY_HS_DSCH_BLER_INFO",
          "UL1_EM_SECONDARY_HS_DSCH_BLER_INFO", "UL1_EM_EDCH_ACK_RATE_INFO",
          "RRM_EM_IR_PROGRESS_STATUS_IND_STRUCT_INFO", "RRM_EM_IR_PARAMETER_STATUS_IND_STRUCT_INFO",
          "RRM_EM_IR_RESELECT_STATUS_IND_STRUCT_INFO", "RRM_EM_IR_3G_NEIGHBOR_MEAS_STATUS_IND_STRUCT_INFO",
          "RR_EM_MEASUREMENT_REPORT_INFO", "CSCE_EM_APBCR_STATUS_IND_STRUCT_INFO"}},
        {15,
         {"MEME_EM_INFO_EVENT_TYPE_1_PARAMETER_STRUCT_INFO", "MEME_EM_INFO_EVENT_TYPE_2_PARAMETER_STRUCT_INFO",
          "MEME_EM_INFO_EVENT_TYPE_3_PARAMETER_STRUCT_INFO", "MEME_EM_INFO_EVENT_TYPE_4_PARAMETER_STRUCT_INFO",
          "MEME_EM_INFO_EVENT_TYPE_5_PARAMETER_STRUCT_INFO", "MEME_EM_INFO_EVENT_TYPE_6_PARAMETER_STRUCT_INFO"}},
        {16,
         {"UL2_EM_ADM_POOL_STATUS_IND_STRUCT_INFO", "UL2_EM_PS_DATA_RATE_STATUS_IND_STRUCT_INFO",
          "UL2_EM_HSDSCH_RECONFIG_STATUS_IND_STRUCT_INFO", "UL2_EM_URLC_EVENT_STATUS_IND_STRUCT_INFO"}},
        {13,
         {"VT_EM_CALL_STATE_INFO", "VT_EM_MASTER_SLAVE_STATUS_INFO", "VT_EM_RETRANSMISSION_PROTOCOL_INFO",
          "VT_EM_INCOMING_AUDIO_CHANNEL_INFO", "VT_EM_OUTGOING_AUDIO_CHANNEL_INFO",
          "VT_EM_INCOMING_VIDEO_CHANNEL_INFO", "VT_EM_OUTGOING_VIDEO_CHANNEL_INFO", "VT_EM_INCOMING_XSRP_INFO",
          "VT_EM_OUTGOING_XSRP_INFO", "VT_EM_STATISTIC_INFO", "VT_EM_ROUND_TRIP_DELAY_INFO",
          "VT_EM_ADM_MEM_MAX_USED_INFO"}},
        {EmInfoPageTable::kGraphPages,
         {"MEME_EM_3G_BLER_IND_STRUCT_INFO", "SIBE_EM_3G_SIB_IND_STRUCT_INFO", "CSCE_EM_SERV_CELL_IND_STRUCT_INFO",
          "CSCE_EM_NEIGH_CELL_IND_STRUCT_INFO", "CSCE_EM_R_STATUS_IND_STRUCT_INFO",
          "CSCE_EM_H_STATUS_IND_STRUCT_INFO", "MEME_EM_INFO_UMTS_CELL_STATUS_STRUCT_INFO",
          "MEME_EM_INFO_GSM_CELL_STATUS_STRUCT_INFO", "URR_EM_TGPS_STATUS_IND_STRUCT_INFO",
          "SLCE_EM_PS_DATA_RATE_STATUS_IND_STRUCT_INFO"}},
    };
    return pages;
}

} // namespace

void EmInfoPageTable::Build(const EnumContent& infos) {
    // When the enumeration lacks the entry, the old count stays but the counters below are still
    // reset. A negative count becomes 0, which would otherwise turn into a huge size in the
    // conversion.
    int32_t count = 0;
    if (infos.GetValue("NUM_OF_EM_INFO", count))
        count_ = count < 0 ? 0 : count;
    // Uses from before a rebuild are forgotten: closing a page that was open then finds its
    // counters at 0 and changes nothing.
    uses_.assign(static_cast<size_t>(count_), 0);
    pages_.clear();
    for (const Page& page : PageList()) {
        for (const char* name : page.names) {
            // A name the enumeration does not know is left out, and a page with no known name gets
            // no entry at all. Values are not compared with the count here; Use drops those that
            // have no counter.
            int32_t value = 0;
            if (infos.GetValue(name, value))
                pages_[page.id].push_back(value);
        }
    }
}

void EmInfoPageTable::Use(int info, bool on, std::vector<int>& out) {
    if (info < 0 || static_cast<size_t>(info) >= uses_.size())
        return; // a value beyond "NUM_OF_EM_INFO" has no counter
    // Pages 2 and 3 share one info. Opening 2 takes its counter from 0 to 1 and switches it on,
    // opening 3 takes it to 2 without a change. Closing 2 brings it back to 1, still without a
    // change, and closing 3 reaches 0 and switches it off.
    int& uses = uses_[static_cast<size_t>(info)];
    if (on) {
        if (uses == 0)
            out[static_cast<size_t>(info)] = kSwitchOn;
        ++uses;
    } else if (uses > 0) {
        if (uses == 1)
            out[static_cast<size_t>(info)] = kSwitchOff;
        --uses;
    }
}

std::vector<int> EmInfoPageTable::Switch(int pageId, bool on) {
    // Entries are indexed by info value and start as kNoChange, so Use writes just the infos whose
    // state turns.
    std::vector<int> out(uses_.size(), kNoChange);
    // This id adds a use to every counter, as one more user beside the pages. When it closes, an
    // info that an open page still uses stays on.
    if (pageId == kAllInfos) {
        for (size_t i = 0; i < uses_.size(); ++i)
            Use(static_cast<int>(i), on, out);
        return out;
    }
    // Graph pages share one entry but count separately: opening 0x10005 and 0x10007 adds two uses
    // to each info listed there, and both must close before it is switched off.
    if (pageId >= kGraphPages && pageId <= kLastGraphPage)
        pageId = kGraphPages;
    // An unknown page is no error; the result is then kNoChange throughout.
    const auto page = pages_.find(pageId);
    if (page != pages_.end()) {
        for (int info : page->second)
            Use(info, on, out);
    }
    return out;
}
