/*
 * Cuts the data of a large log into units and gives each its byte range and its first and last
 * frame number. The scan takes one of three ways: it assembles Tarsk jobs, reads frame numbers
 * stored at fixed distances, or counts frames from the records' counters. The counter way starts
 * from the frame number and counter in the header, which the walk back can first move to the start
 * of the raw data. Choosing a unit puts its frame number and counter into the header in their
 * place. The functions share the file's position: the walk back begins wherever the caller left
 * it.
 */
#include "McuSplitScan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ByteStream.h"
#include "RazeTarskJobs.h"

namespace {
bool SplitReadU32At(FILE* file, int64_t at, uint32_t& value) {
    uint8_t bytes[4];
    if (fseeko(file, at, SEEK_SET) != 0 || std::fread(bytes, 1, 4, file) != 4)
        return false;
    value = LoadLe32(bytes);
    return true;
}

// The bytes of a record up to the end of its counter (id, then the counter
// or, with the old clock, counter and frame length): a shorter record holds
// no counter to read.
constexpr uint32_t kSplitCounterRecordBytes = 8;

// A record's counter and, with the old clock, its frame length (the wrap).
void SplitCounterOf(const uint8_t* record, const HeaderInfo& info, uint32_t& counter, uint64_t& wrap) {
    // The old clock packs a 16-bit counter and its own wrap into the four bytes that otherwise
    // hold one 32-bit counter, whose wrap comes from the header.
    if (info.oldClock) {
        counter = LoadLe16(record + 4);
        wrap = LoadLe16(record + 6);
    } else {
        counter = LoadLe32(record + 4);
        wrap = info.clockWrap;
    }
}

// Chunks of whole records of [from, from + bytes), each read once.
template <typename PerChunk>
void SplitForEachChunk(FILE* file, int64_t from, int64_t bytes, uint32_t recordSize, int64_t chunkBytes,
                       PerChunk perChunk) {
    // Rounded down to whole records but at least one, so no record is split between chunks: 100
    // bytes with 12-byte records read 96 at a time. recordSize must not be 0; the callers rule
    // that out.
    const int64_t perRead = std::max<int64_t>(chunkBytes / recordSize, 1) * recordSize;
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min(perRead, std::max<int64_t>(bytes, 0))));
    if (fseeko(file, from, SEEK_SET) != 0)
        return;
    for (int64_t done = 0; done < bytes;) {
        const int64_t want = std::min(perRead, bytes - done);
        const size_t got = std::fread(chunk.data(), 1, static_cast<size_t>(want), file);
        // A record cut short is never handed on. After the last whole record the leftover bytes
        // give 0 records, which also ends the loop.
        const size_t records = got / recordSize;
        if (records == 0)
            return;
        perChunk(chunk.data(), records, from + done);
        done += static_cast<int64_t>(records) * recordSize;
        if (got < static_cast<size_t>(want))
            return;
    }
}
} // namespace

int64_t McuSplitUnitBytes(const std::string& unitSizeText, std::string& error) {
    // atoi takes the leading number and ignores what follows, so "10 MB" counts as 10 KB, 10240
    // bytes.
    const int64_t kb = std::atoi(unitSizeText.c_str());
    if (kb <= 0) {
        error = kSplitInvalidUnitSizeText;
        return 0;
    }
    return kb * 1024;
}

int64_t McuSplitRecordsPerUnit(int64_t unitBytes, uint32_t jobSize) {
    if (jobSize == 0)
        return 0;
    // With at least two records, the first and last record of a full unit differ, which the
    // counter scan relies on: 1024-byte units of 1000-byte records hold 2, not 1.
    return std::max<int64_t>(unitBytes / jobSize, 2);
}

