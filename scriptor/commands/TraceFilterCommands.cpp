// The filter commands of the script console (TraceFilterCommands.h).
#include "TraceFilterCommands.h"

#include <atomic>
#include <cstdio>
#include <vector>

#include "CommandHelpers.h"
#include "LumbrixTran.h"
#include "ScriptorState.h"
#include "TargetCapability.h"
#include "TclThread.h"
#include "TraceFilterSet.h"

namespace TraceFilterCommands {

namespace {

// How long Pause waits after a filter was sent. It is atomic so that SetSendPauseMs can change it
// while a command is running.
std::atomic<int64_t> g_sendPauseMs{200};

constexpr const char* kNotSave = "-notSaveNVRAM";
constexpr const char* kConnectLine = "Please connect to the target first!!!\r\n";
constexpr const char* kWrongModule = "Wrong module name!\r\n";
constexpr const char* kWrongClass = "Error class name!\r\n";
// The class flags a PS module has.
constexpr size_t kClassFlags = 16;

std::string Arg(Tcl_Obj* obj) {
    return Tcl_GetString(obj);
}

// The stop test, then the connected test (needsTarget): the thread and the
// engine, or null with the result as the tests leave it.
LumbrixTran* EnterFilter(Tcl_Interp* interp, bool needsTarget = true) {
    // A stopped script gets null without any text from here. The other two refusals below add the
    // connect line, so callers return TCL_ERROR without adding a message.
    if (!TclThread::CurrentUnlessStopped())
        return nullptr;
    if (needsTarget && !TargetConnected()) {
        AppendResult(interp, kConnectLine);
        return nullptr;
    }
    // Needed even when needsTarget is false: the filter model lives in the engine, so without one
    // there is nothing to look up or change.
    LumbrixTran* engine = HandOverEngine();
    if (!engine)
        AppendResult(interp, kConnectLine);
    return engine;
}

int Usage(Tcl_Interp* interp, Tcl_Obj* const objv[], const char* usage) {
    Tcl_WrongNumArgs(interp, 1, objv, usage);
    return TCL_ERROR;
}

// A SAP word: leading digits as a key, else the first SAP of that name.
SapItem* FindSap(TraceFilterSet& model, const std::string& word) {
    // The first character decides how the word is read. "12" is looked up as key 12, and so is
    // "12abc", since only the leading digits are read; a SAP whose name starts with a digit can be
    // reached by its key only. The pointer returned leads into the model, so the caller must hold
    // filterSetLock for as long as it uses it.
    if (!word.empty() && word[0] >= '0' && word[0] <= '9') {
        int key = 0;
        if (std::sscanf(word.c_str(), "%d", &key) != 1)
            return nullptr;
        const auto it = model.psSaps.find(key);
        return it == model.psSaps.end() ? nullptr : &it->second;
    }
    for (auto& [key, sap] : model.psSaps)
        if (sap.name == word)
            return &sap;
    return nullptr;
}

PsModuleItem* FindPsModule(TraceFilterSet& model, const std::string& name) {
    int32_t id = 0;
    // The name gives an id, and the id gives the module. at() throws for an id that psModules does
    // not hold, so FindModuleId must only yield ids that are in that map. As with FindSap, the
    // caller holds filterSetLock.
    if (!model.FindModuleId(name, id))
        return nullptr;
    return &model.psModules.at(id);
}

L1ModuleEntry* FindL1Module(TraceFilterSet& model, const std::string& name) {
    for (L1ModuleEntry& entry : model.l1Modules)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

// The class flag a trace-class name selects (its place in the name list);
// -1 for an unknown name or one past the 16 flags.
int TraceClassIndex(const std::string& name) {
    const std::vector<std::string> names = ScriptorState::Instance().TraceClassNames();
    // The position in the list is the flag number, so the order of the names matters. Places 0 to
    // 15 are usable; a name at place 16 or later gives -1, which keeps callers from writing past
    // the flags of a module.
    for (size_t k = 0; k < names.size(); ++k)
        if (names[k] == name)
            return k < kClassFlags ? static_cast<int>(k) : -1;
    return -1;
}

// Holds the script back for a moment after a filter that is saved into NVRAM. Without saving, or
// on connection type 1, it returns at once. The wait is on the stop event, so a stopped script
// does not sit it out.
void Pause(LumbrixTran& engine, bool saveIntoNvram) {
    if (engine.connectionType == 1 || !saveIntoNvram)
        return;
    if (TclThread* thread = TclThread::Current())
        thread->StopEvent().Wait(g_sendPauseMs.load());
}

// The level checks of logon and logonall; false with the text reported.
bool CheckLevel(Tcl_Interp* interp, Tcl_Obj* word, const char* usageLine, int& level) {
    // The null interpreter keeps Tcl from writing its own conversion error, so the usage line is
    // the only text the user gets.
    if (Tcl_GetIntFromObj(nullptr, word, &level) != TCL_OK) {
        AppendResult(interp, usageLine);
        return false;
    }
    // The low three bits must hold 1 to 4, and the whole number must fit in a byte. So 12 passes
    // (12 & 7 is 4), 8 fails (0) and 13 fails (5). 257 passes this test with 1 and is then refused
    // by the range test below, so the user reads the second text. The largest level accepted is
    // 252.
    const int code = level & 7;
    if (code < 1 || code > 4) {
        AppendResult(interp, "Sap level is between 1-4.\r\n");
        return false;
    }
    if (level < 1 || level > 255) {
        AppendResult(interp, "Log level is between 1-255.\r\n");
        return false;
    }
    return true;
}

// The save-into-NVRAM flag of the commands whose only word may be the marker.
bool SaveFlagOfSingleWord(int objc, Tcl_Obj* const objv[]) {
    // Saving is the default. It is switched off only when the marker is the single word after the
    // command; other words are not examined.
    return !(objc == 2 && Arg(objv[1]) == kNotSave);
}

// The one word of a command of two or three words that may lead with
// "-notSaveNVRAM": that word, with save cleared when the flag leads.
Tcl_Obj* WordAfterSaveFlag(int objc, Tcl_Obj* const objv[], bool& save) {
    // The caller must have made sure that objc is 2 or 3, since objv[1] or objv[2] is read without
    // a further test. With two words the marker is not recognised as such: "logonall
    // -notSaveNVRAM" treats it as the level, and CheckLevel refuses it.
    save = !(objc == 3 && Arg(objv[1]) == kNotSave);
    return save ? objv[1] : objv[2];
}

int SetAllSaps(Tcl_Interp* interp, LumbrixTran& engine, const char* command, uint8_t level, bool save) {
    // The model is changed first and then sent as a whole. The lock stays held over both steps so
    // that no other change slips in between.
    ALockGuard lock(engine.filterSetLock);
    for (auto& [key, sap] : engine.filterSet.psSaps)
        sap.flags = level;
    return SendPsFilters(interp, command, save);
}

// Sets the module switch and the class flags together, since a module has both. enabletraceall
// passes 1 and disabletraceall 0; the only word either of them looks at is the NVRAM marker.
int SetAllModules(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], const char* command, uint8_t on) {
    LumbrixTran* engine = EnterFilter(interp);
    if (!engine)
        return TCL_ERROR;
    ALockGuard lock(engine->filterSetLock);
    for (auto& [id, module] : engine->filterSet.psModules) {
        module.on = on;
        module.classOn.fill(on);
    }
    return SendPsFilters(interp, command, SaveFlagOfSingleWord(objc, objv));
}

// The L1 commands with a module and class words. clearFirst: the named
// classes are the only ones on afterwards; value: what the named classes
// (or, without any, the module and all its classes) become.
int L1ModuleCommand(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], const char* sendName, bool clearFirst,
                    uint8_t value, bool exactlyOne) {
    LumbrixTran* engine = EnterFilter(interp);
    if (!engine)
        return TCL_ERROR;
    // The count must be checked before objv[1] is read. exactlyOne is for disablel1trace, which
    // takes a whole module and no class words.
    if (objc < 2 || (exactlyOne && objc != 2))
        return Usage(interp, objv,
                     exactlyOne ? "<moduleName>" : "<moduleName> [<class string> ...(ex. L1D_DSP_FILTER)...]");
    ALockGuard lock(engine->filterSetLock);
    L1ModuleEntry* module = FindL1Module(engine->filterSet, Arg(objv[1]));
    if (!module) {
        AppendResult(interp, kWrongModule);
        return TCL_ERROR;
    }
    // A module name alone means the module with all its classes. clearFirst has no effect here,
    // because each class gets the new value anyway.
    if (objc == 2) {
        module->on = value;
        for (L1TraceClass& c : module->classes)
            c.on = value;
        return SendL1Filter(interp, sendName);
    }
    // Naming classes to switch on also switches the module on, while switching classes off leaves
    // the module switch as it was. For a module with classes A and B both on, enablel1trace with A
    // leaves only A on, enableselectedl1trace with A leaves both on, and disableselectedl1trace
    // with A leaves B on.
    if (value)
        module->on = 1;
    // Has to come before the loop over the words, otherwise it would wipe out the classes that the
    // loop has just switched on.
    if (clearFirst)
        for (L1TraceClass& c : module->classes)
            c.on = 0;
    for (int i = 2; i < objc; ++i) {
        const std::string name = Arg(objv[i]);
        L1TraceClass* found = nullptr;
        // Compares the exact name and takes the first match, so case matters in class words.
        for (L1TraceClass& c : module->classes)
            if (c.name == name) {
                found = &c;
                break;
            }
        if (!found) {
            AppendResult(interp, kWrongClass);
            return TCL_ERROR;
        }
        found->on = value;
    }
    return SendL1Filter(interp, sendName);
}

int SetAllL1(Tcl_Interp* interp, const char* command, uint8_t value) {
    LumbrixTran* engine = EnterFilter(interp);
    if (!engine)
        return TCL_ERROR;
    ALockGuard lock(engine->filterSetLock);
    // Works on the model only; nothing reaches the target until SendL1Filter passes the model on.
    // The lock covers both.
    SetAllL1Filters(engine->filterSet.l1Modules, value);
    return SendL1Filter(interp, command);
}

int Trap(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], bool trap) {
    LumbrixTran* engine = EnterFilter(interp);
    if (!engine)
        return TCL_ERROR;
    if (objc != 2)
        return Usage(interp, objv, "<SAP Number or SAP Name>");
    ALockGuard lock(engine->filterSetLock);
    // FindSap returns a pointer into the model, and it is used until the end of this function, so
    // the lock taken above must last as long.
    SapItem* sap = FindSap(engine->filterSet, Arg(objv[1]));
    if (!sap) {
        AppendResult(interp, "Wrong SAP Name or id.\r\n");
        return TCL_ERROR;
    }
    const std::string from = LocalClockText();
    // The engine takes the SAP as a 16-bit number, hence the mask. The mark in the model changes
    // only after the engine has accepted the request, so a failed send leaves it showing the
    // earlier state.
    if (engine->SetTrapFilter(static_cast<uint16_t>(sap->sapValue & 0xFFFF), trap, nullptr)) {
        sap->mark = trap ? 1 : 0;
        return TCL_OK;
    }
    AppendResult(interp, std::string(trap ? "Send trapon" : "Send trapoff") +
                             " command fail! Please check the connection!\r\n" + TimeSpanText(from, LocalClockText()));
    return TCL_ERROR;
}

