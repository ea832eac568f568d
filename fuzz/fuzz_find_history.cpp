// The find history of the workspace file on arbitrary bytes: reading never
// crashes or allocates from an unchecked count, keeps at most eleven
// non-empty texts the writer can store, and what it kept writes and reads
// back to the same list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FindHistory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    FindHistoryList list;
    ReadHistory(in, list);
    if (list.size() > kFindHistoryKept)
        std::abort();
    for (const std::string& text : list) {
        if (text.empty() || text.size() >= 1024)
            std::abort();
    }
    std::vector<uint8_t> bytes;
    ByteWriter out(&bytes);
    if (!WriteHistory(out, list))
        std::abort();
    ByteReader again(bytes);
    FindHistoryList back;
    if (!ReadHistory(again, back).Ok() || back != list || !again.AtEnd())
        std::abort();
    return 0;
}
