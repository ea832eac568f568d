// Memory, variable, user-database and file commands (MemoryCommands.h).
#include "MemoryCommands.h"

#include "DbReadBuffer.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>

#include "CommandHelpers.h"
#include "EngineConfig.h"
#include "IniFile.h"
#include "InstanceValueParser.h"
#include "LumbrixTran.h"
#include "MsgInstanceList.h"
#include "ScriptorState.h"
#include "TclThread.h"
#include "TextFormat.h"
#include "Time.h"
#include "TypedValue.h"
#include "Utf16Text.h"
#include "WatchdogCall.h"

namespace MemoryCommands {

namespace {

// A negative value means that nothing has been set and ReadWatchdogMs takes the time from the
// configuration; 0 already counts as a set value.
std::atomic<int64_t> g_watchdogMs{-1};
// 1 while readgv runs itself again after a failed read.
thread_local bool t_readgvRetrying = false;

// Counted in bytes, whatever the display format: 1000 bytes are at most 250 "long" units.
constexpr int kReadmemMax = 1000;
// Counted in hex digits after blanks and line ends are removed, two to a byte: 8000 digits are the
// 4000 bytes named in writemem's refusal.
constexpr size_t kWritememMaxDigits = 8000;
// Also digits: 127000 are 63500 bytes, which still fits the 16-bit length field that DbWrite puts
// before the data.
constexpr size_t kDbWriteMaxDigits = 127000;
constexpr size_t kDbIndexDigits = 40;
// UploadFile compares each answer with this size; an answer that is not a multiple of it ends the
// transfer.
constexpr int kUploadChunk = LumbrixTran::kTransferChunkSize;
constexpr const char* kWrongChars = "Wrong Chars Input!";

std::string Text(Tcl_Obj* obj) {
    return Tcl_GetString(obj);
}

bool RefuseUnconnected(Tcl_Interp* interp) {
    if (TargetConnected())
        return false;
    Tcl_SetObjResult(interp, Tcl_NewStringObj(TclThread::kConnectFirst, -1));
    return true;
}

// The start of a command: the stop test, then (connectedFirst) the
// connected test and the word count, or the other way round. words: the
// words after the command, from minWords to maxWords (-1: no upper bound).
TclThread* Enter(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], int minWords, int maxWords, const char* usage,
                 bool connectedFirst, bool needsTarget = true) {
    // Without a thread the command ends here with no result text from this function; the callers
    // turn the null into TCL_ERROR.
    TclThread* thread = TclThread::CurrentUnlessStopped();
    if (!thread)
        return nullptr;
    const int words = objc - 1;
    const bool countOk = words >= minWords && (maxWords < 0 || words <= maxWords);
    // The order only matters when both tests fail: connectedFirst decides whether the user sees
    // the connect text or the usage text.
    if (connectedFirst && needsTarget && RefuseUnconnected(interp))
        return nullptr;
    if (!countOk) {
        Tcl_WrongNumArgs(interp, 1, objv, usage);
        return nullptr;
    }
    if (!connectedFirst && needsTarget && RefuseUnconnected(interp))
        return nullptr;
    return thread;
}

// An integer word by Tcl's own conversion (its message stays in the result).
bool IntWord(Tcl_Interp* interp, Tcl_Obj* obj, int& value) {
    return Tcl_GetIntFromObj(interp, obj, &value) == TCL_OK;
}

// Appends nothing when the bytes do not yield a value for this type. The callers don't learn of
// it, so a separator they add still appears.
void AppendValueText(const FieldFormat& type, const uint8_t* bytes, size_t size, std::string& out) {
    TypedValue value;
    if (!GetFieldValue(type, bytes, size, value))
        return;
    std::string text;
    value.ToHexString(text);
    out += text;
}

// Each byte is followed by a blank, the last one too: 0a ff gives "0a ff ".
void AppendHexBytes(const uint8_t* bytes, size_t count, std::string& out) {
    for (size_t i = 0; i < count; ++i)
        out += FormatText("%02x ", bytes[i]);
}

// Null when the name has no resolution, so callers must test it. The lookup uses the engine's
// primary database even where a variable belongs to the secondary one.
const FieldFormat* ResolveTypedef(const LumbrixTran& engine, const FieldFormat& type) {
    return engine.primaryDb.Typedefs().Resolve(type.typeName, true);
}

// Peels off one dimension per call and recurses until an element has none left. Structures and
// inner arrays each end with a line break, while plain values are joined by commas: a 2 by 2 array
// of 1, 2, 3, 4 becomes two lines of two values each.
void AppendArrayElements(const LumbrixTran& engine, const FieldFormat& array, const uint8_t* bytes, size_t size,
                         std::string& out) {
    const int32_t n = array.GetDimension(0);
    // Besides skipping empty arrays, this keeps the division by n below from dividing by zero.
    if (n < 1)
        return;
    FieldFormat element = array;
    element.DropFirstDimension();
    // The element size is derived from the whole array: 24 bytes with a first dimension of 3 give
    // 8 bytes per element. A negative byteSize counts as 0.
    const size_t elementSize = static_cast<size_t>(std::max(array.byteSize, 0)) / static_cast<size_t>(n);
    // Only an element with no dimensions left may be dumped as a structure; an array of structures
    // inside an array must first go through the recursion.
    bool structure = element.IsStruct() && element.GetDimensionCount() == 0;
    if (element.IsTypedef() && element.GetDimensionCount() == 0)
        if (const FieldFormat* resolved = ResolveTypedef(engine, element))
            structure = resolved->IsStruct();
    for (int32_t i = 0; i < n; ++i) {
        const size_t at = static_cast<size_t>(i) * elementSize;
        // Stops when the declared array is longer than the data read. Without it the unsigned size
        // - at would wrap to a huge length.
        if (at > size)
            break;
        const uint8_t* e = bytes + at;
        const size_t left = size - at;
        if (structure) {
            // The last structure may be cut short by the data, so the dump takes the smaller of
            // its size and the bytes left.
            AppendHexBytes(e, std::min(elementSize, left), out);
            out += "\r\n";
        } else if (element.GetDimensionCount() != 0) {
            AppendArrayElements(engine, element, e, left, out);
            out += "\r\n";
        } else {
            AppendValueText(element, e, left, out);
            if (i + 1 < n)
                out += ", ";
        }
    }
}

// A hex byte text word: refused with limitText when more than maxDigits
// digits are left after the removal, with the wrong-characters text when
// any other character is.
bool HexWord(Tcl_Interp* interp, Tcl_Obj* obj, size_t maxDigits, const char* limitText, std::vector<uint8_t>& bytes) {
    size_t digits = 0;
    const bool hex = ParseHexBytes(Text(obj), bytes, &digits);
    // Tested before the character check, so an overlong word gets the limit text even when it also
    // holds wrong characters. That works because ParseHexBytes sets the digit count before it
    // looks at the characters.
    if (digits > maxDigits) {
        AppendResult(interp, limitText);
        return false;
    }
    if (!hex) {
        AppendResult(interp, kWrongChars);
        return false;
    }
    return true;
}

// The 20 index bytes of a DBIDX word, or false with its text reported.
bool DbIndex(Tcl_Interp* interp, Tcl_Obj* obj, std::vector<uint8_t>& index) {
    // Blanks and line ends are removed here first, because the length has to be checked on the
    // digits alone: 40 digits split by blanks pass, 39 or 41 do not.
    size_t digits = 0;
    std::string stripped;
    for (char c : Text(obj))
        if (c != '\r' && c != '\n' && c != ' ')
            stripped += c;
    if (stripped.size() != kDbIndexDigits) {
        AppendResult(interp, "DBIDX size: 20 bytes\r\n");
        return false;
    }
    if (!ParseHexBytes(stripped, index, &digits)) {
        AppendResult(interp, kWrongChars);
        return false;
    }
    return true;
}

// Low byte first: 0x1234 is appended as 34 12. Bits above the low 16 are ignored.
void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// Low half first, so the four bytes are little-endian as well: 0x12345678 becomes 78 56 34 12.
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// One UBDB operation with the thread's stop event; its failure text reported.
bool Ubdb(TclThread& thread, Tcl_Interp* interp, int operation, int dbid, std::string& payload,
          const char* failText) {
    LumbrixTran* engine = HandOverEngine();
    // The payload goes both ways: it holds the request on the call, and the read and exist
    // commands take the reply from the same string. The callers pass operation 0 for reset, 1
    // write, 2 read, 3 delete, 4 snapshot and 5 exist. Only the low byte of dbid is sent.
    if (engine && engine->UbdbCommand(operation, static_cast<uint8_t>(dbid), payload, nullptr, &thread.StopEvent()))
        return true;
    AppendResult(interp, failText);
    return false;
}

// The common start of dbdelete, dbread, dbreadtobuf and dbexist: DBID,
// optionally DBSIZE, and DBIDX as the payload.
bool DbKeyPayload(Tcl_Interp* interp, Tcl_Obj* const objv[], bool withSize, int& dbid, std::string& payload) {
    int size = 0;
    // Without withSize the second word is the index, so it must not be converted as a number; size
    // then stays 0 and is not used.
    if (!IntWord(interp, objv[1], dbid) || (withSize && !IntWord(interp, objv[2], size)))
        return false;
    std::vector<uint8_t> index;
    if (!DbIndex(interp, objv[withSize ? 3 : 2], index))
        return false;
    // The index comes first in the payload although DBSIZE comes before DBIDX on the command line.
    // With a size the payload is 22 bytes: 20 of index and 2 of size, low byte first.
    payload.assign(index.begin(), index.end());
    if (withSize)
        Put16(payload, static_cast<uint32_t>(size) & 0xFFFF);
    return true;
}

// The start of dbdelete, dbread, dbreadtobuf and dbexist (Enter, then
// DbKeyPayload): the thread, or null with the result set.
TclThread* EnterDbKeyCommand(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], bool withSize, int& dbid,
                             std::string& payload) {
    const int words = withSize ? 3 : 2;
    TclThread* thread =
        Enter(interp, objc, objv, words, words, withSize ? "<DBID> <DBSIZE> <DBIDX>" : "<DBID> <DBIDX>", false);
    // Enter must come first: its word count guarantees that the words DbKeyPayload indexes exist.
    if (!thread || !DbKeyPayload(interp, objv, withSize, dbid, payload))
        return nullptr;
    return thread;
}

