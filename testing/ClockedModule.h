#pragma once
// A transport module with no link: the test hands it received chunks and
// sets the clock its dump index reads.
#include <cstdint>
#include <string>
#include <vector>

#include "ModuleThread.h"

class ClockedModule : public ModuleThread {
public:
    void Stop() override {}
    int Run() override { return 0; }
    bool SendFrame(const unsigned char*, const int*) override { return true; }
    int Open(bool, uint8_t) override { return kOpened; }
    void Close() override {}
    bool Chunk(const uint8_t* bytes, size_t n, FileTime t) {
        now = t;
        return HandReceivedChunk(bytes, n);
    }
    bool Chunk(const std::string& s, FileTime t) {
        return Chunk(reinterpret_cast<const uint8_t*>(s.data()), s.size(), t);
    }
    bool Chunk(const std::vector<uint8_t>& b, FileTime t) { return Chunk(b.data(), b.size(), t); }
    FileTime now = 0;

protected:
    FileTime DumpClock() const override { return now; }
};
