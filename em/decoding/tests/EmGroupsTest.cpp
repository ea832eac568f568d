// The 2G and GPRS value groups, each filled from a report built by field
// name over the engineering-mode types.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "EmTestDb.h"

namespace {
using GroupFields = std::initializer_list<std::pair<const char*, int64_t>>;

// A database of the engineering-mode types in which the given declarations
// replace the standard ones of the same names.
struct OverriddenDb {
    OverriddenDb(std::initializer_list<TestDecl> overrides, bool oldTbf = false) {
        // The overrides go in ahead of the standard set, and loading comes last because db is
        // filled from what decl holds by then.
        decl.Declare(overrides);
        DeclareEmReportTypes(decl, oldTbf);
        decl.LoadInto(db);
    }
    TestTargetDb decl;
    TargetTypeDB db;
};

// GoogleTest builds a new fixture for each test, so a test starts with a freshly loaded database
// and a decoder that has seen no report. Within one test the decoder keeps its groups from one
// Decode to the next.
class EmGroupsTest : public ::testing::Test {
protected:
    // Decodes one report of kind filled with the fields; the groups after.
    EmValueGroups Decode(const TargetTypeDB& db, EMInfoDecoder& d, const char* kind, const char* structName,
                         GroupFields fields) {
        // The builder lays the report out from the database passed in, which has to be the one d
        // is bound to. With two different databases the field offsets could disagree.
        EmReportBuilder b(db);
        b.Start(structName);
        // Fields not listed stay zero in the report, and the tests count on it: with only mcc[0]
        // and mcc[2] set, the LAI group is expected to hold {4, 0, 6}.
        for (const auto& [path, value] : fields)
            b.Set(path, value);
        // Compared with the count before, not with 1, because a test may send several reports
        // through the same decoder.
        const int64_t before = d.DecodedReportCount();
        // Module 10 is among the modules BoundDecoder registers for its default SIM, so the
        // decoder takes the report as its own.
        d.Dispatch(b.Record(kind, kSim1Module));
        // A report that was not decoded would leave the earlier groups in place, and the caller
        // would then compare stale values. This has to be an EXPECT: the ASSERT macros return
        // without a value and do not compile in a function that returns one.
        EXPECT_EQ(d.DecodedReportCount(), before + 1) << kind;
        return d.CopyGroups();
    }
    EmValueGroups Decode(const char* kind, const char* structName, GroupFields fields) {
        return Decode(t.db, *d, kind, structName, fields);
    }

    // t has to stay declared before d. The initializer of d uses t.db, and members are destroyed
    // in reverse order, so the decoder goes before the database it was given.
    EmTestDb t;
    std::unique_ptr<EMInfoDecoder> d = BoundDecoder(t.db);
};
} // namespace

TEST_F(EmGroupsTest, CellSelectionControlChannelRachAndControlMessage) {
    EmValueGroups g = Decode("RR_EM_CELL_SELECT_PARA_INFO", "rr_em_cell_select_para_info_struct",
                             {{"crh", 4}, {"ms_txpwr", 33}, {"rxlev_access_min", 7}});
    // Whole groups are compared with values listed in member order, so a field decoded into its
    // neighbour's place shows up as well.
    EXPECT_EQ(g.rrCellSelectPara, (RrEmCellSelectParaInfo{4, 33, 7}));
    g = Decode("RR_EM_CTRL_CHANNEL_DESCR_INFO", "rr_em_ctrl_channel_descr_info_struct",
               {{"mscr", 1}, {"att", 2}, {"bs_ag_blks_res", 3}, {"ccch_conf", 4}, {"cbq2", 5}, {"bs_pa_mfrms", 6},
                {"t3212", 7}});
    EXPECT_EQ(g.rrCtrlChannelDescr, (RrEmCtrlChannelDescrInfo{1, 2, 3, 4, 5, 6, 7}));
    g = Decode("RR_EM_RACH_CTRL_PARA_INFO", "rr_em_rach_ctrl_para_info_struct",
               {{"max_retrans", 3}, {"tx_integer", 12}, {"cba", 1}, {"re", 0}, {"acc_class[0]", 0xFF},
                {"acc_class[1]", 0x7F}, {"CB_supported", 2}});
    // CB_supported was sent as 2 and is expected to be false: the flag is true for the value 1,
    // not for any non-zero value.
    EXPECT_EQ(g.rrRachCtrlPara, (RrEmRachCtrlParaInfo{3, 12, 1, 0, {0xFF, 0x7F}, false}));
    g = Decode("RR_EM_CONTROL_MSG_INFO", "rr_em_control_msg_info_struct", {{"msg_type", 0}, {"rr_cause", 9}});
    EXPECT_EQ(g.rrControlMsg, (RrEmControlMsgInfo{0, 9}));
}

