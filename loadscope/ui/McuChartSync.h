#pragma once
// How the usage charts move the other windows: the timeline job at a time
// goes out as a token (item 6 its frame number, item 9 its start) through
// the synchronisation switch the main program registered, then to the
// shared data's callback.
#include <cstdint>

inline constexpr const char* kMcuSyncNotEnabled = "Sync manager is not enabled.";

// False when no job lies at time (nothing is sent). Without a switch the
// user is told "Sync manager is not enabled.".
bool McuChartSendSyncToken(uint64_t time);
