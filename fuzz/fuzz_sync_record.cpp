// "SYNC" records from the hub and from other views: the parser, the hub's
// header check, and a rebuilt record that must parse back to the same items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "CSyncSwitch.h"

namespace {
struct NullOwner : SyncRecordOwner {
    int OnSyncRecord(size_t length, const uint8_t* record) override {
        SyncToken_Struct token;
        CSyncSwitch::ParseBuffer(token, length, record);
        return 1;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SyncToken_Struct token;
    CSyncSwitch::ParseBuffer(token, size, data);
    if (token.items.size() > 255)
        std::abort(); // a count byte cannot promise more
    // What was taken writes and reads back the same (types 1..12 only).
    SyncToken_Struct written;
    written.header = token.header;
    for (const auto& [type, value] : token.items) {
        if (type <= 12)
            written.Insert(type, type == 5 || type == 9 ? value : value & 0xFFFFFFFFu);
    }
    std::vector<uint8_t> buffer(CSyncSwitch::kBufferBytes);
    size_t length = 0;
    CSyncSwitch::BuildBuffer(written, length, buffer.data());
    if (length > buffer.size())
        std::abort();
    SyncToken_Struct back;
    CSyncSwitch::ParseBuffer(back, length, buffer.data());
    if (back.header != written.header || back.items.size() != written.items.size())
        std::abort();
    NullOwner owner;
    CSyncSwitch sync;
    sync.SetOwner(&owner);
    sync.OnHubData(size, data);
    return 0;
}
