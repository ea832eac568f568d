#pragma once
// A target inside the test process, at the other end of one of the engine's
// channels: a transport module whose SendFrame takes the engine's escaped tst
// frames apart and answers them as a target would, with report frames handed
// to an answer sink (normally the engine's PS decoder, DecoderSink).
//
//   commModule channel;
//   auto owned = std::make_unique<LoopbackTarget>(engine.primaryDb, DecoderSink(engine.decoder));
//   LoopbackTarget& target = *owned;
//   channel.AttachModule(std::move(owned));
//   engine.channels[0].module = &channel;
//   target.AnswerWithAck("TST_SP_CONFIG_CMD");        // general acknowledgement, return code 1
//   target.SetDelivery("TST_SP_CONFIG_CMD", LoopbackTarget::Delivery::Held);  // answer later:
//   ... target.DeliverHeld();
//
// Answers are delivered on the sending thread inside SendFrame (Now), kept
// until DeliverHeld (Held: a late answer), or dropped (Never: a lost one).
// With SetAnswerThread(true) the answers of Now go through a thread of the
// target instead, as a frame-splitter thread would deliver them.
//
// TstReportEncoder builds the report payloads from the report structures of
// a target database, so the same answers serve the decoder's tests, the
// command builders' tests and the simulated target.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "AEvent.h"
#include "ModuleThread.h"

class TargetTypeDB;
class TraceDecoder;

using Bytes = std::vector<uint8_t>;

// Frame types of the reports the target sends back.
namespace TstReportType {
constexpr uint8_t kVariableReturn = 99;
constexpr uint8_t kMemoryRead = 114;
constexpr uint8_t kMemoryRange = 116;
constexpr uint8_t kUbdbResponse = 123;
constexpr uint8_t kSimpleAck = 130;
constexpr uint8_t kFileSave = 136;
constexpr uint8_t kQueryAck = 144;
constexpr uint8_t kFcoreMemoryRange = 145;
constexpr uint8_t kFcoreMemoryRead = 156;
} // namespace TstReportType

// The tst frame as the target receives it.
namespace TstWire {
// Removes the escapes of the PC-to-target direction (0x5A always, 0x77 in
// escape modes 1 and 2) from bytes 1.. of a frame; false for an unknown or
// cut escape.
bool Unescape(const uint8_t* bytes, size_t count, uint8_t escapeMode, Bytes& frame);
// Splits an unescaped frame: 0x55, length (high, low), type, payload,
// checksum. False when the lead, the length or the checksum is wrong.
bool Split(const Bytes& frame, uint8_t& type, Bytes& payload);
} // namespace TstWire

// One frame the target received.
struct TstCommand {
    Bytes wire;              // as received, escaped
    bool wellFormed = false; // unescaped, length and checksum right
    uint8_t frameType = 0;
    Bytes payload; // header and command struct (tst frames)
    // tst frames (0x63, 0xC0-0xCF) with a readable header:
    std::string name; // from tst_command_type ("" when unknown)
    int32_t commandType = -1;
    int32_t cmdLen = -1;
    int32_t headerSize = 0; // the command struct starts here in payload
    Bytes Body() const { return Bytes(payload.begin() + headerSize, payload.end()); }
};

// Report payloads laid out by the database's report structures.
class TstReportEncoder {
public:
    using Fields = std::initializer_list<std::pair<std::string_view, int64_t>>;
    explicit TstReportEncoder(const TargetTypeDB& db) : db_(db) {}

    // The structure's bytes (zeros) with the named fields (paths such as
    // "hdr.len" work) written with their own byte size in processor 0's byte
    // order. With a tail field the payload ends at that field's offset and
    // the tail follows; without one it is the whole structure. Throws
    // std::invalid_argument for an unknown structure or field.
    Bytes Report(std::string_view structName, Fields fields, std::string_view tailField = {},
                 const Bytes& tail = {}) const;

    // tst_read_memory_addr_report_struct (types 114, 156): token, address,
    // length = data size, buf = data.
    Bytes MemoryRead(uint8_t token, uint32_t address, const Bytes& data) const;
    // tst_gv_return (types 99, 102): token, size, data.
    Bytes VariableReturn(uint8_t token, const Bytes& data) const;
    // tst_general_query_cmd_ack_report_struct (144).
    Bytes QueryAck(int32_t token, int32_t ackCommandType, int32_t returnCode) const;
    // tst_simple_ack_struct (130).
    Bytes SimpleAck(uint16_t token) const;
    // tst_file_save_report_headerstruct (136).
    Bytes FileSave(int32_t token, int32_t action, int32_t fillDataLength) const;
    // tst_ubdb_response_struct (123): token, command, length = data size, buf = data.
    Bytes UbdbResponse(uint8_t token, uint8_t command, const Bytes& data) const;

