// Lmgcap's log reader and the extraction loop on hostile logs. Every input
// keeps the template log's database block (decoding one from random bytes
// would stop every run at the first step); what follows it is patched:
//   byte 0  template (bit 0: frame-stored), bit 1 pcapng output;
//   byte 1  extractor (index into the option table);
//   byte 2  cuts the log after the block to that many 256ths (255: whole);
//   then 3-byte patches (16-bit offset after the block, value).
// The log is read from memory (a memfd named by its /proc path). The reader
// opens it (a damaged one throws LmgFileEx or answers false), walks up to
// 2,000 PS records and hands the packet records to the extractor.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LmgFile.h"
#include "LogBuilder.h"
#include "LumbrixTran.h"
#include "PacketCapture.h"
#include "PacketLogFixture.h"
#include "Sap.h"

using namespace lmgcap;

namespace {

using Image = std::vector<uint8_t>;

std::string Ipv4(uint16_t id, const std::string& payload) {
    std::string p(20, '\0');
    p[0] = 0x45;
    const size_t total = 20 + payload.size();
    p[2] = static_cast<char>(total >> 8);
    p[3] = static_cast<char>(total);
    p[4] = static_cast<char>(id >> 8);
    p[5] = static_cast<char>(id);
    p[8] = 64;
    p[9] = 17;
    return p + payload;
}

// A log of records for several extractors: plain packets of the data-path
// messages, SNDCP units, a GPD list and a Wi-Fi frame.
Image MakeTemplate(bool frameStored, size_t& blockEnd) {
    LumbrixTran engine;
    if (!FillPacketTestDatabase(engine))
        return {};
    const std::string sn = std::string("\x25\x00\x09", 3);
    struct R {
        const char* message;
        std::string peer;
        std::string local;
        uint32_t sap;
    };
    const R records[] = {
        {"MSG_ID_PS_DATA_IND", PacketPeerBuffer(Ipv4(1, "generic"), 4), "", 0},
        {"MSG_ID_PS_DATA_REQ", PacketPeerBuffer(Ipv4(2, "ratdm"), 0), "", kPacketTestSapRatdmTcpip},
        {"MSG_ID_LLSND_UNITDATA_REQ", PacketPeerBuffer(sn + Ipv4(3, "sndcp")), "", 0},
        {"MSG_ID_GRR_DATA_IND",
         PacketPeerBuffer(std::string("\x43\xC0\x00", 3) + sn + Ipv4(4, "llc") + "FCS"), "", 0},
        {"MSG_ID_TST_R8_DL_PKT_SINGLE_GPD_IND",
         std::string("\x02\x00\x01\x00\x04\x00"
                     "desc",
                     10),
         "", 0},
        {"MSG_ID_TCPIP_WNDRV_DATA_IND", PacketPeerBuffer(Ipv4(5, "wifi"), 16), std::string(18, '\x02'), 0},
        {"MSG_ID_RLC_AM_DATA_IND", PacketPeerBuffer(Ipv4(6, "rlc")), "", 0},
    };
    std::vector<PS_Trc_Prim> ps;
    uint32_t frame = 1000;
    if (!frameStored)
        ps.push_back(PacketTestTrace(frame, 134418816000000000ull));
    for (const R& r : records) {
        ps.push_back(PacketTestRecord(engine, r.message, r.peer, r.local, r.sap, frame, 134418816000000000ull,
                                      frameStored));
        frame += 100;
    }
    char path[] = "/tmp/lumbrix-fuzz-lmgcap-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    close(fd);
    LogBuilderOptions options;
    options.frameStored = frameStored;
    TestLogSegment segment;
    segment.ps = ps;
    std::string error;
    Image bytes;
    if (WriteTestLog(engine, path, {segment, segment}, options, {}, &error)) {
        if (FILE* f = std::fopen(path, "rb")) {
            uint8_t buf[65536];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                bytes.insert(bytes.end(), buf, buf + n);
            std::fclose(f);
        }
    }
    std::remove(path);
    // The block ends where the header's magic begins.
    const char* magic = frameStored ? "LDXP" : "LUML";
    const auto at = std::search(bytes.begin(), bytes.end(), magic, magic + 4);
    blockEnd = static_cast<size_t>(at - bytes.begin());
    if (at == bytes.end())
        bytes.clear();
    return bytes;
}

struct Shared {
    Image logs[2];
    size_t blockEnd[2] = {0, 0};
    int fd = -1;
    std::string path;
    FILE* sink = nullptr;
    std::vector<std::string_view> options;
};

Shared& Get() {
    static Shared s = [] {
        Shared s;
        for (int i = 0; i < 2; ++i)
            s.logs[i] = MakeTemplate(i == 1, s.blockEnd[i]);
        s.fd = memfd_create("lmgcap-fuzz", 0);
        s.path = "/proc/self/fd/" + std::to_string(s.fd);
        s.sink = std::fopen("/dev/null", "w");
        s.options = SapOptionNames();
        return s;
    }();
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Shared& s = Get();
    if (size < 3 || s.fd < 0 || !s.sink || s.options.empty())
        return 0;
    const int which = data[0] & 1;
    if (s.logs[which].empty())
        return 0;
    Image log = s.logs[which];
    const size_t block = s.blockEnd[which];
    if (data[2] != 255)
        log.resize(block + (log.size() - block) * data[2] / 256);
    const size_t tail = log.size() - block;
    for (size_t i = 3; i + 3 <= size && tail > 0; i += 3)
        log[block + (data[i] | data[i + 1] << 8) % tail] = data[i + 2];
    if (ftruncate(s.fd, 0) != 0 ||
        pwrite(s.fd, log.data(), log.size(), 0) != static_cast<ssize_t>(log.size()))
        return 0;

    std::unique_ptr<Sap> sap = CreateSap(s.options[data[1] % s.options.size()]);
    sap->SetFlags((data[0] & 2) ? kFlagPcapng : 0);
    try {
        lmgcap::LmgFile reader;
        if (!reader.Open_Lmgcap(s.path))
            return 0;
        CaptureOutput out(s.sink);
        sap->RegisterIds(reader);
        ProcessPacketTimeBase() = PacketTimeBase();
        auto area = std::make_unique<uint8_t[]>(kPeerCopyAreaSize);
        PacketRecord record;
        const int64_t n = std::min<int64_t>(reader.PsRecordCount(), 2000);
        for (int64_t j = 0; j < n; ++j) {
            int category = 0;
            if (reader.GetPsRecordCategory(j, category) && category == 1 &&
                reader.FillPacketRecord(j, record))
                sap->ProcessRecord(record, static_cast<int32_t>(j), area.get(), out);
        }
    } catch (const lmgcap::LmgFile::LmgFileEx&) {
    }
    return 0;
}
