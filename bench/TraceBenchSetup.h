/*
 * Prepares in one constructor what a trace benchmark needs before its timed loop: the declarations
 * fill the type database and the decoder's message table, the decoder gets pointers to database
 * and parser, and each frame is a built header with raw argument bytes appended.
 */
#pragma once
// The trace decoder of the benchmarks: a database with the index-trace header
// and two traces (a typical one: three integer arguments and an enumeration;
// a text-heavy one), and the payloads of one frame of each.
#include <vector>

#include "PsFrameBuilder.h"
#include "RecordingReceivers.h"
#include "TestTargetDb.h"
#include "TraceDecoder.h"
#include "TraceParsing.h"

struct TraceSetup {
    TraceSetup() {
        PsFrameBuilder::DeclareHeaderTypes(decl);
        PsFrameBuilder::DeclareTraceHeaders(decl);
        decl.Enum("rrc_state", "RRC_IDLE = 0, RRC_CONNECTED = 1, RRC_CELL_FACH = 2");
        decl.PsTrace("TRC_TYPICAL", "[RRC] cell % rssi % state % flags 0x%",
                     "id=100 module=MOD_L4C d -4d e1:rrc_state 08x");
        decl.PsTrace("TRC_TEXT", "[MM] name % arfcn %\tbits %", "id=101 module=MOD_L4C s hu 0b");
        decl.LoadInto(db);
        decl.LoadTraceMessagesInto(decoder.TraceMessages());
        decoder.SetPrimaryDb(&db);
        decoder.SetTraceParser(&parser);
        out.SetKeep(false);
        decoder.SetReceivers(out.Receivers());
        PsFrameBuilder build(db);
        typical =
            build.Struct("tst_index_trace_header_struct",
                         {{"time_stamp", 1000}, {"msg_index", 100}, {"trace_class", 2}, {"module_id", 0x10}});
        // Little-endian values in the order of message 100's conversions: 12345 and -75 in four
        // bytes each, 1 (RRC_CONNECTED) in one, 0xBEEF in four.
        const uint8_t args[] = {0x39, 0x30, 0, 0, 0xB5, 0xFF, 0xFF, 0xFF, 1, 0xEF, 0xBE, 0, 0};
        typical.insert(typical.end(), args, args + sizeof args);
        text =
            build.Struct("tst_index_trace_header_struct",
                         {{"time_stamp", 1000}, {"msg_index", 101}, {"trace_class", 2}, {"module_id", 0x10}});
        const char name[] = "PLMN 460-00 cell search";
        // sizeof counts the terminating zero, so the string argument carries its own end.
        text.insert(text.end(), name, name + sizeof name);
        // 10 in two bytes for hu, then 5 (binary 101) in one.
        const uint8_t tail[] = {0x0A, 0x00, 0x05};
        text.insert(text.end(), tail, tail + sizeof tail);
    }
    TestTargetDb decl;
    // Declared before decoder, as parser is, so both outlive the decoder that was given their
    // addresses.
    TargetTypeDB db;
    TraceTextParser parser;
    TraceDecoder decoder;
    RecordingPsDecoderReceivers out;
    Bytes typical;
    Bytes text;
};

