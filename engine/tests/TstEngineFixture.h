#pragma once
// An engine over a small tst database with a loopback target on channel 0
// (and, on demand, on channel 2), its messages recorded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "LoopbackTarget.h"
#include "LumbrixTran.h"
#include "RecordingReceivers.h"
#include "TestTargetDb.h"
#include "commModule.h"

// The commands and report structures of the tests' target build.
inline void DeclareTstTestTypes(TestTargetDb& db) {
    db.Struct("GV_Struct", "unsigned int ID; unsigned char Type; unsigned int offset; unsigned int size; "
                           "unsigned int NbrOFPtr; unsigned short Ptrs[1]");
    db.TstCommands({
        {"TST_SP_CONFIG_CMD",
         "unsigned int token; unsigned int trigger_threshold; unsigned int trigger_interval"},
        {"TST_READ_MEMORY_ADDR_CMD", "unsigned char token; unsigned char pad[3]; unsigned int address; "
                                     "unsigned int length"},
        {"TST_SIMPLE_CMD", "unsigned short token; unsigned short cmd"},
        {"TST_RAZE_QUERY_HEADER_CMD", ""},
        {"TST_WIDE_CMD", "unsigned char data[300]"},
        {"TST_READ_GLOBAL_VARIABLE", "unsigned char token; GV_Struct data"},
    });
    db.Struct("tst_read_memory_addr_report_struct",
              "unsigned char token; unsigned char encoded; unsigned short pad; unsigned int address; "
              "unsigned int length; unsigned char buf[4]");
    db.Struct("tst_gv_return", "unsigned char token; unsigned int size; unsigned char data[4]");
    db.Struct("tst_general_query_cmd_ack_report_struct",
              "unsigned int token; unsigned int ack_cmd_type; int return_code");
    db.Struct("tst_simple_ack_struct", "unsigned short token");
}

class TstEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestTargetDb db;
        DeclareTstTestTypes(db);
        ASSERT_TRUE(db.LoadInto(engine.primaryDb));
        engine.infoLogCallback = &messages;
        auto owned = std::make_unique<LoopbackTarget>(engine.primaryDb, DecoderSink(engine.decoder));
        target = owned.get();
        ASSERT_TRUE(engine.Channel(0).AttachModule(std::move(owned)));
        engine.InstallResponseHandlers(LumbrixTran::ResponseHandlerSet::Live);
    }

    // A second loopback on channel 2 (escape mode 0, as the raw sender uses).
    LoopbackTarget& ThirdChannelTarget() {
        auto owned = std::make_unique<LoopbackTarget>(engine.primaryDb, DecoderSink(engine.decoder));
        LoopbackTarget& t = *owned;
        EXPECT_TRUE(engine.Channel(2).AttachModule(std::move(owned)));
        return t;
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const InfoText& line : messages.records)
            texts.push_back(line.text);
        return texts;
    }

    // Builds the command's header with length -1 and sends header + its
    // payload struct (the payload area as it stands).
    bool SendCommand(const std::string& command, int payloadBytes) {
        const int header = engine.BuildTstHeaderDefaultDb(engine.PayloadArea(), command, -1);
        if (header < 0)
            return false;
        return engine.SendTstFrame(engine.frameType, header + payloadBytes, false);
    }

    int32_t CommandValue(const std::string& command) const {
        int32_t value = -1;
        engine.primaryDb.FindEnum("tst_command_type")->GetValue(command, value);
        return value;
    }

    RecordingInfoReceiver messages; // outlives the engine that reports to it
    LumbrixTran engine;
    LoopbackTarget* target = nullptr;
};
