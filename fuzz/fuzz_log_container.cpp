// The log container reader on hostile logs. The first byte picks the form:
//   bit 0 clear: the rest of the input follows the database block of an
//                empty database (header, extension table, segments, info
//                block all from the input);
//   bit 0 set:   a complete reference log (two saved segments of records,
//                comments), "LDXP" when bit 1 is set, damaged by the input:
//                pairs of (16-bit offset, byte) overwrite it, and a first
//                16-bit value, when below the log's size, cuts it off there.
// The log is opened as the document opens it (database block, header,
// extension table, every saved segment, comment list); an opened log's
// records are read back. Nothing may crash, hang or allocate from an
// unchecked length, and the file must stay as it was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ACriticalSection.h"
#include "ByteStream.h"
#include "DecodedRecords.h"
#include "FuzzLogImage.h"
#include "LogBuilder.h"
#include "LogFileContainer.h"
#include "LoggingDB.h"
#include "LumbrixTran.h"
#include "TempDir.h"

namespace {

std::vector<uint8_t> ToBytesOf(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

const std::string& ScratchPath() {
    static const std::string path = [] {
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(dir) + "/lumbrix-fuzz-log-" + std::to_string(getpid()) + ".lmg";
    }();
    return path;
}

const std::vector<uint8_t>& EmptyDatabaseBlock() {
    static const std::vector<uint8_t> block = [] {
        LumbrixTran engine;
        std::vector<uint8_t> out;
        ByteWriter w(&out);
        if (!engine.WriteDatabaseBlock(w))
            std::abort();
        return out;
    }();
    return block;
}

std::vector<uint8_t> BuildReference(bool frames) {
    LumbrixTran engine;
    LogBuilderOptions options;
    options.frameStored = frames;
    options.codecCopy = {1, 2, 3, 4};
    LogBuilder log(engine, ScratchPath(), options);
    if (!log.Begin())
        std::abort();
    for (uint32_t i = 0; i < 6; ++i) {
        const uint8_t frame[5] = {0x10, 0x20, static_cast<uint8_t>(i), 0x40, 0x50};
        PS_Trc_Prim ps;
        ps.kind = kPsPrimitive;
        ps.msgId = i;
        ps.text = "ps";
        ps.frameType = 0x62;
        ps.SetLocalParam(frame, 5);
        ps.SetRawFrame(frame, 5);
        ps.time = 100 + i;
        log.AddPs(ps);
        SYS_Trace sys;
        sys.text = "sys";
        sys.SetRawFrame(0x64, frame, 3);
        log.AddSys(sys);
        L1_Trace l1;
        l1.text = "l1";
        l1.SetRawBytes(frame, 4);
        log.AddL1(l1);
        InfoText info;
        info.text = "info";
        log.AddInfo(info);
        if (i == 2 && !log.SaveSegment())
            std::abort();
    }
    if (!log.SaveSegment())
        std::abort();
    log.AddComment({1, 5, 2, "comment", "more"});
    if (!log.Finish())
        std::abort();
    return ToBytesOf(ReadWholeFile(ScratchPath()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t form = data[0];
    std::vector<uint8_t> file;
    if ((form & 1) == 0) {
        file = EmptyDatabaseBlock();
        file.insert(file.end(), data + 1, data + size);
    } else {
        static const std::vector<uint8_t> records = BuildReference(false);
        static const std::vector<uint8_t> frames = BuildReference(true);
        file = (form & 2) ? frames : records;
        size_t i = 1;
        if (size >= 3) {
            const size_t cut = LoadLe16(data + 1);
            if (cut < file.size())
                file.resize(cut);
            i = 3;
        }
        for (; i + 3 <= size && !file.empty(); i += 3)
            file[LoadLe16(data + i) % file.size()] = data[i + 2];
    }
    if (!WriteWholeFile(ScratchPath(), std::string(file.begin(), file.end())))
        return 0;

    LumbrixTran engine;
    LoggingDB hub;
    ACriticalSection lock;
    {
        LogFileContainer container(engine, hub, &lock);
        std::vector<LogCommentEntry> comments;
        uint8_t mode = 0;
        if (container.OpenExistingLog(ScratchPath(), {}, &comments, &mode) && !container.FrameStored()) {
            FuzzReadAll<PS_Trc_Prim>(hub.GetPsDB());
            FuzzReadAll<SYS_Trace>(hub.GetSysDB());
            FuzzReadAll<L1_Trace>(hub.GetL1DB());
            std::vector<uint8_t> copy;
            container.ReadCodecCopy(copy);
        }
        int64_t dataPosition = 0;
        FILE* f = std::fopen(ScratchPath().c_str(), "rb");
        if (f) {
            container.FindInfoBlock(f, &dataPosition);
            std::fclose(f);
        }
    }
    if (ReadWholeFile(ScratchPath()) != std::string(file.begin(), file.end()))
        std::abort(); // the opening wrote into the log
    return 0;
}
