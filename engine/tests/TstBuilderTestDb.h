/*
 * Builds the fixtures that let command builders run against an in-process target and have their
 * frames compared byte by byte. The declare functions fill a TestTargetDb, BuilderEngine loads it
 * into a LumbrixTran, and the two loopback targets read the frames the engine sends and hand
 * answers back through its decoder. FillTestFilterSet supplies the filter state from which the
 * filter commands are computed. A test either lets BuilderEngine load its database or passes
 * Prepared and loads engine.primaryDb itself before calling a builder. The frames are then read
 * from target and thirdTarget, and the engine's messages from Messages().
 */
#pragma once
// The target build of the command builders' tests: every builder's command
// with a small payload struct, the reports that answer them, and an engine
// over it with loopback targets on channels 0 and 2.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "HexBytes.h"
#include "LoopbackTarget.h"
#include "LumbrixTran.h"
#include "RecordingReceivers.h"
#include "TestTargetDb.h"
#include "commModule.h"

// The commands of the builders and their payload structs, in enumeration
// order (values 0, 1, ...).
inline const std::vector<std::pair<std::string, std::string>>& BuilderCommands() {
    // A command's value comes from its position, so inserting a row shifts the values of all rows
    // after it. An empty field list declares no payload fields. A trailing one-element array marks
    // data of variable length: a 3-byte packet for TST_KDWP_RECV_CMD is expected with cmd_len 3,
    // not 1. The explicit pad fields keep file_idx at offset 8, after the six path bytes.
    static const std::vector<std::pair<std::string, std::string>> commands = {
        {"TST_EM_MODE_CONFIG",
         "unsigned char enable; unsigned char info_request[3]; unsigned int sim_selection"},
        {"TST_SIM_FILE_INFO_REQ",
         "unsigned char file_path[6]; unsigned short pad; unsigned int file_idx; int sim_num"},
        {"TST_SIM_2_FILE_INFO_REQ", "unsigned char file_path[6]; unsigned short pad; unsigned int file_idx"},
        {"TST_SIM_READ_REQ", "unsigned char file_path[6]; unsigned short pad; unsigned int file_idx; "
                             "unsigned int para; unsigned int length; int sim_num"},
        {"TST_SIM_2_READ_REQ", "unsigned char file_path[6]; unsigned short pad; unsigned int file_idx; "
                               "unsigned int para; unsigned int length"},
        {"TST_SIM_WRITE_REQ", "unsigned char file_path[6]; unsigned short pad; unsigned int file_idx; "
                              "unsigned int para; unsigned int length; unsigned char data[8]; int sim_num"},
        {"TST_SIM_2_WRITE_REQ", "unsigned char file_path[6]; unsigned short pad; unsigned int file_idx; "
                                "unsigned int para; unsigned int length; unsigned char data[8]"},
        {"TST_NVRAM_EXCEPTION_CMD", "int act"},
        {"TST_NVRAM_STATISTIC_CMD", "int act"},
        {"TST_SIMPLE_CMD", "unsigned short token; unsigned short cmd"},
        {"TST_FORCE_ASSERT_CMD", ""},
        {"TST_KDWP_RECV_CMD", "unsigned char data[1]"},
        {"TST_CTI_COMMAND_CMD", "unsigned char data[1]"},
        {"TST_KDWP_CONTROL_CMD", "unsigned char kdwp_control"},
        {"TST_VC_CMD", "unsigned char channel_id; unsigned char pData[1]"},
        {"TST_GDI_SNAPSHOT_CMD", "int token"},
        {"TST_QUICK_CAPTURE_SCREEN_CMD", "int token"},
        {"TST_SLEEP_MODE_CMD", "int token; int cmd"},
        {"TST_RARU_QUERY_HEADER_CMD", ""},
        {"TST_RAZE_START_CMD", "unsigned char enable; unsigned int logging"},
        {"TST_RAZE_STOP_CMD", "unsigned char enable; unsigned int logging"},
        {"TST_RAZE_DEFAULT_START_ENABLE_CMD", "unsigned char enable; unsigned int logging"},
        {"TST_RAZE_DEFAULT_START_DISABLE_CMD", "unsigned char enable; unsigned int logging"},
        {"TST_SP_CONFIG_CMD",
         "unsigned int token; unsigned int trigger_threshold; unsigned int trigger_interval"},
        {"TST_ASM_BM_START_CMD",
         "unsigned int token; unsigned char enable; unsigned int timestamp_type; unsigned char addr[32]"},
        {"TST_ASM_BM_STOP_CMD", "unsigned int token; unsigned char enable"},
        {"TST_ST_START_CMD",
         "unsigned int trace_time_scale; unsigned char all_task; unsigned char trace_register; "
         "unsigned char trace_call_stack; unsigned char trace_data; unsigned int task_filter[2]; "
         "unsigned int trace_stack_size; unsigned int data_address[2]"},
        {"TST_ST_STOP_CMD", ""},
        {"TST_WDT_IRQ_ENABLE_CMD", "unsigned char enable"},
        {"TST_LUMBRIX_CONNECT_CMD", "unsigned char connect; unsigned int init_cmds"},
        {"TST_LUMBRIX_DATA_LOOPBACK_CMD", "unsigned int token; unsigned int data_len; unsigned char data[1]"},
        {"TST_WRITE_MEMORY_CMD", "unsigned int address; unsigned int length; unsigned char data[1]"},
        {"TST_INJECT_AT_CMD", "char atcmd[8]"},
        {"TST_INJECT_STRING_TO_MODULE", "int dest_mod; unsigned char index; char string[11]"},
        {"TST_INJECT_STRING_TO_TST_READER", "int dest_mod; unsigned char index; char string[64]"},
        {"TST_SET_PRIM_MOD_FILTER", "unsigned char mod_filter[2]"},
        {"TST_SET_PS_TRC_FILTER", "unsigned char sap_filter[8]"},
        {"TST_SET_PRIM_SAP_FILTER", "unsigned char sap_filter[4]; unsigned int index"},
        {"TST_SET_L1_TRC_FILTER", ""},
    };
    return commands;
}

