#pragma once
// Queued record streams of the relay link and of queued dumps: the primary
// queue carries 32-bit words in which several logical frame queues are
// interleaved; header words (upper half 0xE5CF) switch between them and carry
// side records. FrameQueueSet takes the word stream apart and keeps one
// FrameQueue per logical queue; each FrameQueue cuts its bytes into whole
// frames: trace frames go to the frame splitter, frames of the 0x60 kind to
// the QBR output, side records to the RAZE output.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// Queued record header: u16 payload length, u8 queue id, i8 kind.
constexpr int kQueuedRecordHeaderSize = 4;
enum QueuedRecordKind : int8_t {
    kQueuedData = 0,
    kQueuedLoss = 1,
    kQueuedErrorCount = 6,
    kQueuedBufferOverflow = 16,
    kQueuedTime = -2,
    kQueuedPtdStartA = -3,
    kQueuedPtdStartB = -4,
};

// The count of an error-count (6) or buffer-overflow (16) record; false when
// the record carries none to act on (too short, or an error count of 0xFFFF).
bool QueuedRecordCount(int8_t kind, const uint8_t* payload, int length, uint32_t& count);
// A time record (-2) becomes the time stamped on the records decoded next.
void ApplyQueuedRecordTime(const uint8_t* payload, int length);

// Outputs: trace frames (owner, bytes, length), RAZE and QBR (context,
// bytes, length), diagnostics (0, text, 0).
using QueueTraceOutput = void (*)(void* owner, const uint8_t* bytes, int length);
using QueueSideOutput = void (*)(void* context, const uint8_t* bytes, int length);
using QueueDiagnostic = void (*)(int zero, const char* text, int zero2);

class FrameQueue {
public:
    static constexpr int kCapacity = 65536;

    FrameQueue(uint32_t id, void* owner, QueueTraceOutput trace, void* qbrContext, QueueSideOutput qbr,
               QueueDiagnostic diagnostic);
    // Appends what fits and parses it. accepted: bytes taken; completed: a
    // frame completed in this call; error: the parser met an error.
    void Feed(const uint8_t* bytes, int count, int* accepted, bool* completed, bool* error);
    // Empties the queue; returns the bytes it held.
    int Clear();
    int Fill() const { return fill_; }
    uint32_t Id() const { return id_; }

private:
    void Parse(int from, bool* completed, bool* error);
    void EmitUnit();
    void Diagnostic(const char* format, ...);
    void WordByte(uint8_t b);

    uint32_t id_;
    std::unique_ptr<uint8_t[]> buffer_;
    int fill_ = 0;
    int unitStart_ = 0;     // first byte not yet emitted
    int completedEnd_ = -1; // end of a completed frame waiting to be emitted
    uint8_t completedKind_ = 0;
    uint8_t kind_ = 0;
    int state_ = 0;
    uint32_t length_ = 0;
    uint32_t remaining_ = 0;
    uint8_t crc1_ = 0;
    uint8_t crc2_ = 0;
    int extra_ = 0;
    uint32_t sum_ = 0;
    int sumBytes_ = 0;
    int wordBytes_ = 0;
    uint8_t wordLow_ = 0;
    void* owner_;
    QueueTraceOutput trace_;
    void* qbrContext_;
    QueueSideOutput qbr_;
    QueueDiagnostic diagnostic_;
};

class FrameQueueSet {
public:
    enum ProcessResult { kWordTaken = 0, kQueueFull = 3, kQueueError = 4 };

    FrameQueueSet();
    FrameQueueSet(void* owner, void* razeContext, void* qbrContext, QueueTraceOutput trace,
                  QueueSideOutput raze, QueueSideOutput qbr, QueueDiagnostic diagnostic);
    ~FrameQueueSet();
    FrameQueueSet(const FrameQueueSet&) = delete;
    FrameQueueSet& operator=(const FrameQueueSet&) = delete;

    void SetOutputs(void* owner, void* razeContext, void* qbrContext, QueueTraceOutput trace,
                    QueueSideOutput raze, QueueSideOutput qbr, QueueDiagnostic diagnostic = nullptr);
    int ProcessWord(uint32_t word);
    int ClearAllQueues();
    void DeleteQueues();
    // Header type 0-7 of a header word, -1 for a data word.
    static int ClassifyHeader(uint32_t word);

    uint32_t CurrentQueueId() const { return queueId_; }
    size_t QueueCount() const { return queues_.size(); }
    const FrameQueue* Queue(uint32_t id) const;

private:
    FrameQueue& QueueFor(uint32_t id);
    void StartSide(int state, const uint8_t* first, int n);
    void Diagnostic(const char* text);

    int sideLength_ = 0; // L, in bytes
    bool idFromNextWord_ = false;
    int state_ = 14;
    uint32_t queueId_ = 0;
    std::vector<uint32_t> stack_;
    int sideLeft_ = 0;
    std::map<uint32_t, std::unique_ptr<FrameQueue>> queues_;
    std::vector<uint8_t> side_;
    void* owner_ = nullptr;
    void* razeContext_ = nullptr;
    void* qbrContext_ = nullptr;
    QueueTraceOutput trace_ = nullptr;
    QueueSideOutput raze_ = nullptr;
    QueueSideOutput qbr_ = nullptr;
    QueueDiagnostic diagnostic_ = nullptr;
};

// Turns the primary queue's records into words for a FrameQueueSet, as both
// feeders (the relay module and the queued-dump replay) do. Frames it makes
// up itself (loss, error count, buffer overflow) go to `insert`, the same
// place the trace frames go.
class PrimaryQueueFeeder {
public:
    PrimaryQueueFeeder(FrameQueueSet& set, void* owner, QueueTraceOutput insert);
    void Feed(int8_t kind, const uint8_t* payload, int length);
    void Reset();
    size_t Leftover() const { return pending_.size(); }

private:
    void FeedData(const uint8_t* payload, int length);
    void Insert(const uint8_t* frame, int length);

    FrameQueueSet& set_;
    void* owner_;
    QueueTraceOutput insert_;
    std::vector<uint8_t> pending_; // fewer than four bytes between records
    std::vector<uint8_t> work_;
    uint32_t skip_ = 0;
    bool marker_ = false;
};
