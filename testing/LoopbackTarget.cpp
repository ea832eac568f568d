/*
 * Plays the device side of a command channel inside the test process: it decodes the frames sent
 * to it, records them and produces report payloads as answers. SendFrame parses a frame, copies
 * the policy registered under the command's name and runs its responder, which builds a payload
 * with the encoder and passes it to Answer. Answer then drops it, holds it, queues it for the
 * answer thread or calls the sink directly. One mutex guards policies, recorded frames and both
 * answer queues, and it is released before any responder or sink runs, since those may call back
 * into the target.
 */
#include "LoopbackTarget.h"

#include <algorithm>
#include <stdexcept>

#include "TargetTypeDB.h"
#include "TestTargetDb.h"
#include "TraceDecoder.h"
#include "TypedValue.h"

namespace {

constexpr const char* kHeaderStruct = "tst_command_header_struct";

bool IsTstFrameType(uint8_t type) {
    return type == 0x63 || (type >= 0xC0 && type <= 0xCF);
}

// The second byte of a 0x77 escape -> the byte it stands for (mode 1, 2).
bool FlowByte(uint8_t mode, uint8_t second, uint8_t& out) {
    static constexpr uint8_t kSeconds[2][3] = {{0x01, 0x02, 0x03}, {0xEE, 0xEC, 0x88}};
    static constexpr uint8_t kBytes[3] = {0x11, 0x13, 0x77};
    for (int i = 0; i < 3; ++i) {
        if (kSeconds[mode - 1][i] == second) {
            out = kBytes[i];
            return true;
        }
    }
    return false;
}

} // namespace

// ------------------------------------------------------------------ wire

bool TstWire::Unescape(const uint8_t* bytes, size_t count, uint8_t escapeMode, Bytes& frame) {
    frame.clear();
    if (count == 0)
        return false;
    const bool flow = escapeMode == 1 || escapeMode == 2;
    // The lead byte is copied unexamined; escapes are only looked for behind it.
    frame.push_back(bytes[0]);
    for (size_t i = 1; i < count; ++i) {
        const uint8_t b = bytes[i];
        if (b == 0x5A || (flow && b == 0x77)) {
            if (i + 1 >= count)
                return false;
            // The extra increment consumes both bytes of the pair, so the second one is not taken
            // for the start of another escape.
            const uint8_t second = bytes[++i];
            uint8_t out = 0;
            if (b == 0x5A) {
                if (second != 0x01 && second != 0x5A)
                    return false;
                // 0x5A 0x01 stands for 0x55, the frame's lead byte, and 0x5A 0x5A for 0x5A itself.
                out = second == 0x01 ? 0x55 : 0x5A;
            } else if (!FlowByte(escapeMode, second, out)) {
                return false;
            }
            frame.push_back(out);
        } else {
            frame.push_back(b);
        }
    }
    return true;
}

// type and payload are written only on success. The length counts the payload alone; the 5 other
// bytes are lead, two length bytes, type and checksum. Example: 55 00 01 63 AA 9D has length 1 and
// 6 bytes in all, and the XOR of the first five bytes is 9D.
bool TstWire::Split(const Bytes& frame, uint8_t& type, Bytes& payload) {
    if (frame.size() < 5 || frame[0] != 0x55)
        return false;
    const size_t length = (size_t(frame[1]) << 8) | frame[2];
    if (frame.size() != length + 5)
        return false;
    uint8_t check = 0;
    for (size_t i = 0; i + 1 < frame.size(); ++i)
        check ^= frame[i];
    if (check != frame.back())
        return false;
    type = frame[3];
    payload.assign(frame.begin() + 4, frame.end() - 1);
    return true;
}

// --------------------------------------------------------------- reports

