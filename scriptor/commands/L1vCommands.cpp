// The layer-1 validation and screen-id commands (L1vCommands.h).
#include "L1vCommands.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "ByteStream.h"
#include "CommandHelpers.h"
#include "LumbrixTran.h"
#include "MainFrameRequests.h"
#include "MemoryCommands.h"
#include "MsgInstanceList.h"
#include "PeerTransport.h"
#include "ScriptorState.h"
#include "TclThread.h"
#include "TypedValue.h"

namespace L1vCommands {

namespace {

// L1v insists that this global exists before it creates a report; RunL1vTestCase then reads its
// value again for each pattern.
constexpr const char* kPatternVariable = "UL1V_PATTERN_GV";
// Read only for the first pattern file of a ul1v command; the addresses of later files follow from
// the end of the one before.
constexpr const char* kUl1vVariable = "UL1V_PATTERN_GV0";
// The entry of the message-instance store that RunL1vTestCase reads once the script's l1v_testcase
// has returned.
constexpr const char* kResultInstance = "waitMsgMSG_ID_UL1D_LOOPBACK_RESULT_IND_1";
constexpr const char* kResultStruct = "ul1d_loopback_result_ind_struct";
constexpr const char* kRequestStruct = "ul1d_loopback_req_struct";
// The largest piece handed to one WriteTargetMemory call: a 5000-byte file goes out as 2048, 2048
// and 904 bytes.
constexpr size_t kWriteChunk = 2048;
constexpr int kScreenIdPeerTimeoutMs = 5000;

// The local time as text without its line feed.
std::string TimeText(std::time_t t) {
    // asctime_r needs room for at least 26 characters. The zero fill leaves an empty text if
    // nothing is written.
    char buffer[64] = {};
    std::tm local{};
    // The _r forms work in the caller's storage, so another thread's time call cannot overwrite
    // the text.
    localtime_r(&t, &local);
    asctime_r(&local, buffer);
    std::string text(buffer);
    // asctime_r ends its text with a line feed, which would otherwise end up inside a CSV cell or
    // a file name.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string Now() {
    return TimeText(std::time(nullptr));
}

// A word that is no integer counts as 0 and is not an argument error. The null interpreter keeps
// Tcl from leaving an error message in the result.
int IntOrZero(Tcl_Obj* obj) {
    int value = 0;
    if (Tcl_GetIntFromObj(nullptr, obj, &value) != TCL_OK)
        value = 0;
    return value;
}

// The pattern buffer's address from a global variable, read under the
// watchdog.
bool ReadPatternAddress(const std::string& variableName, uint32_t& address) {
    LumbrixTran* engine = HandOverEngine();
    TclThread* thread = TclThread::Current();
    if (!engine || !thread)
        return false;
    const auto it = engine->globalVariables.find(variableName);
    if (it == engine->globalVariables.end())
        return false;
    const NamedTypeDef variable = it->second;
    // At least four zeroed bytes, because the address is loaded from four bytes even if the
    // variable is declared smaller.
    std::vector<uint8_t> data(static_cast<size_t>(std::max(variable.byteSize, 4)));
    int expected = variable.byteSize;
    if (!MemoryCommands::GuardedRead(*thread, *engine,
                                     [&] { return engine->ReadGlobalVariable(variable, data.data(), &expected); }))
        return false;
    // The target address is the value stored in the variable, not the variable's own address: the
    // bytes 00 10 00 20 give 0x20001000.
    address = LoadLe32(data.data());
    return true;
}

// Copies the open file to target memory from address in chunks; the bytes
// written, or -1 with failedAt / failedSize / done set.
int64_t CopyToTarget(FILE* file, uint32_t address, uint32_t& failedAt, size_t& failedSize, int64_t& done) {
    LumbrixTran* engine = HandOverEngine();
    std::vector<uint8_t> chunk(kWriteChunk);
    done = 0;
    for (;;) {
        // A short read is normal for the last chunk and is written with its real length n; the
        // read after it returns 0 and ends the loop.
        const size_t n = std::fread(chunk.data(), 1, chunk.size(), file);
        if (n == 0)
            return done;
        // Counted from the bytes already written: with address 0x1000 the third full chunk goes to
        // 0x1000 + 4096 = 0x2000.
        const uint32_t at = address + static_cast<uint32_t>(done);
        if (!engine || !engine->WriteTargetMemory(at, chunk.data(), static_cast<int>(n), nullptr)) {
            // At this point done still holds the bytes of the earlier chunks only, so ul1v can
            // report both the failed piece and what was written before it.
            failedAt = at;
            failedSize = n;
            return -1;
        }
        done += static_cast<int64_t>(n);
    }
}

// Only the characters of name are lowered, so tail must be given in lower case: "A.BIN" matches
// ".bin". The unsigned char cast is needed because tolower is undefined for negative values.
bool LowerEndsWith(const std::string& name, const std::string& tail) {
    if (name.size() < tail.size())
        return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - tail.size() + i])) != tail[i])
            return false;
    return true;
}

