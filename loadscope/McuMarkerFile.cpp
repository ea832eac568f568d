#include "McuMarkerFile.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {
constexpr size_t kSlamCountBytes = 4;
constexpr size_t kSlamPairBytes = 12;

void SlamPut(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t SlamGet(const uint8_t* data, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | data[i];
    return value;
}
} // namespace

std::vector<uint8_t> EncodeMarkerFile(const McuMarkerList& markers) {
    std::vector<uint8_t> out;
    out.reserve(kSlamCountBytes + kSlamPairBytes * markers.markers.size());
    SlamPut(out, static_cast<uint32_t>(markers.markers.size()), 4);
    for (const auto& [number, time] : markers.markers) {
        SlamPut(out, static_cast<uint32_t>(number), 4);
        SlamPut(out, time, 8);
    }
    return out;
}

void DecodeMarkerFile(const uint8_t* data, size_t size, McuMarkerList& markers) {
    markers.Clear();
    if (!data || size < kSlamCountBytes)
        return;
    const auto count = static_cast<int32_t>(SlamGet(data, 4));
    const size_t present = (size - kSlamCountBytes) / kSlamPairBytes;
    const size_t n = count < 0 ? present : std::min(static_cast<size_t>(count), present);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* pair = data + kSlamCountBytes + kSlamPairBytes * i;
        markers.markers.emplace(static_cast<int32_t>(SlamGet(pair, 4)), SlamGet(pair + 4, 8));
    }
}

bool WriteMarkerFile(const std::string& path, const McuMarkerList& markers) {
    const std::vector<uint8_t> bytes = EncodeMarkerFile(markers);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool ReadMarkerFile(const std::string& path, McuMarkerList& markers) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DecodeMarkerFile(bytes.data(), bytes.size(), markers);
    return true;
}

std::string MarkerFileProposedName(const std::string& logFileName) {
    const size_t dot = logFileName.rfind('.');
    return (dot == std::string::npos ? logFileName : logFileName.substr(0, dot)) + ".slam";
}
