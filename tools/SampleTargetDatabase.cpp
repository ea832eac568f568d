/*
 * Declares a sample phone target in code and loads it into a LumbrixTran engine.
 * FillSampleTargetDatabase gathers types, commands, reports, traces and variables in one
 * TestTargetDb, whose secondary database holds the DSP's types and the PC-side layouts; it then
 * clears the engine, loads the result and derives the filter set from what was loaded. Order ties
 * the parts together: positions in the module and message lists become ids that other functions
 * here repeat as plain numbers. DeclareSampleFeatures changes the engine's loaded database
 * directly, so it has to follow the fill, which would clear its work.
 */
#include "SampleTargetDatabase.h"

#include <string>
#include <vector>

#include "EmReportBuilder.h"
#include "LumbrixTran.h"
#include "MessageInstanceTypes.h"
#include "PsFrameBuilder.h"
#include "SimCard.h"
#include "TestTargetDb.h"
#include "WiFiRecords.h"

namespace {

// The order is the numbering: module_type is built from this list without explicit values, so
// MOD_NIL is 0, MOD_RRC 1, MOD_TST 14 and MOD_L4C 16, and END_OF_MOD_ID, added behind the last
// name, becomes 17. Add new modules at the end. One put in the middle shifts the ids behind it,
// while DeclareGlobals passes plain numbers that agree with the present order.
const char* const kModules[] = {"MOD_NIL",   "MOD_RRC",  "MOD_MM",    "MOD_CC",   "MOD_SMS",   "MOD_SIM",
                                "MOD_L1",    "MOD_LLC",  "MOD_SNDCP", "MOD_SESS", "MOD_TIMER", "MOD_UART",
                                "MOD_AUDIO", "MOD_BCHS", "MOD_TST",   "MOD_NVRAM", "MOD_L4C"};

const char* const kSaps[] = {"RRC_MM_SAP",    "MM_CC_SAP",      "MM_SMS_SAP", "SIM_MM_SAP",   "L1_RRC_SAP",
                             "LLC_SNDCP_SAP", "SESS_SNDCP_SAP", "TST_SAP",    "AUDIO_CC_SAP", "NVRAM_SAP"};

// A message: its name, its local parameter's members (empty: none).
struct SampleMessage {
    // Must begin with "MSG_ID_": LocalParamName cuts that many characters off to name the
    // parameter's struct.
    const char* name;
    // Only the message's own members: DeclareTypes puts the local parameter header in front of
    // them, so it must not be written here as well. Use an empty text rather than null for a
    // message without a parameter, since the first character is read to tell the two cases apart.
    const char* members;
};

// Position gives the message id: the first entry gets 0x100 and each later one is one higher, so
// these 37 entries take 0x100 to 0x124. An entry inserted ahead of MSG_ID_L1_CELL_SEARCH_REQ would
// move it off 0x115, which BuildFilterSet writes as a literal, and an entry added at any place
// shifts the ids DeclareTypes appends directly behind the table.
const SampleMessage kMessages[] = {
    {"MSG_ID_RRC_CONN_EST_REQ", "sx_uint8 cause; sx_uint8 domain; sx_uint16 initial_ue_id"},
    {"MSG_ID_RRC_CONN_EST_CNF", "sx_uint8 result; sx_uint8 cause; sx_uint16 conn_id"},
    {"MSG_ID_RRC_CONN_REL_IND", "sx_uint8 cause; sx_uint8 domain"},
    {"MSG_ID_RRC_DATA_REQ", "sx_uint8 domain; sx_uint8 priority; sx_uint16 length; sx_uint8 data[64]"},
    {"MSG_ID_RRC_DATA_IND", "sx_uint8 domain; sx_uint8 pad; sx_uint16 length; sx_uint8 data[64]"},
    {"MSG_ID_RRC_CELL_INFO_IND", "plmn_id_struct plmn; sx_uint16 lac; sx_uint32 cell_id; sx_int16 rscp"},
    {"MSG_ID_MM_REG_REQ", "plmn_id_struct plmn; reg_type_enum type; sx_uint8 follow_on"},
    {"MSG_ID_MM_REG_CNF", "sx_uint8 result; reg_type_enum type; sx_uint16 lac; sx_uint8 reject_cause"},
    {"MSG_ID_MM_DEREG_REQ", "sx_uint8 detach_type; sx_uint8 power_off"},
    {"MSG_ID_MM_SERVICE_IND", "sx_uint8 status; sx_uint8 rat; plmn_id_struct plmn"},
    {"MSG_ID_CC_SETUP_REQ", "sx_uint8 call_id; sx_uint8 call_type; sx_uint8 number_len; char number[32]"},
    {"MSG_ID_CC_SETUP_CNF", "sx_uint8 call_id; sx_uint8 result; sx_uint16 cause"},
    {"MSG_ID_CC_ALERT_IND", "sx_uint8 call_id; sx_uint8 progress"},
    {"MSG_ID_CC_DISC_REQ", "sx_uint8 call_id; sx_uint8 pad; sx_uint16 cause"},
    {"MSG_ID_CC_DISC_IND", "sx_uint8 call_id; sx_uint8 pad; sx_uint16 cause"},
    {"MSG_ID_SMS_SEND_REQ", "sx_uint8 ref; sx_uint8 tpdu_len; sx_uint8 tpdu[176]"},
    {"MSG_ID_SMS_SEND_CNF", "sx_uint8 ref; sx_uint8 result; sx_uint16 cause"},
    {"MSG_ID_SMS_DELIVER_IND", "sx_uint8 tpdu_len; sx_uint8 pad; sx_uint8 tpdu[176]"},
    {"MSG_ID_SIM_READ_REQ", "sx_uint16 file_id; sx_uint16 offset; sx_uint16 length; sx_uint8 access_id"},
    {"MSG_ID_SIM_READ_CNF", kSimReadCnfMembers},
    {"MSG_ID_SIM_STATUS_IND", "sim_state_enum state; sx_uint8 slot"},
    {"MSG_ID_L1_CELL_SEARCH_REQ", "sx_uint16 arfcn_list[8]; sx_uint8 count; sx_uint8 band"},
    {"MSG_ID_L1_CELL_SEARCH_CNF", "sx_uint16 arfcn; sx_uint8 bsic; sx_int8 rssi"},
    {"MSG_ID_L1_MEAS_IND", "meas_item_struct items[6]; sx_uint8 count"},
    {"MSG_ID_LLC_UNITDATA_REQ", "sx_uint32 tlli; sx_uint8 sapi; sx_uint8 cipher; sx_uint16 pdu_len"},
    {"MSG_ID_LLC_UNITDATA_IND", "sx_uint32 tlli; sx_uint8 sapi; sx_uint8 pad; sx_uint16 pdu_len"},
    {"MSG_ID_SNDCP_DATA_REQ", "sx_uint8 nsapi; sx_uint8 pad; sx_uint16 length"},
    {"MSG_ID_SESS_ACTIVATE_REQ", "sx_uint8 nsapi; sx_uint8 qos_class; char apn[64]"},
    {"MSG_ID_SESS_ACTIVATE_CNF", "sx_uint8 nsapi; sx_uint8 result; sx_uint32 ip_addr"},
    {"MSG_ID_SESS_DEACTIVATE_IND", "sx_uint8 nsapi; sx_uint8 cause"},
    {"MSG_ID_AUDIO_PLAY_REQ", "sx_uint16 tone_id; sx_uint8 volume; sx_uint8 repeat"},
    {"MSG_ID_AUDIO_STOP_REQ", ""},
    {"MSG_ID_NVRAM_READ_REQ", "sx_uint16 file_idx; sx_uint16 record_idx; sx_uint16 rec_amount"},
    {"MSG_ID_NVRAM_READ_CNF", "sx_uint16 file_idx; sx_uint8 result; sx_uint8 pad; sx_uint16 length"},
    {"MSG_ID_TIMER_EXPIRY", "sx_uint16 timer_id; sx_uint16 event_id"},
    // The SIM editors' confirmations (the test SIM card's layout).
    {"MSG_ID_SIM_FILE_INFO_CNF", kSimFileInfoCnfMembers},
    {"MSG_ID_SIM_WRITE_CNF", kSimWriteCnfMembers},
};

// Names the struct that DeclareTypes declares for a message's local parameter. The prefix is cut
// by length and not compared, so a name that starts otherwise loses its first seven characters,
// and one shorter than seven makes substr throw.
std::string LocalParamName(const std::string& message) {
    // "MSG_ID_RRC_DATA_REQ" -> "rrc_data_req_struct"
    std::string name = message.substr(7);
    // Only A to Z change. Digits and underscores pass through, so the words stay separated as they
    // are in the message name.
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name + "_struct";
}

// Joins names into the body of an enumeration. Each name from the array is followed by a comma and
// the closing name is not, so nothing has to be trimmed; a count of 0 leaves just the closing
// name. No values are written, which leaves the numbering to the order of the array.
std::string EnumeratorList(const char* const* names, size_t count, const char* last) {
    std::string list;
    for (size_t i = 0; i < count; ++i)
        list += std::string(names[i]) + ", ";
    return list + last;
}

// What the NVRAM statistics requests look up by name: the result and action
// enumerations (the dynamic read last, so the other actions keep their
// values), the logical ids, the peer-buffer header, the confirmations
// other than the read one (declared with the cycle's messages) and the
// statistics record in its three forms (by the target's features).
void DeclareNvramTypes(TestTargetDb& db) {
    // One member text serves the three statistics structs below, so whichever form is looked up
    // has the same layout: four stack words and three counters, 28 bytes in all. Give a form its
    // own text if it ever has to differ.
    const std::string statistics = "sx_uint32 max_stack_used[4]; sx_uint32 ctrl_buff_peak; sx_uint32 assert_count; "
                                   "sx_uint32 reset_count";
    // The write and reset requests carry no local parameter, while their confirmations start with
    // the common local parameter header and then bring a result. Their ids must already be in
    // msg_type, and the header struct must be declared, which is why DeclareTypes calls this
    // function only after both.
    db.Declare({
        {TestDecl::Enum, "nvram_errno_enum", "NVRAM_IO_ERRNO_OK = 0, NVRAM_IO_ERRNO_INVALID_LID, NVRAM_IO_ERRNO_FAIL"},
        {TestDecl::Enum, "nvram_actions",
         "NVRAM_READ, NVRAM_WRITE, NVRAM_RESET, NVRAM_RESET_FLAG, NVRAM_READ_DYNAMIC"},
        {TestDecl::Enum, "nvram_lid_enum", "NVRAM_EF_SYS_EXCEPTION_LID = 1, NVRAM_EF_SYS_STATISTICS_LID = 2"},
        {TestDecl::Struct, "peer_buff_struct",
         "sx_uint16 pdu_len; sx_uint8 ref_count; sx_uint8 pb_resvered; sx_uint8 free_header_space; "
         "sx_uint8 free_tail_space"},
        {TestDecl::Struct, "nvram_write_cnf_struct",
         "local_para_hdr_struct hdr; sx_uint8 file_idx; sx_uint8 pad; sx_uint16 para; sx_uint8 result"},
        {TestDecl::Struct, "nvram_reset_cnf_struct", "local_para_hdr_struct hdr; sx_uint8 result"},
        {TestDecl::Message, "MSG_ID_NVRAM_WRITE_REQ", ""},
        {TestDecl::Message, "MSG_ID_NVRAM_WRITE_CNF", "nvram_write_cnf_struct"},
        {TestDecl::Message, "MSG_ID_NVRAM_RESET_REQ", ""},
        {TestDecl::Message, "MSG_ID_NVRAM_RESET_CNF", "nvram_reset_cnf_struct"},
        {TestDecl::Struct, "stack_statistics_t", statistics},
        {TestDecl::Struct, "tst_stack_statistics_struct", statistics},
        {TestDecl::Struct, "tst_dsp_stack_statistics_struct", statistics},
    });
    // The exception records the target keeps in its exception file: a header
    // naming the exception type, then the record of that type.
    const std::string header = "ex_exception_record_header_t header; ";
    // Each record has the same 16-byte header as its first member, so ex_type is found at offset 4
    // before it is known which record follows. A member placed ahead of the header would move the
    // type and break that. The record's own members begin at offset 16, such as ex_pc in
    // ex_exception_record_t.
    db.Declare({
        {TestDecl::Struct, "ex_exception_record_header_t",
         "sx_int32 ex_nvram; sx_int32 ex_type; sx_uint32 ex_time; sx_uint32 ex_frame_number"},
        {TestDecl::Struct, "ex_exception_record_t",
         header + "sx_uint32 ex_pc; sx_uint32 ex_lr; sx_uint32 ex_sp; sx_uint32 ex_cpsr"},
        {TestDecl::Struct, "ex_assertfail_record_t",
         header + "sx_uint8 ex_filename[24]; sx_uint32 ex_linenumber; sx_uint32 ex_parameters[3]"},
        {TestDecl::Struct, "ex_stackfatalerr_task_record_t",
         header + "sx_uint32 ex_task_id; sx_uint32 ex_stack_size; sx_uint32 ex_stack_used"},
        {TestDecl::Struct, "ex_stackfatalerr_ctrlbuf_record_t",
         header + "sx_uint32 ex_buff_size; sx_uint32 ex_buff_owner; sx_uint32 ex_buff_count"},
        {TestDecl::Struct, "ex_assertdumpextended_record_t",
         header + "sx_uint8 ex_filename[24]; sx_uint32 ex_linenumber; sx_uint32 ex_dump[8]"},
        {TestDecl::Struct, "ex_stackfatalerr_abort_record_t",
         header + "sx_uint32 ex_abort_address; sx_uint32 ex_fault_status; sx_uint32 ex_pc"},
    });
}

// Declares the common types first, then builds msg_type as one text, and only then declares
// messages, because a message entry refers to an id by its name. The table's messages come last:
// their members use the integer typedefs and structs, such as plmn_id_struct, declared at the top.
// The DSP's types go to the secondary database.
void DeclareTypes(TestTargetDb& db) {
    // Enumerations without explicit values count from 0, so append to them rather than insert.
    // sap_type starts at 1, which leaves 0 free of any SAP, gives TST_SAP the value 8 and makes
    // LAST_SAP_CODE 11. The report types run from 0x10 to 0x12. tst_command_type is one long text
    // in several groups, where each continued group begins with its own comma; a command added to
    // it also needs a payload struct or an alias in DeclareTstCommands. The local parameter header
    // declared here is 4 bytes long.
    db.Declare({
        {TestDecl::Typedef, "sx_uint8", "unsigned char"},
        {TestDecl::Typedef, "sx_int8", "signed char"},
        {TestDecl::Typedef, "sx_uint16", "unsigned short"},
        {TestDecl::Typedef, "sx_int16", "short"},
        {TestDecl::Typedef, "sx_uint32", "unsigned int"},
        {TestDecl::Typedef, "sx_int32", "int"},
        {TestDecl::Typedef, "sx_bool", "unsigned char"},
        {TestDecl::Enum, "module_type", EnumeratorList(kModules, std::size(kModules), "END_OF_MOD_ID")},
        // The layer-2 coprocessor log is supported (the plug-in is configured
        // with the first version named).
        {TestDecl::Enum, "DntUl2CoproVersion", "UL2_COPRO_VERSION_2, UL2_COPRO_VERSION_3"},
        {TestDecl::Enum, "sap_type",
         "RRC_MM_SAP = 1, MM_CC_SAP, MM_SMS_SAP, SIM_MM_SAP, L1_RRC_SAP, LLC_SNDCP_SAP, SESS_SNDCP_SAP, "
         "TST_SAP, "
         "AUDIO_CC_SAP, NVRAM_SAP, LAST_SAP_CODE"},
        {TestDecl::Enum, "reg_type_enum", "REG_NORMAL, REG_PERIODIC, REG_IMSI_ATTACH"},
        {TestDecl::Enum, "sim_state_enum", "SIM_ABSENT, SIM_PIN_REQUIRED, SIM_READY, SIM_ERROR"},
        {TestDecl::Enum, "rrc_state_enum", "RRC_IDLE, RRC_CELL_FACH, RRC_CELL_DCH, RRC_CELL_PCH"},
        {TestDecl::Enum, "tst_command_type",
         "TST_READ_MEMORY_ADDR_CMD, TST_WRITE_MEMORY_ADDR_CMD, TST_SIMPLE_CMD, TST_SET_FILTER_CMD, "
         "TST_SLEEP_MODE_CMD, TST_LOOPBACK_CMD, TST_READ_GLOBAL_VAR_CMD, "
         // the commands of the engine's builders
         "TST_READ_FCORE_MEMORY_ADDR_CMD, TST_READ_GLOBAL_VARIABLE, TST_RAZE_QUERY_HEADER_CMD, "
         "TST_FILE_TRANSFER_CMD, TST_QUERY_MEMORY_RANGE_CMD, TST_QUERY_FCORE_MEMORY_RANGE_CMD, "
         "TST_ST_START_CMD, TST_ST_STOP_CMD, TST_RAZE_START_CMD, TST_RAZE_STOP_CMD, "
         "TST_RAZE_DEFAULT_START_ENABLE_CMD, TST_RAZE_DEFAULT_START_DISABLE_CMD, TST_SP_CONFIG_CMD, "
         "TST_ASM_BM_START_CMD, TST_ASM_BM_STOP_CMD, "
         "TST_WDT_IRQ_ENABLE_CMD, TST_LUMBRIX_DATA_LOOPBACK_CMD, TST_QUICK_CAPTURE_SCREEN_CMD, "
         "TST_LUMBRIX_CONNECT_CMD"
         // the further command builders, injection and filter commands
         ", TST_EM_MODE_CONFIG, TST_SIM_FILE_INFO_REQ, TST_SIM_2_FILE_INFO_REQ, TST_SIM_READ_REQ, "
         "TST_SIM_2_READ_REQ, TST_SIM_WRITE_REQ, TST_SIM_2_WRITE_REQ, TST_NVRAM_EXCEPTION_CMD, "
         "TST_NVRAM_STATISTIC_CMD, TST_FORCE_ASSERT_CMD, TST_KDWP_RECV_CMD, TST_CTI_COMMAND_CMD, "
         "TST_KDWP_CONTROL_CMD, TST_VC_CMD, TST_GDI_SNAPSHOT_CMD, TST_RARU_QUERY_HEADER_CMD, "
         "TST_WRITE_MEMORY_CMD, TST_INJECT_AT_CMD, TST_INJECT_STRING_TO_MODULE, "
         "TST_INJECT_STRING_TO_TST_READER, TST_SET_PRIM_MOD_FILTER, TST_SET_PS_TRC_FILTER, "
         "TST_SET_PRIM_SAP_FILTER, TST_SET_L1_TRC_FILTER"
         // The commands only the script console sends.
         ", TST_REBOOT_TARGET_CMD, TST_REBOOT_FOR_MMI_AUTO_TEST_CMD, TST_UBDB_CMD, TST_SET_TRAP_MSG_CMD, "
         "TST_FILE_SAVE_CMD, TST_QUERY_CTRL_BUF_MONITOR_DATA_CMD, TST_QUERY_FLC_BUF_MONITOR_DATA_CMD, "
         "TST_SET_TRAP_FILTER, TST_SET_TRAP_FILTER_ALL, TST_WRITE_GLOBAL_VARIABLE"},
        {TestDecl::Enum, "tst_report_type", "TST_MEMORY_REPORT = 0x10, TST_ACK_REPORT, TST_LOOPBACK_REPORT"},
        {TestDecl::Struct, "local_para_hdr_struct",
         "sx_uint8 ref_count; sx_uint8 lp_reserved; sx_uint16 msg_len"},
        {TestDecl::Struct, "plmn_id_struct", "sx_uint8 mcc[3]; sx_uint8 mnc[3]"},
        {TestDecl::Struct, "meas_item_struct", "sx_uint16 arfcn; sx_int8 rssi; sx_uint8 quality"},
        {TestDecl::Struct, "tst_read_memory_addr_cmd_struct",
         "sx_uint8 token; sx_uint8 access_size; sx_uint16 length; sx_uint32 address"},
        {TestDecl::Struct, "tst_write_memory_addr_cmd_struct",
         "sx_uint8 token; sx_uint8 access_size; sx_uint16 length; sx_uint32 address; sx_uint8 data[128]"},
        {TestDecl::Struct, "tst_simple_cmd_struct", "sx_uint16 token; sx_uint16 cmd; sx_uint32 argument"},
        {TestDecl::Struct, "tst_set_filter_cmd_struct",
         "sx_uint8 module_bitmap[4]; sx_uint8 class_bitmap[32]; sx_uint8 sap_levels[12]"},
        {TestDecl::Struct, "tst_sleep_mode_cmd_struct", "sx_uint8 token; sx_uint8 cmd; sx_uint8 pad[2]"},
        {TestDecl::Struct, "tst_loopback_cmd_struct",
         "sx_uint32 token; sx_uint16 length; sx_uint8 data[256]"},
        {TestDecl::Struct, "tst_read_global_var_cmd_struct", "sx_uint32 token; sx_uint32 var_id"},
        {TestDecl::Struct, "tst_memory_report_struct",
         "sx_uint8 token; sx_uint8 status; sx_uint16 length; sx_uint32 address; sx_uint8 data[1]"},
        {TestDecl::Struct, "tst_ack_report_struct",
         "sx_uint32 token; sx_uint16 command_type; sx_int16 return_code"},
        {TestDecl::Struct, "tst_loopback_report_struct",
         "sx_uint32 token; sx_uint16 length; sx_uint8 data[256]"},
        {TestDecl::Typedef, "tst_ack_report_t", "tst_ack_report_struct"},
    });
    // The text grows in steps because an enumeration is declared whole, in one entry. The names
    // appended behind the table continue its numbering: MSG_ID_NVRAM_WRITE_REQ gets 0x125 and
    // MSG_ID_MMI_VT_EM_SET_CONFIG_REQ, ten names on, 0x12E. The codec messages then jump to an
    // explicit 0x200, so a name put just before them can take 0x12F without moving them.
    std::string msgEnum;
    // Both tests see the text as it was before this round, because the right side is worked out in
    // full before it is appended. So the first message gets no comma but gets the start value, and
    // the later ones get a comma and no value.
    for (const auto& m : kMessages)
        msgEnum += std::string(msgEnum.empty() ? "" : ", ") + m.name + (msgEnum.empty() ? " = 0x100" : "");
    // The NVRAM requests and confirmations of the statistics window, after
    // the messages of the simulated target's cycle (which stays as it was).
    msgEnum += ", MSG_ID_NVRAM_WRITE_REQ, MSG_ID_NVRAM_WRITE_CNF, MSG_ID_NVRAM_RESET_REQ, MSG_ID_NVRAM_RESET_CNF";
    // The layer-1 validation's loop-back request and its result.
    msgEnum += ", MSG_ID_UL1D_LOOPBACK_REQ, MSG_ID_UL1D_LOOPBACK_RESULT_IND";
    // The end of a layer-1 validation test case; the video-telephony
    // engineering-mode configuration (asked for and set through MOD_L4C).
    msgEnum += ", MSG_ID_DPS_TEST_STOP_REQ, MSG_ID_MMI_VT_EM_GET_CONFIG_REQ, MSG_ID_MMI_VT_EM_GET_CONFIG_RSP, "
               "MSG_ID_MMI_VT_EM_SET_CONFIG_REQ";
    // The messages the build's codec library unpacks (a packed peer PDU, a
    // packed local parameter).
    msgEnum += ", MSG_ID_RRC_PEER_DATA_IND = 0x200, MSG_ID_RRC_CODEC_LOCAL_IND";
    // The WiFi driver's indications: messages like any other, so the PS
    // views name them (the simulated target sends them apart from its
    // cycle of messages); their local parameters are the driver's
    // structures, with no header.
    msgEnum += ", " + WiFiIndicationEnumerators();
    // The engineering-mode reports' message (declared with their types).
    msgEnum += std::string(", ") + kEmReportMessage;
    // From here on a message entry can find its id by name. An id appended to the text after this
    // line would not reach the enumeration.
    db.Declare({{TestDecl::Enum, "msg_type", msgEnum}});
    // The answer to the configuration request and the request that sets it share
    // vt_em_config_struct, so a configuration that was read can be altered and sent back member by
    // member. The struct is 14 signed bytes, nine choices and then five support values; the
    // choices have to stay signed for -1 to be told from a real value. rrc_codec_local_ind_struct
    // has no local parameter header, unlike the parameters made from kMessages.
    db.Declare({
        {TestDecl::Message, "MSG_ID_DPS_TEST_STOP_REQ", ""},
        // -1 in a choice: no change.
        {TestDecl::Struct, "vt_em_config_struct",
         "sx_int8 mux_level_choice; sx_int8 wnsrp_choice; sx_int8 audio_al_choice; sx_int8 video_al_choice; "
         "sx_int8 video_reverse_data_type_choice; sx_int8 video_codec_preference_choice; "
         "sx_int8 auto_drop_if_channel_fail_choice; sx_int8 terminal_type_choice; sx_int8 usemona_choice; "
         "sx_int8 amr_support; sx_int8 amrwb_support; sx_int8 h264_support; sx_int8 mpeg4_support; "
         "sx_int8 h263_support"},
        {TestDecl::Struct, "mmi_vt_em_get_config_rsp_struct", "local_para_hdr_struct hdr; vt_em_config_struct em_config"},
        {TestDecl::Struct, "mmi_vt_em_set_config_req_struct", "local_para_hdr_struct hdr; vt_em_config_struct em_config"},
        {TestDecl::Message, "MSG_ID_MMI_VT_EM_GET_CONFIG_REQ", ""},
        {TestDecl::Message, "MSG_ID_MMI_VT_EM_GET_CONFIG_RSP", "mmi_vt_em_get_config_rsp_struct"},
        {TestDecl::Message, "MSG_ID_MMI_VT_EM_SET_CONFIG_REQ", "mmi_vt_em_set_config_req_struct"},
        {TestDecl::Message, "MSG_ID_RRC_PEER_DATA_IND", ""},
        {TestDecl::Struct, "rrc_codec_local_ind_struct", "sx_uint32 packed; sx_uint8 spare[4]"},
        {TestDecl::Message, "MSG_ID_RRC_CODEC_LOCAL_IND", "rrc_codec_local_ind_struct"},
        // The codec library's structure ids of its unpacked results.
        {TestDecl::Enum, "qln_struct_id", "QLNSTRUCT_QLN_PEER_DATA_STRUCT = 1, QLNSTRUCT_QLN_DOUBLED_STRUCT = 2"},
    });
    DeclareNvramTypes(db);
    // The WiFi messages' ids were already put into msg_type above, through
    // WiFiIndicationEnumerators, so the call is told to leave the ids out.
    DeclareWiFiTypes(db, WiFiTypeOptions{.messageIds = false});
    // Each table entry becomes a struct and a message that refers to it, in that order.
    // MSG_ID_MM_DEREG_REQ, for example, gives mm_dereg_req_struct, with the 4-byte header first,
    // detach_type at offset 4 and power_off at 5.
    for (const auto& m : kMessages) {
        // An empty member list, as MSG_ID_AUDIO_STOP_REQ has, declares the message with no
        // parameter type. Without this branch it would get a struct that holds nothing but the
        // header.
        if (*m.members == 0) {
            db.Declare({{TestDecl::Message, m.name, ""}});
            continue;
        }
        const std::string type = LocalParamName(m.name);
        // The header goes in front here, once for the whole table, so that the generated
        // parameters agree on where their own members start.
        db.Declare({{TestDecl::Struct, type, std::string("local_para_hdr_struct hdr; ") + m.members},
                    {TestDecl::Message, m.name, type}});
    }
    // The DSP processor's few types.
    db.Secondary().Declare({
        {TestDecl::Typedef, "dsp_word", "unsigned short"},
        {TestDecl::Struct, "dsp_status_struct", "dsp_word state; dsp_word frame_no; dsp_word agc[4]"},
        {TestDecl::Enum, "dsp_state_enum", "DSP_OFF, DSP_IDLE, DSP_RX, DSP_TX"},
    });
}

// The tst command layer: the command header and, for every command of
// tst_command_type, the payload struct's typedef the header builder sizes
// cmd_len from.
void DeclareTstCommands(TestTargetDb& db) {
    // The header is two 16-bit words, the command and the length of what follows it. Commands that
    // have nothing to say still get a struct, with one reserved byte, because the length is taken
    // from a type of the command's name. The SIM requests come in two forms: those named tst_sim_2
    // end without the sim_num that the plain ones carry last, and the members before it are the
    // same, so both can be filled alike up to that point.
    db.Declare({
        {TestDecl::Struct, "tst_command_header_struct", "sx_uint16 command_type; sx_uint16 cmd_len"},
        {TestDecl::Struct, "GV_Struct",
         "sx_uint32 ID; sx_uint8 Type; sx_uint8 pad[3]; sx_uint32 offset; sx_uint32 size; "
         "sx_uint32 NbrOFPtr; sx_uint16 Ptrs[1]"},
        {TestDecl::Struct, "tst_read_global_variable_struct", "sx_uint32 token; sx_int32 data"},
        {TestDecl::Struct, "tst_raze_query_header_cmd_struct", "sx_uint8 reserved"},
        {TestDecl::Struct, "tst_file_transfer_cmd_struct",
         "sx_uint32 token; sx_uint32 start_address; sx_uint32 buf_length; sx_uint8 buf[4]"},
        {TestDecl::Struct, "tst_query_memory_range_cmd_struct", "sx_uint8 reserved"},
        {TestDecl::Struct, "tst_query_fcore_memory_range_cmd_struct", "sx_uint8 reserved"},
        {TestDecl::Struct, "tst_st_start_cmd_struct",
         "sx_uint32 trace_time_scale; sx_uint8 all_task; sx_uint8 trace_register; sx_uint8 trace_call_stack; "
         "sx_uint8 trace_data; sx_uint32 task_filter[8]; sx_uint32 trace_stack_size; "
         "sx_uint32 data_address[16]"},
        {TestDecl::Struct, "tst_st_stop_cmd_struct", "sx_uint8 reserved"},
        {TestDecl::Struct, "tst_raze_start_cmd_struct",
         "sx_uint8 enable; sx_uint8 pad[3]; sx_uint32 logging"},
        {TestDecl::Struct, "tst_sp_config_cmd_struct",
         "sx_uint32 token; sx_uint32 trigger_threshold; sx_uint32 trigger_interval"},
        {TestDecl::Struct, "tst_asm_bm_start_cmd_struct",
         "sx_uint32 token; sx_uint8 enable; sx_uint8 pad[3]; sx_uint32 timestamp_type; sx_uint8 addr[32]"},
        {TestDecl::Struct, "tst_asm_bm_stop_cmd_struct", "sx_uint32 token; sx_uint8 enable"},
        {TestDecl::Struct, "tst_wdt_irq_enable_cmd_struct", "sx_uint8 enable"},
        {TestDecl::Struct, "tst_lumbrix_data_loopback_cmd_struct",
         "sx_uint32 token; sx_uint32 data_len; sx_uint8 data[4]"},
        {TestDecl::Struct, "tst_quick_capture_screen_cmd_struct", "sx_uint32 token"},
        {TestDecl::Struct, "tst_lumbrix_connect_cmd_struct",
         "sx_uint8 connect; sx_uint8 pad[3]; sx_uint32 init_cmds"},
    });
    // The further command builders, injection and filter commands.
    db.Declare({
        {TestDecl::Enum, "tst_simple_command_type",
         "TSCT_USB_LOGGING_CONNECT = 1, TSCT_USB_LOGGING_DISCONNECT, TSCT_DNT_LOGGING_CONNECT, "
         "TSCT_DNT_LOGGING_DISCONNECT"},
        // A request byte for every engineering-mode item ("NUM_OF_EM_INFO").
        {TestDecl::Struct, "tst_em_mode_config_struct",
         "sx_uint8 enable; sx_uint8 info_request[" + std::to_string(EmReportKinds().size() + 1) +
             "]; sx_uint32 sim_selection"},
        {TestDecl::Struct, "tst_sim_file_info_req_struct",
         "sx_uint8 file_path[6]; sx_uint8 pad[2]; sx_uint32 file_idx; sx_int32 sim_num"},
        {TestDecl::Struct, "tst_sim_2_file_info_req_struct",
         "sx_uint8 file_path[6]; sx_uint8 pad[2]; sx_uint32 file_idx"},
        {TestDecl::Struct, "tst_sim_read_req_struct",
         "sx_uint8 file_path[6]; sx_uint8 pad[2]; sx_uint32 file_idx; sx_uint32 para; sx_uint32 length; "
         "sx_int32 sim_num"},
        {TestDecl::Struct, "tst_sim_2_read_req_struct",
         "sx_uint8 file_path[6]; sx_uint8 pad[2]; sx_uint32 file_idx; sx_uint32 para; sx_uint32 length"},
        {TestDecl::Struct, "tst_sim_write_req_struct",
         "sx_uint8 file_path[6]; sx_uint8 pad[2]; sx_uint32 file_idx; sx_uint32 para; sx_uint32 length; "
         "sx_uint8 data[256]; sx_int32 sim_num"},
        {TestDecl::Struct, "tst_sim_2_write_req_struct",
         "sx_uint8 file_path[6]; sx_uint8 pad[2]; sx_uint32 file_idx; sx_uint32 para; sx_uint32 length; "
         "sx_uint8 data[256]"},
        {TestDecl::Struct, "tst_nvram_exception_cmd_struct", "sx_int32 act"},
        {TestDecl::Struct, "tst_nvram_statistic_cmd_struct", "sx_int32 act"},
        {TestDecl::Struct, "tst_force_assert_cmd_struct", "sx_uint8 reserved"},
        {TestDecl::Struct, "tst_kdwp_recv_cmd_struct", "sx_uint8 data[1]"},
        {TestDecl::Struct, "tst_cti_command_cmd_struct", "sx_uint8 data[1]"},
        {TestDecl::Struct, "tst_kdwp_control_cmd_struct", "sx_uint8 kdwp_control"},
        {TestDecl::Struct, "tst_vc_cmd_struct", "sx_uint8 channel_id; sx_uint8 pData[1]"},
        {TestDecl::Struct, "tst_gdi_snapshot_cmd_struct", "sx_uint32 token"},
        {TestDecl::Struct, "tst_raru_query_header_cmd_struct", "sx_uint8 reserved"},
        {TestDecl::Struct, "tst_write_memory_cmd_struct",
         "sx_uint32 address; sx_uint32 length; sx_uint8 data[4]"},
        {TestDecl::Struct, "tst_inject_at_cmd_struct", "char atcmd[128]"},
        {TestDecl::Struct, "tst_inject_string_to_module_struct",
         "sx_int32 dest_mod; sx_uint8 index; char string[128]"},
        {TestDecl::Struct, "tst_inject_string_to_tst_reader_struct",
         "sx_int32 dest_mod; sx_uint8 index; char string[64]"},
        {TestDecl::Struct, "tst_set_prim_mod_filter_struct", "sx_uint8 mod_filter[4]"},
        {TestDecl::Struct, "tst_set_ps_trc_filter_struct", "sx_uint8 sap_filter[36]"},
        {TestDecl::Struct, "tst_set_prim_sap_filter_struct", "sx_uint8 sap_filter[12]; sx_uint32 index"},
        {TestDecl::Struct, "tst_set_l1_trc_filter_struct", "sx_uint8 reserved"},
        {TestDecl::Struct, "tst_inject_primitive_header_struct",
         "sx_uint16 src_mod_id; sx_uint16 dest_mod_id; sx_uint16 sap_id; sx_uint16 msg_id; "
         "sx_uint16 local_len; sx_uint16 peer_len"},
    });
    // The script console's commands.
    db.Declare({
        {TestDecl::Struct, "tst_reboot_target_cmd_struct", "sx_uint8 reserved"},
        {TestDecl::Struct, "tst_reboot_for_mmi_auto_test_cmd_struct", "sx_uint8 reserved"},
        {TestDecl::Struct, "tst_ubdb_cmd_struct", "sx_uint32 token; sx_uint32 command; sx_uint32 length; sx_uint8 buf[4]"},
        {TestDecl::Struct, "tst_set_trap_msg_cmd_struct", "sx_uint16 count; sx_uint16 msg_id[1]"},
        {TestDecl::Struct, "tst_file_save_cmd_struct",
         "sx_uint32 token; sx_uint32 action; sx_uint32 seek_pos; sx_uint32 data_len; sx_uint32 content_offset; "
         "sx_uint8 data[4]"},
        {TestDecl::Struct, "tst_query_ctrl_buf_monitor_data_cmd_struct", "sx_uint32 token"},
        {TestDecl::Struct, "tst_set_trap_filter_struct", "sx_uint16 sap_id; sx_uint16 pad; sx_int32 is_trap"},
        {TestDecl::Struct, "tst_set_trap_filter_all_struct", "sx_uint8 trap_filter[32]"},
        {TestDecl::Struct, "tst_write_global_variable_struct", "sx_uint32 size1; sx_uint32 size2"},
    });
    // Needs DeclareTypes to have run on the same database, since it declares tst_command_type and
    // the result is used at once. Going through the enumeration, rather than a second list of
    // names, means that a command added there with a struct of its own gets its typedef without an
    // edit here.
    const EnumContent* commands = db.Db().FindEnum("tst_command_type");
    for (const Enumerator& command : commands->enumerators) {
        // Asking the engine for the name keeps the typedefs in step with the names it will look up
        // when it builds a command.
        const std::string structName = LumbrixTran::GetCommandStructName(command.name);
        // The typedef has the same name as the struct it stands for. A command with no struct of
        // its own, such as the RAZE stop command, is passed over here and gets its alias after the
        // loop, where the target is another command's struct. Typedefs are the only thing added
        // while the enumerators are being walked.
        if (db.Db().FindStruct(structName, false))
            db.Declare({{TestDecl::Typedef, structName, structName}});
    }
    // Commands that share another command's payload struct.
    db.Declare({
        {TestDecl::Typedef, "tst_read_fcore_memory_addr_cmd_struct", "struct tst_read_memory_addr_cmd_struct"},
        {TestDecl::Typedef, "tst_raze_stop_cmd_struct", "struct tst_raze_start_cmd_struct"},
        {TestDecl::Typedef, "tst_raze_default_start_enable_cmd_struct", "struct tst_raze_start_cmd_struct"},
        {TestDecl::Typedef, "tst_raze_default_start_disable_cmd_struct", "struct tst_raze_start_cmd_struct"},
        {TestDecl::Typedef, "tst_query_flc_buf_monitor_data_cmd_struct",
         "struct tst_query_ctrl_buf_monitor_data_cmd_struct"},
    });
}

// The reports that answer the target reads (memory, variables, memory
// ranges, file transfer, RAZE header).
void DeclareTargetReadReports(TestTargetDb& db) {
    // A number after "@" fixes a member's byte offset. In tst_gv_return the token is at 0, the
    // 32-bit size at 1 and the data at 5; by natural alignment the size would move to 4 and the
    // data to 8. tst_ubdb_response_struct packs its length at 2 and its buffer at 6 in the same
    // way. The memory range report exists twice, with and without buf, and the shared members must
    // stay equal. The clock's wrap value, 0x10000, fits a counter logged in 16 bits.
    db.Declare({
        {TestDecl::Struct, "tst_read_memory_addr_report_struct",
         "sx_uint8 token; sx_uint8 encoded; sx_uint16 pad; sx_uint32 address; sx_uint32 length; "
         "sx_uint8 buf[4]"},
        {TestDecl::Struct, "tst_gv_return", "sx_uint8 token; sx_uint32 size @ 1; sx_uint8 data[3] @ 5"},
        {TestDecl::Struct, "tst_ubdb_response_struct",
         "sx_uint8 token; sx_uint8 command; sx_uint32 length @ 2; sx_uint8 buf[2] @ 6"},
        {TestDecl::Struct, "tst_file_save_report_headerstruct",
         "sx_uint32 token; sx_uint32 action; sx_uint32 fill_data_len"},
        {TestDecl::Struct, "tst_query_buf_monitor_report_struct",
         "sx_uint8 token; sx_uint8 ack_type; sx_uint16 path_length; sx_uint8 buf[4]"},
        // The memory-type report of a memory dump: mem_type_num records of
        // (type, block count, then start and size per block) in buf.
        {TestDecl::Struct, "tst_query_memory_range_report_header_struct",
         "sx_uint8 token; sx_uint8 last; sx_uint16 mem_type_num"},
        {TestDecl::Struct, "tst_query_memory_range_report_struct",
         "sx_uint8 token; sx_uint8 last; sx_uint16 mem_type_num; sx_uint32 buf[2]"},
        {TestDecl::Enum, "tst_mem_type_string_enum", "sys_mem__size__0x2000 = 1, dsp_mem__size__0x400 = 2"},
        // The clock of the RAZE load-analysis logs.
        {TestDecl::Enum, "Lumbrix_RAZE_Clock",
         "RAZE_Clock_Wrap = 0x10000, RAZE_Clock_Origin_Rate = 2, RAZE_Clock_Rate = 1, RAZE_TimeStamp_Ratio = 100"},
        {TestDecl::Struct, "tst_query_fcore_memory_range_report_struct",
         "sx_uint8 token; sx_uint8 last; sx_uint32 pad"},
        {TestDecl::Struct, "tst_file_transfer_report_header_struct",
         "sx_uint32 frame_number; sx_uint32 time_stamp; sx_uint16 sfn; sx_uint8 token; sx_uint8 pad; "
         "sx_uint32 start_address; sx_uint16 path_length; sx_uint16 data_length"},
        {TestDecl::Struct, "tst_sleep_mode_report_struct",
         "sx_uint32 frame_number; sx_uint32 time_stamp; sx_uint16 sfn; sx_uint8 token; sx_uint8 status"},
        {TestDecl::Struct, "tst_gdi_snapshot_report_struct",
         "sx_uint32 frame_number; sx_uint32 time_stamp; sx_uint16 sfn; sx_int8 status; sx_uint8 layer_count; "
         "sx_uint8 drive_index; sx_uint8 token; sx_uint16 clip_index; sx_uint16 clip_length; sx_uint16 pad; "
         "sx_uint8 buf[4]"},
        // The quick screen capture: the UTF-16 path of the JPEG it left.
        {TestDecl::Struct, "tst_quick_capture_screen_report_struct",
         "sx_uint8 res; sx_uint8 token; sx_uint16 data_len; sx_uint32 time; sx_uint8 data[4]"},
        {TestDecl::Struct, "tst_raze_query_header_report",
         "sx_uint8 token; sx_uint8 pad[3]; sx_uint32 main_desc_len; sx_uint32 addon_desc_len; "
         "sx_uint32 init_blk_len"},
    });
}

// A layer-1 trace's class is the low byte of its class word: the class's
// position in its module's class list (0 "_H", 1 "_M", 2 "_FT", as the
// filter model below gives every module), which is also its bit in the
// module's filter mask.
void DeclareTraces(TestTargetDb& db) {
    // The argument list and the text's placeholders have to agree in number and order: SRCH_RESULT
    // lists u2, d1 and an enumeration, and its text has three "%". L1 texts use a bare "%", PS
    // texts use printf forms. A part after the colon, such as l1_search_result, names the
    // enumeration that turns the value into a word, and a group's strings hold the words for its
    // traces. A class has to be 0, 1 or 2 to match the three classes BuildFilterSet makes, of
    // which only class 0 starts switched on.
    db.Declare({
        {TestDecl::Enum, "l1_search_result", "SRCH_OK, SRCH_NOT_FOUND, SRCH_ABORTED"},
        {TestDecl::L1Group, "L1_SEARCH", "strings=IDLE|SEARCHING|\"SYNC LOST\""},
        {TestDecl::L1Trace, "L1_SEARCH.SRCH_START", "d2 u2 class=0", "Search start band % arfcn %"},
        {TestDecl::L1Trace, "L1_SEARCH.SRCH_RESULT", "u2 d1 e1:l1_search_result class=1",
         "Search arfcn % rssi %: %"},
        {TestDecl::L1Trace, "L1_SEARCH.SRCH_STOP", "", "Search stopped"},
        {TestDecl::L1Group, "L1_MEAS", ""},
        {TestDecl::L1Trace, "L1_MEAS.MEAS_REPORT", "u2 d1 d1 class=0", "Meas arfcn % rssi % quality %"},
        {TestDecl::L1Trace, "L1_MEAS.MEAS_GAP", "x4 u2 class=1", "Gap pattern % length %"},
        {TestDecl::L1Group, "L1_TIMER", "strings2=FN|QBIT"},
        {TestDecl::L1Trace, "L1_TIMER.TIM_SYNC", "u4 u2 class=0", "Frame sync fn % qbit %"},
        {TestDecl::L1Trace, "L1_TIMER.TIM_SLEEP", "u4 class=2", "Sleep for % frames"},
        // The layer-1 reports of the Tx power and sleep-mode statistics.
        {TestDecl::L1Group, "L1_TXPWR", "strings=NB|AB"},
        {TestDecl::L1Trace, "L1_TXPWR.L1I_Msg_TxPower", "d1 s class=0x01", "TX power % %"},
        {TestDecl::L1Trace, "L1_TXPWR.L1I_Msg_S_AGCNB", "d1 class=0x01", "S_AGCNB AntPower %"},
        {TestDecl::L1Trace, "L1_TXPWR.L1I_Msg_PDTCH_TS0_AGC", "d1 class=0x01", "PDTCH TS0 AntPower %"},
        {TestDecl::L1Trace, "L1_TXPWR.L1I_Msg_PDTCH_TS123_AGC", "d1 class=0x01", "PDTCH TS123 AntPower %"},
        {TestDecl::L1Trace, "L1_TXPWR.L1I_Msg_TAC", "u2 u1 class=0x01", "TAC : error-sum % ebit, error-count %"},
        {TestDecl::L1Group, "L1_SLEEP", "strings=error|lock|unlock"},
        {TestDecl::L1Trace, "L1_SLEEP.L1D_Trace_FMResult", "u4 class=0x01", "2G_SM: fmResult: %"},
        {TestDecl::L1Trace, "L1_SLEEP.L1_Trace_sm5", "s x4 u1 u1 x4 class=0x01", "state=% smDis=% idx=% Flag=% API=%"},
        {TestDecl::L1Trace, "L1_SLEEP.L1_Trace_sm3", "u2 u2 class=0x01", "2G_SM: RTOS_WakeUp=%,INT=%"},
        {TestDecl::PsTrace, "TRC_RRC_STATE_CHANGE",
         "id=0x2000 module=MOD_RRC e4:rrc_state_enum e4:rrc_state_enum", "RRC state %s -> %s"},
        {TestDecl::PsTrace, "TRC_RRC_CELL_RESELECT", "module=MOD_RRC d d", "Reselect to arfcn %d psc %d"},
        {TestDecl::PsTrace, "TRC_MM_REG_ATTEMPT", "module=MOD_MM d x", "Registration attempt %d lac %x"},
        {TestDecl::PsTrace, "TRC_MM_TIMER", "module=MOD_MM s d", "Timer %s started for %d ms"},
        {TestDecl::PsTrace, "TRC_CC_CALL_STATE", "module=MOD_CC d d", "Call %d state %d"},
        {TestDecl::PsTrace, "TRC_SIM_APDU", "module=MOD_SIM 02X 02X 04x", "APDU cla %X ins %X sw %x"},
        {TestDecl::PsTrace, "TRC_LLC_FRAME", "module=MOD_LLC u u", "LLC frame sapi %u length %u"},
        {TestDecl::PsTrace, "TRC_SESS_APN", "module=MOD_SESS s", "Session APN %s"},
        {TestDecl::PsTrace, "TRC_NVRAM_WRITE", "module=MOD_NVRAM hu hu d",
         "NVRAM file %hu record %hu result %d"},
        {TestDecl::PsTrace, "TRC_BCHS_LINK", "module=MOD_BCHS x c", "Link %x role %c"},
    });
}

// The headers of the frames the target streams (primitives, traces) and the
// acknowledgements it answers commands with, as the simulated target sends
// them.
void DeclareStreamHeaders(TestTargetDb& db) {
    // The header texts below are written with these kal_ names, so the typedefs come first; they
    // are the same C types as the sx_ ones.
    db.Typedef("kal_uint8", "unsigned char");
    db.Typedef("kal_uint16", "unsigned short");
    db.Typedef("kal_uint32", "unsigned int");
    // An alias of the module enumeration and not of an integer, so that a header's module_id field
    // can be shown as a module's name. It relies on DeclareTypes for module_type.
    db.Typedef("module_id_t", "module_type");
    // The members of both primitive headers are taken from PsFrameBuilder instead of being spelled
    // out here, so the declared layout and the builder's own description of its frames cannot
    // drift apart.
    db.Struct("tst_log_prim_header_struct", PsFrameBuilder::PrimitiveHeaderMembers());
    db.Struct("tst_log_prim_header_compressed_struct", PsFrameBuilder::CompressedHeaderMembers());
    db.Struct("tst_simple_ack_struct", "kal_uint16 token; kal_uint16 pad");
    // Prompt traces (the WiFi and voice drivers' lines): this header, then the text.
    db.Struct("tst_prompt_trace_header_struct",
              "kal_uint32 frame_number; kal_uint32 frame_number_2; kal_uint32 time_stamp; kal_uint16 sfn; "
              "module_id_t module_id");
    // WAP traces (the air messages, class 15): this header, then the text.
    db.Struct("tst_wap_trace_header_struct",
              "kal_uint32 frame_number; kal_uint32 frame_number_2; kal_uint32 time_stamp; kal_uint16 sfn; "
              "module_id_t module_id; kal_uint8 trace_class; kal_uint8 pad; kal_uint16 pad2");
    // Index traces: this header, then the arguments of the trace's definition.
    db.Struct("tst_index_trace_header_struct",
              "kal_uint32 time_stamp; kal_uint32 msg_index; kal_uint8 trace_class; kal_uint8 pad; kal_uint16 sfn; "
              "kal_uint32 frame_number; kal_uint32 frame_number_2; module_id_t module_id; kal_uint16 pad2");
    // System traces: this header, then the text.
    db.Struct("tst_sys_trace_header_struct",
              "kal_uint32 frame_number; kal_uint32 frame_number_2; kal_uint32 time_stamp; kal_uint16 sfn; "
              "kal_uint16 pad");
    // Three 32-bit words, 12 bytes. It differs from tst_ack_report_struct, where the command type
    // and the return code are 16 bits each and share one word, so the two cannot be read in place
    // of each other.
    db.Struct("tst_general_query_cmd_ack_report_struct",
              "kal_uint32 token; kal_uint32 ack_cmd_type; kal_uint32 return_code");
    // The reports of the tool commands: the software tracer's buffer, the
    // RARU logging header, the connection test, the KDWP, CTI and virtual
    // channels' packets.
    db.Struct("tst_st_report_struct",
              "kal_uint32 frame_number; kal_uint32 time_stamp; kal_uint32 start_time1; kal_uint32 start_time2; "
              "kal_uint32 buffer_start_addr; kal_uint32 buffer_end_addr; kal_uint32 buffer_current_index_addr; "
              "kal_uint32 time_scale_for_one_sec; kal_uint8 buffer_wrap_around; kal_uint8 pad[3]");
    // The counter and the 52 fields take 53 words, which puts start_time1 at offset 212 and makes
    // the header 228 bytes long. The size of the array therefore decides where the four timing
    // words are found.
    db.Struct("ST_TARSK_ASM_LoggingHeader",
              "kal_uint32 cnt; kal_uint32 fields[52]; kal_uint32 start_time1; kal_uint32 start_time2; "
              "kal_uint32 time_scale_for_one_sec; kal_uint32 sampling_period");
    // This and the next three describe only the fixed part of a packet. The length member in each
    // tells how many bytes come behind it, since the data itself has no member here.
    db.Struct("tst_lumbrix_data_loopback_header_struct", "kal_uint32 token; kal_uint32 data_len");
    db.Struct("tst_kdwp_packet_header_struct", "kal_uint16 buf_length; kal_uint16 pad");
    db.Struct("tst_cti_response_header_struct", "kal_uint32 buf_length");
    db.Struct("tst_vc_packet_header_struct", "kal_uint8 channel_id; kal_uint8 pad; kal_uint16 buf_length");
    // The target build the database belongs to (compared with the version report).
    FieldFormat hw;
    // The typedef is used as a named value: the text stored as its target is the version itself
    // and no type of that name is declared. The software version even holds dots, which a C type
    // name cannot.
    hw.fieldName = "CV1200";
    db.AddTypedef("TARGET_HW_VERSION_FOR_LUMBRIX", hw);
    FieldFormat sw;
    sw.fieldName = "CORVANE.R12.0042";
    // The same software version appears in the engine's unionMemberTable, filled in
    // FillSampleTargetDatabase; change both together.
    db.AddTypedef("TARGET_SW_VERSION_FOR_LUMBRIX", sw);
}

// Declares the target's variables and some types that go with them. In the first six calls the
// number after the address is followed by one that agrees with a position in kModules: 1 for
// MOD_RRC, 2 for MOD_MM, 5 for MOD_SIM, 6 for MOD_L1 and 14 for MOD_TST. The two pattern buffers
// leave the last numbers to the defaults. The numbers 1 to 8 are used once each.
void DeclareGlobals(TestTargetDb& db) {
    db.Global("g_rrc_state", "rrc_state_enum", 1, 0x1000, 0, 1);
    db.Global("g_mm_reg_status", "sx_uint8", 2, 0x1004, 0, 2);
    // The addresses leave room for the types: this struct is 6 bytes long and ends at 0x100E,
    // ahead of the next variable at 0x1010. Keep such gaps when a type grows.
    db.Global("g_serving_plmn", "plmn_id_struct", 3, 0x1008, 0, 2);
    db.Global("g_sim_state", "sim_state_enum", 4, 0x1010, 0, 5);
    db.Global("g_meas_table", "meas_item_struct", 5, 0x1100, 0, 6);
    db.Global("g_tst_ack", "tst_ack_report_t", 6, 0x1200, 0, 14);
    // Layer-1 validation: the pattern buffers' addresses, the loop-back
    // request's arrays and the result's local parameter; MMI screen names.
    db.Global("UL1V_PATTERN_GV", "sx_uint32", 7, 0x1300);
    db.Global("UL1V_PATTERN_GV0", "sx_uint32", 8, 0x1304);
    // Neither struct has the local parameter header. The request is eight 32-bit integers, 32
    // bytes, and the result a word and 32 characters, 36 bytes. FillSampleTargetDatabase declares
    // both again for the PC's layout with plain C types, so a change to the members has to be made
    // in both places.
    db.Struct("ul1d_loopback_req_struct", "sx_int32 pm[2]; sx_int32 sz[3]; sx_int32 ad[3]");
    db.Struct("ul1d_loopback_result_ind_struct", "sx_uint32 result; char trace_msg[32]");
    // The two ids were put into msg_type by DeclareTypes, so that function has to come before this
    // one.
    db.Declare({{TestDecl::Message, "MSG_ID_UL1D_LOOPBACK_REQ", "ul1d_loopback_req_struct"},
                {TestDecl::Message, "MSG_ID_UL1D_LOOPBACK_RESULT_IND", "ul1d_loopback_result_ind_struct"}});
    db.Declare({{TestDecl::Enum, "mmi_screen_id_cgen_enum", "SCR_ID_IDLE = 16, SCR_ID_MAIN_MENU = 26"}});
}

// The groups of the filter windows: the database variants the default
// filters choose by ("Name@CORVANE_R12") and the layer-1 modules by modem
// type (L1_MEAS under two types; an older build has none). The names hold
// "@", which declarations do not take: the enumerations go in as they are.
void DeclareFilterGroups(TargetTypeDB& db, bool modemTypes) {
    // Numbers the values from 0 in the order given and inserts the enumeration straight into the
    // database it is handed. That is why the function takes a loaded TargetTypeDB and not the
    // TestTargetDb the other functions fill.
    const auto add = [&db](const std::string& name, const std::vector<std::string>& values) {
        EnumContent content;
        content.byteSize = 1;
        int32_t v = 0;
        for (const std::string& value : values)
            content.enumerators.push_back({value, v++});
        db.MutableEnums().InsertEnum(name, std::move(content));
    };
    // Both kinds of build get this one, with CORVANE_R11 as 0 and CORVANE_R12 as 1.
    add("lumbrix_default_filter_info", {"CORVANE_R11", "CORVANE_R12"});
    // An older build ends here and has no "@modem_type" enumeration at all, which differs from
    // having an empty one.
    if (!modemTypes)
        return;
    // Each entry here has an enumeration of its own below, named "@modem_type_" and the entry
    // without its "_modem" ending: "gsm_modem" goes with "@modem_type_gsm", and "@others_modem"
    // with "@modem_type_@others". The modules they list must be spelled as the groups in
    // DeclareTraces are.
    add("@modem_type", {"gsm_modem", "umts_modem", "@others_modem"});
    add("@modem_type_gsm", {"L1_SEARCH", "L1_MEAS"});
    add("@modem_type_umts", {"L1_MEAS"});
    add("@modem_type_@others", {"L1_TIMER"});
}

// Makes the default filters from the engine's own enumerations and layer-1 groups, so the database
// must be loaded before the call. If the module or SAP enumeration is not found, that part stays
// empty and the rest is still built. The bit layout, the validation and its parameter at the end
// are fixed examples that depend on nothing loaded.
void BuildFilterSet(LumbrixTran& engine) {
    TraceFilterSet& set = engine.filterSet;
    // Starts from an empty set, so that a second fill of the same engine does not append the
    // layer-1 modules, which go into a list, a second time.
    set = TraceFilterSet();
    const EnumContent* modules = engine.primaryDb.GetModuleTypeEnum();
    if (modules) {
        for (const auto& e : modules->enumerators) {
            PsModuleItem item;
            item.name = e.name;
            item.moduleId = e.value;
            // MOD_UART is the one module that starts switched off; its class settings are filled
            // in all the same, so switching it on brings the usual classes.
            item.on = e.name == "MOD_UART" ? 0 : 1;
            // By the order of TraceClassNames, set in FillSampleTargetDatabase, the classes 0 to 3
            // are TRACE_FUNC to TRACE_WARNING. TRACE_ERROR is number 4 and so starts switched off.
            for (size_t c = 0; c < item.classOn.size(); ++c)
                item.classOn[c] = c < 4 ? 1 : 0; // the first four classes default on
            set.psModules.emplace(e.value, item);
        }
    }
    const EnumContent* saps = engine.primaryDb.GetSapTypeEnum();
    if (saps) {
        for (const auto& e : saps->enumerators) {
            SapItem item;
            item.name = e.name;
            item.sapValue = e.value;
            // The level sits in the low three bits and the size code 3 above them, as 3 << 3 = 24.
            // TST_SAP, with level 0, gets 24 (0x18), and the other SAPs, with level 2, get 26
            // (0x1A).
            item.flags = static_cast<uint8_t>((e.name == "TST_SAP" ? 0 : 2) | (3 << 3)); // level, 128 bytes
            set.psSaps.emplace(e.value, item);
        }
    }
    // Layer-1 modules are numbered from 0 in the order their groups were loaded, so reordering the
    // groups in DeclareTraces changes these ids.
    uint32_t groupId = 0;
    for (const auto& group : engine.l1Groups.groups) {
        L1ModuleEntry entry;
        entry.id = groupId++;
        entry.name = group.name;
        entry.on = 1;
        const char* suffixes[] = {"_H", "_M", "_FT"};
        // The number of the class is the number a trace gives as its class, so the order of the
        // suffixes must not change: 0 is "_H", 1 is "_M" and 2 is "_FT".
        for (uint32_t c = 0; c < 3; ++c) {
            L1TraceClass cls;
            cls.id = c;
            // Drops the three characters of "L1_" from the group's name: "L1_SEARCH" gives
            // "SEARCH_H", "SEARCH_M" and "SEARCH_FT". The prefix is not compared, so a group named
            // otherwise would lose its first three characters.
            cls.name = group.name.substr(3) + suffixes[c];
            cls.on = c == 0 ? 1 : 0;
            entry.classes.push_back(cls);
        }
        set.l1Modules.push_back(entry);
    }
    // An example of a word taken apart into bit fields: one list, stored under key 0, with a 4-bit
    // field and then a 1-bit field.
    BitLayout layout;
    layout.name = "rrc_cap_bits";
    layout.word0 = 4;
    layout.text = "RRC capability word";
    BitFieldList list;
    BitField f;
    f.name = "dl_cat";
    f.width = 4;
    // Only 0 to 2 have names, while four bits can hold up to 15, so 3 to 15 are values without a
    // name.
    f.valueNames = {{0, "CAT_NONE"}, {1, "CAT_LOW"}, {2, "CAT_HIGH"}};
    list.Append(f);
    // A fresh field, because the variable is used again: otherwise the value names of dl_cat would
    // be carried over to ul_mimo.
    f = BitField();
    f.name = "ul_mimo";
    f.width = 1;
    list.Append(f);
    layout.fieldLists.emplace(0, list);
    set.bitLayouts.emplace(layout.name, layout);
    L1ValidationDef validation;
    validation.name = "Cell search test";
    validation.text2 = "l1_cell_search";
    validation.text3 = "Runs one cell search on the given band";
    // The id is a literal, not looked up: the message is entry 21 of kMessages, counted from 0,
    // and 0x100 + 21 = 0x115. It has to be changed by hand when entries are inserted ahead of it.
    validation.messageId = 0x115; // MSG_ID_L1_CELL_SEARCH_REQ
    validation.value2 = 1;
    L1ParameterItem band;
    // Spelled like the band member in the message's entry in kMessages; rename the two together.
    band.fieldName = "band";
    band.paramKey = "SearchBand";
    band.kind = 1;
    // The default is one of the values offered below, "Band 1". The choices pair a label with the
    // value it stands for, so "Band 8" is 8 and not its position in the list.
    band.defaultValue = 1;
    band.choices = {{"Band 1", 1, 0, 0}, {"Band 8", 8, 0, 0}};
    validation.parameters.push_back(band);
    set.l1Validations.push_back(validation);
}

} // namespace

