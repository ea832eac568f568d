/*
 * Turns sync tokens into byte records and back, and carries those records between the owner frame
 * and the hub. Outgoing, Send builds one record in the shared m_pBuffer, gives it to the owner and
 * then, once Register has succeeded, to the hub. Incoming, OnHubData checks only the header and
 * passes the bytes on to the owner; ParseBuffer is the separate step that decodes them. The hub's
 * socket name is cached in m_hWndHub by Register and dropped by Unregister or by a failed
 * registration.
 */
#include "CSyncSwitch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ByteStream.h"
#include "PeerTransport.h"

namespace {
// The value bytes of an item type (two words for the local time and the
// load-analysis time).
size_t ValueBytes(int32_t type) {
    return type == SyncToken_Struct::kLocalTime || type == SyncToken_Struct::kQbitTime ? 8 : 4;
}
constexpr int32_t kLastWrittenType = 12;
// Reading accepts more types than writing: 13 to 16 are kept by ParseBuffer but left out when such
// a token is built into a record again.
constexpr int32_t kLastKeptType = 16;
constexpr size_t kItemHead = 5; // L and the type
} // namespace

CSyncSwitch::CSyncSwitch() : m_pBuffer(new uint8_t[kBufferBytes]()) {}

CSyncSwitch::~CSyncSwitch() = default;

void CSyncSwitch::BuildBuffer(const SyncToken_Struct& token, size_t& length, uint8_t* buffer) {
    // The buffer is reused, so bytes of an earlier, longer record must not remain behind this one.
    std::memset(buffer, 0, kBufferBytes);
    StoreLe32(buffer, kMagic);
    StoreLe32(buffer + 4, static_cast<uint32_t>(token.header));
    // Taken before the filter below, so it can exceed the items present; ParseBuffer therefore
    // also stops at the end of the bytes.
    buffer[8] = static_cast<uint8_t>(token.items.size());
    size_t p = kHeaderBytes;
    for (const auto& [type, value] : token.items) {
        if (type < 1 || type > kLastWrittenType)
            continue;
        const size_t n = ValueBytes(type);
        if (p + kItemHead + n > kBufferBytes)
            break; // never past the buffer
        // L leaves out its own byte: a 4-byte value gives L = 8 and moves p by 9, an 8-byte value
        // gives L = 12 and moves it by 13.
        buffer[p] = static_cast<uint8_t>(4 + n);
        StoreLe32(buffer + p + 1, static_cast<uint32_t>(type));
        if (n == 8)
            StoreLe64(buffer + p + kItemHead, value);
        else
            StoreLe32(buffer + p + kItemHead, static_cast<uint32_t>(value));
        p += kItemHead + n;
    }
    length = p;
}

void CSyncSwitch::ParseBuffer(SyncToken_Struct& token, size_t length, const uint8_t* buffer) {
    token.header = 0;
    token.items.clear();
    if (!buffer || length < kHeaderBytes)
        return;
    // A length of 2000 is cut to 1024 here, and every later bound uses the size of the copy.
    const std::vector<uint8_t> copy(buffer, buffer + std::min(length, kBufferBytes));
    ByteReader header(copy);
    if (header.U32() != kMagic)
        return;
    token.header = header.I32();
    const int count = header.U8();
    size_t p = kHeaderBytes;
    for (int i = 0; i < count; ++i) {
        if (p >= copy.size())
            break;
        const size_t l = copy[p];
        if (p + 1 + l > copy.size())
            break; // the items read so far are used
        // An item too short to hold a type is stepped over by its length, as is one of an unknown
        // type.
        if (l >= 4) {
            ByteReader item(copy.data() + p + 1, l);
            const int32_t type = item.I32();
            if (type >= 1 && type <= kLastKeptType) {
                // The value's width comes from L, not from the type: L = 8 gives 4 bytes, L = 4
                // gives the value 0, and bytes beyond eight are ignored.
                const size_t n = std::min<size_t>(l - 4, 8);
                uint64_t value = 0;
                for (size_t b = 0; b < n; ++b)
                    value |= static_cast<uint64_t>(copy[p + kItemHead + b]) << (8 * b);
                token.Insert(type, value);
            }
        }
        p += l + 1;
    }
}

