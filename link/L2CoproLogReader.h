#pragma once
// The layer-2 coprocessor log (".l2g") that a queued dump replay writes
// beside the dump (QueuedReplay), and the interface of its readers.
//
// File layout, little-endian:
//   0  "L2CP"
//   4  u32 version (2; readers accept up to 2)
//   8  u64 position of the index; 0 until the writer closes the file
//   16 records: queue id (1 byte), then one unit of an L2CoproQueue
//   index: u32 record count n, n x u64 record file position,
//          value index (SegmentedArray<KeyValue32>: record number, value),
//          time index (SegmentedArray<KeyValue64>: record number, 0, FILETIME)
//
// The auxiliary-log reader implements L2CoproLogReader; ReadL2gFileIndex is
// the shared parse of the header and the index that its OpenL2gFile runs.
#include <cstdint>
#include <string>

#include "SegmentedArray.h"

constexpr char kL2gMagic[4] = {'L', '2', 'C', 'P'};
constexpr uint32_t kL2gVersion = 2;
constexpr int kL2gHeaderSize = 16;

// The texts OpenL2gFile reports.
constexpr const char* kL2gWrongHeaderText = "The file header is wrong.";
constexpr const char* kL2gNewerVersionText = "Please use the latest Lumbrix to parse the file.";
constexpr const char* kL2gParseFailedText = "Parse L2Coprocessor log file failed.";

// The header and index of one .l2g file.
struct L2gFileIndex {
    uint32_t version = 0;
    uint64_t indexPosition = 0;
    SegmentedArray<uint64_t> recordPositions;
    SegmentedArray<KeyValue32> valueChanges;
    SegmentedArray<KeyValue64> timeChanges;

    L2gFileIndex();
};

// Reads the header and the index of the file at path. False with one of the
// three texts above in `error`: a wrong magic, a version above 2, or a file
// that ends (or whose index position or counts point) outside its bytes.
// Memory grows only with the bytes present.
bool ReadL2gFileIndex(const std::string& path, L2gFileIndex& index, std::string& error);

// A reader of .l2g files.
class L2CoproLogReader {
public:
    virtual ~L2CoproLogReader() = default;
    // Opens the file at path: checks the magic and the version, reads the
    // index position, the record positions and the two indexes. False (after
    // reporting one of the texts above) when the file cannot be used.
    virtual bool OpenL2gFile(const std::string& path) = 0;
};
