// The tst command frame: the command header from the target database, the
// frame around the payload, its checksum, the escaping for the link and the
// two senders.
#include <cstring>

#include "DecodedRecords.h"
#include "LumbrixTran.h"
#include "TypedValue.h"
#include "commModule.h"

namespace {

// EscapeTstFrame replaces this byte everywhere behind the first position, so on the link 0x55
// appears only where a frame starts.
constexpr uint8_t kTstLead = 0x55;
constexpr uint8_t kEscape = 0x5A;
constexpr uint8_t kFlowEscape = 0x77;

// Second bytes of the 0x77 escapes of 0x11, 0x13 and 0x77 in modes 1 and 2.
struct FlowEscapes {
    uint8_t xon, xoff, escape;
};
constexpr FlowEscapes kFlowEscapes[2] = {{0x01, 0x02, 0x03}, {0xEE, 0xEC, 0x88}};

bool WriteInt32Field(const FieldFormat& field, uint8_t* header, int32_t headerSize, int32_t value) {
    return SetFieldValueAt(field, header, static_cast<size_t>(headerSize), field.offset,
                           TypedValue(TypedValue::kInt32, static_cast<uint32_t>(value)));
}

// Writes the frame around the payloadLength bytes at frame + 4; returns the
// frame's byte count.
int CloseFrame(uint8_t* frame, uint8_t type, int payloadLength) {
    // The payload already lies at frame + 4; the bytes around it are added here, high length byte
    // first: 300 becomes 0x01, 0x2C. The check byte is the XOR of all bytes before it, lead
    // included, so it must be computed last. The frame is payloadLength + 5 bytes long.
    frame[0] = kTstLead;
    frame[1] = static_cast<uint8_t>(payloadLength >> 8);
    frame[2] = static_cast<uint8_t>(payloadLength);
    frame[3] = type;
    uint8_t check = 0;
    const int end = 4 + payloadLength;
    for (int i = 0; i < end; ++i)
        check ^= frame[i];
    frame[end] = check;
    return end + 1;
}

} // namespace

// Each byte after the lead may become two, so out needs room for 2 * count - 1 bytes. The bytes 55
// 00 55 5A leave as 55 00 5A 01 5A 5A.
int LumbrixTran::EscapeTstFrame(const uint8_t* frame, int count, uint8_t escapeMode, uint8_t* out) {
    if (count <= 0)
        return 0;
    // Other modes, 0 among them, leave 0x11, 0x13 and 0x77 as they are; 0x55 and 0x5A are escaped
    // in every mode.
    const FlowEscapes* flow = escapeMode == 1 || escapeMode == 2 ? &kFlowEscapes[escapeMode - 1] : nullptr;
    uint8_t* o = out;
    *o++ = frame[0];
    for (int i = 1; i < count; ++i) {
        const uint8_t b = frame[i];
        if (b == kTstLead) {
            *o++ = kEscape;
            *o++ = 0x01;
        } else if (b == kEscape) {
            *o++ = kEscape;
            *o++ = kEscape;
        } else if (flow && (b == 0x11 || b == 0x13 || b == kFlowEscape)) {
            *o++ = kFlowEscape;
            *o++ = b == 0x11 ? flow->xon : b == 0x13 ? flow->xoff : flow->escape;
        } else {
            *o++ = b;
        }
    }
    return static_cast<int>(o - out);
}

int LumbrixTran::BuildTstHeader(const TargetTypeDB& database, uint8_t* destination,
                                const std::string& commandName, int length) {
    return FillTstHeader(database, destination, commandName, TstCmdLen::TypedefOrLength, length, true,
                         nullptr);
}