// A one-dimensional array field of ul1d_loopback_req_struct; its element
// count, or 0 with the text reported.
int RequestArraySize(Tcl_Interp* interp, const TargetTypeDB& db, const std::string& name) {
    FieldFormat field;
    if (!db.FindFieldByPath(name, kRequestStruct, field, 0)) {
        AppendResult(interp, "Failed to get " + name + " array field in ul1d_loopback_req_struct.");
        return 0;
    }
    if (field.GetDimensionCount() != 1) {
        AppendResult(interp, "Error! " + name + " field in ul1d_loopback_req_struct should be a one dimension array.");
        return 0;
    }
    // Sizes of 0 and below are refused, which leaves 0 free as the failure value that Ul1v tests
    // for.
    const int size = field.GetDimension(0);
    if (size <= 0) {
        AppendResult(interp, "Error! The size of " + name +
                                 " array field in ul1d_loopback_req_struct should be larger than 0.");
        return 0;
    }
    return size;
}

// The start of l1v and ul1v: the stop test, then the connected test.
bool EnterL1v(Tcl_Interp* interp) {
    // A stop request ends the command without a text from here; only the missing connection is
    // explained to the user.
    if (!TclThread::CurrentUnlessStopped())
        return false;
    if (TargetConnected())
        return true;
    AppendResult(interp, std::string(TclThread::kConnectFirst) + "\r\n");
    return false;
}

} // namespace

// The clock part 09:07:03 becomes 09_07_03, so the name holds no colon; the rest of the time text,
// with its spaces, stays as it is.
std::string ReportFileName(std::time_t start) {
    std::string text = TimeText(start);
    std::replace(text.begin(), text.end(), ':', '_');
    return text + ".csv";
}

// Case 12 and pattern 345 give "/0012/00345.bin" behind the folder. The widths are minimums: case
// 12345 keeps all five digits. Even two negative ints of full length fit the 64-byte buffer.
std::string PatternPath(const std::string& folder, int caseId, int patternId) {
    char tail[64];
    std::snprintf(tail, sizeof tail, "/%04d/%05d.bin", caseId, patternId);
    return folder + tail;
}

std::vector<std::pair<std::string, int>> CasePatternFiles(const std::string& caseFolder, bool& listingFailed) {
    std::vector<std::pair<std::string, int>> files;
    listingFailed = false;
    // The handle closes itself on each way out of the function.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(caseFolder.c_str()), &closedir);
    if (!dir)
        return files; // no such folder: nothing to run
    while (dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        // The length test drops a file called just ".bin", which has no stem to take an id from.
        if (!LowerEndsWith(name, ".bin") || name.size() < 5)
            continue;
        // A directory entry holds only the bare name, so the folder is put in front for stat.
        // Directories whose name ends in .bin are passed over.
        struct stat st {};
        if (stat((caseFolder + "/" + name).c_str(), &st) != 0 || S_ISDIR(st.st_mode))
            continue;
        const std::string stem = name.substr(0, name.size() - 4);
        int id = 0;
        // The id is made of the leading digits: "00012.bin" gives 12, "7a.bin" gives 7 and
        // "abc.bin" gives 0. The bound on id stops after at most nine significant digits (99999999
        // * 10 + 9), so the int cannot overflow.
        for (size_t i = 0; i < stem.size() && std::isdigit(static_cast<unsigned char>(stem[i])) && id < 100000000; ++i)
            id = id * 10 + (stem[i] - '0');
        files.emplace_back(name, id);
    }
    return files;
}

