#pragma once
// Asks the system to back the whole 2 MiB stretches of a large array with
// huge pages: filling a job array of hundreds of megabytes then takes a page
// fault every 2 MiB instead of every 4 KiB. Pages not yet touched stay
// unused either way. Only an advice: where the system has no huge pages
// nothing changes. Any thread.
#include <cstddef>

void AdviseHugePages(const void* data, size_t bytes);