// The value output of a read with its type record.
int ReportValue(Tcl_Interp* interp, const LumbrixTran& engine, const FieldFormat& type,
                const std::vector<uint8_t>& data) {
    std::string out;
    AppendVariableValue(engine, type, data.data(), data.size(), out);
    AppendResult(interp, out);
    return TCL_OK;
}

// readgv's read and report; retried once through the interpreter.
int ReadGlobalVariable(TclThread& thread, Tcl_Interp* interp, const std::string& name) {
    LumbrixTran* engine = HandOverEngine();
    // An unknown name fails before the target is asked and is not retried, since a second read
    // could not change the outcome.
    if (!engine || engine->globalVariables.find(name) == engine->globalVariables.end()) {
        AppendResult(interp, "readgv error, the global variable: " + name + " is not defined.\r\n");
        return TCL_ERROR;
    }
    // Works on a copy of the record, so the rest of the function does not depend on the map entry.
    const NamedTypeDef variable = engine->globalVariables.find(name)->second;
    // A negative byteSize would turn into a huge unsigned size, so it is raised to 0 first.
    std::vector<uint8_t> data(static_cast<size_t>(std::max(variable.byteSize, 0)));
    int expected = variable.byteSize;
    const bool ok = GuardedRead(thread, *engine, [&] {
        return engine->ReadGlobalVariable(variable, data.data(), &expected);
    });
    if (ok)
        return ReportValue(interp, *engine, variable.type, data);
    // On the first failure this text is short-lived, because Tcl_ResetResult clears it before the
    // retry. It stays in the result only when the nested run fails too.
    AppendResult(interp, "Can't read the global variable: " + name + ". Please check the connection.\r\n");
    // The nested run stops here, which limits a readgv to two attempts.
    if (t_readgvRetrying)
        return TCL_ERROR;
    thread.PrintToConsole("Retry readvar again...\r\n");
    t_readgvRetrying = true;
    // Built as a list rather than as text, so a name with brackets, blanks or dollar signs stays
    // one word and is not substituted when the script is evaluated.
    Tcl_Obj* words[] = {Tcl_NewStringObj("readgv", -1), Tcl_NewStringObj(name.c_str(), -1)};
    Tcl_Obj* script = Tcl_NewListObj(2, words);
    // The evaluation needs a script object with a reference held. The matching decrement after it
    // frees the list and its words.
    Tcl_IncrRefCount(script);
    Tcl_ResetResult(interp);
    // Goes through the interpreter rather than calling the function directly, so the stop,
    // connection and word tests of readgv run again before the second read. The nested run's code
    // and result become those of the outer command.
    const int code = Tcl_EvalObjEx(interp, script, 0);
    Tcl_DecrRefCount(script);
    // Cleared whether or not the retry worked; otherwise later readgv commands on this thread
    // would lose their own retry.
    t_readgvRetrying = false;
    return code;
}

