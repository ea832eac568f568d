/*
 * Keeps one constant table of page kinds and answers lookups of pages, title and refresh timer
 * from it. The three lookups share FindKind, which turns a kind number into a table position and
 * rejects numbers outside the table, so each caller only has to choose its own fallback.
 */
#include "EmPageKinds.h"

#include <cstddef>

const std::vector<EmKindEntry>& EmKinds() {
    // Built on the first call and kept until the program ends, so references and pointers into it
    // stay valid. An entry's position must be its kind minus 1, because FindKind indexes by
    // position and never compares the kind field.
    static const std::vector<EmKindEntry> kinds = {
        {1, "Serving Cell", {{"CServingCellPage", 171, "Serving Cell"}}},
        {2, "Neighbor Cell + Serving Cell", {{"CNeighborCellPage", 173, "Neighbor Cell + Serving Cell"}}},
        {3, "Top 10 Power Level", {{"CTopPage", 174, "Top 10 Power Level"}}},
        {4, "Power Level History", {{"CHistoryPage", 175, "Power Level History"}}},
        {5, "CC/MM/RR Information", {{"COthersPage", 172, "CC/MM/RR Information"}}},
        {6, "GPRS TBF Status", {{"CTbfPage", 183, "GPRS TBF Status"}}},
        {7, "GPRS TBF Status", {{"CBlkPage", 245, "(E) GPRS TBF status"}}},
        {8, "GPRS Real Time Graph", {{"CTbfPageNew", 244, "(E) GPRS real time graph"}}},
        {9, "GPRS NAS Layer", {{"CUpperPage", 184, "GPRS NAS Layer"}}},
        {10, "FLC Pool Status", {{"CPsPage", 186, "FLC Pool Status"}}},
        {11, "FLS - PS Statistics II", {{"CPsHistoryPage", 185, "FLC - PS Statistics II"}}},
        {12,
         "3G/IRAT Status",
         {{"CUASBasicPage", 246, "3G Common"},
          {"C3GDedicatedPage", 286, "3G Dedicated"},
          {"C2GCommonPage", 287, "2G Reselect"},
          {"C2GDedicatedPage", 288, "2G Dedicated"}}},
        {13, "Video Telephony", {{"CVTPage", 264, "Video Telephony"}}},
        {14, "Video Telephony (Config)", {{"CVTConfigPage", 265, "Video Telephony (Config)"}}},
        {15, "3G Measurement Parameters", {{"CMeasPage", 285, "3G Measurement Parameters"}}},
        {16, "UMAC/URLC Status", {{"CUMACStatusPage", 306, "UMAC Status"}, {"CURLCStatusPage", 307, "URLC Status"}}},
    };
    return kinds;
}

namespace {
const EmKindEntry* FindKind(int kind) {
    const auto& kinds = EmKinds();
    // The range test comes before the subtraction and cast: kind 0 would otherwise turn into a
    // huge index.
    if (kind < 1 || kind > static_cast<int>(kinds.size()))
        return nullptr;
    return &kinds[static_cast<size_t>(kind - 1)];
}
} // namespace

const std::vector<EmPageEntry>& EmPagesOfKind(int kind) {
    // The function returns a reference, so the empty list has to outlive the call.
    static const std::vector<EmPageEntry> none;
    const EmKindEntry* k = FindKind(kind);
    return k ? k->pages : none;
}

const char* EmKindTitle(int kind) {
    const EmKindEntry* k = FindKind(kind);
    return k ? k->windowTitle : "";
}

int EmRefreshTimerOfKind(int kind) {
    // Unknown kinds are sorted out first; otherwise they would fall through to the ordinary timer
    // below.
    if (!FindKind(kind) || kind == 14)
        return 0;
    return kind == 12 ? kEmFastRefreshTimer : kEmRefreshTimer;
}
