#pragma once
// The flags byte of a service access point (SAP) as the PS filter keeps it,
// and the table of those bytes that the SAP list edits.
//
//   bits 0-2  trace level 0 to 4 (0 off, 1 header, 2 header + local,
//             3 header + peer, 4 header + local + peer)
//   bits 3-5  partial-logging size index n: only the first 16 << n bytes
//   bit 6     partial logging applies to the peer buffer
//   bit 7     partial logging applies to the local parameter
#include <cstdint>
#include <map>

constexpr uint8_t kSapLevelMask = 0x07;
constexpr uint8_t kSapPartialLoggingMask = 0xF8;
constexpr uint8_t kSapPartialSizeMask = 0x38;
constexpr uint8_t kSapPartialPeer = 0x40;
constexpr uint8_t kSapPartialLocal = 0x80;
constexpr int kSapMaxLevel = 4;

// What the partial-logging dialog starts with for a SAP: the two check
// boxes, the size index (-1 selects "All"; the dialog shows index + 1) and
// which check boxes may be used.
struct PartialLoggingChoice {
    bool local = false;
    bool peer = false;
    int sizeIndex = -1;
    bool localAllowed = true;
    bool peerAllowed = true;
    bool operator==(const PartialLoggingChoice&) const = default;
};

// The dialog's starting values for a SAP with this flags byte: the size index
// only when one of the two bits is set; "Local Parameter" not allowed at level
// 3, "Peer Buffer" not allowed at level 2.
PartialLoggingChoice PartialLoggingChoiceFor(uint8_t flags);
// The byte the dialog hands back on OK: 0 for "All" (sizeChoice 0), else the
// two bits and (sizeChoice - 1) in bits 3-5. A size choice outside 0..8 reads
// as "All".
uint8_t PartialLoggingValue(bool local, bool peer, int sizeChoice);
// The number of bytes logged for the size index in bits 3-5 (16 to 2048).
int PartialLoggingBytes(uint8_t flags);

// SAP id -> flags byte. Unknown SAPs read as 0 and are ignored by the setters.
class SapFlagsMap {
public:
    // Records the SAP's flags unless it already has an entry.
    void Add(int32_t sapId, uint8_t flags);
    bool Contains(int32_t sapId) const { return flags_.count(sapId) != 0; }
    // The whole byte; 0 for an unknown SAP.
    uint8_t GetFlags(int32_t sapId) const;
    // flags & 7; 0 for an unknown SAP.
    int GetLevel(int32_t sapId) const;
    // flags & 0xF8; 0 for an unknown SAP.
    uint8_t GetPartialLogging(int32_t sapId) const;
    // Level 0 clears the whole byte (partial logging included); any other level
    // replaces bits 0-2 (level & 7) and keeps the rest.
    void SetLevel(int32_t sapId, int level);
    // Takes bits 3-7 from value and keeps bits 0-2; refused (false) for an
    // unknown SAP or one whose byte is 0.
    bool SetPartialLogging(int32_t sapId, uint8_t value);
    void Clear() { flags_.clear(); }
    const std::map<int32_t, uint8_t>& Map() const { return flags_; }

private:
    std::map<int32_t, uint8_t> flags_;
};
