/*
 * Translates between the plug-in's packed 1024-byte blocks and the lists of groups, items and
 * length filters. Reading goes through one forward cursor, so the calls have to follow the order
 * of the fields, and the parser asks for room before each entry it takes. Writing walks the lists
 * in that same order, which alone ties a state byte or a value to its entry, as the setting block
 * carries no names.
 */
#include "L2CoproFilterBlock.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ByteStream.h"
#include "L2CoproPluginApi.h"

namespace {
constexpr size_t kBlock = L2COPRO_FILTER_BLOCK_SIZE;
constexpr size_t kName = L2COPRO_NAME_SIZE;

// Reads forward through the block; every read is checked against its end.
class BlockCursor {
public:
    explicit BlockCursor(const uint8_t* block) : block_(block) {}
    // The reads do not check for themselves, so this has to come first; at_ then stays within
    // kBlock and the unsigned difference cannot wrap.
    bool Fits(size_t bytes) const { return bytes <= kBlock - at_; }
    int32_t Count() {
        const int32_t n = static_cast<int32_t>(LoadLe32(block_ + at_));
        at_ += 4;
        return std::max(n, 0);
    }
    int32_t I32() {
        const int32_t v = static_cast<int32_t>(LoadLe32(block_ + at_));
        at_ += 4;
        return v;
    }
    uint8_t U8() { return block_[at_++]; }
    std::string Name() {
        const char* text = reinterpret_cast<const char*>(block_ + at_);
        at_ += kName;
        // A name that fills all 32 bytes without a NUL is taken whole.
        return std::string(text, strnlen(text, kName));
    }

private:
    const uint8_t* block_;
    size_t at_ = 0;
};
} // namespace

bool ParseL2CoproFilterInfo(const uint8_t* block, std::vector<L2CoproFilterGroup>& groups,
                            std::vector<L2CoproLengthFilter>& lengthFilters) {
    groups.clear();
    lengthFilters.clear();
    BlockCursor in(block);
    if (!in.Fits(4))
        return false;
    const int32_t groupCount = in.Count();
    for (int32_t g = 0; g < groupCount; ++g) {
        if (!in.Fits(kName + 4))
            return false;
        L2CoproFilterGroup group;
        group.name = in.Name();
        const int32_t itemCount = in.Count();
        for (int32_t i = 0; i < itemCount; ++i) {
            if (!in.Fits(kName + 1)) {
                // The cut group is kept with the items read so far. A single group has room for 29
                // items: (1024 - 4 - 36) / 33.
                groups.push_back(std::move(group));
                return false;
            }
            L2CoproFilterItem item;
            item.name = in.Name();
            item.state = in.U8();
            group.items.push_back(std::move(item));
        }
        groups.push_back(std::move(group));
    }
    if (!in.Fits(4))
        return false;
    int32_t count = in.Count();
    // Compared before the cap, so a count of 12 is still reported after it becomes 10.
    const bool tooMany = count > L2COPRO_MAX_LENGTH_FILTERS;
    count = std::min(count, L2COPRO_MAX_LENGTH_FILTERS);
    for (int32_t i = 0; i < count && in.Fits(kName + 12); ++i) {
        L2CoproLengthFilter filter;
        filter.name = in.Name();
        filter.value = in.I32();
        filter.minimum = in.I32();
        filter.maximum = in.I32();
        lengthFilters.push_back(std::move(filter));
    }
    return tooMany;
}

void BuildL2CoproFilterSetting(const std::vector<L2CoproFilterGroup>& groups,
                               const std::vector<L2CoproLengthFilter>& lengthFilters, uint8_t* block) {
    std::memset(block, 0, kBlock);
    size_t at = 0;
    for (const L2CoproFilterGroup& group : groups)
        for (const L2CoproFilterItem& item : group.items)
            if (at < kBlock)
                block[at++] = item.state ? 1 : 0;
    for (const L2CoproLengthFilter& filter : lengthFilters) {
        // After 1022 state bytes only 2 are left, too few for a value.
        if (kBlock - at < 4)
            break;
        StoreLe32(block + at, static_cast<uint32_t>(filter.value));
        at += 4;
    }
}