bool RemoveIfPresent(const std::string& path) {
    return std::remove(path.c_str()) == 0;
}

} // namespace

void SetReadWatchdogMs(int64_t ms) {
    g_watchdogMs = ms;
}

int64_t ReadWatchdogMs() {
    // Loaded once, so the test and the returned value agree even if another thread sets a new time
    // in between.
    const int64_t ms = g_watchdogMs.load();
    return ms >= 0 ? ms : WatchdogCall::TimeoutFromConfig(EngineConfig::Global().IniPath());
}

// Blanks, CR and LF are dropped, and after that only 0-9 and lower-case a-f are accepted. On
// failure the byte vector keeps its old content, but the digit count is already set. Empty text
// succeeds with no bytes.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>& bytes, size_t* digits) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n' && c != ' ')
            kept += c;
    if (digits)
        *digits = kept.size();
    for (char c : kept)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    bytes.clear();
    bytes.reserve(kept.size() / 2);
    // Relies on the check above: what is not a digit can only be a to f, so 'c' gives 12.
    auto nibble = [](char c) { return static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10); };
    // Two characters make a byte, the first being the high half: "1f" gives 0x1f. The bound i + 1
    // keeps the pair inside the text.
    for (size_t i = 0; i + 1 < kept.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(nibble(kept[i]) << 4 | nibble(kept[i + 1])));
    return true;
}

