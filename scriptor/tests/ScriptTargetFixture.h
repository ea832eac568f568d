/*
 * Runs Tcl console scripts against an in-process target, so a test can check both what a command
 * returns and which frames it sent. SetUp loads the database, attaches the target to channel 0 and
 * publishes the engine through the ScriptorState singleton, where the console commands find it. A
 * test then scripts answers on the target, runs commands through Eval and reads the frames back
 * with Sent or SentNames, which share one read position.
 */
#pragma once
// A console whose engine holds the sample target database and drives a
// target inside the test (LoopbackTarget): the frames the commands send are
// read back from the target, its answers are chosen per command.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "LogDatabaseBlock.h"
#include "LoopbackTarget.h"
#include "LumbrixTran.h"
#include "MemoryCommands.h"
#include "TclThreadFixture.h"
#include "TraceFilterCommands.h"
#include "TraceFilterSet.h"
#include "commModule.h"

class ScriptTargetFixture : public TclThreadFixture {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, engine, &error)) << error;
        traceClasses = TraceClassNames();
        auto owned = std::make_unique<LoopbackTarget>(engine.primaryDb, DecoderSink(engine.decoder));
        // Taken before the move below empties the unique_ptr; the pointer does not own the target.
        target = owned.get();
        ASSERT_TRUE(engine.Channel(0).AttachModule(std::move(owned)));
        engine.InstallResponseHandlers(LumbrixTran::ResponseHandlerSet::Live);
        for (const char* command : {"TST_SET_PRIM_MOD_FILTER", "TST_SET_PS_TRC_FILTER", "TST_SET_PRIM_SAP_FILTER",
                                    "TST_SET_L1_TRC_FILTER", "TST_INJECT_STRING_TO_MODULE",
                                    "TST_INJECT_STRING_TO_TST_READER"})
            target->AnswerWithAck(command);
        // Needs traceClasses filled and the database loaded, since it passes both on.
        HandOver();
        ScriptorState::Instance().connected = true;
        TraceFilterCommands::SetSendPauseMs(0);
    }
    void TearDown() override {
        // The pause and the watchdog are static settings that outlive the fixture, so they are put
        // back here for the next test.
        TclThreadFixture::TearDown();
        TraceFilterCommands::SetSendPauseMs(200);
        MemoryCommands::SetReadWatchdogMs(-1);
    }
    // The hand-over with the capability flags of the test.
    void HandOver(bool notSaveNvram = false) {
        // A fresh object on each call, so a test can call this again with the other flag value
        // after SetUp.
        auto h = std::make_shared<ScriptorHandOver>();
        h->engine = &engine;
        h->primaryDb = &engine.primaryDb;
        h->pcDb = &engine.secondaryDb;
        h->filters = &engine.filterSet;
        h->capability[TargetCapability::kTclFilterNotSaveNvram] = notSaveNvram ? 1 : 0;
        ScriptorState::Instance().SetHandOver(h);
        ScriptorState::Instance().SetBasicTypes(BasicTypeTables::Defaults(), BasicTypeTables::Defaults(),
                                                traceClasses);
    }
    std::string Eval(const std::string& script) {
        // Yields the catch code, a bar and the result: "error x" gives "1|x", a silent success
        // "0|". Text the script prints itself comes before the code. The script sits inside
        // braces, so its own braces must balance.
        return Run("puts -nonewline \"[catch {" + script + "} r]|$r\"");
    }
    // Global-variable reads answered by the variable's id (GV_Struct, which
    // starts with the id, lies at the request's "data" field).
    void AnswerVariables(std::map<int32_t, Bytes> values) {
        // Negative when the field is not found. With an offset of 8 the body needs at least 12
        // bytes; a shorter body or an unknown id is answered with empty bytes.
        const int32_t at = engine.primaryDb.GetFieldOffset("data", "tst_read_global_variable_struct", 0);
        target->On("TST_READ_GLOBAL_VARIABLE", [values, at](const TstCommand& c, LoopbackTarget& t) {
            const Bytes body = c.Body();
            const auto it = at >= 0 && body.size() >= size_t(at) + 4
                                ? values.find(static_cast<int32_t>(LoadLe32(body.data() + at)))
                                : values.end();
            t.Answer(TstReportType::kVariableReturn,
                     t.Encoder().VariableReturn(static_cast<uint8_t>(t.AnswerToken(c)),
                                                it == values.end() ? Bytes() : it->second));
        });
    }
    // The commands received since the last call.
    std::vector<TstCommand> Sent() {
        std::vector<TstCommand> all = target->Received();
        // With 3 seen and 5 received, the last 2 are returned. The min keeps the start iterator
        // within the list should it be shorter than before.
        std::vector<TstCommand> fresh(all.begin() + static_cast<long>(std::min(seen, all.size())), all.end());
        seen = all.size();
        return fresh;
    }
    std::vector<std::string> SentNames() {
        std::vector<std::string> names;
        // Advances the same position as a direct Sent call, so commands read here are not returned
        // again.
        for (const TstCommand& c : Sent())
            names.push_back(c.name);
        return names;
    }

    LumbrixTran engine;
    LoopbackTarget* target = nullptr;
    std::vector<std::string> traceClasses;
    size_t seen = 0;
};
