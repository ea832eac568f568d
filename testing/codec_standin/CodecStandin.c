/*
 * A stand-in of the target's message codec library for the converter's
 * tests. It knows the messages of the codec test database
 * (console/lmg2txt/tests/CodecTestDatabase.cpp) and lays its results out as
 * the structures named there, with 64-bit host pointers.
 *
 * New interface (default build):
 *   peer unpack, message 0x108 ("MSG_ID_QLN_PEER_IND"), by the first byte:
 *     1: struct id 1 "qln_sample_struct" {noname = n, data -> the n bytes
 *        after the first, tag 0xBEEF}
 *     2: struct id 2 "qln_list_struct" {numElements 2, items -> two items}
 *     3: success with struct id 99, which no enumeration names
 *     otherwise: failure
 *   peer unpack, message QLN_VARIABLE_MESSAGE_ID: struct id 1 over the
 *     variable's data (tag 0x5151), when the text begins with "[QLN]"
 *   local unpack, message 0x109 ("MSG_ID_QLN_LOCAL_REQ"): struct id 3
 *     "ma_result_struct" {doubled = 2 * the first 32-bit word}
 *   database dump 7 ("cell_info_struct"): the packed big-endian cell id
 *     and the rat byte
 * Old interface (CODEC_STANDIN_OLD_INTERFACE): struct id 5
 * "old_result_struct" {bits, first byte} for a payload whose first byte is 1;
 * no version entry point.
 */
#include <stdlib.h>
#include <string.h>

#include "MessageCodecApi.h"

#define EXPORT __attribute__((visibility("default")))

enum { kPeerMessage = 0x108, kLocalMessage = 0x109, kCellInfo = 7 };

#ifndef CODEC_STANDIN_OLD_INTERFACE

typedef struct sample_result {
    uint32_t noname;
    uint8_t* data;
    uint16_t tag;
} sample_result;

typedef struct item_result {
    uint16_t id;
    uint8_t level;
} item_result;

typedef struct list_result {
    uint32_t numElements;
    item_result* items;
} list_result;

typedef struct ma_result {
    uint32_t doubled;
} ma_result;

typedef struct cell_result {
    uint16_t cell_id;
    uint8_t rat;
} cell_result;

static const char kSoftware[] = "SW_STANDIN_1";
/* Longer than the caller's first buffer: the caller asks again. */
static const char kHardware[] = "HW0001-standin-hardware-revision-with-a-long-descriptive-text";

static int initialised;

EXPORT void qln_init(void) {
    initialised = 1;
}

EXPORT int get_ruziru_verno(char* sw, int* sw_length, char* hw, int* hw_length) {
    const int sw_need = (int)sizeof kSoftware;
    const int hw_need = (int)sizeof kHardware;
    if (!sw || !hw || !sw_length || !hw_length)
        return 0;
    if (*sw_length < sw_need || *hw_length < hw_need) {
        *sw_length = sw_need;
        *hw_length = hw_need;
        return 0;
    }
    memcpy(sw, kSoftware, sizeof kSoftware);
    memcpy(hw, kHardware, sizeof kHardware);
    *sw_length = sw_need;
    *hw_length = hw_need;
    return 1;
}

static sample_result* new_sample(const uint8_t* bytes, uint32_t n, uint16_t tag) {
    sample_result* r = calloc(1, sizeof *r);
    if (!r)
        return NULL;
    r->noname = n;
    r->tag = tag;
    if (n) {
        r->data = malloc(n);
        if (r->data)
            memcpy(r->data, bytes, n);
    }
    return r;
}

