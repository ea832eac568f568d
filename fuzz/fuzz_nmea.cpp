// Bytes of a GPS port: line assembly, classification and the detail lines;
// also the kernel's device-change notices of the port watch.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DeviceChangeNotifier.h"
#include "GpsReceiver.h"

namespace {
void Keep(const PS_Trc_Prim& record, void* context) {
    std::vector<std::string> lines;
    const std::string sentence(reinterpret_cast<const char*>(record.localParam.get()), record.localLen - 1u);
    FormatNmeaSentence(sentence, lines);
    *static_cast<size_t*>(context) += lines.size();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    size_t lines = 0;
    NmeaLineReader reader;
    reader.SetOutputs(&Keep, &lines, nullptr);
    reader.Reset();
    // Two chunks, split where the first byte says.
    const size_t split = size ? data[0] % (size + 1) : 0;
    reader.Feed(bytes, split);
    reader.Feed(bytes + split, size - split);
    std::vector<std::string> out;
    FormatNmeaSentence(std::string_view(bytes, size), out);
    ClassifyNmeaSentence(std::string_view(bytes, size));
    DeviceChangeNotifier::IsPortNotice(bytes, size);
    return 0;
}