// Declares everything into a local TestTargetDb first and touches the engine only from
// ClearDatabase on. What is read from the loaded database, the filter set above all, is built
// after the load. A false result means that one of the loads failed; the engine has lost its
// former database by then and may hold part of the new one, so it must be filled again before use.
bool FillSampleTargetDatabase(LumbrixTran& engine, SampleTargetBuild build) {
    // The older build differs in two places only: the engineering-mode types are declared for it,
    // and it gets no modem type groups.
    const bool oldBuild = build == SampleTargetBuild::OldTbf;
    TestTargetDb db;
    // The order matters among these calls: DeclareTypes supplies the command enumeration that
    // DeclareTstCommands walks, the message ids that DeclareGlobals refers to and the module
    // enumeration behind module_id_t in DeclareStreamHeaders.
    DeclareSimCardEnums(db);
    DeclareTypes(db);
    DeclareTstCommands(db);
    DeclareTargetReadReports(db);
    DeclareTraces(db);
    DeclareGlobals(db);
    DeclareStreamHeaders(db);
    // The engineering-mode request, its peer buffer and the reports; the
    // PDP contexts the target keeps.
    DeclareEmReportTypes(db, oldBuild);
    db.Declare({{TestDecl::Enum, "sm_em_max_pdp_support_enum", "SM_EM_MAX_PDP_SUPPORT = 3"}});
    // The id of this message is already in msg_type, where DeclareTypes appended the name from the
    // same constant; this entry only ties the parameter's struct to it.
    db.Declare({{TestDecl::Message, kEmReportMessage, "l4cps_em_info_req_struct"}});
    // The message-instance structures of the script console, in the target's
    // layout and in the PC's (the codec library's, with host pointers).
    DeclareMessageInstanceTypes(db);
    // Has to come before the structures declared into the secondary database below, so that they
    // are laid out with the PC's pointers. The same DeclareMessageInstanceTypes call then yields a
    // target layout in one database and a PC layout in the other.
    db.Secondary().SetBasicTypes(HostPointerTypes());
    DeclareMessageInstanceTypes(db.Secondary());
    // The codec library's results and the ids of the structures it packs
    // (the PC's layout: host pointers).
    db.Secondary()
        .Struct("qln_peer_data_struct", "unsigned int numElements; unsigned char* data")
        .Struct("qln_doubled_struct", "unsigned int doubled");
    // Each name is "STRUCT_ID_" and the struct it stands for, so the ending has to be spelled
    // exactly like that struct.
    db.Secondary().Declare(
        {{TestDecl::Enum, "qln_pack_struct_id", "STRUCT_ID_inst_point_struct = 7, STRUCT_ID_inst_octs_struct = 8"}});
    // The layer-1 loop-back request and result in the PC's layout as well,
    // so that a validation script can build the request.
    db.Secondary()
        .Struct("ul1d_loopback_req_struct", "int pm[2]; int sz[3]; int ad[3]")
        .Struct("ul1d_loopback_result_ind_struct", "unsigned int result; char trace_msg[32]");
    // Runs after the last declarations into either database, since an enumeration declared later
    // would not be seen by it.
    CopyMissingEnumerations(db, db.Secondary());
    // Clears before loading, so that nothing of an earlier database is left among the new types,
    // groups and traces.
    engine.ClearDatabase();
    // The loads run in this order and the first failure stops the rest: types and variables, then
    // the layer-1 groups, then the trace messages. Nothing below runs in that case, so the filters
    // and tables are not rebuilt.
    if (!db.LoadInto(engine.primaryDb, &engine.secondaryDb, &engine.globalVariables) ||
        !db.LoadL1Into(engine.l1Groups) || !db.LoadTraceMessagesInto(engine.decoder.TraceMessages()))
        return false;
    // Inserts straight into the engine's database, so it must follow the clearing and the load. It
    // stands ahead of the reverse tables so that they are built with its enumerations already
    // present.
    DeclareFilterGroups(engine.primaryDb, !oldBuild);
    // As a loaded database: identifier names settled, reverse tables built.
    engine.primaryDb.BuildIdentifierReverseTables();
    // Reached through a function and not through the engine, so the names are not confined to the
    // engine being filled. The index of a name is the number of its class: TRACE_FUNC is 0 and
    // TRACE_PEER 9.
    TraceClassNames() = {"TRACE_FUNC",    "TRACE_STATE",   "TRACE_INFO",    "TRACE_WARNING", "TRACE_ERROR",
                         "TRACE_GROUP_1", "TRACE_GROUP_2", "TRACE_GROUP_3", "TRACE_GROUP_4", "TRACE_PEER"};
    // Reads the module and SAP enumerations and the layer-1 groups from the engine, hence its
    // place after the loads.
    BuildFilterSet(engine);
    // In both tables the key is repeated as the first member of its entry, and the two must stay
    // equal.
    engine.unionSelectorTable = {{"RAT_GSM", {"RAT_GSM", "2G", "narrow-band radio access"}},
                         {"RAT_UMTS", {"RAT_UMTS", "3G", "wide-band radio access"}}};
    engine.unionMemberTable = {
        {"corvane_rf_profile", {"corvane_rf_profile", "RF profile", 3, "board revision C"}},
        {"corvane_sw_build", {"corvane_sw_build", "Software build", 42, "CORVANE.R12.0042"}}};
    // Comes after the last change to the database, so that a block made from an earlier state is
    // not used again. DeclareSampleFeatures ends in the same way for the same reason.
    engine.InvalidateDatabaseBlock();
    return true;
}

