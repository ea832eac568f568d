/*
 * Replays a recorded file of records, each with a four-byte header (16-bit length, queue, kind)
 * and a payload. Open checks the version, reads the configuration text to learn queue numbers by
 * name, and creates the side files. ReadSome then reads records and Route sends each by its queue:
 * to the feeder, whose output returns through PutBytes into the caller's buffer, to a separate
 * file, or to the L2 queues that fill the .l2g file. Close completes the side files and clears the
 * state, and Open calls it first so that one object can replay several files.
 */
#include "QueuedReplay.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "ByteStream.h"
#include "MainFrameMessages.h"
#include "RecordTime.h"

namespace {
// Gives -1 when the size cannot be read. The size tests in CloseSideFiles run after fclose, since
// buffered bytes would not be counted before it.
int64_t FileSize(const std::string& path) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(n);
}

// "name=value,name=value"; entries without '=' are ignored, the first of a name wins.
std::map<std::string, long> ParseConfiguration(const std::string& text) {
    // emplace keeps an existing entry, so "A=3,B,A=5" yields only A = 3. A value that does not
    // start with a number becomes 0.
    std::map<std::string, long> out;
    size_t at = 0;
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos)
            comma = text.size();
        const std::string entry = text.substr(at, comma - at);
        const size_t eq = entry.find('=');
        if (eq != std::string::npos)
            out.emplace(entry.substr(0, eq), std::strtol(entry.c_str() + eq + 1, nullptr, 10));
        at = comma + 1;
    }
    return out;
}
} // namespace

// PutBytes gets this object back as its owner pointer, so the object must stay at one address.
QueuedReplay::QueuedReplay() : feeder_(set_, this, &QueuedReplay::PutBytes) {}

QueuedReplay::~QueuedReplay() {
    Close();
}

// The payload buffer must hold kMaxRecordPayload bytes. False covers the end of the file, a cut
// record and a length over that limit alike; a record of length 0 is valid and leaves the buffer
// untouched.
bool QueuedReplay::ReadRecord(uint8_t header[4], uint8_t* payload) {
    if (!file_ || std::fread(header, 1, 4, file_) != 4)
        return false;
    const int length = LoadLe16(header);
    if (length > kMaxRecordPayload)
        return false;
    return length == 0 ||
           std::fread(payload, 1, static_cast<size_t>(length), file_) == static_cast<size_t>(length);
}