    const TargetTypeDB& Db() const { return db_; }

private:
    const TargetTypeDB& db_;
};

class LoopbackTarget : public ModuleThread {
public:
    using Sink = std::function<void(uint8_t type, const Bytes& payload)>;
    using Responder = std::function<void(const TstCommand& command, LoopbackTarget& target)>;
    enum class Delivery { Now, Held, Never };

    // db lays out the commands it receives and the reports it sends.
    LoopbackTarget(const TargetTypeDB& db, Sink sink, uint8_t escapeMode = 0);
    ~LoopbackTarget() override;

    // --- behaviour per command name ---
    void On(const std::string& command, Responder responder);
    void SetDelivery(const std::string& command, Delivery delivery);
    // The answers' token is the command's token plus shift (a wrong token).
    void SetTokenShift(const std::string& command, int shift);
    // General acknowledgement of the command (its own type unless another
    // command name is given) with the return code; token = the command's
    // "token" field (0 when it has none).
    void AnswerWithAck(const std::string& command, int32_t returnCode = 1,
                       const std::string& ackedCommand = "");
    // Memory reads: each request (address, length, token fields) is answered
    // from the memory image that starts at base; bytes outside it read 0.
    void AnswerMemoryReads(const std::string& command, uint32_t base, Bytes memory);
    // Global-variable reads: the variable's value by its id (data.ID of the
    // command); an unknown id answers 0 bytes.
    void AnswerVariables(const std::string& command, std::map<int32_t, Bytes> values);
    // Simple commands: the simple acknowledgement with the command's token.
    void AnswerSimpleAcks(const std::string& command);

    // --- answers (from responders or tests) ---
    // Hands an answer on by the current command's delivery (Now outside a
    // command).
    void Answer(uint8_t type, Bytes payload);
    // Delivers the held answers now, in order, on the calling thread.
    size_t DeliverHeld();
    // Answers go through the target's own thread (Now answers only).
    void SetAnswerThread(bool on);
    // Waits until the answer thread has delivered everything queued.
    void DrainAnswers();

    // The token an answer to command carries (its "token" field plus the
    // command's shift; 0 without the field).
    int64_t AnswerToken(const TstCommand& command) const;
    // A field of the command's payload struct by path; false when absent or
    // outside the received bytes.
    bool Field(const TstCommand& command, std::string_view path, int64_t& value) const;

    const TstReportEncoder& Encoder() const { return encoder_; }

    // --- what arrived ---
    std::vector<TstCommand> Received() const;
    size_t ReceivedCount() const;
    // Set whenever a frame arrives (the test resets it).
    AEvent frameArrived;
    // The escape mode the frames arrive in (the connection's flow-control scheme).
    void SetEscapeMode(uint8_t mode) { escapeMode_ = mode; }
    // SendFrame answers false (a refusing transport) while set.
    void SetRefuse(bool on) { refuse_ = on; }

    // ModuleThread
    bool SendFrame(const unsigned char* bytes, const int* length) override;
    bool WriteSecondChannel(const unsigned char* bytes, const int* length) override;
    int Open(bool, uint8_t) override { return kOpened; }
    void Close() override {}
    void Stop() override {}
    int Run() override { return 0; }

    // Frames that came through the second command pipe.
    std::vector<TstCommand> SecondPipe() const;

private:
    struct Policy {
        Responder responder;
        Delivery delivery = Delivery::Now;
        int tokenShift = 0;
    };
    TstCommand Parse(const unsigned char* bytes, int length) const;
    void AnswerThread();

    const TargetTypeDB& db_;
    TstReportEncoder encoder_;
    Sink sink_;
    std::atomic<uint8_t> escapeMode_;
    std::atomic<bool> refuse_{false};

    mutable std::mutex mutex_;
    std::map<std::string, Policy> policies_;
    std::vector<TstCommand> received_;
    std::vector<TstCommand> secondPipe_;
    std::deque<std::pair<uint8_t, Bytes>> held_;
    Delivery currentDelivery_ = Delivery::Now;

    // The answer thread.
    std::condition_variable queueChanged_;
    std::deque<std::pair<uint8_t, Bytes>> queue_;
    bool threadOn_ = false;
    bool stopping_ = false;
    size_t inFlight_ = 0;
    std::thread thread_;
};

// The sink that decodes answers as live report frames of processor 0.
LoopbackTarget::Sink DecoderSink(TraceDecoder& decoder);