// Prints each unit with its highest-addressed byte first, so little-endian memory reads as
// numbers: bytes 01 02 03 04 give "0201 0403 " for unit 2 and "04030201 " for unit 4. Bytes that
// don't fill a unit are left out, which is why ReadMem refuses such sizes beforehand.
std::string FormatMemoryUnits(const uint8_t* bytes, size_t count, int unit) {
    std::string out;
    const size_t u = static_cast<size_t>(unit);
    // The test of u keeps a unit of 0 from looping forever, as i would never advance.
    for (size_t i = 0; u > 0 && i + u <= count; i += u) {
        // The decrement sits in the condition because k is unsigned: it runs from u - 1 down to 0
        // and stops without a test for a negative value.
        for (size_t k = u; k-- > 0;)
            out += FormatText("%02x", bytes[i + k]);
        out += ' ';
    }
    return out;
}

bool GuardedRead(TclThread& thread, LumbrixTran& engine, const std::function<bool()>& call) {
    // When the time runs out the watchdog calls AbortWait so that the blocked read can return. The
    // callback holds the engine by reference, so the engine must outlive this call; the thread's
    // stop event is handed over as well.
    WatchdogCall watchdog(ReadWatchdogMs(), [&engine] { engine.AbortWait(); }, &thread.StopEvent());
    const bool ok = watchdog.Run(call);
    if (watchdog.Expired()) {
        thread.PrintToConsole("Error: ReadVar timeout!\r\n");
        thread.PrintToConsole(FormatText("time:%d, readvar..timeout error\r\n", static_cast<int>(GetTickCount() / 1000)));
    }
    // A read that reports success after the watchdog has expired still counts as failed, so the
    // caller does not print data from an aborted exchange.
    return ok && !watchdog.Expired();
}

// The order of the tests decides the format. A pointer to a structure is printed as a value
// because pointers come first, and an array of structures is one flat hex run because the
// structure test precedes the dimension test. An array of a typedef goes to AppendArrayElements,
// which resolves the element type itself.
void AppendVariableValue(const LumbrixTran& engine, const FieldFormat& type, const uint8_t* bytes, size_t size,
                         std::string& out) {
    // Limits a structure dump to the smaller of the bytes held and the type's size: a 12-byte type
    // with 8 bytes of data prints 8.
    const size_t whole = std::min(size, static_cast<size_t>(std::max(type.byteSize, 0)));
    if (type.GetPointerLevel() != 0) {
        AppendValueText(type, bytes, size, out);
    } else if (type.IsStruct()) {
        AppendHexBytes(bytes, whole, out);
    } else if (type.GetDimensionCount() != 0) {
        AppendArrayElements(engine, type, bytes, size, out);
    } else if (type.IsTypedef()) {
        const FieldFormat* resolved = ResolveTypedef(engine, type);
        // The text becomes part of the output and the command still succeeds, as ReportValue
        // returns TCL_OK in every case.
        if (!resolved) {
            out += "Error in GetFinalType!\r\n";
        } else if (resolved->IsStruct() && resolved->GetDimensionCount() == 0) {
            // The length comes from the variable's own type record, not from the resolved one.
            AppendHexBytes(bytes, whole, out);
        } else if (resolved->GetDimensionCount() != 0) {
            // The dimensions belong to the typedef here, so the resolved type is passed on; the
            // original has none to split by.
            AppendArrayElements(engine, *resolved, bytes, size, out);
        } else {
            AppendValueText(*resolved, bytes, size, out);
        }
    } else {
        AppendValueText(type, bytes, size, out);
    }
}

std::vector<uint8_t> DbReadBuffer() {
    // The leading :: is needed: inside this namespace DbReadBuffer names this function, not the
    // class.
    return ::DbReadBuffer::Instance().Data();
}

int ReadMem(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = Enter(interp, objc, objv, 2, 3, "<address> <size> [<format:byte/short/long>]", true);
    if (!thread)
        return TCL_ERROR;
    int address = 0, size = 0;
    // The address is converted as a signed int and cast to uint32_t for the read, which keeps its
    // bit pattern.
    if (!IntWord(interp, objv[1], address) || !IntWord(interp, objv[2], size))
        return TCL_ERROR;
    int unit = 1;
    const std::string format = objc == 4 ? Text(objv[3]) : "";
    if (objc == 4) {
        if (format == "byte") {
            unit = 1;
        } else if (format == "short") {
            unit = 2;
        } else if (format == "long") {
            unit = 4;
        } else {
            AppendResult(interp, "TCL readmem error: The 3rd parameter must be \"byte\", \"short\" or \"long\".\r\n");
            return TCL_ERROR;
        }
    }
    // Address 0 or size 0 succeeds with an empty result and without asking the target. The format
    // word has been checked by then, so a wrong one is refused even in this case.
    if (address == 0 || size == 0)
        return TCL_OK;
    // A negative size is refused like one above the limit.
    if (size > kReadmemMax || size < 0) {
        AppendResult(interp, "max size: 1000 bytes\r\n");
        return TCL_ERROR;
    }
    // A size of 10 with "long" leaves a remainder of 2 and is refused, since FormatMemoryUnits
    // would leave those two bytes out.
    if (size % unit != 0) {
        AppendResult(interp, FormatText("TCL readmem error: The read size %d can not use %s format display.\r\n", size,
                                 format.c_str()));
        return TCL_ERROR;
    }
    LumbrixTran* engine = HandOverEngine();
    std::vector<uint8_t> data(static_cast<size_t>(size));
    // The null test comes first because GuardedRead takes the engine by reference; no engine gives
    // the same text as a failed read.
    const bool ok = engine && GuardedRead(*thread, *engine, [&] {
                        return engine->ReadMemory(static_cast<uint32_t>(address), static_cast<uint32_t>(size), 1024,
                                                  data.data(), false, 0, false, nullptr);
                    });
    if (!ok) {
        AppendResult(interp, "Can't read memory: " + Text(objv[1]) + ". Please check the connection.\r\n");
        return TCL_ERROR;
    }
    AppendResult(interp, FormatMemoryUnits(data.data(), data.size(), unit));
    return TCL_OK;
}