// Tells which features the target build has by listing their names in an enumeration of the
// engine's loaded database. Call it after FillSampleTargetDatabase, which clears that database. A
// feature that is off is left out altogether, not listed with a value of 0.
void DeclareSampleFeatures(LumbrixTran& engine, const SampleTargetFeatures& features) {
    // The opening marker takes value 0 and keeps the enumeration from being empty when no feature
    // is on.
    std::vector<const char*> names{"Lumbrix_Info_Enum_Begin"};
    if (features.emPerItem)
        names.push_back("LUMBRIX_ENGINEERING_MODE_INDEPENDENT_UPDATE");
    // The bus monitor stands for two names, which are listed together or not at all.
    if (features.busMonitor) {
        names.push_back("LUMBRIX_TARSK_ENABLED");
        names.push_back("LUMBRIX_TARSK_BUS_MONITOR");
    }
    EnumContent content;
    content.byteSize = 1;
    // Values follow the names that are present, so they are not fixed: LUMBRIX_TARSK_ENABLED is 1
    // when only the bus monitor is on and 2 when emPerItem is on as well. Look features up by
    // name, not by number.
    int32_t v = 0;
    for (const char* feature : names)
        content.enumerators.push_back({feature, v++});
    engine.primaryDb.MutableEnums().InsertEnum("Lumbrix_Version_Info_Enum", std::move(content));
    engine.InvalidateDatabaseBlock();
}