TEST_F(EmGroupsTest, ChannelDescriptionReadsEveryCarrierAndThePairs) {
    const EmValueGroups g = Decode("RR_EM_CHANNEL_DESCR_INFO", "rr_em_channel_descr_info_struct",
                                   {{"channel_type", 2},
                                    {"tn", 3},
                                    {"hopping_flag", 5},
                                    {"num_of_carriers", 2},
                                    {"arfcn[0]", 62},
                                    {"arfcn[63]", 1023},
                                    {"is_BCCH_arfcn_valid", 1},
                                    {"BCCH_arfcn", 512},
                                    {"imeisv_digit[15]", 9},
                                    {"amr_valid", 2},
                                    {"frame_number", 0x89ABCDEF},
                                    {"nscb", 1},
                                    {"icmi", 0},
                                    {"threshold[2]", 30},
                                    {"hysteresis[2]", 4}});
    const RrEmChannelDescrInfo& c = g.rrChannelDescr;
    EXPECT_EQ(c.channel_type, 2);
    EXPECT_EQ(c.tn, 3);
    EXPECT_EQ(c.hopping_flag, 5); // the raw value, not a flag
    EXPECT_EQ(c.arfcn[0], 62);
    EXPECT_EQ(c.arfcn[63], 1023); // beyond num_of_carriers, read all the same
    EXPECT_TRUE(c.is_BCCH_arfcn_valid);
    EXPECT_EQ(c.BCCH_arfcn, 512);
    EXPECT_EQ(c.imeisv_digit[15], 9);
    EXPECT_FALSE(c.amr_valid); // 2 is no "one"
    // 0x89ABCDEF is 2309737967, above the largest signed 32-bit number, so a signed read would
    // come out negative.
    EXPECT_EQ(c.frame_number, 0x89ABCDEFu);
    EXPECT_TRUE(c.nscb);
    EXPECT_EQ(c.threshold[2], 30);
    EXPECT_EQ(c.hysteresis[2], 4);
}

TEST_F(EmGroupsTest, AnArfcnElementTheDatabaseCannotResolveReadsZero) {
    // A target build with 32 carriers: elements 32 to 63 have no path.
    OverriddenDb o({{TestDecl::Struct, "rr_em_channel_descr_info_struct",
                     "unsigned char channel_type; unsigned short arfcn[32]; unsigned char acs"}});
    auto dec = BoundDecoder(o.db);
    RrEmChannelDescrInfo before;
    // Seeded with 7 so that the 0 expected below has to be written by the decoder. Without the
    // seed, an element that was merely skipped would look the same.
    before.arfcn[40] = 7;
    EmValueGroups seeded;
    seeded.rrChannelDescr = before;
    dec->ReplaceGroups(seeded);
    const EmValueGroups g = Decode(o.db, *dec, "RR_EM_CHANNEL_DESCR_INFO", "rr_em_channel_descr_info_struct",
                                   {{"arfcn[31]", 99}, {"acs", 6}});
    // Element 31 is the last one this database declares, the boundary just before the elements
    // without a path.
    EXPECT_EQ(g.rrChannelDescr.arfcn[31], 99);
    EXPECT_EQ(g.rrChannelDescr.arfcn[40], 0);
    // acs is declared after the shortened array, so its value shows that decoding carries on past
    // the elements it could not resolve.
    EXPECT_EQ(g.rrChannelDescr.acs, 6);
}

