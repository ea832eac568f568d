// The engine's tst command builders: one per command, each laying out the
// command's payload struct by name from the target database, sending it and,
// for some commands, waiting for the target's answer.
#include <cstring>
#include <utility>

#include "ModuleThread.h"
#include "TargetCapability.h"
#include "TextFormat.h"
#include "TstPayload.h"
#include "commModule.h"

namespace {

constexpr const char* kEmModeConfig = "TST_EM_MODE_CONFIG";
constexpr const char* kSimpleCommand = "TST_SIMPLE_CMD";
constexpr const char* kSleepMode = "TST_SLEEP_MODE_CMD";
constexpr const char* kConnect = "TST_LUMBRIX_CONNECT_CMD";
constexpr const char* kLoopback = "TST_LUMBRIX_DATA_LOOPBACK_CMD";
constexpr char kTestConnData[] = "TestConn";
// Characters of kTestConnData without its terminating zero. The same number goes into cmd_len,
// data_len, the copy and the frame length of the loopback test, so it must follow any change of
// the text.
constexpr int kTestConnLength = 8;

// What a fill step decided.
enum class Fill { Fail, Send, Done };

// The code convention: lock, header, struct, fields, send (no wait).
template <class FillFn>
bool CodeCommand(LumbrixTran& e, const std::string& command, int* out, FillFn fill,
                 std::string structName = {}) {
    TstExchange exchange(e, {});
    TstPayload p(e, e.primaryDb, command, std::move(structName));
    bool result = false;
    if (!HeaderGoesOn(p.Header(), out, result) || !p.Struct())
        return result;
    int length = p.Length();
    switch (fill(p, length)) {
    case Fill::Fail:
        return false;
    case Fill::Done:
        return true;
    case Fill::Send:
        break;
    }
    return e.SendTstFrame(e.frameType, length, false);
}

// A command that carries its header and one byte more (left 0), laid out
// by db and sent to channel 0 or (raw) channel 2. header gets the header's
// result code.
bool HeaderPlusOne(LumbrixTran& e, const TargetTypeDB& db, const std::string& command, bool raw, int* out,
                   int& header) {
    bool result = false;
    // Length -1 makes cmd_len the size of the command's typedef, whatever the frame itself
    // carries, which is just header + 1 bytes.
    header = e.BuildTstHeader(db, e.PayloadArea(), command, -1);
    // BuildTstHeader gives -1 without a message when the command's typedef is missing, so this
    // line names the command. A result of -2 has been reported there already.
    if (header == -1)
        e.ReportMessage("Construct tst_command_header_struct for " + command + " failed.");
    if (!HeaderGoesOn(header, out, result))
        return result;
    if (e.PayloadRoom(e.PayloadArea() + header) < 1)
        return false;
    e.PayloadArea()[header] = 0;
    return raw ? e.SendRawTstFrame(e.frameType, header + 1) : e.SendTstFrame(e.frameType, header + 1, false);
}

// A command of its header and one byte; with connection type 2 the slave
// target's copy, laid out by its own database, goes through the third
// channel too (true only when both went).
bool HeaderOnlyCommand(LumbrixTran& e, const std::string& command, int* out) {
    TstExchange exchange(e, {});
    int header = 0;
    const bool first = HeaderPlusOne(e, e.primaryDb, command, false, out, header);
    // A negative header on the primary target ends the command before the slave is tried; a failed
    // send doesn't, because only header is tested.
    if (e.connectionType != 2 || header < 0)
        return first;
    const bool second = HeaderPlusOne(e, e.secondaryDb, command, true, out, header);
    return header == -2 ? second : first && second;
}

// The general acknowledgement of command: status 2 without one in time,
// 1 for another command or a return code other than 1.
bool CheckGeneralAck(LumbrixTran& e, const std::string& command, int& status) {
    if (e.WaitForReply(e.generalAckEvent, e.waitTimes.generalAck, command) != CommandWaitResult::Answered) {
        status = 2;
        return false;
    }
    e.generalAckEvent.Reset();
    int32_t ackType = 0, returnCode = 0;
    {
        ALockGuard lock(e.replyLock);
        ackType = e.ackCommandType;
        returnCode = e.ackReturnCode;
    }
    const EnumContent* commands = e.primaryDb.FindEnum("tst_command_type");
    std::string name;
    // A number the target's enum doesn't know can't be compared by name: the result is false and
    // status keeps the caller's value, so false with status 0 is a possible outcome.
    if (!commands || !commands->GetName(ackType, name))
        return false;
    if (name != command) {
        e.ReportMessage("cmd_type : " + name + " is wrong!");
        status = 1;
        return false;
    }
    if (returnCode == 1)
        return true;
    e.ReportMessage("return_code : " + std::to_string(returnCode) + " is not successful!");
    status = 1;
    return false;
}

// The status convention: lock, header, struct, fields, send and (when wait)
// the general acknowledgement. The status is not reset here.
template <class FillFn>
bool StatusCommand(LumbrixTran& e, const std::string& command, int& status, bool wait, FillFn fill,
                   std::string structName = {}) {
    // Held until the acknowledgement has come or timed out, so no other builder sends a command
    // between this one and its answer.
    TstExchange exchange(e, {&e.generalAckEvent});
    TstPayload p(e, e.primaryDb, command, std::move(structName));
    const int header = p.Header();
    // The target database lacks this command: nothing is sent, and the caller sees true with
    // status 3. The return value alone therefore doesn't prove that the command went out.
    if (header == -2) {
        status = 3;
        return true;
    }
    if (header < 0 || !p.Struct() || !fill(p))
        return false;
    if (!e.SendTstFrame(e.frameType, p.Length(), false))
        return false;
    return !wait || CheckGeneralAck(e, command, status);
}

// Lets the commands write a status without testing for null. The result may refer to dummy, so
// dummy must live as long as the reference is used.
int& StatusOrDummy(int* status, int& dummy) {
    return status ? *status : dummy;
}

bool EmMode(LumbrixTran& e, int enable, int* out) {
    return CodeCommand(e, kEmModeConfig, out, [enable](TstPayload& p, int&) {
        return p.Set("enable", I32(enable)) ? Fill::Send : Fill::Fail;
    });
}

// The SIM commands: one command for both SIMs when the target has
// sim_info_enum, else "_2" commands for the second SIM.
std::string SimCommand(const LumbrixTran& e, const char* plain, const char* second, int simIndex) {
    // Where the enum exists, the name is the same for both SIMs and the sim_num field carries the
    // index. Without it only index 1 picks the second name: a read with 1 gives
    // TST_SIM_2_READ_REQ, with 0, 2 or -1 TST_SIM_READ_REQ.
    if (e.primaryDb.FindEnum("sim_info_enum"))
        return plain;
    return simIndex == 1 ? second : plain;
}

// The three SIM requests: file information, read, write.
enum class SimKind { Info, Read, Write };

// Serves the six public SIM methods. A null path leaves file_path unset, para and length count
// only for Read and Write, and data only for Write, so the callers pass 0 or null for what doesn't
// apply.
bool SendSimRequest(LumbrixTran& e, SimKind kind, const std::string* path, uint32_t fileIndex, uint32_t para,
                    uint32_t length, const uint8_t* data, int simIndex, int* out) {
    static const char* const kCommands[3][2] = {{"TST_SIM_FILE_INFO_REQ", "TST_SIM_2_FILE_INFO_REQ"},
                                                {"TST_SIM_READ_REQ", "TST_SIM_2_READ_REQ"},
                                                {"TST_SIM_WRITE_REQ", "TST_SIM_2_WRITE_REQ"}};
    const auto& names = kCommands[static_cast<int>(kind)];
    return CodeCommand(e, SimCommand(e, names[0], names[1], simIndex), out, [&](TstPayload& p, int&) {
        if (path) {
            const std::array<uint8_t, 6> bytes = LumbrixTran::SimPathBytes(*path);
            if (!p.Copy("file_path", bytes.data(), static_cast<int>(bytes.size())))
                return Fill::Fail;
        }
        if (!p.Set("file_idx", U32(fileIndex)))
            return Fill::Fail;
        if (kind != SimKind::Info && (!p.Set("para", U32(para)) || !p.Set("length", U32(length))))
            return Fill::Fail;
        // Copy gets an int, so a length above 0x7FFFFFFF is refused before the cast could make it
        // negative.
        if (kind == SimKind::Write &&
            (length > 0x7FFFFFFFu || !p.Copy("data", data, static_cast<int>(length))))
            return Fill::Fail;
        return p.SetOptional("sim_num", I32(simIndex)) ? Fill::Send : Fill::Fail;
    });
}

bool SimpleCommand(LumbrixTran& e, const char* simpleName, int* out) {
    // A connection of type 1 is refused before the lock is taken or the token advanced, so the
    // call leaves no trace.
    if (e.connectionType == 1)
        return false;
    TstExchange exchange(e, {&e.simpleAckEvent});
    TstPayload p(e, e.primaryDb, kSimpleCommand);
    bool result = false;
    if (!HeaderGoesOn(p.Header(), out, result) || !p.Struct())
        return result;
    // The four logging requests share one tst command and differ in this number, which is looked
    // up by name so that it follows the target's own enum.
    const EnumContent* simple = e.primaryDb.FindEnum("tst_simple_command_type");
    int32_t value = 0;
    if (!simple || !simple->GetValue(simpleName, value))
        return false;
    uint16_t token = 0;
    {
        ALockGuard lock(e.replyLock); // the simple acknowledgement compares it
        // Counting in uint16_t lets the token wrap: a stored 32767 becomes 0x8000, kept as -32768,
        // and a stored -1 becomes 0. The new token is stored before the send, so the
        // acknowledgement can be matched however soon it comes; a failure below still uses the
        // number up.
        token = static_cast<uint16_t>(static_cast<uint16_t>(e.simpleCommandToken) + 1);
        e.simpleCommandToken = static_cast<int16_t>(token);
    }
    if (!p.Set("token", U16(token)) || !p.Set("cmd", I32(value)))
        return false;
    // True means the frame was sent; the acknowledgement isn't awaited here.
    return e.SendTstFrame(e.frameType, p.Length(), false);
}

// KDWP and CTI packets: the header's cmd_len is the packet's length and the
// bytes follow the header.
bool SendPacket(LumbrixTran& e, const char* command, const char* tooLong, const uint8_t* data, int length,
                int* out) {
    if (length > LumbrixTran::kMaxPacketLength) {
        e.ReportMessage(tooLong);
        return false;
    }
    // Negative lengths have to be gone before the header is built, because BuildTstHeader reads -1
    // as "use the typedef's size". A null pointer is accepted only with length 0.
    if (length < 0 || (length > 0 && !data))
        return false;
    TstExchange exchange(e, {});
    bool result = false;
    const int header = e.BuildTstHeaderDefaultDb(e.PayloadArea(), command, length);
    if (header == -1)
        e.ReportMessage(std::string("Construct tst_command_header_struct for ") + command + " failed.");
    if (!HeaderGoesOn(header, out, result))
        return result;
    if (length > e.PayloadRoom(e.PayloadArea() + header))
        return false;
    if (length > 0)
        std::memcpy(e.PayloadArea() + header, data, static_cast<size_t>(length));
    return e.SendTstFrame(e.frameType, header + length, false);
}

} // namespace