int WriteMem(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!Enter(interp, objc, objv, 2, 2, "<addr> <byteStream>", false))
        return TCL_ERROR;
    int address = 0;
    if (!IntWord(interp, objv[1], address))
        return TCL_ERROR;
    // Succeeds without writing, and before the byte stream is looked at, so a malformed stream
    // goes unreported with address 0.
    if (address == 0)
        return TCL_OK;
    std::vector<uint8_t> bytes;
    if (!HexWord(interp, objv[2], kWritememMaxDigits, "max size: 4000 bytes\r\n", bytes))
        return TCL_ERROR;
    LumbrixTran* engine = HandOverEngine();
    if (engine && engine->WriteTargetMemory(static_cast<uint32_t>(address), bytes.data(),
                                            static_cast<int>(bytes.size()), nullptr))
        return TCL_OK;
    AppendResult(interp, "Failed to Write Memory");
    return TCL_ERROR;
}

int ReadGv(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = Enter(interp, objc, objv, 1, 1, "<varName>", true);
    if (!thread)
        return TCL_ERROR;
    return ReadGlobalVariable(*thread, interp, Text(objv[1]));
}

int WriteGv(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = Enter(interp, objc, objv, 2, 2, "<variableName> <value/instanceName>", true);
    if (!thread)
        return TCL_ERROR;
    const std::string name = Text(objv[1]);
    std::string valueText;
    // The word is tried as the name of a stored message instance first; only when there is none is
    // it taken as the value text itself.
    if (!InstanceStores::Instance().msg_inst_list.GetValueText(Text(objv[2]), valueText))
        valueText = Text(objv[2]);
    const auto handOver = ScriptorState::Instance().HandOver();
    LumbrixTran* engine = handOver ? handOver->engine : nullptr;
    if (!engine || engine->globalVariables.find(name) == engine->globalVariables.end()) {
        AppendResult(interp, "writegv error: the global variable: " + name + " is not defined.\r\n");
        return TCL_ERROR;
    }
    const NamedTypeDef variable = engine->globalVariables.find(name)->second;
    bool pcSide = false;
    {
        // The lock covers just the module lookup. The iterator stays inside the block, so it
        // cannot be used after the lock is released.
        ALockGuard modelLock(engine->filterSetLock);
        const auto module = engine->filterSet.psModules.find(variable.moduleId);
        // The variable is on the PC side only if it has a module (moduleId other than -1), that
        // module is known and its extraFlag is 1. This choice decides the databases, the parser
        // context and which of the two buffers is written.
        pcSide = variable.moduleId != -1 && module != engine->filterSet.psModules.end() &&
                 module->second.extraFlag == 1;
    }
    const TargetTypeDB& db = pcSide ? engine->secondaryDb : engine->primaryDb;
    const size_t size = static_cast<size_t>(std::max(variable.byteSize, 0));
    // Both buffers start as zeros of the variable's size; the parser works on this instance, and
    // one of the buffers is picked afterwards.
    auto instance = std::make_unique<MsgInstance>(name, std::vector<uint8_t>(size, 0), valueText, std::string(),
                                                  std::string(), std::vector<uint8_t>(size, 0), true,
                                                  &engine->primaryDb);
    // Stays null for a variable that is neither a structure nor a typedef of one; the parser
    // context then carries only the field type.
    const DataFormat* structure = nullptr;
    if (variable.type.IsStruct()) {
        structure = db.FindStruct(variable.type.typeName, false);
    } else if (variable.type.IsTypedef()) {
        const FieldFormat* resolved = db.Typedefs().Resolve(variable.type.typeName, true);
        if (resolved && resolved->IsStruct())
            structure = db.FindStruct(resolved->typeName, false);
    }
    // Only a warning: the command goes on to parse and write the value.
    if (structure && structure->pointerMemberCount > 0)
        thread->PrintToConsole(
            "Warning! You are trying to writegv with a pointer in this structure! This will crash the target!\r\n");
    InstanceValueParser& parser = thread->ValueParser();
    // The thread's parser is reused between commands, so its databases are set on each call. A
    // PC-side variable uses the secondary database in both places; otherwise the handed-over pcDb
    // takes precedence over it when present.
    if (pcSide)
        parser.SetDatabases(&engine->secondaryDb, &engine->secondaryDb);
    else
        parser.SetDatabases(&engine->primaryDb, handOver->pcDb ? handOver->pcDb : &engine->secondaryDb);
    // The context points at locals of this function (the instance and the variable's type), and
    // exactly one of the two type pointers is set, depending on pcSide.
    parser.context = {instance.get(), structure, structure, pcSide ? nullptr : &variable.type,
                      pcSide ? &variable.type : nullptr, valueText};
    parser.ParseInstanceValue();
    // Must come before any return below: the parser belongs to the thread and would otherwise keep
    // pointers to locals that are gone.
    parser.context = {};
    if (parser.ParseFailed()) {
        AppendResult(interp, parser.Messages() + "writegv error: Failed to parse variable instance.\r\n");
        return TCL_ERROR;
    }
    std::vector<uint8_t> bytes = instance->data;
    if (pcSide)
        bytes = instance->pc_data;
    // Makes the write exactly as long as the variable: a shorter buffer is filled up with zeros, a
    // longer one is cut.
    bytes.resize(size);
    if (engine->WriteGlobalVariable(variable, bytes.data(), static_cast<int>(bytes.size()), nullptr))
        return TCL_OK;
    AppendResult(interp, "Can't write the global variable: " + name + ". Please check the connection.\r\n");
    return TCL_ERROR;
}

