#pragma once
// A temporary stdio file for the table tests: what a table writes is read
// back as bytes, and hand-made bytes are put in for a table to read.
#include <cstdint>
#include <cstdio>
#include <vector>

class ScratchFile {
public:
    ScratchFile() : f_(std::tmpfile()) {}
    ~ScratchFile() {
        if (f_)
            std::fclose(f_);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    FILE* File() { return f_; }
    // Everything in the file; the position is left at its start.
    std::vector<uint8_t> Bytes() {
        std::vector<uint8_t> out;
        std::fflush(f_);
        std::rewind(f_);
        for (int c; (c = std::fgetc(f_)) != EOF;)
            out.push_back(static_cast<uint8_t>(c));
        std::rewind(f_);
        return out;
    }
    // Appends bytes and goes back to the start.
    void Put(const std::vector<uint8_t>& bytes) {
        std::fseek(f_, 0, SEEK_END);
        std::fwrite(bytes.data(), 1, bytes.size(), f_);
        std::rewind(f_);
    }

private:
    FILE* f_;
};