// Case 3 with parameters 1 and 2, size 10 and address 4096 gives "ul1v_testcase 3 { 1, 2,} { 10,}
// { 4096,}". The braces make each list one Tcl word, so the procedure receives four arguments.
// Every number is followed by a comma, the last one too.
std::string Ul1vScript(int caseId, const std::vector<int>& parameters, const std::vector<int>& sizes,
                       const std::vector<int>& addresses) {
    std::string text = "ul1v_testcase " + std::to_string(caseId) + " {";
    auto list = [&text](const std::vector<int>& values) {
        for (int v : values)
            text += " " + std::to_string(v) + ",";
    };
    list(parameters);
    text += "} {";
    list(sizes);
    text += "} {";
    list(addresses);
    text += "}";
    return text;
}

// Loads the pattern into the target, evaluates l1v_testcase with the case, the pattern and the
// byte count, and then takes verdict and trace from the result message in the instance store. A
// "Fail" verdict still returns true, so the run goes on; false means that the case could not be
// carried out.
bool RunL1vTestCase(FILE* report, Tcl_Interp* interp, const std::string& patternPath, int caseId, int patternId) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(patternPath.c_str(), "rb"), &std::fclose);
    if (!file)
        return false;
    uint32_t address = 0;
    if (!ReadPatternAddress(kPatternVariable, address)) {
        AppendResult(interp, "Failed to read addr!");
        return false;
    }
    uint32_t failedAt = 0;
    size_t failedSize = 0;
    int64_t written = 0;
    if (CopyToTarget(file.get(), address, failedAt, failedSize, written) < 0) {
        AppendResult(interp, "Can't write mem addr!");
        return false;
    }
    // The pattern is on the target now, so the file is closed before the script procedure runs.
    file.reset();
    // The row is written in two steps: the start time here, the other five columns by finish.
    // Flushing shows in the report which start was reached while the script is still running.
    std::fprintf(report, "\"%s\",", Now().c_str());
    std::fflush(report);
    const std::string script =
        "l1v_testcase " + std::to_string(caseId) + " " + std::to_string(patternId) + " " + std::to_string(written);
    auto finish = [&](const char* verdict, const std::string& trace) {
        std::fprintf(report, "\"%s\",\"%d\",\"%d\",\"%s\",\"%s\"\r\n", Now().c_str(), caseId, patternId, verdict,
                     trace.c_str());
        std::fflush(report);
    };
    // Any error of the procedure is reported with this one trace text, and the false stops l1v.
    if (Tcl_EvalEx(interp, script.c_str(), -1, 0) != TCL_OK) {
        finish("Fail", "Connection Fail!");
        return false;
    }
    // Copied, because the interpreter's own result string does not survive the reset below.
    const std::string said = Tcl_GetStringResult(interp);
    TclThread* thread = TclThread::Current();
    if (!said.empty() && thread)
        thread->PrintToConsole(said);
    // The text has gone to the console, so it must not stay in front of error texts appended later
    // or pile up over the patterns.
    Tcl_ResetResult(interp);
    LumbrixTran* engine = HandOverEngine();
    // A missing engine gives -1, which is handled like a field that is not found: no lookup in the
    // store takes place.
    const int32_t offset = engine ? engine->primaryDb.GetFieldOffset("local_params.local_params_ptr", "ilmessage", 0)
                                  : -1;
    const std::vector<uint8_t>* local =
        offset >= 0 ? InstanceStores::Instance().msg_inst_list.GetPointerData(kResultInstance, offset, false) : nullptr;
    if (!local) {
        AppendResult(interp, std::string("Failed to get ") + kResultInstance + "!");
        return false;
    }
    // Reaching this line implies an engine, because without one the offset is -1 and local stays
    // null.
    const DataFormat* result = engine->primaryDb.FindStruct(kResultStruct, false);
    if (!result) {
        AppendResult(interp, std::string("Failed to get ") + kResultStruct + "!");
        return false;
    }
    // The verdict starts as failed, so a missing field, an offset outside the data or an
    // unreadable value all count as "Fail".
    bool passed = false;
    std::string trace;
    if (const FieldFormat* field = result->FindField("result")) {
        TypedValue value;
        // The sign is tested before the cast, which would turn a negative offset into a huge size.
        // The reader gets only the bytes that remain behind the offset.
        if (field->offset >= 0 && static_cast<size_t>(field->offset) < local->size() &&
            GetFieldValue(*field, local->data() + field->offset, local->size() - static_cast<size_t>(field->offset),
                          value))
            passed = value.ToInt32() != 0;
    }
    if (const FieldFormat* field = result->FindField("trace_msg")) {
        if (field->offset >= 0 && static_cast<size_t>(field->offset) < local->size()) {
            const char* at = reinterpret_cast<const char*>(local->data() + field->offset);
            // The text may fill the data to its end without a terminating zero, so the search for
            // the zero is bounded.
            trace.assign(at, strnlen(at, local->size() - static_cast<size_t>(field->offset)));
        }
    }
    finish(passed ? "Pass" : "Fail", trace);
    return true;
}

