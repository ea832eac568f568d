#pragma once
// Whether logs can be saved under a base path ("<base>_<n>.lmg", as the
// quick save and auto save name them). The probe creates a file of its own,
// exclusively, and removes it again; a file that is already there (a user's
// log of that name) is never opened, truncated or deleted.
#include <string>

// First number tried: the probe's file is "<base>_10000.lmg", or the next
// free number when that name is taken.
inline constexpr int kLogPathProbeFirstNumber = 10000;
// How many numbers are tried before the probe gives up.
inline constexpr int kLogPathProbeAttempts = 1000;

// True when a new file could be created under the base path (and was removed).
bool ProbeLogPathWritable(const std::string& base);
