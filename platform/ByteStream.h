#pragma once
// The one little-endian reader/writer pair shared by every byte format.
// The reader is bounds-checked: a read past the end sets the failure flag,
// yields zeros and never touches memory outside the buffer. A failed reader
// stays failed, so a parser may read a whole record and check once.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
    explicit ByteReader(std::string_view bytes) : ByteReader(bytes.data(), bytes.size()) {}
    explicit ByteReader(const std::vector<uint8_t>& bytes) : ByteReader(bytes.data(), bytes.size()) {}

    bool Ok() const { return !failed_; }
    bool Failed() const { return failed_; }
    void Fail() { failed_ = true; }
    size_t Position() const { return pos_; }
    size_t Size() const { return size_; }
    size_t Remaining() const { return failed_ ? 0 : size_ - pos_; }
    bool AtEnd() const { return pos_ >= size_; }
    const uint8_t* Data() const { return data_; }
    const uint8_t* Current() const { return data_ + pos_; }

    // True when n more bytes are present; fails the reader otherwise.
    bool Need(size_t n) {
        if (failed_ || n > size_ - pos_) {
            failed_ = true;
            return false;
        }
        return true;
    }

    uint8_t U8() {
        if (!Need(1))
            return 0;
        return data_[pos_++];
    }
    uint16_t U16() { return static_cast<uint16_t>(Le(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Le(4)); }
    uint64_t U64() { return Le(8); }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int64_t I64() { return static_cast<int64_t>(U64()); }
    float F32() {
        uint32_t v = U32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    double F64() {
        uint64_t v = U64();
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    // Copies n bytes; on a short buffer fails and zero-fills the destination.
    bool Bytes(void* dst, size_t n) {
        if (!Need(n)) {
            if (n)
                std::memset(dst, 0, n);
            return false;
        }
        if (n)
            std::memcpy(dst, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    // A view of the next n bytes (empty and failed when fewer remain).
    std::string_view View(size_t n) {
        if (!Need(n))
            return {};
        std::string_view v(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return v;
    }
    bool Skip(size_t n) {
        if (!Need(n))
            return false;
        pos_ += n;
        return true;
    }
    bool Seek(size_t pos) {
        if (failed_ || pos > size_) {
            failed_ = true;
            return false;
        }
        pos_ = pos;
        return true;
    }

private:
    uint64_t Le(size_t n) {
        if (!Need(n))
            return 0;
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= static_cast<uint64_t>(data_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool failed_ = false;
};

class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(std::vector<uint8_t>* out) : out_(out) {}
    // Writes into capacity bytes at data (held by the caller) instead of a
    // vector, with no growth check of a vector per field: Size() counts every
    // byte written; bytes that do not fit are dropped and Overflowed() tells
    // it, so that the caller can grow its buffer to Size() and write again.
    // Buffer() is not for this mode.
    ByteWriter(uint8_t* data, size_t capacity) : out_(nullptr), begin_(data), cur_(data), end_(data + capacity) {}
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    void U8(uint8_t v) {
        if (out_)
            out_->push_back(v);
        else
            Put(&v, 1);
    }
    void U16(uint16_t v) { Le(v, 2); }
    void U32(uint32_t v) { Le(v, 4); }
    void U64(uint64_t v) { Le(v, 8); }
    void I8(int8_t v) { U8(static_cast<uint8_t>(v)); }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
    void F32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void F64(double d) {
        uint64_t v;
        std::memcpy(&v, &d, 8);
        U64(v);
    }
    void Bytes(const void* src, size_t n) { Put(src, n); }
    void Bytes(std::string_view s) { Bytes(s.data(), s.size()); }
    void Zeros(size_t n) {
        if (out_) {
            out_->insert(out_->end(), n, 0);
        } else if (n <= static_cast<size_t>(end_ - cur_)) {
            if (n)
                std::memset(cur_, 0, n);
            cur_ += n;
        } else {
            dropped_ += n;
        }
    }
    // n bytes for the caller to fill, or null when they do not fit (fixed
    // mode: counted as dropped). Lets a record of known size be written
    // through a local pointer instead of one append per field.
    uint8_t* Claim(size_t n) {
        if (out_) {
            const size_t at = out_->size();
            out_->resize(at + n);
            return out_->data() + at;
        }
        if (n > static_cast<size_t>(end_ - cur_)) {
            dropped_ += n;
            return nullptr;
        }
        uint8_t* at = cur_;
        cur_ += n;
        return at;
    }
    // Overwrites 4 bytes at an earlier position (for back-patched lengths).
    void PatchU32(size_t pos, uint32_t v) {
        uint8_t* p;
        if (out_) {
            p = out_->data() + pos;
        } else {
            if (pos > static_cast<size_t>(cur_ - begin_) || static_cast<size_t>(cur_ - begin_) - pos < 4)
                return;
            p = begin_ + pos;
        }
        for (size_t i = 0; i < 4; ++i)
            p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    size_t Size() const { return out_ ? out_->size() : static_cast<size_t>(cur_ - begin_) + dropped_; }
    // Bytes were dropped for want of room (fixed-buffer mode only).
    bool Overflowed() const { return dropped_ != 0; }
    std::vector<uint8_t>& Buffer() { return out_ ? *out_ : own_; }
    const std::vector<uint8_t>& Buffer() const { return out_ ? *out_ : own_; }

private:
    // One append per field, not one per byte.
    void Le(uint64_t v, size_t n) {
        uint8_t b[8];
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(b, &v, sizeof b);
        } else {
            for (size_t i = 0; i < n; ++i)
                b[i] = static_cast<uint8_t>(v >> (8 * i));
        }
        Put(b, n);
    }
    void Put(const void* src, size_t n) {
        const auto* p = static_cast<const uint8_t*>(src);
        if (out_) {
            out_->insert(out_->end(), p, p + n);
        } else if (n <= static_cast<size_t>(end_ - cur_)) {
            if (n)
                std::memcpy(cur_, p, n);
            cur_ += n;
        } else {
            dropped_ += n;
        }
    }

    std::vector<uint8_t> own_;
    std::vector<uint8_t>* out_ = &own_;
    // Fixed-buffer mode (out_ null).
    uint8_t* begin_ = nullptr;
    uint8_t* cur_ = nullptr;
    uint8_t* end_ = nullptr;
    size_t dropped_ = 0;
};

// Little-endian loads and stores on raw memory (the caller has checked the bounds).
inline uint16_t LoadLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t LoadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t LoadLe64(const uint8_t* p) {
    return static_cast<uint64_t>(LoadLe32(p)) | (static_cast<uint64_t>(LoadLe32(p + 4)) << 32);
}
inline void StoreLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreLe64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