// A runningEnd of 0 marks the first file, whose address comes from the target variable. The caller
// must pass the same runningEnd to each call of a command, because it carries the end of one
// pattern to the next.
int WriteUl1vPattern(Tcl_Interp* interp, const std::string& patternPath, uint32_t& runningEnd,
                     uint32_t& startAddress) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(patternPath.c_str(), "rb"), &std::fclose);
    if (!file)
        return 0;
    if (runningEnd == 0) {
        if (!ReadPatternAddress(kUl1vVariable, startAddress)) {
            AppendResult(interp, "Failed to read addr!");
            return 0;
        }
    } else {
        // An end of 0x1005 is rounded up to 0x1040, while an end that is already a multiple of 64
        // is used unchanged.
        startAddress = AlignPattern(runningEnd);
    }
    uint32_t failedAt = 0;
    size_t failedSize = 0;
    int64_t written = 0;
    if (CopyToTarget(file.get(), startAddress, failedAt, failedSize, written) < 0) {
        char text[128];
        std::snprintf(text, sizeof text, "Can't write mem addr 0x%x size:%d, already:%d", failedAt,
                      static_cast<int>(failedSize), static_cast<int>(written));
        AppendResult(interp, text);
        return 0;
    }
    // The exact end is kept here; rounding is left to the next call, so the returned size has no
    // padding in it.
    runningEnd = startAddress + static_cast<uint32_t>(written);
    return static_cast<int>(written);
}