int CSyncSwitch::SendLocal(size_t length, const uint8_t* buffer) {
    return m_hWndOwner ? m_hWndOwner->OnSyncRecord(length, buffer) : 0;
}

bool CSyncSwitch::SendHubRecord(uint32_t dwData, const uint8_t* data, size_t size, uint32_t* result) {
    PeerSendOptions options;
    options.peerUid = hubOptions_.peerUid;
    std::vector<uint32_t> answers;
    const std::vector<PeerRecord> records{PeerRecord{dwData, std::vector<uint8_t>(data, data + size)}};
    if (!SendPeerRecords(m_hWndHub, records, hubOptions_.timeoutMs, &answers, nullptr, options) ||
        answers.empty())
        return false;
    // Written only on success; callers that need no answer pass null.
    if (result)
        *result = answers.front();
    return true;
}

uint32_t CSyncSwitch::SendToHub(size_t length, const uint8_t* buffer) {
    if (m_hWndHub.empty())
        return 0;
    uint32_t result = 0;
    return SendHubRecord(kHubRecord, buffer, length, &result) ? result : 0;
}

int64_t CSyncSwitch::Send(const SyncToken_Struct& token) {
    size_t length = 0;
    BuildBuffer(token, length, m_pBuffer.get());
    // The owner is served first, and m_pBuffer must keep this record until the hub has had it too.
    const int local = SendLocal(length, m_pBuffer.get());
    if (!m_bRegistered)
        return local;
    return SendToHub(length, m_pBuffer.get());
}

bool CSyncSwitch::Register(const std::string& name) {
    if (m_hWndHub.empty())
        m_hWndHub = FindPeer(kHubClassName, hubOptions_.folder);
    if (m_hWndHub.empty())
        return false;
    uint8_t block[kNameBlockBytes] = {};
    // Copying at most 511 bytes into the zeroed block keeps a terminating zero.
    std::memcpy(block, name.data(), std::min(name.size(), kNameBlockBytes - 1));
    if (!SendHubRecord(kHubRegister, block, sizeof block, nullptr)) {
        m_hWndHub.clear(); // gone: looked up again next time
        return false;
    }
    m_bRegistered = true;
    return true;
}

bool CSyncSwitch::Unregister() {
    if (m_hWndHub.empty())
        return false;
    // Must precede the clear, since sending uses m_hWndHub. The outcome is ignored: a hub that no
    // longer answers is forgotten as well.
    SendHubRecord(kHubUnregister, nullptr, 0, nullptr);
    m_hWndHub.clear();
    m_bRegistered = false;
    return true;
}

void CSyncSwitch::Show(const char* text) const {
    if (hubOptions_.showMessage)
        hubOptions_.showMessage(text);
}

int CSyncSwitch::OnHubData(size_t length, const uint8_t* buffer) {
    ByteReader header(buffer, buffer ? length : 0);
    const uint32_t magic = header.U32();
    const int32_t version = header.I32();
    // The count is read only so that Ok() fails for a record shorter than the 9-byte header.
    header.U8();
    if (!header.Ok() || magic != kMagic) {
        Show(kWrongHeaderText);
        return 0;
    }
    if (version > kVersion) {
        Show(kNewerVersionText);
        return 0;
    }
    return SendLocal(length, buffer);
}

std::string HubRegistrationName(const std::tm& t) {
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024/01.
    std::snprintf(text, sizeof text, "%02hu:%02hu:%02hu %04hu/%02hu/%02hu", static_cast<unsigned short>(t.tm_hour),
                  static_cast<unsigned short>(t.tm_min), static_cast<unsigned short>(t.tm_sec),
                  static_cast<unsigned short>(t.tm_year + 1900), static_cast<unsigned short>(t.tm_mon + 1),
                  static_cast<unsigned short>(t.tm_mday));
    return text;
}