Bytes TstReportEncoder::Report(std::string_view structName, Fields fields, std::string_view tailField,
                               const Bytes& tail) const {
    const DataFormat* format = db_.FindStruct(structName, false);
    if (!format || format->byteSize < 0)
        throw std::invalid_argument("no report structure " + std::string(structName));
    Bytes bytes(static_cast<size_t>(format->byteSize), 0);
    for (const auto& [path, value] : fields) {
        FieldFormat field;
        // The offset is looked up separately from the field because a path may lead into nested
        // structures, and the write needs the position from the start of the outer structure.
        const int32_t offset = db_.GetFieldOffset(path, structName, 0);
        if (offset < 0 || !db_.FindFieldByPath(path, structName, field, 0) ||
            !SetFieldValueAt(field, bytes.data(), bytes.size(), offset,
                             TypedValue(TypedValue::kInt64, static_cast<uint64_t>(value))))
            throw std::invalid_argument("no field " + std::string(path) + " in " + std::string(structName));
    }
    if (tailField.empty())
        return bytes;
    const int32_t at = db_.GetFieldOffset(tailField, structName, 0);
    if (at < 0)
        throw std::invalid_argument("no field " + std::string(tailField) + " in " + std::string(structName));
    // Cuts the structure where the tail begins, so anything written at or beyond that offset is
    // lost. An empty tail still shortens the payload to this offset.
    bytes.resize(static_cast<size_t>(at));
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

Bytes TstReportEncoder::MemoryRead(uint8_t token, uint32_t address, const Bytes& data) const {
    return Report("tst_read_memory_addr_report_struct",
                  {{"token", token}, {"address", address}, {"length", static_cast<int64_t>(data.size())}},
                  "buf", data);
}

Bytes TstReportEncoder::VariableReturn(uint8_t token, const Bytes& data) const {
    return Report("tst_gv_return", {{"token", token}, {"size", static_cast<int64_t>(data.size())}}, "data",
                  data);
}

Bytes TstReportEncoder::QueryAck(int32_t token, int32_t ackCommandType, int32_t returnCode) const {
    return Report("tst_general_query_cmd_ack_report_struct",
                  {{"token", token}, {"ack_cmd_type", ackCommandType}, {"return_code", returnCode}});
}

Bytes TstReportEncoder::SimpleAck(uint16_t token) const {
    return Report("tst_simple_ack_struct", {{"token", token}});
}

Bytes TstReportEncoder::FileSave(int32_t token, int32_t action, int32_t fillDataLength) const {
    return Report("tst_file_save_report_headerstruct",
                  {{"token", token}, {"action", action}, {"fill_data_len", fillDataLength}});
}

Bytes TstReportEncoder::UbdbResponse(uint8_t token, uint8_t command, const Bytes& data) const {
    return Report("tst_ubdb_response_struct",
                  {{"token", token}, {"command", command}, {"length", static_cast<int64_t>(data.size())}},
                  "buf", data);
}

// ---------------------------------------------------------------- target

LoopbackTarget::LoopbackTarget(const TargetTypeDB& db, Sink sink, uint8_t escapeMode)
    : db_(db), encoder_(db), sink_(std::move(sink)), escapeMode_(escapeMode) {}

// A joinable std::thread must not be destroyed, so the thread is joined here. Answers already
// queued still reach the sink during this call, which therefore has to be usable until then; held
// answers are discarded.
LoopbackTarget::~LoopbackTarget() {
    SetAnswerThread(false);
}

void LoopbackTarget::On(const std::string& command, Responder responder) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the responder is replaced. A delivery or token shift set earlier for the same name
    // stays, so the setters can be called in any order.
    policies_[command].responder = std::move(responder);
}

void LoopbackTarget::SetDelivery(const std::string& command, Delivery delivery) {
    std::lock_guard<std::mutex> lock(mutex_);
    policies_[command].delivery = delivery;
}

void LoopbackTarget::SetTokenShift(const std::string& command, int shift) {
    std::lock_guard<std::mutex> lock(mutex_);
    policies_[command].tokenShift = shift;
}

void LoopbackTarget::AnswerWithAck(const std::string& command, int32_t returnCode,
                                   const std::string& ackedCommand) {
    // The responder runs without the mutex held, which AnswerToken and Answer rely on because each
    // locks it.
    On(command, [returnCode, ackedCommand](const TstCommand& c, LoopbackTarget& t) {
        int32_t type = c.commandType;
        const EnumContent* commands = t.db_.FindEnum("tst_command_type");
        if (!ackedCommand.empty() && commands)
            commands->GetValue(ackedCommand, type);
        t.Answer(TstReportType::kQueryAck,
                 t.Encoder().QueryAck(static_cast<int32_t>(t.AnswerToken(c)), type, returnCode));
    });
}

