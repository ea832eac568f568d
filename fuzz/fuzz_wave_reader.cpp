// The sound-file reader on hostile files: the input is the whole file. It
// either loads, with no more data than the input holds, or is refused;
// nothing may crash, hang or allocate from an unchecked size. What loads
// must save and load again to the same sound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ByteStream.h"
#include "CWave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    CWave wave;
    if (!wave.Load(in))
        return 0;
    if (wave.GetFormat().blockAlign == 0 || wave.GetDataSize() > size + wave.GetFormat().blockAlign)
        std::abort();
    const std::string image = wave.Save();
    ByteReader again(image);
    CWave back;
    if (!back.Load(again) || back.Save() != image)
        std::abort();
    return 0;
}