// Checks connection, arguments, global variable and both folder variables before the report is
// created, so a refused command leaves no file behind. With four arguments it walks a pattern
// range; with two it runs what each case folder holds. The first case that cannot be carried out
// ends the run with TCL_ERROR.
int L1v(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!EnterL1v(interp))
        return TCL_ERROR;
    if (objc != 3 && objc != 5) {
        Tcl_WrongNumArgs(interp, 1, objv, "<StartCaseID> <EndTestCaseID> [<StartPatternID> <EndPatternID>]");
        return TCL_ERROR;
    }
    LumbrixTran* engine = HandOverEngine();
    if (!engine || engine->globalVariables.find(kPatternVariable) == engine->globalVariables.end()) {
        AppendResult(interp, "Failed to find L1 GV for (UL1V_PATTERN_GV)ul1dTestPatternBuf. Please check your GV File!");
        return TCL_ERROR;
    }
    const char* patternFolder = Tcl_GetVar(interp, "L1vPatternPath", 0);
    if (!patternFolder) {
        AppendResult(interp, "Failed to read Tcl Variable L1vPatternPath");
        return TCL_ERROR;
    }
    const char* reportFolder = Tcl_GetVar(interp, "L1vReportPath", 0);
    if (!reportFolder) {
        AppendResult(interp, "Failed to read Tcl Variable L1vReportPath");
        return TCL_ERROR;
    }
    // Copied, because Tcl_GetVar returns the variable's own storage, which may change once the
    // test procedures run.
    const std::string patterns = patternFolder;
    const int firstCase = IntOrZero(objv[1]);
    const int lastCase = IntOrZero(objv[2]);
    const std::string reportPath = std::string(reportFolder) + "/" + ReportFileName(std::time(nullptr));
    std::unique_ptr<FILE, int (*)(FILE*)> report(std::fopen(reportPath.c_str(), "wb"), &std::fclose);
    if (!report) {
        AppendResult(interp, "Failed to create report file!");
        return TCL_ERROR;
    }
    std::fputs("\"StartTime\",\"EndTime\",\"Case ID\",\"Pattern ID\",\"Reslut\",\"Trace\"\r\n", report.get());
    bool failed = false;
    if (objc == 5) {
        const int firstPattern = IntOrZero(objv[3]);
        const int lastPattern = IntOrZero(objv[4]);
        for (int c = firstCase; c <= lastCase && !failed; ++c) {
            for (int p = firstPattern; p <= lastPattern; ++p) {
                const std::string path = PatternPath(patterns, c, p);
                // Gaps in the range are skipped here; RunL1vTestCase would return false for a
                // missing file and so end the run.
                if (FILE* probe = std::fopen(path.c_str(), "rb")) {
                    std::fclose(probe);
                    if (!RunL1vTestCase(report.get(), interp, path, c, p))
                        failed = true;
                }
                // Leaving before the increment keeps p from overflowing when the last pattern is
                // the largest int. The case loops do the same.
                if (p == lastPattern)
                    break;
            }
            if (c == lastCase)
                break;
        }
    } else {
        for (int c = firstCase; c <= lastCase && !failed; ++c) {
            char folder[32];
            std::snprintf(folder, sizeof folder, "/%04d", c);
            const std::string caseFolder = patterns + folder;
            bool listingFailed = false;
            // A missing case folder yields an empty list, so the run simply goes on to the next
            // case number.
            for (const auto& [name, id] : CasePatternFiles(caseFolder, listingFailed)) {
                if (!RunL1vTestCase(report.get(), interp, caseFolder + "/" + name, c, id)) {
                    failed = true;
                    break;
                }
            }
            failed = failed || listingFailed;
            if (c == lastCase)
                break;
        }
    }
    return failed ? TCL_ERROR : TCL_OK;
}