int TrapAll(Tcl_Interp* interp, bool trap) {
    LumbrixTran* engine = EnterFilter(interp);
    if (!engine)
        return TCL_ERROR;
    const std::string failText = std::string(trap ? "Send traponall" : "Send trapoffall") +
                                 " command fail! Please check the connection!\r\n";
    ALockGuard lock(engine->filterSetLock);
    // Asks the database whether the structure for a trap-all request is there. If so, one request
    // covers all SAPs; otherwise the loop below sends one request for each SAP.
    if (engine->primaryDb.FindStruct("tst_set_trap_filter_all_struct", false)) {
        const std::string from = LocalClockText();
        if (engine->SetTrapFilterAll(trap, nullptr))
            return TCL_OK;
        AppendResult(interp, failText + TimeSpanText(from, LocalClockText()));
        return TCL_ERROR;
    }
    for (auto& [key, sap] : engine->filterSet.psSaps) {
        // Read anew for each SAP, so that the span in the error text covers the request that
        // failed and not all those before it.
        const std::string from = LocalClockText();
        // The first failure ends the command. SAPs handled before it keep their new mark, since
        // their requests did go through.
        if (!engine->SetTrapFilter(static_cast<uint16_t>(key & 0xFFFF), trap, nullptr)) {
            AppendResult(interp, failText + TimeSpanText(from, LocalClockText()));
            return TCL_ERROR;
        }
        sap.mark = trap ? 1 : 0;
    }
    return TCL_OK;
}

