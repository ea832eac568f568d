/*
 * The interface of a RAZE parsing plug-in: a shared object that decodes the
 * extra-information values of one kind of header item (types 65542 to 65551)
 * for Loadscope. The item's 8 parameter bytes name the plug-in (1 to 8
 * characters of [A-Za-z0-9_]); Loadscope loads "External/<name>.so" from the
 * program's configuration folder, else from beside the executable.
 *
 * Exports (plain C, default visibility):
 *   Init_Config          always
 *   Get_InfoNum          always
 *   Parsing_Info         for files of the standard record layout
 *   Parsing_Info_TARSK   for files of the Tarsk packet layout
 *   Parsing_Header_TARSK for files of the Tarsk packet layout
 *
 * Calls, in order, while one file is read:
 *   1. Init_Config(size, data) for the init data of the item's type (if any);
 *      returning false disables the item.
 *   2. Get_InfoNum(): the number of int32 values of one sample (at most 64),
 *      their names and ranges; read at once, not kept.
 *   3. Tarsk layout: Parsing_Header_TARSK(all raw header items, their count).
 *   4. Per sample: Parsing_Info(the item's bytes in the record, dt) or
 *      Parsing_Info_TARSK(record payload, next record payload or NULL for the
 *      last sample, dt); dt is the sample's length in QBits (low 32 bits).
 *      The result must hold the announced number of values; it is copied at
 *      once. A NULL result gives zeros.
 *   5. The library is released when the file has been read.
 *
 * Layout on 64-bit hosts (pointers are 8 bytes; the other fields keep the
 * order of the 32-bit original):
 *   RazeInfoEntry   16 bytes: name[8] (ends at the first zero byte or after 8
 *                   characters), int32 minimum, int32 maximum
 *   InfoList        16 bytes: uint32 count, 4 bytes padding, pointer to count
 *                   entries
 *   TarskHeaderItem 16 bytes: uint32 type, uint32 size, parameter bytes 0-3,
 *                   parameter bytes 4-7, as read from the header
 */
#ifndef LUMBRIX_RAZE_PARSING_PLUGIN_H
#define LUMBRIX_RAZE_PARSING_PLUGIN_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RazeInfoEntry {
    char name[8];
    int32_t minimum;
    int32_t maximum;
} RazeInfoEntry;

typedef struct InfoList {
    uint32_t count;
    const RazeInfoEntry* entries;
} InfoList;

typedef struct TarskHeaderItem {
    uint32_t type;
    uint32_t size;
    uint8_t parameter0[4];
    uint8_t parameter1[4];
} TarskHeaderItem;

typedef bool (*RazeInitConfigFn)(unsigned size, const char* data);
typedef const InfoList* (*RazeGetInfoNumFn)(void);
typedef const int* (*RazeParsingInfoFn)(const char* itemBytes, unsigned dt);
typedef const int* (*RazeParsingInfoTarskFn)(const char* record, const char* nextRecord, unsigned dt);
typedef void (*RazeParsingHeaderTarskFn)(const TarskHeaderItem* items, int count);

/* The most values one plug-in item may announce. */
#define RAZE_PLUGIN_MAX_VALUES 64

#ifdef __cplusplus
}
#endif

#endif