static int peer(uint32_t message_id, const void* data, qln_struct_id* struct_id, void** result,
                uint32_t length) {
    const uint8_t* bytes = data;
    if (!initialised || !bytes || !struct_id || !result || length == 0)
        return 0;
    if (message_id == QLN_VARIABLE_MESSAGE_ID) {
        qln_variable_request_header head;
        if (length < sizeof head)
            return 0;
        memcpy(&head, bytes, sizeof head);
        if (head.text_length < 6 || head.text_length > length - sizeof head ||
            head.data_length > length - sizeof head - head.text_length ||
            memcmp(bytes + sizeof head, "[QLN]", 5) != 0)
            return 0;
        *struct_id = 1;
        *result = new_sample(bytes + sizeof head + head.text_length, head.data_length, 0x5151);
        return *result != NULL;
    }
    if (message_id != kPeerMessage)
        return 0;
    switch (bytes[0]) {
    case 1:
        *struct_id = 1;
        *result = new_sample(bytes + 1, length - 1, 0xBEEF);
        return *result != NULL;
    case 2: {
        list_result* r = calloc(1, sizeof *r);
        if (!r)
            return 0;
        r->numElements = 2;
        r->items = calloc(2, sizeof *r->items);
        if (r->items) {
            r->items[0].id = 0x0101;
            r->items[0].level = 1;
            r->items[1].id = 0x0202;
            r->items[1].level = 2;
        }
        *struct_id = 2;
        *result = r;
        return 1;
    }
    case 3:
        *struct_id = 99;
        *result = calloc(1, 4);
        return 1;
    default:
        return 0;
    }
}

EXPORT int msg_peer_unpack(uint32_t message_id, const void* data, qln_struct_id* struct_id, void** result) {
    /* Without a length only the buffer's first bytes are trusted. */
    return peer(message_id, data, struct_id, result, 4);
}

EXPORT int msg_peer_unpack_with_length(uint32_t message_id, const void* data, qln_struct_id* struct_id,
                                       void** result, uint32_t length) {
    return peer(message_id, data, struct_id, result, length);
}

static int local(uint32_t message_id, const void* data, qln_struct_id* struct_id, void** result,
                 uint32_t length) {
    ma_result* r;
    uint32_t word;
    if (message_id != kLocalMessage || length < 4)
        return 0;
    memcpy(&word, data, 4);
    r = calloc(1, sizeof *r);
    if (!r)
        return 0;
    r->doubled = word * 2u;
    *struct_id = 3;
    *result = r;
    return 1;
}

EXPORT int msg_local_unpack(uint32_t message_id, const void* data, qln_struct_id* struct_id, void** result) {
    return local(message_id, data, struct_id, result, 4);
}

EXPORT int msg_local_unpack_with_length(uint32_t message_id, const void* data, qln_struct_id* struct_id,
                                        void** result, uint32_t length) {
    return local(message_id, data, struct_id, result, length);
}

EXPORT int msg_peer_db_unpack_with_length(uint32_t db_struct_id, const void* data, void** result,
                                          uint32_t length) {
    const uint8_t* bytes = data;
    cell_result* r;
    if (db_struct_id != kCellInfo || length < 3)
        return 0;
    r = calloc(1, sizeof *r);
    if (!r)
        return 0;
    r->cell_id = (uint16_t)(bytes[0] << 8 | bytes[1]);
    r->rat = bytes[2];
    *result = r;
    return 1;
}

EXPORT void struct_dealloc(qln_struct_id struct_id, void* result, int free_all) {
    (void)free_all;
    if (!result)
        return;
    if (struct_id == 1)
        free(((sample_result*)result)->data);
    else if (struct_id == 2)
        free(((list_result*)result)->items);
    free(result);
}

#else /* the old interface */

EXPORT qln_struct_id qln_find_structure_id(uint32_t message_id, const void* data, uint32_t bit_length) {
    const uint8_t* bytes = data;
    if (message_id != kPeerMessage || bit_length < 8 || bytes[0] != 1)
        return QLN_UNKNOWN_STRUCT_ID;
    return 5;
}

EXPORT const char* qln_get_structure_name(qln_struct_id struct_id) {
    return struct_id == 5 ? "old_result_struct" : NULL;
}

EXPORT int qln_unpack(qln_struct_id struct_id, void* output, uint32_t output_size, const void* data,
                      uint32_t bit_length) {
    uint8_t* out = output;
    const uint8_t* bytes = data;
    if (struct_id != 5 || output_size < 4 || bit_length < 16)
        return -1;
    out[0] = (uint8_t)(bit_length & 0xFF);
    out[1] = (uint8_t)(bit_length >> 8);
    out[2] = bytes[1];
    return 0;
}

#endif
