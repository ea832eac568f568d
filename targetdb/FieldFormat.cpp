#include "FieldFormat.h"

#include <atomic>
#include <utility>

#include "TypedValue.h"

namespace {

// One processor's published tables. Each entry is read on its own by the
// decoders (the byte order for every field), so they are plain atomics.
struct PublishedTables {
    std::atomic<int32_t> byteOrder{0};
    std::atomic<int32_t> dataSize[9] = {};
    std::atomic<int32_t> dataAlign[10] = {};
    std::atomic<int32_t> enumSettings[2] = {};
};

PublishedTables& Published(int processor) {
    static PublishedTables tables[2];
    return tables[processor == 1 ? 1 : 0];
}

} // namespace

BasicTypeTables BasicTypeTables::Defaults() {
    BasicTypeTables t;
    const int32_t sizes[9] = {1, 2, 4, 4, 8, 4, 8, 8, 4};
    for (int i = 0; i < 9; ++i)
        t.I_DataSize[i] = sizes[i];
    t.I_DataAlign[0] = 1;
    t.I_DataAlign[1] = 2;
    for (int i = 2; i < 10; ++i)
        t.I_DataAlign[i] = 4;
    t.I_Enum[0] = 0;
    t.I_Enum[1] = 8;
    t.byteOrder = 0;
    return t;
}

BasicTypeTables GetPublishedBasicTypes(int processor) {
    const PublishedTables& p = Published(processor);
    BasicTypeTables t;
    t.byteOrder = p.byteOrder.load(std::memory_order_relaxed);
    for (int i = 0; i < 9; ++i)
        t.I_DataSize[i] = p.dataSize[i].load(std::memory_order_relaxed);
    for (int i = 0; i < 10; ++i)
        t.I_DataAlign[i] = p.dataAlign[i].load(std::memory_order_relaxed);
    for (int i = 0; i < 2; ++i)
        t.I_Enum[i] = p.enumSettings[i].load(std::memory_order_relaxed);
    return t;
}

void PublishBasicTypes(int processor, const BasicTypeTables& t) {
    if (processor != 0 && processor != 1)
        return;
    PublishedTables& p = Published(processor);
    for (int i = 0; i < 9; ++i)
        p.dataSize[i].store(t.I_DataSize[i], std::memory_order_relaxed);
    for (int i = 0; i < 10; ++i)
        p.dataAlign[i].store(t.I_DataAlign[i], std::memory_order_relaxed);
    for (int i = 0; i < 2; ++i)
        p.enumSettings[i].store(t.I_Enum[i], std::memory_order_relaxed);
    p.byteOrder.store(t.byteOrder, std::memory_order_release);
}

int32_t PublishedByteOrder() {
    return Published(0).byteOrder.load(std::memory_order_acquire);
}

FieldFormat::FieldFormat(int kind, char processor) {
    if (kind < 0 || kind > 9)
        return;
    static constexpr uint32_t kTypeBits[5] = {kChar, kShort, kInt, kLong, kLongLong};
    const int t = kind % 5;
    const PublishedTables& p = Published(processor == 1 ? 1 : 0);
    flags = kTypeBits[t] | (kind >= 5 ? kUnsigned : 0u);
    byteSize = p.dataSize[t].load(std::memory_order_relaxed);
    alignment = static_cast<int8_t>(p.dataAlign[t].load(std::memory_order_relaxed));
}

FieldFormat::FieldFormat(const TypedValue& value, char processor) : FieldFormat(value.kind, processor) {}

int32_t FieldFormat::GetDimension(int32_t i) const {
    const auto index = static_cast<uint32_t>(i);
    if (index >= dimensions.size())
        return -1;
    return dimensions[index];
}

void FieldFormat::GetDeclaratorSuffix(std::string& text) const {
    text.clear();
    text.append(GetPointerLevel(), '*');
    const unsigned count = GetDimensionCount();
    for (unsigned i = 0; i < count; ++i) {
        text += '[';
        text += std::to_string(GetDimension(static_cast<int32_t>(i)));
        text += ']';
    }
}

namespace {
// The byte size divided by a dimension or product; the arithmetic is done in
// 64 bits so that a hostile record (INT32_MIN / -1) cannot overflow.
int32_t DivideSize(int32_t size, int32_t divisor) {
    if (divisor == 0)
        divisor = 1;
    return static_cast<int32_t>(static_cast<int64_t>(size) / divisor);
}
} // namespace

int FieldFormat::GetKind() const {
    static constexpr int kKinds[12] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 8, 9, 11}; // bits 17..28
    const uint32_t typeBits = flags & 0x1FFE0000u;
    if (typeBits == 0 || (typeBits & (typeBits - 1)) != 0)
        return 12;
    for (int bit = 17; bit <= 28; ++bit)
        if (typeBits == (1u << bit))
            return kKinds[bit - 17];
    return 12;
}

void FieldFormat::DropFirstDimension() {
    const unsigned count = GetDimensionCount();
    if (count == 0)
        return;
    flags = (flags & ~kDimensionCountMask) | ((count - 1) << 4);
    if (dimensions.empty())
        return; // a record whose count bits and list disagree: nothing to divide by
    byteSize = DivideSize(byteSize, dimensions.front());
    dimensions.erase(dimensions.begin());
}

void FieldFormat::DropAllDimensions() {
    uint32_t product = 1; // wraps like the 32-bit product it stands for
    for (int32_t d : dimensions)
        product *= static_cast<uint32_t>(d);
    byteSize = DivideSize(byteSize, static_cast<int32_t>(product));
    dimensions.clear();
    flags &= ~kDimensionCountMask;
}

void FieldFormat::SetDimensions(std::vector<int32_t> dims) {
    const auto count = static_cast<uint32_t>(dims.size() > 15 ? 15 : dims.size());
    dimensions = std::move(dims);
    flags = (flags & ~kDimensionCountMask) | (count << 4);
}