int ReadRealVar(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // The last argument turns the connection test off, so a missing connection shows up as a
    // failed resolution or read instead of the connect text.
    TclThread* thread = Enter(interp, objc, objv, 2, 2, "<realvar> <Base GVname>", false, false);
    if (!thread)
        return TCL_ERROR;
    const std::string specifier = Text(objv[1]);
    LumbrixTran* engine = HandOverEngine();
    NamedTypeDef variable;
    if (!engine || !engine->ResolveVariableSpecifier(specifier, Text(objv[2]), variable)) {
        AppendResult(interp, "Failed to get gv instance of read real var:" + specifier + "\r\n");
        return TCL_ERROR;
    }
    std::vector<uint8_t> data(static_cast<size_t>(std::max(variable.byteSize, 0)));
    int expected = variable.byteSize;
    // Unlike readgv there is no second attempt; the first failure ends the command.
    if (!GuardedRead(*thread, *engine, [&] { return engine->ReadGlobalVariable(variable, data.data(), &expected); })) {
        AppendResult(interp, "Can't read the real variable: " + specifier + ". Please check the connection.\r\n");
        return TCL_ERROR;
    }
    return ReportValue(interp, *engine, variable.type, data);
}

int DbReset(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // With no upper bound on the word count, extra words are accepted and ignored.
    TclThread* thread = Enter(interp, objc, objv, 0, -1, "", true);
    if (!thread)
        return TCL_ERROR;
    // Reset sends no data, but Ubdb takes the payload by reference and so needs a string to work
    // on.
    std::string payload;
    return Ubdb(*thread, interp, 0, 0, payload, "Failed to Reset DB") ? TCL_OK : TCL_ERROR;
}

int DbDelete(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    int dbid = 0;
    std::string payload;
    TclThread* thread = EnterDbKeyCommand(interp, objc, objv, false, dbid, payload);
    if (!thread)
        return TCL_ERROR;
    return Ubdb(*thread, interp, 3, dbid, payload, "Failed to Delete DB") ? TCL_OK : TCL_ERROR;
}

int DbRead(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    int dbid = 0;
    std::string payload;
    TclThread* thread = EnterDbKeyCommand(interp, objc, objv, true, dbid, payload);
    if (!thread || !Ubdb(*thread, interp, 2, dbid, payload, "Failed to Read DB"))
        return TCL_ERROR;
    std::string out;
    // The payload now holds the reply instead of the key, and it is printed as hex bytes with a
    // blank after each.
    AppendHexBytes(reinterpret_cast<const uint8_t*>(payload.data()), payload.size(), out);
    AppendResult(interp, out);
    return TCL_OK;
}

int DbReadToBuf(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    int dbid = 0;
    std::string payload;
    TclThread* thread = EnterDbKeyCommand(interp, objc, objv, true, dbid, payload);
    // The shared buffer is replaced only after a successful read, so a failed command leaves the
    // earlier content for DbReadBuffer to return.
    if (!thread || !Ubdb(*thread, interp, 2, dbid, payload, "Failed to Read DB"))
        return TCL_ERROR;
    ::DbReadBuffer::Instance().Replace(std::vector<uint8_t>(payload.begin(), payload.end()));
    return TCL_OK;
}