// The report structs the loopback target answers with.
inline void DeclareBuilderReports(TestTypeDb& db) {
    // An acknowledgement carries the type of the command it answers beside its return code, so a
    // builder can tell an answer to another command from its own.
    db.Struct("tst_general_query_cmd_ack_report_struct",
              "unsigned int token; unsigned int ack_cmd_type; int return_code");
    db.Struct("tst_simple_ack_struct", "unsigned short token");
    db.Struct("tst_sleep_mode_report_struct",
              "unsigned int frame_number; unsigned short sfn; unsigned char token; "
              "unsigned int time_stamp; unsigned int status");
    db.Struct("tst_st_report_struct",
              "unsigned int frame_number; unsigned int time_stamp; unsigned int start_time1; "
              "unsigned int start_time2; unsigned int buffer_start_addr; unsigned int buffer_end_addr; "
              "unsigned int buffer_current_index_addr; unsigned int time_scale_for_one_sec; "
              "unsigned char buffer_wrap_around");
    // Just the header of the loopback answer. The echoed bytes are not a field: a test appends
    // them after the encoded header, and data_len tells how many there are.
    db.Struct("tst_lumbrix_data_loopback_header_struct", "unsigned int token; unsigned int data_len");
    db.Struct("tst_quick_capture_screen_report_struct",
              "int res; unsigned int token; unsigned int time; unsigned int data_len; unsigned char data[4]");
}

inline void DeclareBuilderTypes(TestTargetDb& db) {
    db.TstCommands(BuilderCommands());
    // Numbering starts at 5 and runs on to 8. The four logging commands are therefore expected
    // with 0500, 0600, 0700 and 0800 in the second half of their payload.
    db.Enum("tst_simple_command_type", "TSCT_USB_LOGGING_CONNECT = 5, TSCT_USB_LOGGING_DISCONNECT, "
                                       "TSCT_DNT_LOGGING_CONNECT, TSCT_DNT_LOGGING_DISCONNECT");
    db.Struct("tst_inject_primitive_header_struct",
              "unsigned short src_mod_id; unsigned short dest_mod_id; unsigned short sap_id; "
              "unsigned short msg_id; unsigned short local_len; unsigned short peer_len");
    DeclareBuilderReports(db);
}

// A build that knows none of the builders' commands.
inline void DeclareBareBuild(TestTargetDb& db) {
    // The one command takes value 0, and a lookup of a builder's command by name finds nothing.
    // The reports stay declared, so what differs from the full build on the answering side is
    // nothing.
    db.TstCommands({{"TST_OTHER_CMD", "int token"}});
    DeclareBuilderReports(db);
}