TEST_F(EmGroupsTest, LaiRadioLinkAndSystemInformation) {
    EmValueGroups g = Decode("RR_EM_LAI_INFO", "rr_em_lai_info_struct",
                             {{"mcc[0]", 4}, {"mcc[2]", 6}, {"mnc[1]", 1}, {"lac[1]", 0x22}, {"cell_id", 0xBEEF},
                              {"rac", 5}, {"nmo", 1}, {"supported_Band", 3}});
    EXPECT_EQ(g.rrLai, (RrEmLaiInfo{{4, 0, 6}, {0, 1, 0}, {0, 0x22}, 0xBEEF, 5, 1, 3}));
    g = Decode("RR_EM_RADIO_LINK_COUNTER_INFO", "rr_em_radio_link_counter_info_struct",
               {{"max_value", 64}, {"current_value", 200}, {"dtx_ind", 1}, {"dtx_used", 0}, {"is_dsf", 1}});
    // 200 does not fit a signed byte, where it would read as -56.
    EXPECT_EQ(g.rrRadioLinkCounter, (RrEmRadioLinkCounterInfo{64, 200, 1, 0, true}));
    g = Decode("RR_EM_SI2Q_INFO_STRUCT_INFO", "rr_em_si2q_info_struct",
               {{"present", 1}, {"no_of_instance", 3}, {"emr_report", 1}, {"pemr_report", 2},
                {"umts_parameter_exist", 1}});
    // pemr_report was sent as 2 and comes out false, while emr_report, sent as 1, comes out true.
    EXPECT_EQ(g.rrSi2q, (RrEmSi2qInfo{true, 3, true, false, true}));
    g = Decode("RR_EM_MI_INFO_STRUCT_INFO", "rr_em_mi_info_struct",
               {{"present", 1}, {"no_of_instance", 2}, {"emr_report", 0}, {"umts_parameter_exist", 1}});
    EXPECT_EQ(g.rrMi, (RrEmMiInfo{true, 2, false, true}));
}