// ------------------------------------------------------------- engineering mode

bool LumbrixTran::EnableEmMode(int* out) {
    return EmMode(*this, 1, out);
}

bool LumbrixTran::DisableEmMode(int* out) {
    return EmMode(*this, 0, out);
}

bool LumbrixTran::ConfigureEmInfo(const uint8_t* request, int requestLength, uint32_t simNumber, int* out) {
    return CodeCommand(*this, kEmModeConfig, out, [&](TstPayload& p, int&) {
        if (!p.Copy("info_request", request, requestLength))
            return Fill::Fail;
        // A target without this field can't be told a SIM, so the request goes out whatever
        // simNumber says.
        if (!p.Find("sim_selection"))
            return Fill::Send;
        // With the field present, number 0 ends the call as a success and the filled payload is
        // dropped unsent.
        if (simNumber == 0)
            return Fill::Done;
        return p.Set("sim_selection", U32(simNumber)) ? Fill::Send : Fill::Fail;
    });
}

// ------------------------------------------------------------------------ SIM

std::array<uint8_t, 6> LumbrixTran::SimPathBytes(const std::string& path) {
    // Starts as zeros, so bytes the path doesn't reach stay 0: "3F007F20" gives 3F 00 7F 20 00 00,
    // and an empty path six zeros.
    std::array<uint8_t, 6> bytes{};
    // Takes two digits per byte and at most 12 digits; the rest of a longer path is ignored.
    // Testing p + 1 drops an odd last digit, so "3F0" gives only 3F, and avoids size() - 1, which
    // would wrap for an empty path.
    for (size_t p = 0; p + 1 < path.size() && p < 12; p += 2) {
        const int hi = HexDigitValue(path[p]);
        const int lo = HexDigitValue(path[p + 1]);
        // A bad digit discards its whole pair: "3F0G" ends after 3F.
        if (hi < 0 || lo < 0)
            break; // the hexadecimal digits end here
        bytes[p / 2] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return bytes;
}

bool LumbrixTran::RequestSimFileInfo(uint32_t fileIndex, int simIndex, int* out) {
    return SendSimRequest(*this, SimKind::Info, nullptr, fileIndex, 0, 0, nullptr, simIndex, out);
}

bool LumbrixTran::ReadSimFile(uint32_t fileIndex, uint32_t para, uint32_t length, int simIndex, int* out) {
    return SendSimRequest(*this, SimKind::Read, nullptr, fileIndex, para, length, nullptr, simIndex, out);
}

bool LumbrixTran::WriteSimFile(uint32_t fileIndex, uint32_t para, uint32_t length, const uint8_t* data,
                               int simIndex, int* out) {
    return SendSimRequest(*this, SimKind::Write, nullptr, fileIndex, para, length, data, simIndex, out);
}

bool LumbrixTran::RequestSimFileInfoByPath(const std::string& path, uint32_t fileIndex, int simIndex,
                                           int* out) {
    return SendSimRequest(*this, SimKind::Info, &path, fileIndex, 0, 0, nullptr, simIndex, out);
}

bool LumbrixTran::ReadSimFileByPath(const std::string& path, uint32_t fileIndex, uint32_t para,
                                    uint32_t length, int simIndex, int* out) {
    return SendSimRequest(*this, SimKind::Read, &path, fileIndex, para, length, nullptr, simIndex, out);
}

bool LumbrixTran::WriteSimFileByPath(const std::string& path, uint32_t fileIndex, uint32_t para,
                                     uint32_t length, const uint8_t* data, int simIndex, int* out) {
    return SendSimRequest(*this, SimKind::Write, &path, fileIndex, para, length, data, simIndex, out);
}

// ------------------------------------------------------------ act commands

bool LumbrixTran::SendActCommand(const std::string& command, int32_t act, int* out) {
    return CodeCommand(*this, command, out, [act](TstPayload& p, int&) {
        return p.Set("act", I32(act)) ? Fill::Send : Fill::Fail;
    });
}

bool LumbrixTran::RequestNvramException(int32_t act, int* out) {
    return SendActCommand("TST_NVRAM_EXCEPTION_CMD", act, out);
}

bool LumbrixTran::RequestNvramStatistics(int32_t act, int* out) {
    return SendActCommand("TST_NVRAM_STATISTIC_CMD", act, out);
}

// --------------------------------------------------------- simple commands

bool LumbrixTran::SendUsbLoggingConnect(int* out) {
    return SimpleCommand(*this, "TSCT_USB_LOGGING_CONNECT", out);
}

bool LumbrixTran::SendUsbLoggingDisconnect(int* out) {
    return SimpleCommand(*this, "TSCT_USB_LOGGING_DISCONNECT", out);
}

bool LumbrixTran::SendDntLoggingConnect(int* out) {
    return SimpleCommand(*this, "TSCT_DNT_LOGGING_CONNECT", out);
}

bool LumbrixTran::SendDntLoggingDisconnect(int* out) {
    return SimpleCommand(*this, "TSCT_DNT_LOGGING_DISCONNECT", out);
}

// ----------------------------------------------------------- single members

bool LumbrixTran::ForceAssert(int* out) {
    // HeaderOnlyCommand also addresses the slave target when the connection type is 2, so an
    // assert or reboot requested this way may concern both.
    return HeaderOnlyCommand(*this, "TST_FORCE_ASSERT_CMD", out);
}

bool LumbrixTran::RebootTarget(int* out) {
    return HeaderOnlyCommand(*this, "TST_REBOOT_TARGET_CMD", out);
}

bool LumbrixTran::RebootForMmiAutoTest(int* out) {
    return HeaderOnlyCommand(*this, "TST_REBOOT_FOR_MMI_AUTO_TEST_CMD", out);
}

bool LumbrixTran::SendKdwpPacket(const uint8_t* data, int length, int* out) {
    return SendPacket(*this, "TST_KDWP_RECV_CMD", "KDWP packet can't exceed 512 bytes", data, length, out);
}

bool LumbrixTran::SendCtiPacket(const uint8_t* data, int length, int* out) {
    return SendPacket(*this, "TST_CTI_COMMAND_CMD", "CTI packet can't exceed 512 bytes", data, length, out);
}

bool LumbrixTran::SendKdwpControl(uint8_t control, int* out) {
    return CodeCommand(*this, "TST_KDWP_CONTROL_CMD", out, [control](TstPayload& p, int&) {
        return p.Set("kdwp_control", U8(control)) ? Fill::Send : Fill::Fail;
    });
}

bool LumbrixTran::SendVirtualChannelPacket(const uint8_t* data, int length, uint8_t channelId, int* out) {
    if (length > kMaxPacketLength) {
        ReportMessage("Virtual Channel packet can't exceed 512 bytes");
        return false;
    }
    if (length < 0)
        return false;
    static const std::string command = "TST_VC_CMD";
    TstExchange exchange(*this, {});
    TstPayload p(*this, primaryDb, command);
    bool result = false;
    if (!HeaderGoesOn(p.Header(length + 1), out, result) || !p.Struct())
        return result;
    if (!p.Set("channel_id", U8(channelId)) || !p.Copy("pData", data, length, true))
        return false;
    // The - 1 takes off one byte of pData that the struct's length already counts. With a struct
    // of 2 bytes and 10 data bytes the payload is header + 11, and cmd_len, set to length + 1
    // above, says 11 too.
    return SendTstFrame(frameType, p.Length() + length - 1, false);
}

bool LumbrixTran::RequestGdiSnapshot(int32_t token, int* out) {
    return CodeCommand(*this, "TST_GDI_SNAPSHOT_CMD", out, [token](TstPayload& p, int&) {
        return p.Set("token", I32(token)) ? Fill::Send : Fill::Fail;
    });
}

bool LumbrixTran::QuickCaptureScreen(int32_t token, int* out) {
    static const std::string command = "TST_QUICK_CAPTURE_SCREEN_CMD";
    TstExchange exchange(*this, {&screenCaptureEvent});
    TstPayload p(*this, primaryDb, command);
    bool result = false;
    if (!HeaderGoesOn(p.Header(), out, result) || !p.Struct() || !p.Set("token", I32(token)))
        return result;
    if (!SendTstFrame(frameType, p.Length(), false))
        return false;
    if (WaitForReply(screenCaptureEvent, waitTimes.reply, command) != CommandWaitResult::Answered)
        return false;
    screenCaptureEvent.Reset();
    ALockGuard lock(replyLock);
    // An answer alone isn't success: the target's result must be 0 as well.
    return screenCaptureResult == 0;
}

bool LumbrixTran::SetSleepMode(bool on, int* /*out*/) {
    TstExchange exchange(*this, {&sleepModeEvent, &sleepModeAbortEvent});
    TstPayload p(*this, primaryDb, kSleepMode);
    const int header = p.Header();
    if (header == -2) // the family's message (Header reports it for -1)
        ReportMessage(std::string("Construct tst_command_header_struct for ") + kSleepMode + " failed.");
    // Unlike in StatusCommand, -2 is a failure here: a command the target lacks gives false, not
    // true.
    if (header < 0 || !p.Struct() || !p.Set("token", I32(1)) || !p.Set("cmd", I32(on ? 1 : 0)))
        return false;
    // kSleepModeResends counts repeats after the first send, so a value of 3 would give up to four
    // frames. The payload needs no rebuilding, because escaping writes to a separate buffer and
    // the frame bytes around the payload are simply written again.
    for (int sends = 0; sends <= kSleepModeResends; ++sends) {
        if (!SendTstFrame(frameType, p.Length(), false))
            return false;
        switch (
            WaitForReplyOrAbort(sleepModeEvent, sleepModeAbortEvent, waitTimes.sleepModeStep, kSleepMode)) {
        case CommandWaitResult::Answered:
            sleepModeEvent.Reset();
            // The state changes only on the target's reply; an abort, a failed send or running out
            // of resends leaves it as it was.
            sleepModeState = on ? 1 : 0;
            return true;
        case CommandWaitResult::Aborted:
            sleepModeAbortEvent.Reset();
            return false;
        case CommandWaitResult::TimedOut:
            break;
        }
    }
    return false;
}

bool LumbrixTran::QueryRaruHeader(int* out) {
    // HeaderPlusOne takes no lock itself, so its caller must hold the exchange. Only the primary
    // target is asked, also with connection type 2.
    TstExchange exchange(*this, {});
    int header = 0;
    return HeaderPlusOne(*this, primaryDb, "TST_RARU_QUERY_HEADER_CMD", false, out, header);
}

// ------------------------------------------- general-acknowledgement members

bool LumbrixTran::SendEnableCommand(const std::string& command, const std::string& structName, int enable,
                                    bool loggingOff, int* status) {
    // status isn't reset here, so whoever calls this directly has to clear it first if 0 is to
    // mean success.
    int dummy = 0;
    return StatusCommand(
        *this, command, StatusOrDummy(status, dummy), true,
        [&](TstPayload& p) {
            return p.Set("enable", U8(static_cast<uint32_t>(enable))) &&
                   p.SetOptional("logging", U32(loggingOff ? 0 : kLoggingOn));
        },
        structName);
}

bool LumbrixTran::SetRazeDefaultStart(bool enable, int* status) {
    // SendEnableCommand ends in StatusCommand, which opens an exchange of its own on this thread,
    // so the lock must stay re-entrant.
    TstExchange exchange(*this, {});
    if (status)
        *status = 0;
    // Both commands share one struct, so its name is given instead of being derived from the
    // command. The logging value is 0 in both cases.
    return SendEnableCommand(enable ? "TST_RAZE_DEFAULT_START_ENABLE_CMD"
                                    : "TST_RAZE_DEFAULT_START_DISABLE_CMD",
                             "tst_raze_start_cmd_struct", enable ? 1 : 0, true, status);
}

bool LumbrixTran::StartStopRaze(bool start, bool loggingOff, int* status) {
    TstExchange exchange(*this, {});
    if (status)
        *status = 0;
    const std::string command = start ? "TST_RAZE_START_CMD" : "TST_RAZE_STOP_CMD";
    return SendEnableCommand(command, GetCommandStructName(command), start ? 1 : 0, loggingOff, status);
}

bool LumbrixTran::ConfigureSp(uint32_t triggerThreshold, uint32_t triggerInterval, int* status) {
    int dummy = 0;
    int& s = StatusOrDummy(status, dummy);
    // Outcomes: 0 with true is acknowledged, 3 with true is a command the target lacks, 2 with
    // false is no answer in time, 1 with false is a wrong or unsuccessful acknowledgement, and 0
    // with false is a failure on this side or an unknown acknowledgement type.
    s = 0;
    return StatusCommand(*this, "TST_SP_CONFIG_CMD", s, true, [&](TstPayload& p) {
        return p.Set("token", I32(1)) && p.Set("trigger_threshold", U32(triggerThreshold)) &&
               p.Set("trigger_interval", U32(triggerInterval));
    });
}

bool LumbrixTran::StartBusMonitor(const uint8_t* addresses, uint32_t timestampType, int* status) {
    int dummy = 0;
    int& s = StatusOrDummy(status, dummy);
    s = 0;
    return StatusCommand(*this, "TST_ASM_BM_START_CMD", s, true, [&](TstPayload& p) {
        // addresses must point to 32 readable bytes; the count is fixed here and not passed in.
        return p.Set("token", U32(0)) && p.Set("enable", I32(1)) &&
               p.Set("timestamp_type", U32(timestampType)) && p.Copy("addr", addresses, 32);
    });
}

bool LumbrixTran::StopBusMonitor(int* status) {
    int dummy = 0;
    int& s = StatusOrDummy(status, dummy);
    s = 0;
    return StatusCommand(*this, "TST_ASM_BM_STOP_CMD", s, true,
                         [](TstPayload& p) { return p.Set("token", U32(0)) && p.Set("enable", I32(1)); });
}

bool LumbrixTran::StartSoftwareTracer(uint32_t timeScale, int allTasks, int traceRegisters,
                                      int traceCallStack, int traceData, const uint32_t* taskFilter,
                                      int taskFilterCount, uint32_t stackSize, const uint32_t* dataAddresses,
                                      int dataAddressCount, bool wait, int* status) {
    int dummy = 0;
    int& s = StatusOrDummy(status, dummy);
    s = 0;
    // Turns a count of 32-bit words into bytes: 3 gives 12. Counts above 1 << 20 or below 0 give
    // -1, which keeps 4 * count from overflowing an int; the largest allowed result is 4194304.
    auto words = [](int count) { return count >= 0 && count <= (1 << 20) ? 4 * count : -1; };
    return StatusCommand(*this, "TST_ST_START_CMD", s, wait, [&](TstPayload& p) {
        return p.Set("trace_time_scale", I32(timeScale)) && p.Set("all_task", U8(allTasks)) &&
               p.Set("trace_register", U8(traceRegisters)) && p.Set("trace_call_stack", U8(traceCallStack)) &&
               p.Set("trace_data", U8(traceData)) &&
               p.Copy("task_filter", taskFilter, words(taskFilterCount)) &&
               p.Set("trace_stack_size", I32(stackSize)) &&
               p.Copy("data_address", dataAddresses, words(dataAddressCount));
    });
}

bool LumbrixTran::StopSoftwareTracer(SoftwareTraceBufferReply& result, int* out) {
    static const std::string command = "TST_ST_STOP_CMD";
    TstExchange exchange(*this, {&rangeReplyEvent});
    int header = 0;
    // An unsupported command (-2) counts as success, with result left untouched, so true doesn't
    // prove that a buffer was delivered.
    if (!HeaderPlusOne(*this, primaryDb, command, false, out, header) || header < 0)
        return header == -2;
    if (WaitForReply(rangeReplyEvent, waitTimes.reply, command) != CommandWaitResult::Answered)
        return false;
    rangeReplyEvent.Reset();
    ALockGuard lock(replyLock);
    result = stBuffer;
    return true;
}

bool LumbrixTran::EnableWdtIrq(int enable, int* status) {
    int dummy = 0;
    int& s = StatusOrDummy(status, dummy);
    s = 0;
    return StatusCommand(*this, "TST_WDT_IRQ_ENABLE_CMD", s, true, [enable](TstPayload& p) {
        return p.Set("enable", U8(static_cast<uint32_t>(enable)));
    });
}

// ---------------------------------------------------------------- connection

bool LumbrixTran::SendConnectCommand(int connect, int* out) {
    // The send buffer is shared by every builder: the connect command takes
    // the lock as they do.
    TstExchange exchange(*this, {});
    const int header = BuildTstHeaderDefaultDb(PayloadArea(), kConnect, -1);
    if (header == -1) {
        ReportMessage("The load hasn't supported connection start command.");
        return false;
    }
    bool result = false;
    if (!HeaderGoesOn(header, out, result))
        return result;
    // Targets differ in this command: with a connect field the payload is a full struct, without
    // it the command is a header and one zero byte.
    const DataFormat* format = primaryDb.FindStruct(LumbrixTran::GetCommandStructName(kConnect), false);
    if (!format || !format->FindField("connect")) {
        // The short form has no field to say disconnect, so there is nothing to send and the call
        // succeeds.
        if (!connect)
            return true;
        if (PayloadRoom(PayloadArea() + header) < 1)
            return false;
        PayloadArea()[header] = 0;
        return SendTstFrame(frameType, header + 1, false);
    }
    TstPayload p(*this, primaryDb, kConnect);
    p.UseHeader(header);
    if (!p.Struct() || !p.Set("connect", U8(static_cast<uint32_t>(connect))))
        return false;
    // Disconnecting sends 2. Connecting starts from 3, adds 4 for one connection type or feature,
    // sets 0xF8 and may add 0x100: 3 gives 0xFB, 7 gives 0xFF, and with the header feature 0x1FB
    // or 0x1FF. The bits don't overlap, so adding equals setting them.
    uint32_t init = 2;
    if (connect) {
        const TargetCapability& features = decoder.Capability();
        init = 3;
        if (connectionType == kConnectionTypeMailrun || features.IsSupported(TargetCapability::kTarskEnabled))
            init += 4;
        init |= 0xF8;
        if (features.IsSupported(TargetCapability::kTarskRaruHeader))
            init += 0x100;
    }
    if (!p.Set("init_cmds", U32(init)))
        return false;
    return SendTstFrame(frameType, p.Length(), false);
}

bool LumbrixTran::TestConnection(int* out) {
    TstExchange exchange(*this, {&loopbackEvent});
    int typedefSize = 0;
    // The text lies behind the struct, so the header is built with its 8 bytes as an extra length,
    // and the frame below grows by the same 8.
    const int header = BuildOwnTstHeader(*this, primaryDb, kLoopback, true, kTestConnLength, typedefSize);
    bool result = false;
    if (!HeaderGoesOn(header, out, result))
        return result;
    TstPayload p(*this, primaryDb, kLoopback);
    p.UseHeader(header);
    if (!p.Struct() || !p.Set("token", U32(0)) || !p.Set("data_len", U32(kTestConnLength)) ||
        !p.Copy("data", kTestConnData, kTestConnLength, true))
        return false;
    if (!SendTstFrame(frameType, p.Length() + kTestConnLength, false))
        return false;
    if (WaitForReply(loopbackEvent, waitTimes.reply, kLoopback) != CommandWaitResult::Answered)
        return false;
    loopbackEvent.Reset();
    int32_t token = 0;
    std::string data;
    {
        ALockGuard lock(replyLock);
        token = loopbackToken;
        data = loopbackData;
    }
    if (token != 0) {
        ReportMessage("testconn_token " + std::to_string(token) + " is not the same as token 0!");
        return false;
    }
    // The comparison covers length as well as content: a cut or extended echo fails.
    if (data != kTestConnData) {
        ReportMessage("testconn_data " + data + " is not the same as data " + kTestConnData + "!");
        return false;
    }
    return true;
}

bool LumbrixTran::WriteTargetMemory(uint32_t address, const uint8_t* data, int length, int* out) {
    static const std::string command = "TST_WRITE_MEMORY_CMD";
    TstExchange exchange(*this, {});
    // A bad length isn't refused yet: the header is built with 0 in its place, and the message
    // comes only after the command has proved to exist in the target database.
    const bool lengthOk = length >= 0 && length <= kTstMaxPayload && (length == 0 || data);
    int typedefSize = 0;
    const int header = BuildOwnTstHeader(*this, primaryDb, command, true, lengthOk ? length : 0, typedefSize);
    bool result = false;
    if (!HeaderGoesOn(header, out, result))
        return result;
    TstPayload p(*this, primaryDb, command);
    p.UseHeader(header);
    if (!p.Struct() || !p.Set("address", U32(address)) || !p.Set("length", I32(length)))
        return false;
    const int at = p.OffsetOf("data");
    if (at < 0)
        return false;
    // The frame carries what cmd_len announces: the typedef's size + length.
    const int64_t total = int64_t(header) + typedefSize + (lengthOk ? length : 0);
    // at must not lie beyond typedefSize: then at + length stays within typedefSize + length, so
    // the copy ends inside the announced total. The sum is 64-bit because a large typedef plus the
    // length could overflow an int.
    if (!lengthOk || total > kTstMaxPayload || at > typedefSize) {
        ReportMessage("Data of " + std::to_string(length) + " bytes does not fit the send buffer.");
        return false;
    }
    // Bytes behind the struct still hold old buffer content. With a header of 4, a struct and
    // typedef of 12 and 100 data bytes, total is 116 and 100 bytes are cleared. This must come
    // before the copy, which writes into the same area.
    const int64_t cleared = total - header - p.StructSize();
    if (cleared > 0)
        std::memset(p.StructArea() + p.StructSize(), 0, static_cast<size_t>(cleared));
    if (!p.Copy("data", data, length, true))
        return false;
    return SendTstFrame(frameType, static_cast<int>(total), false);
}

int LumbrixTran::ReopenPrimaryAndConnect(int port) {
    const int reopened = Channel(0).Reopen(port);
    if (reopened != ModuleThread::kOpened)
        return reopened;
    // If the command fails, the link opened above is disconnected again and the caller sees
    // kFailed, so kOpened means that both steps succeeded.
    if (!SendConnectCommand(1, nullptr)) {
        if (ModuleThread* module = Channel(0).GetModule())
            module->Disconnect();
        return ModuleThread::kFailed;
    }
    return reopened;
}

bool LumbrixTran::SetVisibleFilterEntry(uint32_t moduleId, uint16_t traceClassMask) {
    // Works on a copy of the whole map, since SetDecodeFilters takes complete filters and not
    // single entries; starting from an empty map would lose the other modules' masks. The SAP
    // filter is handed back unchanged.
    std::map<uint32_t, uint16_t> modules = decoder.DecodeModuleFilter();
    modules[moduleId] = traceClassMask;
    decoder.SetDecodeFilters(std::move(modules), decoder.DecodeSapFilter());
    return SetVisibleFilter(true);
}