// The optional "-notSaveNVRAM" before the words of logon and logoff: at
// least minWords words after it. False after the usage error; else the
// first word's index and the save flag.
bool NvramLead(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], int minWords, const char* usage, int& first,
               bool& save) {
    first = 1;
    save = true;
    if (objc > 1 && Arg(objv[1]) == kNotSave) {
        first = 2;
        save = false;
    }
    // objc - first is the number of words left after the command and the marker. "logon
    // -notSaveNVRAM 5 3" has objc 4 and first 2, which leaves 2 words and meets logon's minimum of
    // 2.
    if (objc - first < minWords) {
        Usage(interp, objv, usage);
        return false;
    }
    return true;
}

} // namespace

void SetSendPauseMs(int64_t ms) {
    g_sendPauseMs = ms;
}

// Sends the whole PS filter model in three steps and returns 0 or 1, the values of TCL_OK and
// TCL_ERROR, so commands can return the result as it is. Callers change the model first and then
// call this. Without an engine it returns 1 and adds no text.
int SendPsFilters(Tcl_Interp* interp, const std::string& command, bool saveIntoNvram) {
    LumbrixTran* engine = HandOverEngine();
    if (!engine)
        return 1;
    const auto handOver = ScriptorState::Instance().HandOver();
    // Leaving NVRAM alone needs a capability of the connected load. If that is missing, or there
    // is no hand-over to ask, the user is told and the command carries on with saving instead of
    // failing.
    if (!saveIntoNvram && !(handOver && handOver->capability[TargetCapability::kTclFilterNotSaveNvram])) {
        AppendResult(interp, "Command " + command +
                                 " -notSaveNVRAM is not supported for this load, and the filter setting will be "
                                 "saved into NVRAM.");
        // The changed flag is used twice below: the SAP step passes it to the engine, and Pause
        // then waits as for any saved filter.
        saveIntoNvram = true;
    }
    // The commands that call this already hold the lock, so it is taken a second time on the same
    // thread; the lock has to be of a kind that allows this.
    ALockGuard lock(engine->filterSetLock);
    struct Step {
        const char* name;
        bool (*send)(LumbrixTran&, bool);
    };
    // The steps run in this order, and the first failure skips the rest. Only the SAP step makes
    // use of the save flag; the two module steps take it just to share one function type. The
    // lambdas capture nothing, which is what lets them convert to plain function pointers.
    const Step steps[] = {
        {"Module_SendPrimFilter", [](LumbrixTran& e, bool) { return e.SetPrimModFilter(false, nullptr); }},
        {"Module_SendTrcFilter", [](LumbrixTran& e, bool) { return e.SetPsTraceFilter(false, nullptr); }},
        {"Sap_SendFilter", [](LumbrixTran& e, bool save) { return e.SetPrimSapFilter(false, save, nullptr); }},
    };
    for (const Step& step : steps) {
        const std::string from = LocalClockText();
        // The text carries the step's name, so the user can tell which of the three sends failed.
        // The clock is read for each step, so the span belongs to that step alone.
        if (!step.send(*engine, saveIntoNvram)) {
            AppendResult(interp, "Send " + command + " command fail!(" + step.name +
                                     ") Please check the connection!\r\n" + TimeSpanText(from, LocalClockText()));
            return 1;
        }
    }
    Pause(*engine, saveIntoNvram);
    return 0;
}

