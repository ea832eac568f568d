/*
 * Maps a descriptor's bytes in the constructor and unmaps them in the destructor; a failure leaves
 * data_ null, so Size() gives 0 and nothing is unmapped.
 */
#include "MappedFile.h"

#include <sys/mman.h>
#include <sys/stat.h>

MappedFile::MappedFile(int fd, size_t length) : size_(length) {
    if (size_ == 0) {
        struct stat st {};
        if (fstat(fd, &st) != 0 || st.st_size <= 0)
            return;
        size_ = static_cast<size_t>(st.st_size);
    }
    void* p = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED)
        data_ = static_cast<const uint8_t*>(p);
}

MappedFile::~MappedFile() {
    if (data_)
        munmap(const_cast<uint8_t*>(data_), size_);
}