TEST_F(EmGroupsTest, CallControlMobilityAndPlmnGroups) {
    EmValueGroups g = Decode("CC_EM_CHANNEL_INFO", "cc_em_channel_info_struct",
                             {{"cause", 16}, {"channel_type", 1}, {"channel_mode", 2}});
    EXPECT_EQ(g.ccChannel, (CcEmChannelInfo{16, 1, 2}));
    g = Decode("CC_EM_CALL_INFO", "cc_em_call_info_struct",
               {{"call_id", 1}, {"ti", 8}, {"state", 10}, {"aux_state", 2}, {"pi", 1}, {"cause", 0x1FF},
                {"cause_location", 4}});
    // 0x1FF needs nine bits. Cut to one byte, the cause would read 255 instead of 511.
    EXPECT_EQ(g.ccCall, (CcEmCallInfo{1, 8, 10, 2, 1, 0x1FF, 4}));
    g = Decode("MM_EM_INFO", "mm_em_info_struct",
               {{"t3212_val", 10}, {"att_flag", 2}, {"mm_state", 19}, {"mcc[1]", 6}, {"tmsi[3]", 0xAB},
                {"is_t3212_running", 1}, {"t3212_timer_value", 3600}, {"t3212_passed_time", 61},
                {"common_access_class", 1}, {"paging_for_ppac", 0x10000}, {"lr_access_class", 2},
                {"lu_req_mobile_identity", 3}});
    // This refers into g, which is assigned again for the PLMN report below, so the checks through
    // mm belong before that assignment.
    const MmEmInfo& mm = g.mm;
    EXPECT_EQ(mm.t3212_val, 10);
    EXPECT_EQ(mm.att_flag, 2); // the raw value
    EXPECT_EQ(mm.mm_state, 19);
    EXPECT_EQ(mm.mcc[1], 6);
    EXPECT_EQ(mm.tmsi[3], 0xAB);
    EXPECT_TRUE(mm.is_t3212_running);
    EXPECT_EQ(mm.t3212_timer_value, 3600);
    EXPECT_EQ(mm.t3212_passed_time, 61);
    EXPECT_EQ(mm.common_access_class, 1);
    EXPECT_EQ(mm.cs_access_class, 0); // overwritten by the report
    // 0x10000 is the first value beyond 16 bits, and a narrower read would give 0.
    EXPECT_EQ(mm.paging_for_ppac, 0x10000u);
    EXPECT_EQ(mm.lr_access_class, 2u);
    EXPECT_EQ(mm.lu_req_mobile_identity, 3);
    g = Decode("MMRR_EM_PLMN_INFO_STRUCT_INFO", "mmrr_plmn_info_struct",
               {{"is_higher_pri_plmn_srch", 2}, {"hp_timeout_timer", 6}, {"rplmn[5]", 0xF1},
                {"eq_plmn[4][5]", 0x45}, {"eq_plmn[0][1]", 0x01}, {"forbid_plmn[3][0]", 0x30}});
    EXPECT_EQ(g.mmrrPlmn.is_higher_pri_plmn_srch, 2);
    EXPECT_EQ(g.mmrrPlmn.hp_timeout_timer, 6);
    EXPECT_EQ(g.mmrrPlmn.rplmn[5], 0xF1);
    // The two hex digits of these values repeat the row and column, 0x45 for [4][5] and 0x30 for
    // [3][0], so mixed-up indices can be told from the value that turns up.
    EXPECT_EQ(g.mmrrPlmn.eq_plmn[4][5], 0x45);
    EXPECT_EQ(g.mmrrPlmn.eq_plmn[0][1], 0x01);
    EXPECT_EQ(g.mmrrPlmn.forbid_plmn[3][0], 0x30);
}

TEST_F(EmGroupsTest, ADatabaseWithoutThePlmnReportLeavesItsGroupAtResetValues) {
    TestTargetDb decl;
    // The list names the types to leave out, so this database has the other report types but no
    // layout for the PLMN report.
    DeclareEmReportTypes(decl, false, {"mmrr_plmn_info_struct"});
    TargetTypeDB without;
    decl.LoadInto(without);
    auto dec = BoundDecoder(without);
    EmReportBuilder b(t.db); // a report the target sends all the same
    b.Start("mmrr_plmn_info_struct").Set("hp_timeout_timer", 9);
    // The kind value and the bytes come from the full database, while the wrapping uses the one
    // the decoder is bound to. The Decode helper does not fit here: it builds from the decoder's
    // own database and expects the report to be counted.
    dec->Dispatch(EmReportBuilder(without).Wrap(b.KindValue("MMRR_EM_PLMN_INFO_STRUCT_INFO"), b.Bytes(), kSim1Module));
    EXPECT_EQ(dec->CopyGroups().mmrrPlmn, MmrrEmPlmnInfo{});
    EXPECT_EQ(dec->DecodedReportCount(), 0);
}

// ------------------------------------------------------------------ GPRS

TEST_F(EmGroupsTest, NewerTbfRecordWithReleaseCauseNames) {
    // The layout decides whether tbf or tbfOld is filled. With the older one the checks below
    // would look at the wrong record, so the test stops here.
    ASSERT_FALSE(d->IsOldTbfLayout());
    const EmValueGroups g = Decode("RR_EM_TBF_INFO", "rr_em_tbf_status_struct",
                                   {{"tbf_mode", 1}, {"ul_rel_cause", 2}, {"number_rlc_octect", 1500}, {"ul_tqi", 7},
                                    {"ul_window_size", 64}, {"dl_rel_cause", 42}, {"dl_window_size", 192},
                                    {"dl_out_of_memory", 0}});
    const RrEmTbfRecord& r = g.rrTbf.tbf;
    EXPECT_EQ(r.tbf_mode, 1);
    EXPECT_EQ(r.ul_tbf_status, 0);
    EXPECT_EQ(r.number_rlc_octect, 1500);
    EXPECT_EQ(r.ul_tqi, 7);
    EXPECT_EQ(r.ul_window_size, 64);
    EXPECT_EQ(r.dl_window_size, 192);
    EXPECT_EQ(r.dl_out_of_memory, 0);
    // Cause 2 is turned into its enumerator's name, which is stored beside the record.
    EXPECT_EQ(g.rrTbf.ulRelCauseName, "TBF_REL_T3168_EXPIRY");
    EXPECT_EQ(g.rrTbf.dlRelCauseName, ""); // 42 has no name
    EXPECT_EQ(g.rrTbf.tbfOld, RrEmTbfOldRecord{}); // the other variant untouched
}