// The L1 counterpart of SendPsFilters, with the same 0 or 1 result. It is a single send and knows
// no way to leave out saving, so Pause is called as for a saved filter.
int SendL1Filter(Tcl_Interp* interp, const std::string& command) {
    LumbrixTran* engine = HandOverEngine();
    if (!engine)
        return 1;
    ALockGuard lock(engine->filterSetLock);
    const std::string from = LocalClockText();
    if (engine->SendL1TraceFilter(nullptr)) {
        Pause(*engine, true);
        return 0;
    }
    AppendResult(interp, "Send " + command + " command fail!(L1_SendFilter) Please check the connection!\r\n" +
                             TimeSpanText(from, LocalClockText()));
    return 1;
}

int Logon(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    LumbrixTran* engine = EnterFilter(interp);
    if (!engine)
        return TCL_ERROR;
    int first = 1;
    bool save = true;
    if (!NvramLead(interp, objc, objv, 2, "[-notSaveNVRAM] [<SAP number or SAP name> <logLevel>]", first, save))
        return TCL_ERROR;
    // Counts the words without the marker, so it is the same test with and without it. "logon 5 3
    // 6" leaves three words and is refused before any SAP is changed.
    if ((objc - first) % 2 != 0) {
        AppendResult(interp, "Please pair <SAP number or SAP name> and <logLevel> one by one!!!\r\n");
        return TCL_ERROR;
    }
    ALockGuard lock(engine->filterSetLock);
    for (int i = first; i + 1 < objc; i += 2) {
        SapItem* sap = FindSap(engine->filterSet, Arg(objv[i]));
        if (!sap) {
            AppendResult(interp, "SAP ID not exist\r\n");
            return TCL_OK;
        }
        int level = 0;
        // The level is checked before it is stored, so the narrowing to a byte below cannot lose
        // bits.
        if (!CheckLevel(interp, objv[i + 1], "Usage: logon <SAP number or SAP name> <logLevel>\r\n", level))
            return TCL_ERROR;
        sap->flags = static_cast<uint8_t>(level & 0xFF);
    }
    return SendPsFilters(interp, "logon", save);
}