bool QueuedReplay::Open(const std::string& path, bool primaryIsMdarm, bool secondaryEnabled,
                        bool l2CoproEnabled, const std::string& l2CoproQueueNames) {
    Close();
    PostToMainWindow(UM_PARSE_PROGRESS, 0, 0);
    primaryIsMdarm_ = primaryIsMdarm;
    secondaryEnabled_ = secondaryEnabled;
    l2Enabled_ = l2CoproEnabled;
    lastMegabytes_ = 0;
    primaryId_ = secondaryId_ = -1;
    l2Ids_.clear();
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_)
        return false;
    auto fail = [this] {
        std::fclose(file_);
        file_ = nullptr;
        return false;
    };
    uint8_t header[4];
    uint8_t payload[kMaxRecordPayload];
    // The version record.
    if (!ReadRecord(header, payload) || LoadLe16(header) != 8 ||
        static_cast<int8_t>(header[3]) != kQueuedPtdStartB)
        return fail();
    const int32_t major = static_cast<int32_t>(LoadLe32(payload)),
                  minor = static_cast<int32_t>(LoadLe32(payload + 4));
    // Accepts versions up to 1.0: 0.9 and 1.0 pass, 1.1 and 2.0 are refused.
    if (!(major < 1 || (major == 1 && minor <= 0)))
        return fail();
    // Records up to the configuration, then the configuration text.
    std::string config;
    // The first kQueuedPtdStartA record fixes the configuration queue, and later ones of that
    // queue are appended to the text. Records before it are skipped. The first record of another
    // kind or queue after it ends the text.
    int configQueue = -1;
    for (;;) {
        const long long at = ftello(file_);
        if (!ReadRecord(header, payload))
            return fail();
        const int8_t kind = static_cast<int8_t>(header[3]);
        if (kind == kQueuedPtdStartA && (configQueue < 0 || configQueue == header[2])) {
            configQueue = header[2];
            config.append(reinterpret_cast<const char*>(payload), LoadLe16(header));
            continue;
        }
        if (configQueue >= 0) {
            // The record that ended the text is already replay data, so the file goes back to its
            // header for ReadSome to read it again.
            fseeko(file_, at, SEEK_SET);
            break;
        }
    }
    // Going through c_str() cuts the text at its first zero byte, so anything after it is not
    // parsed.
    const auto names = ParseConfiguration(std::string(config.c_str()));
    auto lookup = [&](const std::string& name, int32_t& out) {
        auto it = names.find(name);
        if (it == names.end())
            return false;
        out = static_cast<int32_t>(it->second);
        return true;
    };
    // A name missing from the configuration leaves its id at -1, which no queue byte from 0 to 255
    // can match, so Route never picks that target.
    if (primaryIsMdarm)
        lookup("TRACE_LMU_MDARM", primaryId_);
    if (secondaryEnabled)
        lookup("TRACE_LMU_FCORE4", secondaryId_);
    if (l2CoproEnabled) {
        size_t at = 0;
        while (at <= l2CoproQueueNames.size()) {
            size_t comma = l2CoproQueueNames.find(',', at);
            if (comma == std::string::npos)
                comma = l2CoproQueueNames.size();
            int32_t id;
            // Names the configuration does not list are passed over, so l2Ids_ holds only queues
            // with a known number.
            if (lookup(l2CoproQueueNames.substr(at, comma - at), id))
                l2Ids_.push_back(id);
            at = comma + 1;
        }
    }
    // Side files, named from the dump path without its last four characters.
    base_ = path.size() > 4 ? path.substr(0, path.size() - 4) : path;
    raze_.Open(base_);
    if (l2CoproEnabled) {
        l2g_ = std::fopen((base_ + ".l2g").c_str(), "wb+");
        if (l2g_) {
            // "L2CP", the number 2 and eight zero bytes, which CloseSideFiles replaces with the
            // position of the index.
            uint8_t head[16] = {'L', '2', 'C', 'P'};
            StoreLe32(head + 4, 2);
            std::fwrite(head, 1, sizeof head, l2g_);
        }
    }
    // With a primary queue, the secondary queue's records go to a file of their own. Without one,
    // they go to the feeder and the .cqbr file is opened instead.
    if (primaryIsMdarm && secondaryId_ >= 0)
        fcore_ = std::fopen((base_ + "_Fcore.ptd").c_str(), "wb");
    if (secondaryId_ >= 0 && !primaryIsMdarm) {
        qbr_ = std::fopen((base_ + "_QBR.cqbr").c_str(), "wb");
        if (qbr_) {
            uint8_t head[8] = {'C', 'Q', 'B', 'R'};
            StoreLe32(head + 4, 1);
            std::fwrite(head, 1, sizeof head, qbr_);
        }
    }
    // Must follow the opening of the .cqbr file, because its pointer is handed over here.
    set_.SetOutputs(this, &raze_, qbr_, &QueuedReplay::PutBytes, &RazeFileSet::Output,
                    &QueuedReplay::WriteQbr);
    set_.DeleteQueues();
    return true;
}

void QueuedReplay::PutBytes(void* owner, const uint8_t* bytes, int length) {
    auto* self = static_cast<QueuedReplay*>(owner);
    // What does not fit waits in leftover_ for the next ReadSome: with room for 100 of 250 bytes,
    // 150 are kept. Once something is left over the room is 0, so later bytes queue behind it and
    // the order holds.
    const int room = self->capacity_ - self->placed_;
    const int n = std::max(0, std::min(room, length));
    if (n > 0) {
        std::memcpy(self->dest_ + self->placed_, bytes, static_cast<size_t>(n));
        self->placed_ += n;
    }
    if (n < length)
        self->leftover_.insert(self->leftover_.end(), bytes + n, bytes + length);
}

void QueuedReplay::WriteQbr(void* file, const uint8_t* bytes, int length) {
    auto* f = static_cast<FILE*>(file);
    // The first four bytes of the unit are replaced by a two-byte mark, so a 12-byte unit takes 10
    // bytes in the file.
    if (!f || length < 4)
        return;
    const uint8_t mark[2] = {0xAD, 0xDA};
    std::fwrite(mark, 1, 2, f);
    std::fwrite(bytes + 4, 1, static_cast<size_t>(length - 4), f);
}

