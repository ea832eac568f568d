#pragma once
// A read-only private mapping of an open file from its start: the whole file
// (its size taken with fstat) or the first length bytes. Data() is null when
// the file is empty or cannot be mapped; the mapping ends with the object.
#include <cstddef>
#include <cstdint>

class MappedFile {
public:
    explicit MappedFile(int fd, size_t length = 0);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const uint8_t* Data() const { return data_; }
    size_t Size() const { return data_ ? size_ : 0; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};
