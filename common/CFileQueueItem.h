#pragma once
// A file the document queues for download from the target after a GDI log
// report: its path on the target, the queue state (0 when queued), the number
// of the record that announced it and a further number from that report.
#include <cstdint>
#include <string>

class CFileQueueItem {
public:
    CFileQueueItem() = default;
    virtual ~CFileQueueItem() = default;

    std::string path;
    int32_t state = 0;
    int32_t record = 0;
    int32_t value = 0;
};
