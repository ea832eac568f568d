#pragma once
// The report structures the PS report decoder reads (memory and variable
// reads, memory ranges, UBDB, acknowledgements, KDWP/CTI/virtual-channel
// packets, GDI and screen images, sleep mode, file transfer, stack
// statistics, software tracer, RAZE/RARU set-up), declared with the field
// names the decoder looks up, for tests that build report frames with
// PsFrameBuilder::Struct:
//
//   TestTargetDb decl;
//   PsFrameBuilder::DeclareHeaderTypes(decl);
//   DeclareReportHeaders(decl);
//   ...
//   Bytes frame = build.Struct("tst_simple_ack_struct", {{"token", 7}});
//
// Layouts (natural alignment unless an offset is given; the bytes a report
// carries after its structure are appended by the test):
//   tst_read_memory_addr_report_struct  token@0 encoded@1 address@4 length@8 buf@12, size 16
//   tst_gv_return                       token@0 size@1 data@5 (packed), size 8
//   tst_query_memory_range_report_struct (the older form) address_internal_ram@0
//       length_internal_ram@4 address_external_ram@8 length_external_ram@12
//       address_softLA@16 length_softLA@20 ptr_softLA@24 noOfElement@28 (16 bits)
//       noOfMcuElement@30 (16 bits) buf@32, size 36
//   tst_query_fcore_memory_range_report_struct  token@0 last@1, size 8
//   tst_ubdb_response_struct            token@0 command@1 length@2 buf@6 (packed), size 8
//   tst_simple_ack_struct               token@0 (16 bits), size 4
//   tst_file_save_report_headerstruct   token@0 action@4 fill_data_len@8, size 12
//   tst_general_query_cmd_ack_report_struct  token@0 ack_cmd_type@4 return_code@8, size 12
//   tst_kdwp_packet_header_struct       buf_length@0 (16 bits), size 4
//   tst_cti_response_header_struct      buf_length@0 (32 bits), size 4
//   tst_vc_packet_header_struct         channel_id@0 buf_length@2 (16 bits), size 4
//   tst_gdi_snapshot_report_struct      frame_number@0 time_stamp@4 sfn@8 status@10
//       layer_count@11 drive_index@12 clip_index@13 token@14 clip_length@16 buf@20, size 24
//   tst_sleep_mode_report_struct        frame_number@0 time_stamp@4 sfn@8 token@10 status@11, size 12
//   tst_file_transfer_report_header_struct  frame_number@0 time_stamp@4 sfn@8 token@10
//       start_address@12 path_length@16 data_length@18, size 20
//   tst_dynamic_stack_statistics        frame_number@0 time_stamp@4 sfn@8 buf_length@10 buf@12, size 16
//   tst_st_report_struct                frame_number@0 time_stamp@4 start_time1@8 start_time2@12
//       buffer_start_addr@16 buffer_end_addr@20 buffer_current_index_addr@24
//       time_scale_for_one_sec@28 buffer_wrap_around@32, size 36
//   tst_raze_query_header_report        token@0 main_desc_len@4 addon_desc_len@8 init_blk_len@12, size 16
//   tst_query_buf_monitor_report_struct token@0 ack_type@1 path_length@2 buf@4, size 8
//   tst_lumbrix_data_loopback_header_struct  token@0 data_len@4, size 8
//   tst_quick_capture_screen_report_struct   res@0 token@1 data_len@2 time@4 data@8, size 12
//   ST_TARSK_ASM_LoggingHeader          cnt@0 fields[52]@4 start_time1@212 start_time2@216
//       time_scale_for_one_sec@220 sampling_period@224, size 228
// The version report (type 120) has a fixed layout and no structure.
class TestTypeDb;

// Declares the structures above; PsFrameBuilder::DeclareHeaderTypes (the
// kal_uint8/16/32 typedefs) must have run.
void DeclareReportHeaders(TestTypeDb& db);
