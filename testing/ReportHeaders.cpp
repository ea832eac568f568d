/*
 * Declares report structures in a test type database from member lists written as text, one Struct
 * call for each. Members follow natural alignment unless "@" gives an offset, so the order and the
 * pad members decide where the decoder finds each field.
 */
#include "ReportHeaders.h"

#include "TestTargetDb.h"

void DeclareReportHeaders(TestTypeDb& db) {
    db.Struct("tst_read_memory_addr_report_struct",
              "kal_uint8 token; kal_uint8 encoded; kal_uint16 pad; kal_uint32 address; kal_uint32 length; "
              "kal_uint8 buf[4]");
    // Natural alignment would move size to offset 4; the explicit offsets keep it right behind the
    // token, and three data bytes fill the structure to 8.
    db.Struct("tst_gv_return", "kal_uint8 token; kal_uint32 size @ 1; kal_uint8 data[3] @ 5");
    // The two 16-bit counts fill bytes 28 to 31 together, so buf lands on 32 without padding.
    db.Struct(
        "tst_query_memory_range_report_struct",
        "kal_uint32 address_internal_ram; kal_uint32 length_internal_ram; kal_uint32 address_external_ram; "
        "kal_uint32 length_external_ram; kal_uint32 address_softLA; kal_uint32 length_softLA; "
        "kal_uint32 ptr_softLA; kal_uint16 noOfElement; kal_uint16 noOfMcuElement; kal_uint32 buf[1]");
    // The 32-bit pad aligns to offset 4 and so stretches two bytes of content to a size of 8.
    db.Struct("tst_query_fcore_memory_range_report_struct",
              "kal_uint8 token; kal_uint8 last; kal_uint32 pad");
    db.Struct("tst_ubdb_response_struct",
              "kal_uint8 token; kal_uint8 command; kal_uint32 length @ 2; kal_uint8 buf[2] @ 6");
    db.Struct("tst_simple_ack_struct", "kal_uint16 token; kal_uint16 pad");
    db.Struct("tst_file_save_report_headerstruct",
              "kal_uint32 token; kal_uint32 action; kal_uint32 fill_data_len");
    db.Struct("tst_general_query_cmd_ack_report_struct",
              "kal_uint32 token; kal_uint32 ack_cmd_type; kal_uint32 return_code");
    db.Struct("tst_kdwp_packet_header_struct", "kal_uint16 buf_length; kal_uint16 pad");
    db.Struct("tst_cti_response_header_struct", "kal_uint32 buf_length");
    db.Struct("tst_vc_packet_header_struct", "kal_uint8 channel_id; kal_uint8 pad; kal_uint16 buf_length");
    // Here status comes before token, while the sleep mode structure has them the other way round,
    // so the two cannot share a layout.
    db.Struct(
        "tst_gdi_snapshot_report_struct",
        "kal_uint32 frame_number; kal_uint32 time_stamp; kal_uint16 sfn; kal_uint8 status; "
        "kal_uint8 layer_count; kal_uint8 drive_index; kal_uint8 clip_index; kal_uint8 token; kal_uint8 pad; "
        "kal_uint32 clip_length; kal_uint8 buf[4]");
    db.Struct(
        "tst_sleep_mode_report_struct",
        "kal_uint32 frame_number; kal_uint32 time_stamp; kal_uint16 sfn; kal_uint8 token; kal_uint8 status");
    db.Struct(
        "tst_file_transfer_report_header_struct",
        "kal_uint32 frame_number; kal_uint32 time_stamp; kal_uint16 sfn; kal_uint8 token; kal_uint8 pad; "
        "kal_uint32 start_address; kal_uint16 path_length; kal_uint16 data_length");
    // sfn and buf_length share one 32-bit word, which puts buf at 12.
    db.Struct("tst_dynamic_stack_statistics",
              "kal_uint32 frame_number; kal_uint32 time_stamp; kal_uint16 sfn; kal_uint16 buf_length; "
              "kal_uint8 buf[4]");
    db.Struct(
        "tst_st_report_struct",
        "kal_uint32 frame_number; kal_uint32 time_stamp; kal_uint32 start_time1; kal_uint32 start_time2; "
        "kal_uint32 buffer_start_addr; kal_uint32 buffer_end_addr; kal_uint32 buffer_current_index_addr; "
        "kal_uint32 time_scale_for_one_sec; kal_uint8 buffer_wrap_around; kal_uint8 pad[3]");
    // The three pad bytes only spell out the gap that alignment would leave before main_desc_len.
    db.Struct("tst_raze_query_header_report",
              "kal_uint8 token; kal_uint8 pad[3]; kal_uint32 main_desc_len; kal_uint32 addon_desc_len; "
              "kal_uint32 init_blk_len");
    db.Struct("tst_query_buf_monitor_report_struct",
              "kal_uint8 token; kal_uint8 ack_type; kal_uint16 path_length; kal_uint8 buf[4]");
    db.Struct("tst_lumbrix_data_loopback_header_struct", "kal_uint32 token; kal_uint32 data_len");
    db.Struct("tst_quick_capture_screen_report_struct",
              "kal_uint8 res; kal_uint8 token; kal_uint16 data_len; kal_uint32 time; kal_uint8 data[4]");
    // The array takes 52 * 4 = 208 bytes after cnt, so start_time1 is at 4 + 208 = 212; changing
    // its length moves all four members behind it.
    db.Struct("ST_TARSK_ASM_LoggingHeader",
              "kal_uint32 cnt; kal_uint32 fields[52]; kal_uint32 start_time1; kal_uint32 start_time2; "
              "kal_uint32 time_scale_for_one_sec; kal_uint32 sampling_period");
}
