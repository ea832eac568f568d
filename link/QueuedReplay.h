#pragma once
// The queued mode of the dump replay: a ".ptd" dump holds the queued records
// of the relay link. Each read turns records into the byte stream the
// splitter expects (the primary queue through a FrameQueueSet) and writes the
// other queues to side files named from the dump path without its extension:
// "%s_raze_%d.bin" (RAZE), ".l2g" (layer-2 coprocessor log), "_Fcore.ptd"
// (secondary queue), "_QBR.cqbr" (QBR frames).
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FrameQueue.h"
#include "L2CoproQueue.h"
#include "RazeFileSet.h"
#include "SegmentedArray.h"

class QueuedReplay {
public:
    static constexpr int kMaxRecordPayload = 300;

    QueuedReplay();
    ~QueuedReplay();
    QueuedReplay(const QueuedReplay&) = delete;
    QueuedReplay& operator=(const QueuedReplay&) = delete;

    bool Open(const std::string& path, bool primaryIsMdarm, bool secondaryEnabled, bool l2CoproEnabled,
              const std::string& l2CoproQueueNames);
    // Places up to maxCount bytes; sets *eof when the dump is exhausted.
    int ReadSome(unsigned char* dest, int maxCount, bool* eof);
    // Closes the dump and completes (or removes, when empty) the side files.
    void Close();

    int32_t PrimaryQueueId() const { return primaryId_; }
    int32_t SecondaryQueueId() const { return secondaryId_; }
    const std::vector<int32_t>& L2CoproQueueIds() const { return l2Ids_; }
    const std::string& Base() const { return base_; }
    int RazeCounter() const { return raze_.Number(); }
    int64_t L2RecordCount() const { return l2Records_; }

    // Outputs of the frame queues and the layer-2 queues.
    static void PutBytes(void* owner, const uint8_t* bytes, int length);
    static void WriteQbr(void* file, const uint8_t* bytes, int length);
    static void WriteQueuedFrame(void* owner, uint32_t queueId, const uint8_t* unit, int length);

private:
    bool ReadRecord(uint8_t header[4], uint8_t* payload);
    void Route(uint8_t queue, int8_t kind, const uint8_t* payload, int length);
    void RouteL2(uint8_t queue, int8_t kind, const uint8_t* payload, int length);
    void CloseSideFiles();

    FILE* file_ = nullptr;
    int64_t lastMegabytes_ = 0;
    bool primaryIsMdarm_ = false, secondaryEnabled_ = false, l2Enabled_ = false;
    int32_t primaryId_ = -1, secondaryId_ = -1;
    std::vector<int32_t> l2Ids_;
    std::string base_;
    RazeFileSet raze_;
    FILE* l2g_ = nullptr;
    FILE* fcore_ = nullptr;
    FILE* qbr_ = nullptr;
    std::map<uint32_t, std::unique_ptr<L2CoproQueue>> l2Queues_;
    int64_t l2Records_ = 0;
    SegmentedArray<uint64_t> l2Positions_;
    SegmentedArray<KeyValue32> l2Values_;
    SegmentedArray<KeyValue64> l2Times_;
    unsigned char* dest_ = nullptr;
    int capacity_ = 0;
    int placed_ = 0;
    std::vector<uint8_t> leftover_;
    FrameQueueSet set_;
    PrimaryQueueFeeder feeder_;
};
