#pragma once
// DbReadBuffer: the data of the last successful dbreadtobuf (a record of the
// target's user database), which getfldvalfromdbreadbuf reads fields from in
// the target layout. One for the library; a Tcl thread empties it when it
// starts, and dbreadtobuf replaces it.
#include <cstdint>
#include <mutex>
#include <vector>

class DbReadBuffer {
public:
    static DbReadBuffer& Instance();

    // A copy of the data.
    std::vector<uint8_t> Data() const;
    void Replace(std::vector<uint8_t> data);
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<uint8_t> data_;
};