void LoopbackTarget::AnswerMemoryReads(const std::string& command, uint32_t base, Bytes memory) {
    On(command, [base, memory = std::move(memory)](const TstCommand& c, LoopbackTarget& t) {
        int64_t address = 0, length = 0;
        if (!t.Field(c, "address", address) || !t.Field(c, "length", length))
            return;
        // A negative length is treated as 0 and yields an answer without data bytes.
        Bytes data(static_cast<size_t>(std::max<int64_t>(length, 0)), 0);
        for (size_t i = 0; i < data.size(); ++i) {
            const uint64_t at = static_cast<uint32_t>(address) + i;
            // The lower bound is tested first because the unsigned subtraction would wrap below
            // base. Example: base 0x1000 with 4 bytes of memory, a read of 4 bytes at 0x1002
            // returns memory[2], memory[3], 0, 0.
            if (at >= base && at - base < memory.size())
                data[i] = memory[at - base];
        }
        t.Answer(TstReportType::kMemoryRead, t.Encoder().MemoryRead(static_cast<uint8_t>(t.AnswerToken(c)),
                                                                    static_cast<uint32_t>(address), data));
    });
}

void LoopbackTarget::AnswerVariables(const std::string& command, std::map<int32_t, Bytes> values) {
    On(command, [values = std::move(values)](const TstCommand& c, LoopbackTarget& t) {
        // Stays -1 when the command has no readable id, so the lookup normally misses and an empty
        // value is sent; the command is answered either way.
        int64_t id = -1;
        t.Field(c, "data.ID", id);
        const auto it = values.find(static_cast<int32_t>(id));
        t.Answer(TstReportType::kVariableReturn,
                 t.Encoder().VariableReturn(static_cast<uint8_t>(t.AnswerToken(c)),
                                            it == values.end() ? Bytes() : it->second));
    });
}

void LoopbackTarget::AnswerSimpleAcks(const std::string& command) {
    On(command, [](const TstCommand& c, LoopbackTarget& t) {
        t.Answer(TstReportType::kSimpleAck, t.Encoder().SimpleAck(static_cast<uint16_t>(t.AnswerToken(c))));
    });
}

// The shift is added even if the token field can't be read: shift 1 then gives 1. Responders
// narrow the result to the report's token type, so a one-byte token 255 with shift 1 goes out as
// 0.
int64_t LoopbackTarget::AnswerToken(const TstCommand& command) const {
    int64_t token = 0;
    Field(command, "token", token);
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = policies_.find(command.name);
    return token + (it == policies_.end() ? 0 : it->second.tokenShift);
}

bool LoopbackTarget::Field(const TstCommand& command, std::string_view path, int64_t& value) const {
    if (command.name.empty())
        return false;
    // Offsets are relative to the command's own structure, so they are applied to Body(), which
    // skips the header. value keeps its old content on every failure, which lets callers preset a
    // default.
    const std::string structName = TestTypeDb::TstCommandStructName(command.name);
    FieldFormat field;
    const int32_t offset = db_.GetFieldOffset(path, structName, 0);
    if (offset < 0 || !db_.FindFieldByPath(path, structName, field, 0))
        return false;
    const Bytes body = command.Body();
    TypedValue v;
    if (!GetFieldValueAt(field, body.data(), body.size(), offset, v))
        return false;
    value = v.ToInt64();
    return true;
}

// Works in stages and returns what is known so far when one fails, so a bad frame is still
// recorded with its wire bytes. A frame can be wellFormed and yet have no name: another frame
// type, a payload shorter than the header, or a command number the enumeration lacks.
TstCommand LoopbackTarget::Parse(const unsigned char* bytes, int length) const {
    TstCommand c;
    c.wire.assign(bytes, bytes + std::max(length, 0));
    Bytes frame;
    if (!TstWire::Unescape(c.wire.data(), c.wire.size(), escapeMode_, frame) ||
        !TstWire::Split(frame, c.frameType, c.payload))
        return c;
    c.wellFormed = true;
    if (!IsTstFrameType(c.frameType))
        return c;
    const DataFormat* header = db_.FindStruct(kHeaderStruct, false);
    if (!header || header->byteSize > static_cast<int32_t>(c.payload.size()))
        return c;
    const FieldFormat* typeField = header->FindField("command_type");
    const FieldFormat* lenField = header->FindField("cmd_len");
    TypedValue type, len;
    if (!typeField || !lenField ||
        !GetFieldValueAt(*typeField, c.payload.data(), c.payload.size(), typeField->offset, type) ||
        !GetFieldValueAt(*lenField, c.payload.data(), c.payload.size(), lenField->offset, len))
        return c;
    c.commandType = type.ToInt32();
    c.cmdLen = len.ToInt32();
    c.headerSize = header->byteSize;
    if (const EnumContent* commands = db_.FindEnum("tst_command_type"))
        commands->GetName(c.commandType, c.name);
    return c;
}