void QueuedReplay::WriteQueuedFrame(void* owner, uint32_t queueId, const uint8_t* unit, int length) {
    auto* self = static_cast<QueuedReplay*>(owner);
    if (!self->l2g_ || length < 4)
        return;
    // Taken before the queue byte is written, so the index points at that byte, with the unit
    // right after it. The first unit is at 16, behind the head.
    const long long pos = ftello(self->l2g_);
    const uint8_t id = static_cast<uint8_t>(queueId);
    std::fwrite(&id, 1, 1, self->l2g_);
    std::fwrite(unit, 1, static_cast<size_t>(length), self->l2g_);
    self->l2Positions_.Append(static_cast<uint64_t>(pos));
    const int32_t record = static_cast<int32_t>(self->l2Records_);
    // Tests that the unit's fourth byte is zero. A marker from RouteL2 has its code there (5A A5
    // 00 E1 reads as 0xE100A55A) and so adds no value.
    if (LoadLe32(unit) < 0x1000000u && length >= 8)
        self->l2Values_.AppendIfChanged(record, LoadLe32(unit + 4));
    self->l2Times_.AppendIfChanged(record, RecordTimeOverride.load());
    // Raised last, because both tables above must use this unit's own number, counted from 0.
    ++self->l2Records_;
}

void QueuedReplay::RouteL2(uint8_t queue, int8_t kind, const uint8_t* payload, int length) {
    // Builds an eight-byte unit with the code in its fourth byte and the word behind it. The word
    // carries the queue in its top byte: queue 3 with a count of 5 gives 0x03000005.
    auto marker = [&](uint8_t code, uint32_t word) {
        uint8_t unit[8] = {0x5A, 0xA5, 0x00, code};
        StoreLe32(unit + 4, word);
        WriteQueuedFrame(this, queue, unit, 8);
    };
    const uint32_t q = static_cast<uint32_t>(queue) << 24;
    switch (kind) {
    case kQueuedData: {
        // The queue object is created by the first data record of its queue, and again after a
        // loss or error has cleared the map.
        auto& slot = l2Queues_[queue];
        if (!slot)
            slot = std::make_unique<L2CoproQueue>(queue, this, &QueuedReplay::WriteQueuedFrame);
        slot->Feed(payload, length);
        break;
    }
    case kQueuedLoss:
        // A loss on one queue drops the state of all L2 queues. The marker then shows in the file
        // where this happened.
        l2Queues_.clear();
        marker(0xE1, q);
        break;
    case kQueuedErrorCount:
    case kQueuedBufferOverflow: {
        uint32_t c;
        // When no count can be read from the payload, the queues stay as they are and no marker is
        // written.
        if (!QueuedRecordCount(kind, payload, length, c))
            break;
        l2Queues_.clear();
        marker(kind == kQueuedErrorCount ? 0xE2 : 0xE3, q | c);
        break;
    }
    case kQueuedTime:
        ApplyQueuedRecordTime(payload, length);
        break;
    default:
        break;
    }
}

void QueuedReplay::Route(uint8_t queue, int8_t kind, const uint8_t* payload, int length) {
    // The secondary queue is fed here only while no _Fcore file is open. A queue that matches none
    // of the branches is dropped.
    if (queue == primaryId_ || (queue == secondaryId_ && !fcore_)) {
        feeder_.Feed(kind, payload, length);
    } else if (queue == secondaryId_) {
        // Rebuilds the header in the layout ReadRecord expects, so the file holds the same records
        // as the source, without those of other queues.
        uint8_t header[4];
        StoreLe16(header, static_cast<uint16_t>(length));
        header[2] = queue;
        header[3] = static_cast<uint8_t>(kind);
        std::fwrite(header, 1, 4, fcore_);
        std::fwrite(payload, 1, static_cast<size_t>(length), fcore_);
    } else if (std::find(l2Ids_.begin(), l2Ids_.end(), static_cast<int32_t>(queue)) != l2Ids_.end()) {
        RouteL2(queue, kind, payload, length);
    }
}