int Logoff(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    LumbrixTran* engine = EnterFilter(interp);
    if (!engine)
        return TCL_ERROR;
    int first = 1;
    bool save = true;
    // Needs one word where logon needs two, because a SAP that is switched off has no level.
    if (!NvramLead(interp, objc, objv, 1, "[-notSaveNVRAM] [<SAP number or SAP name>]", first, save))
        return TCL_ERROR;
    ALockGuard lock(engine->filterSetLock);
    for (int i = first; i < objc; ++i) {
        SapItem* sap = FindSap(engine->filterSet, Arg(objv[i]));
        if (!sap) {
            AppendResult(interp, "SAP ID not exist.\r\n");
            return TCL_OK;
        }
        // Zero is the off value. logon cannot set it, since CheckLevel starts at 1.
        sap->flags = 0;
    }
    return SendPsFilters(interp, "logoff", save);
}

int LogonAll(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    LumbrixTran* engine = EnterFilter(interp);
    if (!engine)
        return TCL_ERROR;
    if (objc != 2 && objc != 3)
        return Usage(interp, objv, "[-notSaveNVRAM] <logLevel>");
    bool save = true;
    // Safe to call only after the count test above, which guarantees two or three words.
    Tcl_Obj* levelWord = WordAfterSaveFlag(objc, objv, save);
    int level = 0;
    if (!CheckLevel(interp, levelWord, "Usage: logonall [-notSaveNVRAM] <logLevel>\r\n", level))
        return TCL_ERROR;
    return SetAllSaps(interp, *engine, "logonall", static_cast<uint8_t>(level & 0xFF), save);
}

int LogoffAll(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    LumbrixTran* engine = EnterFilter(interp);
    if (!engine)
        return TCL_ERROR;
    return SetAllSaps(interp, *engine, "logoffall", 0, SaveFlagOfSingleWord(objc, objv));
}

int EnableTrace(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    LumbrixTran* engine = EnterFilter(interp);
    if (!engine)
        return TCL_ERROR;
    constexpr const char* kUsage =
        "[-notSaveNVRAM] <moduleName> [<TRACE_ALLOFF> / <class string> ...(ex. TRACE_FUNC)...]";
    // 19 words leave room for the command, the marker, the module name and 16 class names, one for
    // each flag a module has.
    if (objc < 2 || objc > 19)
        return Usage(interp, objv, kUsage);
    int at = 1;
    bool save = true;
    if (Arg(objv[1]) == kNotSave) {
        // With the marker alone there is no module name, and objv[2] would lie past the last word.
        if (objc < 3)
            return Usage(interp, objv, kUsage);
        save = false;
        at = 2;
    }
    ALockGuard lock(engine->filterSetLock);
    PsModuleItem* module = FindPsModule(engine->filterSet, Arg(objv[at]));
    if (!module) {
        AppendResult(interp, kWrongModule);
        return TCL_ERROR;
    }
    module->on = 1;
    // No word after the module name means all classes. In any other case the flags are cleared
    // first, so the classes named are the only ones on afterwards.
    if (at + 1 == objc) {
        module->classOn.fill(1);
    } else {
        module->classOn.fill(0);
        // TRACE_ALLOFF counts only as the single word after the module: the module stays on with
        // all its classes off. Among other words it is looked up like any class name.
        if (!(at + 2 == objc && Arg(objv[at + 1]) == "TRACE_ALLOFF")) {
            for (int i = at + 1; i < objc; ++i) {
                const int k = TraceClassIndex(Arg(objv[i]));
                if (k < 0) {
                    AppendResult(interp, kWrongClass);
                    return TCL_ERROR;
                }
                module->classOn[static_cast<size_t>(k)] = 1;
            }
        }
    }
    return SendPsFilters(interp, "enabletrace", save);
}

