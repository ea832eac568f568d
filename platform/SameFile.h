#pragma once
// Whether two paths name one file: the same device and inode, however they
// are spelled (relative, through a symbolic link, a hard link). A program
// that writes an output beside its input checks this before it opens the
// output for writing: truncating the input it reads (or has mapped) would
// lose it.
#include <string>

// True when both paths exist and name the same file.
bool IsSameFile(const std::string& a, const std::string& b);