int DbWrite(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = Enter(interp, objc, objv, 3, 3, "<DBID> <DBIDX> <BUFFER>", false);
    if (!thread)
        return TCL_ERROR;
    int dbid = 0;
    if (!IntWord(interp, objv[1], dbid))
        return TCL_ERROR;
    std::vector<uint8_t> index, data;
    if (!DbIndex(interp, objv[2], index))
        return TCL_ERROR;
    if (!HexWord(interp, objv[3], kDbWriteMaxDigits, "max buffer size: 63500 bytes\r\n", data))
        return TCL_ERROR;
    // The layout is 20 index bytes, a 2-byte data length and the data. The largest allowed buffer,
    // 63500 bytes, has the length bytes 0C F8 and makes a payload of 63522 bytes.
    std::string payload(index.begin(), index.end());
    Put16(payload, static_cast<uint32_t>(data.size()));
    payload.append(data.begin(), data.end());
    return Ubdb(*thread, interp, 1, dbid, payload, "Failed to Write DB") ? TCL_OK : TCL_ERROR;
}

int DbSnapshot(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = Enter(interp, objc, objv, 1, -1, "<FileName> <DBID1> <DBID2> ...", false);
    if (!thread)
        return TCL_ERROR;
    // Leaves out the command and the file name: three IDs make objc 5 and count 3. A file name
    // without IDs is accepted and sent with a count of 0.
    const int count = objc - 2;
    if (count > kSnapshotIdLimit) {
        AppendResult(interp, FormatText("dbsnapshot command error! The number of DB nodes to do snapshot: %d, exceeds the "
                                 "number limitation %d!\r\n",
                                 count, kSnapshotIdLimit));
        return TCL_ERROR;
    }
    const std::string name = Text(objv[1]);
    // Measured in the bytes of Tcl's UTF-8 text, before the conversion to UTF-16.
    if (name.size() > kSnapshotNameLimit) {
        AppendResult(interp, FormatText("dbsnapshot command error! The length of the file name: %d, exceeds the length "
                                 "limitation %d!\r\n",
                                 static_cast<int>(name.size()), static_cast<int>(kSnapshotNameLimit)));
        return TCL_ERROR;
    }
    std::vector<int> ids(static_cast<size_t>(std::max(count, 0)));
    // All IDs are converted before anything is sent, so one bad word stops the whole snapshot.
    for (int i = 0; i < count; ++i)
        if (!IntWord(interp, objv[2 + i], ids[static_cast<size_t>(i)]))
            return TCL_ERROR;
    const std::vector<uint8_t> name16 = Utf8ToUtf16Le(name);
    std::string payload;
    // The length prefix counts bytes, not characters. After the name come the ID count and then
    // each ID, all as 4-byte little-endian numbers, so two IDs add 12 bytes.
    Put32(payload, static_cast<uint32_t>(name16.size()));
    payload.append(name16.begin(), name16.end());
    Put32(payload, static_cast<uint32_t>(count));
    for (int id : ids)
        Put32(payload, static_cast<uint32_t>(id));
    return Ubdb(*thread, interp, 4, 0, payload, "Failed to Snapshot DB!") ? TCL_OK : TCL_ERROR;
}

int DbExist(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    int dbid = 0;
    std::string payload;
    TclThread* thread = EnterDbKeyCommand(interp, objc, objv, false, dbid, payload);
    if (!thread)
        return TCL_ERROR;
    // A reply without the answer byte fails like a failed exchange.
    constexpr const char* kFailed = "Failed to check DB exist";
    if (!Ubdb(*thread, interp, 5, dbid, payload, kFailed))
        return TCL_ERROR;
    if (payload.empty()) {
        AppendResult(interp, kFailed);
        return TCL_ERROR;
    }
    // The cast to uint8_t keeps an answer byte of 0x80 or more from printing as negative where
    // char is signed: 0x80 gives "128 ".
    AppendResult(interp, FormatText("%d ", static_cast<int>(static_cast<uint8_t>(payload[0]))));
    return TCL_OK;
}

