#pragma once
// The field walk shared by the LCD and layer headers (internal to the
// decoder): a header starts with its 16-bit length L counted from its first
// byte; the fields follow in order. The memory form stops before a field at
// or past L (success) or cut by L (failure); the file form reads a field
// whole whenever L exceeds its offset and fails on a short read.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "ByteStream.h"

namespace gdi_detail {

enum class Step { Read, Stop, Fail };

class MemoryHeaderFields {
public:
    explicit MemoryHeaderFields(ByteReader& reader) : r_(reader), start_(reader.Position()) {}

    bool Begin() {
        length_ = r_.U16();
        return r_.Ok();
    }
    uint32_t Length() const { return length_; }
    Step Field(uint32_t offset, uint32_t size, uint32_t& value) {
        if (length_ <= offset)
            return Step::Stop;
        if (length_ < offset + size)
            return Step::Fail;
        value = 0;
        for (uint32_t i = 0; i < size; ++i)
            value |= static_cast<uint32_t>(r_.U8()) << (8 * i);
        return r_.Ok() ? Step::Read : Step::Fail;
    }
    // After the last field: on to offset L when L lies further.
    bool Finish() {
        const size_t at = r_.Position() - start_;
        if (length_ > at)
            r_.Skip(length_ - at);
        return r_.Ok();
    }

private:
    ByteReader& r_;
    size_t start_;
    uint32_t length_ = 0;
};

class FileHeaderFields {
public:
    explicit FileHeaderFields(FILE* file) : file_(file) {}

    bool Begin() {
        uint8_t b[2];
        if (!file_ || std::fread(b, 1, 2, file_) != 2)
            return false;
        length_ = LoadLe16(b);
        at_ = 2;
        return true;
    }
    uint32_t Length() const { return length_; }
    Step Field(uint32_t offset, uint32_t size, uint32_t& value) {
        if (length_ <= offset)
            return Step::Stop;
        uint8_t b[4] = {0, 0, 0, 0};
        if (std::fread(b, 1, size, file_) != size)
            return Step::Fail;
        at_ += size;
        value = LoadLe32(b);
        return Step::Read;
    }
    // Trailing bytes up to L are read and dropped; a short file fails.
    bool Finish() {
        uint8_t drop[256];
        while (at_ < length_) {
            const size_t n = std::min<size_t>(sizeof drop, length_ - at_);
            if (std::fread(drop, 1, n, file_) != n)
                return false;
            at_ += n;
        }
        return true;
    }

private:
    FILE* file_;
    uint32_t length_ = 0;
    uint64_t at_ = 0;
};

// Runs the fields of a header through a walker: next(offset, size, store)
// reads one field and hands it to store; the walk ends with Done().
template <class Fields> class HeaderWalk {
public:
    explicit HeaderWalk(Fields& fields) : f_(fields) {}

    // Reads the field when the walk goes on; false once it has ended.
    template <class Store> bool Next(uint32_t offset, uint32_t size, Store store) {
        if (step_ != Step::Read)
            return false;
        uint32_t value = 0;
        step_ = f_.Field(offset, size, value);
        if (step_ != Step::Read)
            return false;
        store(value);
        return true;
    }
    // The result: failure when a field failed, else the skip to L.
    bool Done() { return step_ != Step::Fail && f_.Finish(); }

private:
    Fields& f_;
    Step step_ = Step::Read;
};

} // namespace gdi_detail