// The request structure in the database decides the command's shape: n elements of "pm" set the
// number of parameters, m elements of "sz" the most pattern files. The files are written first,
// then one ul1v_testcase call gets all their sizes and addresses.
int Ul1v(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!EnterL1v(interp))
        return TCL_ERROR;
    LumbrixTran* engine = HandOverEngine();
    if (!engine)
        return TCL_ERROR;
    const int n = RequestArraySize(interp, engine->primaryDb, "pm");
    if (n == 0)
        return TCL_ERROR;
    const int m = RequestArraySize(interp, engine->primaryDb, "sz");
    if (m == 0)
        return TCL_ERROR;
    const int ad = RequestArraySize(interp, engine->primaryDb, "ad");
    if (ad == 0)
        return TCL_ERROR;
    // Size i and address i describe the same pattern file, so both arrays need the same length.
    if (ad != m) {
        AppendResult(interp, "Error! The size of sz and ad array fields in ul1d_loopback_req_struct should be the same.");
        return TCL_ERROR;
    }
    const int words = objc - 1;
    // One case id, exactly n parameters and one to m files: with n = 2 and m = 3 that is 4 to 6
    // words. This also keeps the file index below m in the loop further down.
    if (words < n + 2 || words > n + m + 1) {
        char usage[160];
        std::snprintf(usage, sizeof usage, "<CaseID> <para1> ... <para%d> <PatternFile1> [...<PatternFile%d>]", n, m);
        Tcl_WrongNumArgs(interp, 1, objv, usage);
        return TCL_ERROR;
    }
    const char* folder = Tcl_GetVar(interp, "uL1vPatternPath", 0);
    if (!folder) {
        AppendResult(interp, "Failed to read Tcl Variable L1vPatternPath.");
        return TCL_ERROR;
    }
    if (engine->globalVariables.find(kUl1vVariable) == engine->globalVariables.end()) {
        AppendResult(interp, std::string("Failed to find L1 GV for ") + kUl1vVariable +
                                 ". Please check your GV File!");
        return TCL_ERROR;
    }
    const int caseId = IntOrZero(objv[1]);
    // Filled with zeros to full length, so the script gets m sizes and m addresses even when fewer
    // files are named.
    std::vector<int> parameters(static_cast<size_t>(n), 0), sizes(static_cast<size_t>(m), 0),
        addresses(static_cast<size_t>(m), 0);
    for (int i = 0; i < n; ++i)
        parameters[static_cast<size_t>(i)] = IntOrZero(objv[2 + i]);
    uint32_t runningEnd = 0;
    for (int i = 0; 2 + n + i < objc; ++i) {
        // The two texts are joined without a separator, so the folder variable or the argument has
        // to supply the slash.
        const std::string path = std::string(folder) + Tcl_GetString(objv[2 + n + i]);
        // Tested here because WriteUl1vPattern returns 0 for a missing file as well as for an
        // empty one.
        if (FILE* probe = std::fopen(path.c_str(), "rb")) {
            std::fclose(probe);
        } else {
            AppendResult(interp, "Failed to open " + path);
            return TCL_ERROR;
        }
        uint32_t start = 0;
        sizes[static_cast<size_t>(i)] = WriteUl1vPattern(interp, path, runningEnd, start);
        addresses[static_cast<size_t>(i)] = static_cast<int>(start);
    }
    const std::string script = Ul1vScript(caseId, parameters, sizes, addresses);
    if (Tcl_EvalEx(interp, script.c_str(), -1, 0) != TCL_OK)
        return TCL_ERROR;
    // Unlike in l1v, the text is shown on the console and also stays as the command's result.
    const std::string said = Tcl_GetStringResult(interp);
    if (!said.empty())
        if (TclThread* thread = TclThread::Current())
            thread->PrintToConsole(said);
    return TCL_OK;
}

// Builds the hexadecimal text, adds the enum name if there is one, and passes it to the simulator.
// An unknown id or a missing enum only changes the console output: the hexadecimal text is still
// sent and the command succeeds.
int ConvertMmiScrId(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = TclThread::CurrentUnlessStopped();
    if (!thread)
        return TCL_ERROR;
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "<SCR_ID>");
        return TCL_ERROR;
    }
    const int id = IntOrZero(objv[1]);
    char hex[16];
    // The id 26 gives "0x1a"; the unsigned cast turns -1 into "0xffffffff".
    std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(id));
    std::string text = hex;
    LumbrixTran* engine = HandOverEngine();
    const EnumContent* screens = engine ? engine->primaryDb.FindEnum("mmi_screen_id_cgen_enum") : nullptr;
    std::string name;
    if (!screens) {
        thread->PrintToConsole(text);
        thread->PrintToConsole("Failed to find enum mmi_screen_id_cgen_enum\r\n");
    } else if (screens->GetName(id, name)) {
        text += " " + name;
        thread->PrintToConsole(text);
    } else {
        thread->PrintToConsole(text);
        thread->PrintToConsole("Failed to get enum id in mmi_screen_id_cgen_enum\r\n");
    }
    const std::string peer = FindPeer(MainFrameRequests::kSimulatorClass);
    if (!peer.empty()) {
        PeerRecord record;
        record.dwData = 2;
        record.data.assign(text.begin(), text.end());
        // The terminating zero is part of the record's data and so counts in its length.
        record.data.push_back(0);
        // The outcome is not looked at, so an unreachable simulator does not fail the command.
        SendPeerRecords(peer, {record}, kScreenIdPeerTimeoutMs);
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

} // namespace L1vCommands