namespace {
void McuSplitTarsk(FILE* file, const HeaderInfo& info, int64_t dataStart, int64_t dataEnd, int64_t unitBytes,
                   std::vector<SplitUnitInfo>& units, std::string& error) {
    std::vector<uint8_t> payload(info.jobSize);
    if (fseeko(file, dataStart, SEEK_SET) != 0)
        return;
    RazeRecordSource source(file, dataStart);
    uint32_t lastFrame = 0;
    bool hasFirst = false;
    SplitUnitInfo unit;
    unit.start = dataStart;
    for (;;) {
        const TarskJobResult job = AssembleTarskJob(source, dataEnd, info, payload.data(), [](uint32_t) {}, error);
        if (job != TarskJobResult::Complete) {
            // A failed job drops the unit still being filled; the units already pushed stay. Any
            // other incomplete result is the end of the data, and the unit is closed below.
            if (job == TarskJobResult::Failed)
                return;
            break;
        }
        if (info.hasTimeStamp && info.timeStampOffset + 4u <= info.jobSize)
            lastFrame = LoadLe32(payload.data() + info.timeStampOffset);
        if (!hasFirst) {
            unit.firstFrameNo = lastFrame;
            hasFirst = true;
        }
        const int64_t position = source.Position();
        // The job that passes the size still belongs to the unit, so full units run over
        // unitBytes. With 1024 bytes from position 0 and jobs ending at 600 and 1100, the unit is
        // 0 to 1100 and the next one starts at 1100.
        if (position > unit.start + unitBytes) {
            unit.lastFrameNo = lastFrame;
            unit.end = position;
            units.push_back(unit);
            unit = SplitUnitInfo{};
            unit.start = position;
            hasFirst = false;
        }
    }
    // Bytes after the last cut become a unit only if a whole job was assembled from them.
    if (hasFirst) {
        unit.lastFrameNo = lastFrame;
        unit.end = dataEnd;
        units.push_back(unit);
    }
}
} // namespace

std::vector<SplitUnitInfo> McuSplitScan(FILE* file, const HeaderInfo& info, int64_t dataStart, int64_t dataEnd,
                                        int64_t unitBytes, std::string& error, int64_t chunkBytes) {
    std::vector<SplitUnitInfo> units;
    const uint32_t size = info.jobSize;
    const int64_t n = McuSplitRecordsPerUnit(unitBytes, size);
    if (n == 0) {
        error = kSplitInvalidUnitSizeText;
        return units;
    }
    if (!file || unitBytes <= 0 || dataEnd <= dataStart)
        return units;
    if (info.tarsk) {
        McuSplitTarsk(file, info, dataStart, dataEnd, unitBytes, units, error);
    } else if (info.hasFrameNo) {
        const int64_t offset = info.frameNoOffset;
        // a and b point at the frame number fields of a unit's first and last record, not at the
        // records. With dataStart 512, offset 4, size 16 and n 3, a is 516 and b is 548; the unit
        // is 512 to 560 and the next a is 564.
        int64_t a = dataStart + offset;
        int64_t b = a + (n - 1) * size;
        while (b < dataEnd) {
            SplitUnitInfo unit;
            if (!SplitReadU32At(file, a, unit.firstFrameNo) || !SplitReadU32At(file, b, unit.lastFrameNo))
                break;
            unit.start = a - offset;
            // A last record cut short ends with the data.
            unit.end = std::min(b + size - offset, dataEnd);
            units.push_back(unit);
            a = b + size;
            b = a + (n - 1) * size;
        }
        // The rest is too short for a full unit. Its last frame number is taken from the final
        // size bytes of the data, which form a record when the data ends on a record boundary.
        if (a < dataEnd) {
            SplitUnitInfo unit;
            if (SplitReadU32At(file, a, unit.firstFrameNo) &&
                SplitReadU32At(file, dataEnd - size + offset, unit.lastFrameNo)) {
                unit.start = a - offset;
                unit.end = dataEnd;
                units.push_back(unit);
            }
        }
    } else if (size < kSplitCounterRecordBytes) {
        error = kSplitInvalidUnitSizeText;
    } else {
        // f is the running frame number, c the counter value at which that frame began, r the
        // counter ticks per frame. k numbers the records across chunks, so a unit may span
        // several.
        uint32_t f = info.firstFrameNo;
        uint64_t c = info.frameCounter;
        const uint64_t r = info.timeStampRatio;
        int64_t k = 0;
        bool begun = false;
        SplitUnitInfo unit;
        SplitForEachChunk(file, dataStart, dataEnd - dataStart, size, chunkBytes,
                          [&](const uint8_t* records, size_t count, int64_t at) {
                              for (size_t i = 0; i < count; ++i, ++k) {
                                  uint32_t o = 0;
                                  uint64_t w = 0;
                                  SplitCounterOf(records + i * size, info, o, w);
                                  if (r != 0) {
                                      // A counter below c has wrapped, so one wrap is added. With
                                      // c 900, o 100, w 1000 and r 50, d is 200: f rises by 4 and
                                      // c goes to 1100, then 100.
                                      const uint64_t d = o >= c ? o - c : o + w - c;
                                      f += static_cast<uint32_t>(d / r);
                                      // c moves by whole frames, not to o, so the remainder
                                      // carries over. With r 100 and c 0, a counter of 250 adds 2
                                      // frames and leaves c at 200; a following 310 then adds the
                                      // third.
                                      c = c + r * (d / r);
                                      // A wrap of 0 leaves the counter as it is.
                                      if (w != 0)
                                          c %= w;
                                  } else if (o >= c) {
                                      f += 1;
                                  }
                                  const int64_t position = at + static_cast<int64_t>(i) * size;
                                  if (k % n == 0) {
                                      // Stores the frame number together with the frame's own
                                      // counter c. With a ratio set, counting again from this pair
                                      // finds less than one frame up to this record, so its number
                                      // comes out the same.
                                      unit = SplitUnitInfo{position, 0, f, 0, static_cast<uint32_t>(c)};
                                      begun = true;
                                  }
                                  if (k % n == n - 1) {
                                      unit.lastFrameNo = f;
                                      unit.end = position + size;
                                      units.push_back(unit);
                                      begun = false;
                                  }
                              }
                          });
        // A unit begun but not filled takes everything up to dataEnd, including the bytes of a cut
        // record.
        if (begun) {
            unit.lastFrameNo = f;
            unit.end = dataEnd;
            units.push_back(unit);
        }
    }
    fseeko(file, dataStart, SEEK_SET);
    return units;
}