int DisableTrace(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    LumbrixTran* engine = EnterFilter(interp);
    if (!engine)
        return TCL_ERROR;
    if (objc != 2 && objc != 3)
        return Usage(interp, objv, "[-notSaveNVRAM] <moduleName>");
    bool save = true;
    Tcl_Obj* moduleWord = WordAfterSaveFlag(objc, objv, save);
    ALockGuard lock(engine->filterSetLock);
    PsModuleItem* module = FindPsModule(engine->filterSet, Arg(moduleWord));
    if (!module) {
        AppendResult(interp, kWrongModule);
        return TCL_ERROR;
    }
    // The class flags are cleared along with the module switch, so switching the module on again
    // later does not bring back its former classes by itself.
    module->on = 0;
    module->classOn.fill(0);
    return SendPsFilters(interp, "disabletrace", save);
}

int EnableTraceAll(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return SetAllModules(interp, objc, objv, "enabletraceall", 1);
}

int DisableTraceAll(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return SetAllModules(interp, objc, objv, "disabletraceall", 0);
}

int EnableL1Trace(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return L1ModuleCommand(interp, objc, objv, "enablel1trace", true, 1, false);
}

int DisableL1Trace(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return L1ModuleCommand(interp, objc, objv, "disablel1trace", false, 0, true);
}

int EnableL1TraceAll(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    return SetAllL1(interp, "enablel1traceall", 1);
}

int DisableL1TraceAll(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    return SetAllL1(interp, "disablel1traceall", 0);
}

// Differs from EnableL1Trace only in clearFirst: classes that are not named keep their state. The
// send name is enablel1trace, so that is what a failure text shows.
int EnableSelectedL1Trace(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return L1ModuleCommand(interp, objc, objv, "enablel1trace", false, 1, false);
}

// Unlike DisableL1Trace it accepts class words; with the module name alone both do the same.
int DisableSelectedL1Trace(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return L1ModuleCommand(interp, objc, objv, "disablel1trace", false, 0, false);
}

int TrapOn(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return Trap(interp, objc, objv, true);
}

int TrapOff(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return Trap(interp, objc, objv, false);
}

int TrapOnAll(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    return TrapAll(interp, true);
}

int TrapOffAll(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    return TrapAll(interp, false);
}

int TrapMsg(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    LumbrixTran* engine = EnterFilter(interp);
    if (!engine)
        return TCL_ERROR;
    std::vector<int> ids;
    for (int i = 1; i < objc; ++i) {
        int id = 0;
        // A word that is not an integer becomes 0 and keeps its place in the list, so the engine
        // gets one id for each word. Without words the list is empty and is still sent.
        if (Tcl_GetIntFromObj(nullptr, objv[i], &id) != TCL_OK)
            id = 0;
        ids.push_back(id);
    }
    const std::string from = LocalClockText();
    if (engine->SetTrapMessages(ids, nullptr))
        return TCL_OK;
    AppendResult(interp,
                 "Send trapmsg command fail! Please check the connection!\r\n" + TimeSpanText(from, LocalClockText()));
    return TCL_ERROR;
}

int SendPCommand(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // The one command here that skips the connected test. It still needs an engine, both for the
    // module names and for sending.
    LumbrixTran* engine = EnterFilter(interp, false);
    if (!engine)
        return TCL_ERROR;
    if (objc != 4)
        return Usage(interp, objv, "<MOD Name> <0-255> <string value>");
    constexpr const char* kUsageLine = "Usage: send_pcommand <MOD Name> <0-255> <string value>\r\n";
    int32_t moduleId = 0;
    bool known = false;
    {
        // The lock covers only the name lookup. The id is copied out, so the lock is free again
        // before the string is sent.
        ALockGuard lock(engine->filterSetLock);
        known = engine->filterSet.FindModuleId(Arg(objv[1]), moduleId);
    }
    if (!known) {
        AppendResult(interp, std::string("Invalid Module ID!\r\n") + kUsageLine);
        return TCL_ERROR;
    }
    int number = 0;
    // Refuses words that are not integers and numbers above 255, since the number is passed on as
    // a single byte: 255 passes and 256 does not.
    if (Tcl_GetIntFromObj(nullptr, objv[2], &number) != TCL_OK || number > 255) {
        AppendResult(interp, kUsageLine);
        return TCL_ERROR;
    }
    if (engine->InjectString(moduleId, static_cast<uint8_t>(number), Arg(objv[3]), nullptr))
        return TCL_OK;
    AppendResult(interp, "Failed to send proprietary command, please check the connection!\r\n");
    return TCL_ERROR;
}

} // namespace TraceFilterCommands