int LumbrixTran::FillTstHeader(const TargetTypeDB& database, uint8_t* destination,
                               const std::string& commandName, TstCmdLen rule, int length, bool report,
                               int* typedefSize) {
    // report silences only the messages that go through here; an unknown command is reported in
    // any case.
    const auto fail = [&](const char* text) {
        if (report)
            ReportMessage(text);
        return -1;
    };
    if (typedefSize)
        *typedefSize = 0;
    const DataFormat* header = database.FindStruct("tst_command_header_struct", false);
    // A header that could not lie in front of any payload is as good as none.
    if (!header || header->byteSize < 0 || header->byteSize > kTstMaxPayload)
        return fail("Failed to get tst_command_header_struct.");
    const EnumContent* commands = database.FindEnum("tst_command_type");
    if (!commands)
        return fail("Failed to get tst_command_type.");
    int32_t commandValue = 0;
    // -2 keeps an unsupported command apart from the -1 of an unusable database, and callers such
    // as StatusCommand treat the two differently.
    if (!commands->GetValue(commandName, commandValue)) {
        ReportMessage("This load doesn't support this TST command: " + commandName + ".");
        return -2;
    }
    // Inside the send buffer the header must also fit before its end.
    const int32_t headerSize = header->byteSize;
    // A destination outside sendFrame is accepted too; its size can't be checked here, so the
    // caller must provide room for the whole header.
    const uint8_t* bufferStart = sendFrame.data();
    if (destination >= bufferStart && destination < bufferStart + kTstFrameSize &&
        headerSize > PayloadRoom(destination))
        return fail("Failed to get tst_command_header_struct.");
    std::memset(destination, 0, static_cast<size_t>(headerSize));
    const FieldFormat* commandType = header->FindField("command_type");
    // A field the header cannot hold (size, offset) is as unusable as a missing one.
    if (!commandType || !WriteInt32Field(*commandType, destination, headerSize, commandValue))
        return fail("Failed to get command_type.");
    int32_t payloadSize = 0;
    // LengthOnly skips the lookup, so it works for a command without a typedef. With the other
    // rules a missing typedef gives -1, even when length alone would fill cmd_len.
    if (rule != TstCmdLen::LengthOnly) {
        const FieldFormat* payload = database.Typedefs().Find(GetCommandStructName(commandName));
        if (!payload || payload->byteSize < 0)
            return -1;
        payloadSize = payload->byteSize;
    }
    if (typedefSize)
        *typedefSize = payloadSize;
    // With a typedef of 12 bytes, TypedefOrLength gives 12 for length -1 and 20 for length 20,
    // TypedefPlusLength gives 32 for length 20, and LengthOnly takes length as it is.
    int32_t cmdLength = length;
    if (rule == TstCmdLen::TypedefOrLength && length == -1)
        cmdLength = payloadSize;
    else if (rule == TstCmdLen::TypedefPlusLength)
        cmdLength = payloadSize + length;
    const FieldFormat* cmdLen = header->FindField("cmd_len");
    if (!cmdLen || !WriteInt32Field(*cmdLen, destination, headerSize, cmdLength))
        return fail("Failed to get cmd_len.");
    return headerSize;
}

int LumbrixTran::BuildTstHeaderDefaultDb(uint8_t* destination, const std::string& commandName, int length) {
    return BuildTstHeader(primaryDb, destination, commandName, length);
}

bool LumbrixTran::SendTstFrame(uint8_t type, int payloadLength, bool toSecondPipe) {
    bool sent = false;
    // A length out of range skips the send but still reaches the message below. The frame is
    // closed in place in the shared buffer, so the caller must hold the exchange until this
    // returns.
    if (payloadLength >= 0 && payloadLength <= kTstMaxPayload) {
        const int frameLength = CloseFrame(sendFrame.data(), type, payloadLength);
        int escaped = EscapeTstFrame(sendFrame.data(), frameLength, flowControlScheme, escapedFrame.data());
        commModule* channel = channels[0].module;
        if (!toSecondPipe)
            sent = channel && channel->Send(escapedFrame.data(), escaped);
        else if (ModuleThread* link = channel ? channel->GetModule() : nullptr)
            sent = link->WriteSecondChannel(escapedFrame.data(), &escaped);
    }
    if (!sent)
        ReportMessage("Failed to send frame.");
    return sent;
}

bool LumbrixTran::SendRawTstFrame(uint8_t type, int payloadLength) {
    // Differs from SendTstFrame in three ways: it sends to the third channel, escapes with mode 0
    // whatever the flow control, and reports no failure itself.
    if (payloadLength < 0 || payloadLength > kTstMaxPayload)
        return false;
    const int frameLength = CloseFrame(sendFrame.data(), type, payloadLength);
    const int escaped = EscapeTstFrame(sendFrame.data(), frameLength, 0, escapedFrame.data());
    commModule* channel = channels[2].module;
    return channel && channel->Send(escapedFrame.data(), escaped);
}

void LumbrixTran::ReportMessage(const std::string& text) {
    // Read once into a local, so the test and the call use the same receiver. Without one the text
    // is dropped.
    InfoTextReceiver* receiver = infoLogCallback;
    if (!receiver)
        return;
    InfoText line;
    line.time = TraceDecoder::GetRecordTime();
    line.text = text;
    receiver->OnInfoText(line);
}
