/*
 * A RAZE parsing plug-in for Loadscope's tests. Two values per sample:
 *   standard layout: the item's first uint32, then dt;
 *   Tarsk layout:    the number of header items it was given, then 1 when a
 *                    next record was passed (0 for the last sample).
 * Init data steers it: "FAIL" makes Init_Config return false, "MANY" makes
 * Get_InfoNum announce 65 values, "NULL" makes it return no list, "NORES"
 * makes Parsing_Info and Parsing_Info_TARSK return no values.
 * RAZE_STANDIN_NO_PARSING_INFO leaves out Parsing_Info, RAZE_STANDIN_NO_TARSK
 * Parsing_Info_TARSK.
 */
#include <string.h>

#include "RazeParsingPlugin.h"

#define EXPORT __attribute__((visibility("default")))

static RazeInfoEntry g_entries[65] = {
    {{'P', 'L', 'U', 'G', '_', 'A', 0, 0}, -5, 50},
    {{'P', 'L', 'U', 'G', '_', 'B', 'C', 'D'}, 0, 1000},
};
static InfoList g_list = {2, g_entries};
static int g_nullList = 0;
static int g_nullResult = 0;
static int g_headerItems = -1;
static int g_result[2];

EXPORT bool Init_Config(unsigned size, const char* data) {
    if (size >= 4 && memcmp(data, "FAIL", 4) == 0)
        return false;
    if (size >= 4 && memcmp(data, "MANY", 4) == 0)
        g_list.count = 65;
    if (size >= 4 && memcmp(data, "NULL", 4) == 0)
        g_nullList = 1;
    if (size >= 5 && memcmp(data, "NORES", 5) == 0)
        g_nullResult = 1;
    return true;
}

EXPORT const InfoList* Get_InfoNum(void) {
    return g_nullList ? NULL : &g_list;
}

#ifndef RAZE_STANDIN_NO_PARSING_INFO
EXPORT const int* Parsing_Info(const char* itemBytes, unsigned dt) {
    const unsigned char* b = (const unsigned char*)itemBytes;
    if (g_nullResult)
        return NULL;
    g_result[0] = (int)((unsigned)b[0] | (unsigned)b[1] << 8 | (unsigned)b[2] << 16 | (unsigned)b[3] << 24);
    g_result[1] = (int)dt;
    return g_result;
}
#endif

#ifndef RAZE_STANDIN_NO_TARSK
EXPORT const int* Parsing_Info_TARSK(const char* record, const char* nextRecord, unsigned dt) {
    (void)record;
    (void)dt;
    if (g_nullResult)
        return NULL;
    g_result[0] = g_headerItems;
    g_result[1] = nextRecord != NULL;
    return g_result;
}
#endif

EXPORT void Parsing_Header_TARSK(const TarskHeaderItem* items, int count) {
    (void)items;
    g_headerItems = count;
}