std::string McuSplitUnitText(const SplitUnitInfo& unit) {
    // Shown as signed: a first frame number walked back below 0 has wrapped to 4294967295 and
    // reads as -1.
    return std::to_string(static_cast<int32_t>(unit.firstFrameNo)) + " ~ " +
           std::to_string(static_cast<int32_t>(unit.lastFrameNo));
}

void McuSplitWalkBack(FILE* file, HeaderInfo& info, int64_t checkpoint, int64_t chunkBytes) {
    const uint32_t size = info.jobSize;
    const uint64_t ratio = info.timeStampRatio;
    // The size check also protects the chunk reader's division and the counter read from bytes 4
    // to 7.
    if (!file || checkpoint <= 512 || size < kSplitCounterRecordBytes || ratio == 0)
        return;
    const int64_t from = ftello(file);
    if (from < 0)
        return;
    int64_t c = info.frameCounter;
    uint32_t p = info.frameCounter;
    SplitForEachChunk(file, from, checkpoint - 512, size, chunkBytes,
                      [&](const uint8_t* records, size_t count, int64_t) {
                          for (size_t i = count; i-- > 0;) {
                              uint32_t o = 0;
                              uint64_t w = 0;
                              SplitCounterOf(records + i * size, info, o, w);
                              // p is the counter of the record handled just before, which follows
                              // this one within a chunk. A larger o therefore lies before a wrap
                              // and is taken one wrap lower: p 100, o 900 and w 1000 give -100.
                              const int64_t d = o > p ? static_cast<int64_t>(o) - static_cast<int64_t>(w) : o;
                              if (c > d) {
                                  // Rounds up, so c ends at or below the record's counter. With c
                                  // 100, d -100 and ratio 50, k is 4 and c becomes -100, which the
                                  // wrap of 1000 brings back to 900.
                                  const int64_t k = (c - d + static_cast<int64_t>(ratio) - 1) / static_cast<int64_t>(ratio);
                                  info.firstFrameNo -= static_cast<uint32_t>(k);
                                  c -= k * static_cast<int64_t>(ratio);
                                  // Brought back up by whole wraps in one step (as
                                  // many additions as the ratio allows would take
                                  // ratio / wrap steps a record); a wrap of 0
                                  // cannot bring it up.
                                  if (w != 0 && c < 0) {
                                      c %= static_cast<int64_t>(w);
                                      if (c < 0)
                                          c += static_cast<int64_t>(w);
                                  }
                              }
                              p = o;
                          }
                      });
    info.frameCounter = static_cast<uint32_t>(c);
}

void McuSplitChoose(bool wholeFile, int selected, const std::vector<SplitUnitInfo>& units, HeaderInfo& info,
                    int64_t& start, int64_t& end) {
    // Without a valid selection, start, end and the header keep the caller's values.
    if (wholeFile || selected < 0 || static_cast<size_t>(selected) >= units.size())
        return;
    const SplitUnitInfo& unit = units[static_cast<size_t>(selected)];
    start = unit.start;
    end = unit.end;
    // Both belong together as the start of frame counting. Units from Tarsk jobs or stored frame
    // numbers carry a counter of 0.
    info.firstFrameNo = unit.firstFrameNo;
    info.frameCounter = unit.counter;
}