int DownloadFile(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = Enter(interp, objc, objv, 2, 2, "<LoadFilePath> <SaveFilePath>", true);
    if (!thread)
        return TCL_ERROR;
    const std::string loadPath = Text(objv[1]);
    const std::vector<uint8_t> path16 = Utf8ToUtf16Le(Text(objv[2]));
    // The target path and one chunk share one buffer of fixed size.
    const int room = kDownloadBuffer - kDownloadChunk;
    // Checked on the UTF-16 bytes, since that is the form placed in front of each chunk.
    if (static_cast<int>(path16.size()) > room) {
        AppendResult(interp, FormatText("TCL downloadfile: The target path %s is too long! max size: %d bytes\r\n",
                                 Text(objv[2]).c_str(), room));
        return TCL_ERROR;
    }
    // Opened before the engine is used, so a wrong local path is reported without any transfer.
    // The unique_ptr closes the file on every return below.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(loadPath.c_str(), "rb"), &std::fclose);
    if (!file) {
        AppendResult(interp, "TCL downloadfile: Failed to open file: " + loadPath + ".\r\n");
        return TCL_ERROR;
    }
    LumbrixTran* engine = HandOverEngine();
    std::vector<uint8_t> buffer(path16);
    const int contentLength = static_cast<int>(path16.size());
    int32_t position = 0;
    for (bool first = true;; first = false) {
        // The path stays at the front of the buffer through all rounds; each round overwrites only
        // the chunk area behind it.
        buffer.resize(static_cast<size_t>(contentLength) + kDownloadChunk);
        const size_t read = std::fread(buffer.data() + contentLength, 1, kDownloadChunk, file.get());
        // Only a short read ends the loop. A file of exactly two chunks is therefore sent in three
        // rounds, the third with no data, and an empty file is sent as one such round.
        const bool last = read < static_cast<size_t>(kDownloadChunk);
        const std::string from = LocalClockText();
        int32_t written = 0, lastToken = 0;
        // The first round passes 0 and later ones 1 as the second argument. The total length
        // covers path and chunk, and contentLength tells where the chunk begins.
        const bool sent = engine && engine->FileSave(position, first ? 0 : 1, 0, contentLength + static_cast<int>(read),
                                                     contentLength, buffer.data(), &written, &lastToken, nullptr,
                                                     &thread->StopEvent());
        if (!sent) {
            AppendResult(interp, "Send downloadfile command fail! Please check the connection!\r\n" +
                                     TimeSpanText(from, LocalClockText()));
            return TCL_ERROR;
        }
        if (written != static_cast<int32_t>(read)) {
            AppendResult(interp, FormatText("downloadfile error! WriteSize %d is not the same as ReadSize %d!", written,
                                     static_cast<int>(read)));
            return TCL_ERROR;
        }
        // Tested after the send, because the short last chunk has to go out as well.
        if (last)
            return TCL_OK;
        // The next position follows from the token the engine returned, not from the number of
        // bytes read.
        position = lastToken + 1;
    }
}

int UploadFile(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = Enter(interp, objc, objv, 2, 2, "<LoadFilePath> <SaveFilePath>", true);
    if (!thread)
        return TCL_ERROR;
    const std::string targetPath = Text(objv[1]);
    const std::string savePath = Text(objv[2]);
    // The file is opened for appending, so old content would stay in front of the new data. The
    // result is ignored because a file that does not exist yet is no error.
    RemoveIfPresent(savePath);
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(savePath.c_str(), "ab"), &std::fclose);
    if (!file) {
        AppendResult(interp, "TCL uploadfile: Failed to open file: " + savePath + ".\r\n");
        return TCL_ERROR;
    }
    LumbrixTran* engine = HandOverEngine();
    if (!engine) {
        AppendResult(interp, "Send uploadfile command fail! Please check the connection or the supported option!\r\n" +
                                 TimeSpanText(LocalClockText(), LocalClockText()));
        return TCL_ERROR;
    }
    // Sleep mode is switched off only after the checks that return early. From here on the loop
    // leaves by break, not return, so that the code after it can restore the mode.
    engine->SetSleepMode(false, nullptr);
    // One answer may hold up to kTransferRequests chunks, so the buffer has room for all of them.
    std::vector<uint8_t> buffer(static_cast<size_t>(LumbrixTran::kTransferRequests) * kUploadChunk);
    int code = TCL_OK;
    for (int32_t offset = 0;;) {
        int received = 0;
        const std::string from = LocalClockText();
        // The received count is checked against the buffer before it is used, since fwrite would
        // otherwise read past the buffer's end.
        if (!engine->TransferFile(targetPath, offset, &received, engine->commandTimeout, buffer.data(), nullptr) ||
            received < 0 || static_cast<size_t>(received) > buffer.size()) {
            AppendResult(interp,
                         "Send uploadfile command fail! Please check the connection or the supported option!\r\n" +
                             TimeSpanText(from, LocalClockText()));
            code = TCL_ERROR;
            break;
        }
        const size_t written = std::fwrite(buffer.data(), 1, static_cast<size_t>(received), file.get());
        if (written != static_cast<size_t>(received)) {
            AppendResult(interp, FormatText("uploadfile error! WriteSize %d is not the same as ReadSize %d!",
                                     static_cast<int>(written), received));
            code = TCL_ERROR;
            break;
        }
        // Every answer but the file's last carries a whole chunk.
        if (received == 0 || received % kUploadChunk != 0)
            break;
        // Reached only after an answer of whole chunks, so the offset stays a multiple of the
        // chunk size. A file that ends exactly on a chunk border needs one more request, which
        // ends the loop with 0 bytes.
        offset += received;
    }
    // Closes the file, and so flushes it, before the command returns; a script can open the saved
    // file right away.
    file.reset();
    // Runs after failed transfers too. A missing key counts as 1, so sleep mode is switched on
    // again unless the ini file sets the key to 0.
    if (GetPrivateProfileInt(kTclSection, kSleepAfterUploadKey, 1, EngineConfig::Global().IniPath()) != 0)
        engine->SetSleepMode(true, nullptr);
    return code;
}

} // namespace MemoryCommands
