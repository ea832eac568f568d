/*
 * Packs and unpacks the SAP flags byte and keeps one such byte per SAP. PartialLoggingChoiceFor
 * turns a byte into dialog values, PartialLoggingValue turns the dialog's answer back into bits
 * 3-7, and SetPartialLogging merges those with the stored level.
 */
#include "SapFlagsMap.h"

// For 0x9A, local is set, the size index is 3 and level 2 rules out the peer box.
PartialLoggingChoice PartialLoggingChoiceFor(uint8_t flags) {
    PartialLoggingChoice choice;
    choice.local = (flags & kSapPartialLocal) != 0;
    choice.peer = (flags & kSapPartialPeer) != 0;
    choice.sizeIndex = (choice.local || choice.peer) ? (flags & kSapPartialSizeMask) >> 3 : -1;
    const int level = flags & kSapLevelMask;
    choice.localAllowed = level != 3;
    choice.peerAllowed = level != 2;
    return choice;
}

// Local with size choice 4 gives 0x80 | 0x18 = 0x98, which PartialLoggingBytes reads as 16 << 3 =
// 128.
uint8_t PartialLoggingValue(bool local, bool peer, int sizeChoice) {
    if (sizeChoice <= 0 || sizeChoice > 8)
        return 0;
    return static_cast<uint8_t>((local ? kSapPartialLocal : 0) | (peer ? kSapPartialPeer : 0) |
                                ((sizeChoice - 1) << 3));
}

int PartialLoggingBytes(uint8_t flags) {
    return 16 << ((flags & kSapPartialSizeMask) >> 3);
}

// emplace keeps an existing entry, so the first flags added for a SAP win.
void SapFlagsMap::Add(int32_t sapId, uint8_t flags) {
    flags_.emplace(sapId, flags);
}

uint8_t SapFlagsMap::GetFlags(int32_t sapId) const {
    const auto it = flags_.find(sapId);
    return it == flags_.end() ? 0 : it->second;
}

int SapFlagsMap::GetLevel(int32_t sapId) const {
    return GetFlags(sapId) & kSapLevelMask;
}

uint8_t SapFlagsMap::GetPartialLogging(int32_t sapId) const {
    return GetFlags(sapId) & kSapPartialLoggingMask;
}

void SapFlagsMap::SetLevel(int32_t sapId, int level) {
    const auto it = flags_.find(sapId);
    if (it == flags_.end())
        return;
    if (level == 0)
        it->second = 0;
    else
        it->second = static_cast<uint8_t>((it->second & kSapPartialLoggingMask) | (level & kSapLevelMask));
}

bool SapFlagsMap::SetPartialLogging(int32_t sapId, uint8_t value) {
    const auto it = flags_.find(sapId);
    // A byte of 0 means the SAP is off, so a level has to be set first.
    if (it == flags_.end() || it->second == 0)
        return false;
    it->second = static_cast<uint8_t>((value & kSapPartialLoggingMask) | (it->second & kSapLevelMask));
    return true;
}
