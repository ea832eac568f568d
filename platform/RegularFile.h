#pragma once
// Files the user names (on the command line, in an automation file, in a
// dialog) are read only when they are regular files: opening a FIFO waits
// for a writer and reading a device may never end, which would hold the
// opening thread for good. Both checks here never block.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// True when path names a regular file (after symbolic links); else false and
// *reason (when given) says what it is instead ("<path>: not a regular file
// (a FIFO)", "<path>: No such file or directory").
bool CheckRegularFile(const std::string& path, std::string* reason = nullptr);

// Opens path for reading ("rb") when it is a regular file: the open itself
// cannot block and the kind is checked on the opened file, so nothing can be
// swapped in between. Null with *reason otherwise; *otherKind (when given)
// tells whether path exists but is no regular file (a FIFO, a folder...).
FILE* OpenRegularFile(const std::string& path, std::string* reason = nullptr, bool* otherKind = nullptr);

// Reads exactly n bytes at offset of the open descriptor without moving its
// file position (so threads may read one descriptor at once); retried when
// interrupted or short. False when the file ends first or a read fails.
bool ReadFileAt(int fd, uint64_t offset, void* out, size_t n);
