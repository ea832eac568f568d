/*
 * Turns the numbered markers into the bytes of a marker file and back, with the file functions as
 * thin shells around the two in-memory ones, so the layout is known to Encode and Decode alone.
 */
#include "McuMarkerFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "ByteStream.h"

namespace {
constexpr size_t kSlamCountBytes = 4;
constexpr size_t kSlamPairBytes = 12;
} // namespace

std::vector<uint8_t> EncodeMarkerFile(const McuMarkerList& markers) {
    std::vector<uint8_t> out;
    out.reserve(kSlamCountBytes + kSlamPairBytes * markers.markers.size());
    ByteWriter writer(&out);
    writer.I32(static_cast<int32_t>(markers.markers.size()));
    for (const auto& [number, time] : markers.markers) {
        writer.I32(number);
        writer.U64(time);
    }
    return out;
}

void DecodeMarkerFile(const uint8_t* data, size_t size, McuMarkerList& markers) {
    markers.Clear();
    if (!data || size < kSlamCountBytes)
        return;
    ByteReader in(data, size);
    const int32_t count = in.I32();
    const size_t present = in.Remaining() / kSlamPairBytes;
    // The smaller of the two counts wins: 45 bytes that claim 5 markers have 41 left after the
    // count, so 41 / 12 = 3 pairs are read and the last 5 bytes ignored.
    const size_t n = count < 0 ? present : std::min(static_cast<size_t>(count), present);
    for (size_t i = 0; i < n; ++i) {
        // Read into a local first: as two arguments of one call, number and time could be read in
        // either order.
        const int32_t number = in.I32();
        markers.markers.emplace(number, in.U64());
    }
}

bool WriteMarkerFile(const std::string& path, const McuMarkerList& markers) {
    const std::vector<uint8_t> bytes = EncodeMarkerFile(markers);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The bytes sit in the stream's buffer until it closes: a full disk
    // shows only then.
    out.close();
    return !out.fail();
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
    // Cuts at the last dot: "a.b.log" gives "a.b.slam".
    const size_t dot = logFileName.rfind('.');
    return (dot == std::string::npos ? logFileName : logFileName.substr(0, dot)) + ".slam";
}