// The test filter set: PS modules (key: module id) at bitmap positions 0..3,
// two SAPs and three layer-1 modules.
inline void FillTestFilterSet(TraceFilterSet& set) {
    // Clears whatever the set held before, so the expected filter frames depend on the entries
    // below alone.
    set = TraceFilterSet();
    // The key in psModules and the moduleId field differ: moduleId receives the bitmap position.
    // The returned pointer refers to the entry in the set and is used before another module is
    // added.
    auto module = [&](int32_t key, const char* name, int32_t position, uint8_t on, uint8_t extraFlag) {
        PsModuleItem& m = set.psModules[key];
        m.name = name;
        m.moduleId = position;
        m.on = on;
        m.extraFlag = extraFlag;
        return &m;
    };
    // Positions 0 and 1 belong to the modules with on = 1, which gives the expected module filter
    // 0300. In the trace filter each module has two bytes at twice its position. Classes 0 and 9
    // of position 0 give 01 02, and class 10 of position 3 gives 00 04 in bytes 6 and 7.
    PsModuleItem* a = module(1, "MOD_A", 0, 1, 0);
    a->classOn[0] = 1;
    a->classOn[9] = 1;
    module(2, "MOD_B", 3, 0, 0)->classOn[10] = 1;
    module(3, "MOD_TST_READER", 1, 1, 0);
    module(7, "MOD_RAW", 2, 0, 1);
    // The SAP's index is its byte in the expected filter FB000900. The upper bits are kept while
    // level 2 becomes the two low bits 11, so 0xFA is sent as 0xFB; level 1 stays 01, so 0x09 is
    // sent unchanged.
    set.psSaps[0].flags = 0xFA; // upper bits 0xF8, level 2
    set.psSaps[2].flags = 0x09; // size code 1, level 1
    // Each layer-1 module takes five bytes in the expected frame: its on flag, then a 32-bit class
    // mask. Classes 0 and 2 give 01 05000000 here. Class 9 of the next module, itself off, gives
    // 00 00020000, and the last one, without classes, gives 01 00000000.
    L1ModuleEntry l1a;
    l1a.on = 1;
    l1a.classes = {{"A0", 0, 1}, {"A1", 1, 0}, {"A2", 2, 1}};
    L1ModuleEntry l1b;
    l1b.classes.resize(10);
    l1b.classes[9].on = 1;
    L1ModuleEntry l1c;
    l1c.on = 1;
    set.l1Modules = {l1a, l1b, l1c};
}

// An engine over the builders' build (or a bare one), its messages
// recorded, loopback targets on channels 0 and 2, waits shortened to 0.
class BuilderEngine {
public:
    explicit BuilderEngine(bool bare = false) {
        TestTargetDb db;
        if (bare)
            DeclareBareBuild(db);
        else
            DeclareBuilderTypes(db);
        // A non-fatal check, because the ASSERT macros of GoogleTest return from the function in a
        // way a constructor does not allow.
        EXPECT_TRUE(db.LoadInto(engine.primaryDb));
        Init();
    }
    // An engine over a database the caller has filled.
    struct Prepared {};
    // The tag picks this constructor. The database is still empty when it returns, so the caller
    // loads engine.primaryDb next, unless the test is about an engine without a load.
    explicit BuilderEngine(Prepared) { Init(); }

    void Init() {
        engine.infoLogCallback = &messages;
        // The channel takes ownership, and the raw pointer is kept to program and inspect the
        // target. It is good just as long as the channel keeps the module, so don't use it after
        // DetachModule.
        auto owned = std::make_unique<LoopbackTarget>(engine.primaryDb, DecoderSink(engine.decoder));
        target = owned.get();
        EXPECT_TRUE(engine.Channel(0).AttachModule(std::move(owned)));
        auto third = std::make_unique<LoopbackTarget>(engine.primaryDb, DecoderSink(engine.decoder));
        thirdTarget = third.get();
        EXPECT_TRUE(engine.Channel(2).AttachModule(std::move(third)));
        engine.InstallResponseHandlers(LumbrixTran::ResponseHandlerSet::Live);
        // With zero waits an answer counts if it has arrived by the time the send returns, which
        // is why the targets answer from inside their command handlers. A silent target makes the
        // builder give up without slowing the test.
        engine.waitTimes.reply = 0;
        engine.waitTimes.generalAck = 0;
        engine.waitTimes.sleepModeStep = 0;
        engine.waitTimes.limit = 0;
        FillTestFilterSet(engine.filterSet);
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const InfoText& line : messages.records)
            texts.push_back(line.text);
        return texts;
    }
    // Compares the whole text, so a test has to spell out the full message, numbers and
    // punctuation included.
    bool Reported(const std::string& text) const {
        for (const std::string& m : Messages())
            if (m == text)
                return true;
        return false;
    }

    // Members are destroyed in reverse order, so this one has to stay declared above engine, which
    // holds a pointer to it.
    RecordingInfoReceiver messages; // outlives the engine
    LumbrixTran engine;
    LoopbackTarget* target = nullptr;
    LoopbackTarget* thirdTarget = nullptr;
};

// Writes the bytes in memory order, high digit first. A little-endian 16-bit 0x1234 therefore
// reads 3412.
inline std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Hand-written hex without separators, upper case.
inline std::string HexOf(std::string_view text) {
    // Going through bytes and back drops the spaces that group the fields in hand-written text, so
    // the result can be compared with Hex() as a plain string.
    return Hex(HexBytes(text));
}