TEST_F(EmGroupsTest, ANewerTbfFieldTheDatabaseLacksReadsAsNotReported) {
    OverriddenDb o({{TestDecl::Struct, "rr_em_tbf_status_struct", "unsigned char tbf_mode; unsigned char ul_rel_cause"}});
    auto dec = BoundDecoder(o.db);
    EmValueGroups zeroed;
    // Zeros everywhere, so that the 65535 and 255 expected below have to come from the decoder and
    // not from what the record held before.
    zeroed.rrTbf.tbf = RrEmTbfRecord{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    zeroed.rrTbf.ulRelCauseName = "kept?";
    dec->ReplaceGroups(zeroed);
    const EmValueGroups g =
        Decode(o.db, *dec, "RR_EM_TBF_INFO", "rr_em_tbf_status_struct", {{"tbf_mode", 2}, {"ul_rel_cause", 0}});
    EXPECT_EQ(g.rrTbf.tbf.tbf_mode, 2);
    // A field the database lacks gets 65535 or 255, depending on the field. That keeps it apart
    // from a reported 0, and differs from the missing arfcn elements above, which read 0.
    EXPECT_EQ(g.rrTbf.tbf.ul_tqi, 65535);
    EXPECT_EQ(g.rrTbf.tbf.number_rlc_octect, 65535);
    EXPECT_EQ(g.rrTbf.tbf.dl_tfi, 255);
    EXPECT_EQ(g.rrTbf.ulRelCauseName, "TBF_REL_NORMAL");
    EXPECT_EQ(g.rrTbf.dlRelCauseName, ""); // dl_rel_cause 255 has no name
}

TEST_F(EmGroupsTest, OlderTbfRecordWithoutTheBlockReportAndNamesKeptWithoutTheEnumeration) {
    TestTargetDb decl;
    // Leaving out tbf_rel_type_enum takes away the source of the release cause names, while the
    // TBF record itself can still be decoded.
    DeclareEmReportTypes(decl, true, {"tbf_rel_type_enum"});
    TargetTypeDB db;
    decl.LoadInto(db);
    auto dec = BoundDecoder(db);
    ASSERT_TRUE(dec->IsOldTbfLayout());
    EmValueGroups named;
    named.rrTbf.ulRelCauseName = "earlier";
    dec->ReplaceGroups(named);
    const EmValueGroups g = Decode(db, *dec, "RR_EM_TBF_INFO", "rr_em_tbf_status_struct",
                                   {{"ul_tbf_status", 1}, {"ul_coding_scheme", 3}, {"dl_mac_mode", 2},
                                    {"dl_coding_scheme", 8}});
    EXPECT_EQ(g.rrTbf.tbfOld, (RrEmTbfOldRecord{1, 0, 0, 3, 0, 0, 0, 0, 0, 0, 2, 8}));
    EXPECT_EQ(g.rrTbf.tbf, RrEmTbfRecord{});
    // Without the enumeration the stored name is left alone. This differs from a cause the
    // enumeration does not list, such as 42 above, which sets the name to an empty string.
    EXPECT_EQ(g.rrTbf.ulRelCauseName, "earlier");
}

TEST_F(EmGroupsTest, BlockReportDefaultsAreZeroForTheCodingSchemeAnd255Otherwise) {
    EmValueGroups g = Decode("RR_EM_BLK_INFO", "rr_em_blk_info_struct",
                             {{"ul_coding_scheme", 4}, {"ul_bsn1", 300}, {"dl_rxqual", 3},
                              {"dl_tn_mean_bep_lev[7]", 20}, {"dl_tn_interference_lev[0]", 9}});
    EXPECT_EQ(g.rrBlk.ul_coding_scheme, 4);
    EXPECT_EQ(g.rrBlk.ul_bsn1, 300);
    // ul_cv exists in this database and was not set, so it reads the report's own 0. In the second
    // half, where the database lacks it, the same field reads 255.
    EXPECT_EQ(g.rrBlk.ul_cv, 0);
    EXPECT_EQ(g.rrBlk.dl_tn_mean_bep_lev[7], 20);
    EXPECT_EQ(g.rrBlk.dl_tn_interference_lev[0], 9);

    // Only dl_rxqual is left, so the other fields of the group have to fall back to their
    // defaults.
    OverriddenDb o({{TestDecl::Struct, "rr_em_blk_info_struct", "unsigned char dl_rxqual"}});
    auto dec = BoundDecoder(o.db);
    g = Decode(o.db, *dec, "RR_EM_BLK_INFO", "rr_em_blk_info_struct", {{"dl_rxqual", 5}});
    EXPECT_EQ(g.rrBlk.ul_coding_scheme, 0);
    EXPECT_EQ(g.rrBlk.ul_cv, 255);
    EXPECT_EQ(g.rrBlk.ul_bsn2, 65535);
    EXPECT_EQ(g.rrBlk.dl_rxqual, 5);
    // The default also reaches array elements, down to the last one.
    EXPECT_EQ(g.rrBlk.dl_tn_interference_lev[7], 255);
}

TEST_F(EmGroupsTest, GprsGeneralAndGmm) {
    EmValueGroups g = Decode("RR_EM_GPRS_GENERAL_INFO", "rr_em_gprs_general_info_struct",
                             {{"t3192", 500}, {"t3168", 0x10000}, {"rp", 1}, {"gprs_support", 1}, {"egprs_support", 2},
                              {"sgsn_r", 1}, {"pfc_support", 0}, {"epcr_support", 1}, {"bep_period", 5}});
    // t3168 is sent as 0x10000, which a 16-bit read would turn into 0, and egprs_support keeps its
    // raw 2 instead of becoming a flag.
    EXPECT_EQ(g.rrGprsGeneral, (RrEmGprsGeneralInfo{500, 0x10000, 1, 1, 2, 1, 0, 1, 5}));
    g = Decode("GMM_EM_INFO", "gmm_em_info_struct",
               {{"ready_timer", 44}, {"rau_timer", 3240}, {"ms_state", 2}, {"is_rau_timer_running", 1},
                {"rau_timer_passed_time", 100}, {"attach_req_mobile_identity", 1}});
    EXPECT_EQ(g.gmm, (GmmEmInfo{44, 3240, 2, true, 100, 1}));
}

TEST_F(EmGroupsTest, LlcFillsBothSapiRecordsAndOnlyTheFirstWithOneElement) {
    EmValueGroups g = Decode("LLC_EM_INFO", "llc_em_info_struct",
                             {{"sapi_info[0].sapi_id", 3}, {"sapi_info[0].n201_ui", 500}, {"sapi_info[0].kD", 8},
                              {"sapi_info[1].sapi_id", 9}, {"sapi_info[1].num_fcs_error", 70000}});
    EXPECT_EQ(g.llc.sapi_info[0], (LlcSapiInfo{3, 500, 0, 0, 8, 0}));
    // 70000 is beyond 16 bits, where it would wrap to 4464.
    EXPECT_EQ(g.llc.sapi_info[1], (LlcSapiInfo{9, 0, 0, 0, 0, 70000}));

    OverriddenDb o({{TestDecl::Struct, "llc_sapi_info_struct",
                     "unsigned char sapi_id; unsigned short n201_ui; unsigned short n201_i; unsigned short kU; "
                     "unsigned short kD; unsigned int num_fcs_error"},
                    {TestDecl::Struct, "llc_em_info_struct", "llc_sapi_info_struct sapi_info[1]"}});
    auto dec = BoundDecoder(o.db);
    EmValueGroups seeded;
    // The mark 77 tells a skipped record from a cleared one.
    seeded.llc.sapi_info[1].sapi_id = 77;
    dec->ReplaceGroups(seeded);
    g = Decode(o.db, *dec, "LLC_EM_INFO", "llc_em_info_struct", {{"sapi_info[0].sapi_id", 5}});
    EXPECT_EQ(g.llc.sapi_info[0].sapi_id, 5);
    // With sapi_info[1] absent from the database the whole second record is skipped and keeps its
    // earlier value. It is not zeroed as the missing arfcn elements are.
    EXPECT_EQ(g.llc.sapi_info[1].sapi_id, 77);
}

TEST_F(EmGroupsTest, PdpContextAndDataSpeedRecords) {
    // These two readers are called directly with the struct's bytes, their length and a record
    // index, so neither Dispatch nor the report count is involved.
    EmReportBuilder b(t.db);
    b.Start("sm_em_pdp_info_struct")
        .Set("nsapi", 5)
        .Set("ip[3]", 10)
        .Set("apn[99]", 'x')
        .Set("human_readable_neg_max_sdu_size", 1502)
        .Set("human_readable_neg_max_bitrate_down_lnk", 384000)
        .Set("human_readable_neg_ext_guarntd_bit_rate_up_lnk", 70000);
    d->ReadPdpContext(b.Bytes().data(), b.Bytes().size(), 6);
    d->ReadPdpContext(b.Bytes().data(), b.Bytes().size(), 7); // no such record
    d->ReadPdpContext(b.Bytes().data(), 20, 0); // too short for most fields: defaults
    // Copied after all three calls, so the checks on record 6 also show that the calls for indices
    // 7 and 0 left it alone.
    const EmValueGroups g = d->CopyGroups();
    const SmEmPdpContext& p = g.sm.pdp[6];
    EXPECT_EQ(p.nsapi, 5);
    EXPECT_EQ(p.ip[3], 10);
    EXPECT_EQ(p.apn[99], 'x');
    EXPECT_EQ(p.human_readable_neg_max_sdu_size, 1502);
    EXPECT_EQ(p.human_readable_neg_max_bitrate_down_lnk, 384000u);
    EXPECT_EQ(p.human_readable_neg_ext_guarntd_bit_rate_up_lnk, 70000u);
    const SmEmPdpContext& first = g.sm.pdp[0];
    EXPECT_EQ(first.nsapi, 5);
    // The buffer does hold 'x' at this position, but the call gave a length of 20. The reader has
    // to go by the length passed, so apn[99] reads 0 while nsapi, within the 20 bytes, is still
    // read.
    EXPECT_EQ(first.apn[99], 0);
    EXPECT_EQ(first.human_readable_neg_max_bitrate_down_lnk, 0u);

    b.Start("tcm_mmi_em_data_speed_struct").Set("nsapi", 6).Set("data_speed_value", 3);
    d->ReadDataSpeed(b.Bytes().data(), b.Bytes().size(), 0);
    d->ReadDataSpeed(b.Bytes().data(), b.Bytes().size(), -1);
    // Checked after the call with index -1, so it also shows that this call did not disturb record
    // 0.
    EXPECT_EQ(d->CopyGroups().tcmContext.dataSpeed[0], (TcmEmDataSpeed{6, 3}));
    // A null pointer together with a non-zero length: record 1 is expected to equal a
    // default-constructed one afterwards.
    d->ReadDataSpeed(nullptr, 2, 1);
    EXPECT_EQ(d->CopyGroups().tcmContext.dataSpeed[1], TcmEmDataSpeed{});
}
