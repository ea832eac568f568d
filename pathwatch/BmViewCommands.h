#pragma once
// The list view's commands without a window: Go To's bound and check, and
// "Save to Text ..." / "Save All to Text...".
#include <cstdint>
#include <string>
#include <vector>

#include "BmSharedData.h"

inline constexpr char kBmNoSelectionText[] = "No items were selected.";
inline constexpr char kBmCannotCreateText[] = "Can't create file.";

// The upper bound (exclusive) of Go To's number. The number is a record
// index: the view of all records takes its rows, a result view the log's
// record count (its rows are fewer than the indices they show).
int BmGotoBound(int module, int rows, int logRecords);
// True when 0 <= value < bound; otherwise message is
// "Error: The index is between 0 ~ %d." with bound - 1.
bool BmGotoCheck(int value, int bound, std::string& message);

// Writes the rows at positions (in the order given) of module, one
// "%d\t%s\t%s\t%s\n" line each; positions without a readable record are
// skipped. False with message "Can't create file." when the file cannot be
// made, "No items were selected." for an empty list (nothing is written).
bool BmSaveRowsToText(const BM_DLL_Shared_Data_T& shared, int module, const std::vector<int64_t>& positions,
                      const std::string& path, std::string& message);
// The same for positions 0 .. rows - 1, without a list of them (a capture
// may hold a hundred million rows).
bool BmSaveAllRowsToText(const BM_DLL_Shared_Data_T& shared, int module, int64_t rows, const std::string& path,
                         std::string& message);