int QueuedReplay::ReadSome(unsigned char* dest, int maxCount, bool* eof) {
    dest_ = dest;
    capacity_ = maxCount;
    placed_ = 0;
    // Bytes left from the last call go out first. If they fill the buffer and some still remain,
    // no record is read in this call.
    if (!leftover_.empty()) {
        const int n = std::min(maxCount, static_cast<int>(leftover_.size()));
        std::memcpy(dest, leftover_.data(), static_cast<size_t>(n));
        leftover_.erase(leftover_.begin(), leftover_.begin() + n);
        placed_ = n;
    }
    uint8_t header[4];
    uint8_t payload[kMaxRecordPayload];
    // Read records while room for one more remains (at least one per call).
    while (leftover_.empty() && (placed_ < maxCount - kMaxRecordPayload || placed_ == 0)) {
        // A damaged or cut record ends the replay just as the end of the file does. leftover_ is
        // empty at this point, so no bytes are held back. The flag is only ever set, so the caller
        // must clear it beforehand; bytes already placed are still returned with it.
        if (!ReadRecord(header, payload)) {
            if (file_)
                std::fclose(file_);
            file_ = nullptr;
            *eof = true;
            break;
        }
        Route(header[2], static_cast<int8_t>(header[3]), payload, LoadLe16(header));
        const long long pos = ftello(file_);
        // Whole units of 1048576 bytes: position 3500000 gives 3. Progress is posted only when
        // this number grows, not for every record.
        const int64_t mb = pos >> 20;
        if (mb > lastMegabytes_) {
            lastMegabytes_ = mb;
            PostToMainWindow(UM_PARSE_PROGRESS, 0, static_cast<intptr_t>(mb));
        }
    }
    // The buffer belongs to the caller, so its address is not kept after the call.
    dest_ = nullptr;
    return placed_;
}

void QueuedReplay::CloseSideFiles() {
    raze_.Close(true);
    if (l2g_) {
        // The index starts where the units end: a count, one 64-bit position per unit, then the
        // value and time tables. Its position is written at offset 8 last, after the index itself.
        const long long end = ftello(l2g_);
        uint8_t count[4];
        StoreLe32(count, static_cast<uint32_t>(l2Positions_.Count()));
        std::fwrite(count, 1, 4, l2g_);
        for (int64_t i = 0; i < l2Positions_.Count(); ++i) {
            uint8_t p[8];
            StoreLe64(p, l2Positions_.At(i));
            std::fwrite(p, 1, 8, l2g_);
        }
        l2Values_.WriteToFile(l2g_);
        l2Times_.WriteToFile(l2g_);
        uint8_t at[8];
        StoreLe64(at, static_cast<uint64_t>(end));
        fseeko(l2g_, 8, SEEK_SET);
        std::fwrite(at, 1, 8, l2g_);
        std::fclose(l2g_);
        l2g_ = nullptr;
        // A file without units is removed. Even one unit of the shortest length makes at least 33
        // bytes: 16 head, 5 unit, 4 count and 8 position.
        if (FileSize(base_ + ".l2g") <= 28)
            std::remove((base_ + ".l2g").c_str());
    }
    if (fcore_) {
        std::fclose(fcore_);
        fcore_ = nullptr;
        // This file has no head, so only a size of 0 means nothing was written; the .cqbr file
        // below has an eight-byte one.
        if (FileSize(base_ + "_Fcore.ptd") == 0)
            std::remove((base_ + "_Fcore.ptd").c_str());
    }
    if (qbr_) {
        std::fclose(qbr_);
        qbr_ = nullptr;
        if (FileSize(base_ + "_QBR.cqbr") <= 8)
            std::remove((base_ + "_QBR.cqbr").c_str());
    }
}

void QueuedReplay::Close() {
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    // Must come before the clearing below, because the .l2g index is written from those lists.
    CloseSideFiles();
    // The side files are closed by now, so the set loses its outputs before its queues are
    // deleted.
    set_.SetOutputs(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    set_.DeleteQueues();
    l2Queues_.clear();
    // Unit numbers and positions start again together, since the tables refer to units by number.
    l2Records_ = 0;
    l2Positions_.Clear();
    l2Values_.Clear();
    l2Values_.SetTableCount(0);
    l2Times_.Clear();
    l2Times_.SetTableCount(0);
    leftover_.clear();
    feeder_.Reset();
}