// A refused frame leaves no trace. Others are recorded before the responder runs, so a responder
// already finds its own command in Received().
bool LoopbackTarget::SendFrame(const unsigned char* bytes, const int* length) {
    if (refuse_)
        return false;
    TstCommand command = Parse(bytes, *length);
    // The policy is copied so that the responder can run unlocked and may even replace its own
    // entry through On. Unnamed frames keep the default policy, which has no responder.
    Policy policy;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(command);
        const auto it = policies_.find(command.name);
        if (!command.name.empty() && it != policies_.end())
            policy = it->second;
        currentDelivery_ = policy.delivery;
    }
    if (policy.responder)
        policy.responder(command, *this);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Back to Now, so that answers a test sends between commands are not held or dropped by
        // the last command's setting.
        currentDelivery_ = Delivery::Now;
    }
    // Set last: whoever waits on it finds the frame recorded and its responder finished, though
    // queued answers may still be under way.
    frameArrived.Set();
    return true;
}

bool LoopbackTarget::WriteSecondChannel(const unsigned char* bytes, const int* length) {
    if (refuse_)
        return false;
    // Frames on this channel are only recorded: no responder runs and frameArrived is not set.
    TstCommand command = Parse(bytes, *length);
    std::lock_guard<std::mutex> lock(mutex_);
    secondPipe_.push_back(std::move(command));
    return true;
}

void LoopbackTarget::Answer(uint8_t type, Bytes payload) {
    std::unique_lock<std::mutex> lock(mutex_);
    switch (currentDelivery_) {
    case Delivery::Never:
        return;
    case Delivery::Held:
        held_.emplace_back(type, std::move(payload));
        return;
    case Delivery::Now:
        break;
    }
    if (threadOn_) {
        queue_.emplace_back(type, std::move(payload));
        queueChanged_.notify_all();
        return;
    }
    // The sink may call back into the target, which would deadlock on the non-recursive mutex.
    lock.unlock();
    sink_(type, payload);
}

size_t LoopbackTarget::DeliverHeld() {
    std::deque<std::pair<uint8_t, Bytes>> answers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapping empties held_ in one step; answers held while the sink runs wait for the next
        // call. The answer thread is bypassed even when it is on.
        answers.swap(held_);
    }
    for (const auto& [type, payload] : answers)
        sink_(type, payload);
    return answers.size();
}

// Switching off waits for the queue to be delivered. It must not be called from the answer thread,
// which would be joining itself.
void LoopbackTarget::SetAnswerThread(bool on) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (on == threadOn_)
        return;
    if (on) {
        threadOn_ = true;
        stopping_ = false;
        thread_ = std::thread([this] { AnswerThread(); });
        return;
    }
    stopping_ = true;
    queueChanged_.notify_all();
    // AnswerThread needs the mutex to finish, so joining with it held would never return.
    lock.unlock();
    thread_.join();
    lock.lock();
    threadOn_ = false;
}

void LoopbackTarget::DrainAnswers() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The queue alone is not enough: the last answer has already left it while its sink call is
    // running. Held answers are not waited for.
    queueChanged_.wait(lock, [this] { return queue_.empty() && inFlight_ == 0; });
}

void LoopbackTarget::AnswerThread() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        queueChanged_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Tested instead of stopping_, so that a stop request still lets the remaining answers
        // out.
        if (queue_.empty())
            return; // stopping with nothing left
        auto answer = std::move(queue_.front());
        queue_.pop_front();
        // Raised before the mutex is released, so DrainAnswers can't see an empty queue and no
        // work while the sink runs.
        ++inFlight_;
        lock.unlock();
        sink_(answer.first, answer.second);
        lock.lock();
        --inFlight_;
        queueChanged_.notify_all();
    }
}

std::vector<TstCommand> LoopbackTarget::Received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

size_t LoopbackTarget::ReceivedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_.size();
}

std::vector<TstCommand> LoopbackTarget::SecondPipe() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return secondPipe_;
}

// The decoder is captured by reference and must outlive every copy of the sink.
LoopbackTarget::Sink DecoderSink(TraceDecoder& decoder) {
    return [&decoder](uint8_t type, const Bytes& payload) {
        decoder.DecodePSFrame(type, payload.data(), static_cast<int>(payload.size()), DecodeWorkArea::kLive,
                              false, false);
    };
}
