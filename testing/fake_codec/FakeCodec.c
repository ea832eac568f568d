/*
 * A message codec library for the program's tests, built in variants (see
 * CMakeLists.txt) that differ in their version entry point and interface:
 *
 *   FAKE_VERSION 0  no get_ruziru_verno
 *                1  answers FAKE_SW / FAKE_HW
 *                2  first asks for a 60-byte software buffer and a 55-byte
 *                   hardware buffer, then answers
 *   FAKE_INTERFACE 0 the new interface, 1 the old one, 2 the old one without
 *                  qln_unpack
 *
 * Every entry point it runs is appended as a line to the file named by
 * LUMBRIX_FAKE_CODEC_LOG; its initialiser (run by dlopen) appends "loaded"
 * to the file named by LUMBRIX_FAKE_CODEC_MARKER. fake_codec_live_results
 * tells how many unpacked results have not been given back.
 *
 * Peer message 0x200: struct id 1 {u32 numElements; u8* data} with
 * numElements = the byte count after the first byte and data -> those bytes.
 * Local message 0x201: struct id 2 {u32 doubled}. Anything else fails.
 * Packing (struct family in the new interface, qln_get_structure_id and
 * qln_pack in the old ones): structure "inst_point_struct" (id 7) packs the
 * low 12 bits of its first 32-bit word (x) into 2 bytes, low byte first;
 * struct_unpack of id 7 gives back {x} (12 bits) as a 12-byte image.
 * Structure "inst_octs_struct" (id 8) in the 64-bit PC layout {u8 octetLen;
 * u8* octs; u16 bufLen; u8* buf} (offsets 0, 8, 16, 24; 32 bytes) packs
 * reversibly into octetLen, the octs bytes, bufLen (low byte first) and the
 * buf bytes; its unpacked image points at copies of those bytes. In the old
 * interface qln_unpack decodes ids 7 and 8 into the caller's buffer (the
 * bytes of id 8 then stay in the library's own buffer).
 * Database dump structure 5 (new interface, both forms): {u32 first four
 * bytes + 1}; the form with a length refuses fewer than 4 bytes.
 * query_asn_seq knows "seq_struct": three root elements coded 3, 1, 1 (one
 * mandatory, two optional), optional count 2; "bad_seq_struct" two elements
 * coded 0 (a fault of the library's list) and 3.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "MessageCodecApi.h"

#define EXPORT __attribute__((visibility("default")))

#ifndef FAKE_VERSION
#define FAKE_VERSION 1
#endif
#ifndef FAKE_INTERFACE
#define FAKE_INTERFACE 0
#endif
#ifndef FAKE_SW
#define FAKE_SW "SW_FAKE_1"
#endif
#ifndef FAKE_HW
#define FAKE_HW "HW0001-fake"
#endif

static int live_results;

static void append_line(const char* variable, const char* text) {
    const char* path = getenv(variable);
    FILE* f;
    if (!path || !*path)
        return;
    f = fopen(path, "a");
    if (!f)
        return;
    fprintf(f, "%s\n", text);
    fclose(f);
}

static void called(const char* name) {
    append_line("LUMBRIX_FAKE_CODEC_LOG", name);
}

__attribute__((constructor)) static void fake_codec_loaded(void) {
    append_line("LUMBRIX_FAKE_CODEC_MARKER", "loaded");
    called("loaded");
}

EXPORT int fake_codec_live_results(void) {
    return live_results;
}

EXPORT void qln_init(void) {
    called("qln_init");
}

#if FAKE_VERSION == 1
EXPORT int get_ruziru_verno(char* sw, int* sw_length, char* hw, int* hw_length) {
    called("get_ruziru_verno");
    if (!sw || !hw || !sw_length || !hw_length || *sw_length < (int)sizeof FAKE_SW ||
        *hw_length < (int)sizeof FAKE_HW)
        return 0;
    memcpy(sw, FAKE_SW, sizeof FAKE_SW);
    memcpy(hw, FAKE_HW, sizeof FAKE_HW);
    return 1;
}
#elif FAKE_VERSION == 2
EXPORT int get_ruziru_verno(char* sw, int* sw_length, char* hw, int* hw_length) {
    char line[64];
    called("get_ruziru_verno");
    snprintf(line, sizeof line, "sizes %d %d", *sw_length, *hw_length);
    called(line);
    if (*sw_length < 60 || *hw_length < 55) {
        *sw_length = 60;
        *hw_length = 55;
        return 0;
    }
    memcpy(sw, FAKE_SW, sizeof FAKE_SW);
    memcpy(hw, FAKE_HW, sizeof FAKE_HW);
    return 1;
}
#endif

/* "inst_point_struct": x's low 12 bits in 2 bytes; -1 when it does not fit. */
static int fake_pack_point(const void* image, void* output, uint32_t output_size) {
    uint32_t x;
    if (!image || output_size < 2)
        return -1;
    memcpy(&x, image, 4);
    ((uint8_t*)output)[0] = (uint8_t)(x & 0xFF);
    ((uint8_t*)output)[1] = (uint8_t)((x >> 8) & 0x0F);
    return 12;
}

/* "inst_octs_struct": its image, as the PC-side database lays it out. */
typedef struct octs_image {
    uint8_t octetLen;
    uint8_t* octs;
    uint16_t bufLen;
    uint8_t* buf;
} octs_image;

static int fake_pack_octs(const void* image, void* output, uint32_t output_size) {
    const octs_image* in = image;
    uint8_t* out = output;
    uint32_t n;
    if (!in)
        return -1;
    n = 1u + in->octetLen + 2u + in->bufLen;
    if (output_size < n || (in->octetLen && !in->octs) || (in->bufLen && !in->buf))
        return -1;
    out[0] = in->octetLen;
    if (in->octetLen)
        memcpy(out + 1, in->octs, in->octetLen);
    out[1 + in->octetLen] = (uint8_t)(in->bufLen & 0xFF);
    out[2 + in->octetLen] = (uint8_t)(in->bufLen >> 8);
    if (in->bufLen)
        memcpy(out + 3 + in->octetLen, in->buf, in->bufLen);
    return (int)(n * 8);
}

/* The lengths of a packed "inst_octs_struct"; 0 when the bytes are short. */
static int fake_octs_lengths(const uint8_t* bytes, uint32_t length, uint8_t* octetLen, uint16_t* bufLen) {
    if (!bytes || length < 3 || length < 3u + bytes[0])
        return 0;
    *octetLen = bytes[0];
    *bufLen = (uint16_t)(bytes[1 + bytes[0]] | bytes[2 + bytes[0]] << 8);
    return length >= 3u + *octetLen + *bufLen;
}

#if FAKE_INTERFACE == 0

typedef struct peer_result {
    uint32_t numElements;
    uint8_t* data;
} peer_result;

EXPORT int msg_peer_unpack(uint32_t message_id, const void* data, qln_struct_id* struct_id, void** result) {
    const uint8_t* bytes = data;
    peer_result* r;
    called("msg_peer_unpack");
    if (message_id != 0x200 || !bytes || bytes[0] > 32)
        return 0;
    r = calloc(1, sizeof *r);
    if (!r)
        return 0;
    r->numElements = bytes[0];
    if (r->numElements) {
        r->data = malloc(r->numElements);
        memcpy(r->data, bytes + 1, r->numElements);
    }
    *struct_id = 1;
    *result = r;
    ++live_results;
    return 1;
}

EXPORT int msg_local_unpack(uint32_t message_id, const void* data, qln_struct_id* struct_id, void** result) {
    uint32_t word;
    uint32_t* r;
    called("msg_local_unpack");
    if (message_id != 0x201 || !data)
        return 0;
    memcpy(&word, data, 4);
    r = malloc(sizeof *r);
    if (!r)
        return 0;
    *r = word * 2u;
    *struct_id = 2;
    *result = r;
    ++live_results;
    return 1;
}

static int db_unpack(uint32_t db_struct_id, const void* data, void** result) {
    uint32_t word;
    uint32_t* r;
    if (db_struct_id != 5 || !data)
        return 0;
    memcpy(&word, data, 4);
    r = malloc(sizeof *r);
    if (!r)
        return 0;
    *r = word + 1u;
    *result = r;
    ++live_results;
    return 1;
}

EXPORT int msg_peer_db_unpack(uint32_t db_struct_id, const void* data, void** result) {
    called("msg_peer_db_unpack");
    return db_unpack(db_struct_id, data, result);
}

EXPORT int msg_peer_db_unpack_with_length(uint32_t db_struct_id, const void* data, void** result,
                                          uint32_t length) {
    called("msg_peer_db_unpack_with_length");
    return length >= 4 && db_unpack(db_struct_id, data, result);
}

EXPORT void struct_dealloc(qln_struct_id struct_id, void* result, int free_all) {
    (void)free_all;
    called("struct_dealloc");
    if (!result)
        return;
    if (struct_id == 1)
        free(((peer_result*)result)->data);
    if (struct_id == 8) {
        free(((octs_image*)result)->octs);
        free(((octs_image*)result)->buf);
    }
    free(result);
    --live_results;
}

static const uint8_t seq_codes[1] = {3 | 1 << 2 | 1 << 4};
static const uint8_t bad_codes[1] = {0 | 3 << 2};

EXPORT int query_asn_seq(const char* struct_name, const uint8_t** codes, int* element_count,
                         int* optional_count) {
    called("query_asn_seq");
    if (struct_name && strcmp(struct_name, "bad_seq_struct") == 0) {
        *codes = bad_codes;
        *element_count = 2;
        *optional_count = 0;
        return 1;
    }
    if (!struct_name || strcmp(struct_name, "seq_struct") != 0)
        return 0;
    *codes = seq_codes;
    *element_count = 3;
    *optional_count = 2;
    return 1;
}

EXPORT int msg_peer_print(uint32_t message_id, const void* data, char** text, char** name) {
    (void)data;
    called("msg_peer_print");
    if (message_id != 0x200)
        return 0;
    *text = strdup("<peer value=\"1\"/>");
    *name = strdup("../../etc/Peer Msg");
    ++live_results;
    return 1;
}

EXPORT void free_printed_peer_message(char** text, char** name) {
    called("free_printed_peer_message");
    if (text && *text) {
        free(*text);
        *text = NULL;
        --live_results;
    }
    if (name && *name) {
        free(*name);
        *name = NULL;
    }
}

EXPORT int struct_pack(int32_t struct_id, const void* image, void* output, uint32_t output_size, uint32_t* bits) {
    int n;
    called("struct_pack");
    if (struct_id == 7)
        n = fake_pack_point(image, output, output_size);
    else if (struct_id == 8)
        n = fake_pack_octs(image, output, output_size);
    else
        return 0;
    if (n < 0)
        return 0;
    *bits = (uint32_t)n;
    return 1;
}

EXPORT uint8_t struct_unpack(int32_t struct_id, const void* data, uint32_t length, void** result) {
    uint32_t* image;
    const uint8_t* bytes = (const uint8_t*)data;
    called("struct_unpack");
    if (struct_id == 8) {
        octs_image* r;
        uint8_t octetLen;
        uint16_t bufLen;
        if (!fake_octs_lengths(bytes, length, &octetLen, &bufLen))
            return 0;
        r = calloc(1, sizeof *r);
        if (!r)
            return 0;
        r->octetLen = octetLen;
        r->bufLen = bufLen;
        r->octs = octetLen ? malloc(octetLen) : NULL;
        r->buf = bufLen ? malloc(bufLen) : NULL;
        if (r->octs)
            memcpy(r->octs, bytes + 1, octetLen);
        if (r->buf)
            memcpy(r->buf, bytes + 3 + octetLen, bufLen);
        *result = r;
        ++live_results;
        return 1;
    }
    if (struct_id != 7 || length < 2)
        return 0;
    image = (uint32_t*)calloc(3, sizeof(uint32_t));
    if (!image)
        return 0;
    image[0] = (uint32_t)bytes[0] | ((uint32_t)(bytes[1] & 0x0F) << 8);
    *result = image;
    ++live_results;
    return 1;
}
#else /* the old interface */

EXPORT qln_struct_id qln_find_structure_id(uint32_t message_id, const void* data, uint32_t bit_length) {
    (void)data;
    (void)bit_length;
    called("qln_find_structure_id");
    return message_id == 0x200 ? 1 : QLN_UNKNOWN_STRUCT_ID;
}

EXPORT const char* qln_get_structure_name(qln_struct_id struct_id) {
    called("qln_get_structure_name");
    return struct_id == 1 ? "old_struct" : NULL;
}

EXPORT qln_struct_id qln_get_structure_id(const char* struct_name) {
    called("qln_get_structure_id");
    if (struct_name && strcmp(struct_name, "inst_point_struct") == 0)
        return 7;
    if (struct_name && strcmp(struct_name, "inst_octs_struct") == 0)
        return 8;
    return QLN_UNKNOWN_STRUCT_ID;
}

EXPORT int qln_pack(qln_struct_id struct_id, void* output, uint32_t output_size, const void* image) {
    called("qln_pack");
    if (struct_id == 7)
        return fake_pack_point(image, output, output_size);
    return struct_id == 8 ? fake_pack_octs(image, output, output_size) : -1;
}

#if FAKE_INTERFACE == 1
EXPORT int qln_unpack(qln_struct_id struct_id, void* output, uint32_t output_size, const void* data,
                      uint32_t bit_length) {
    static uint8_t kept[600];
    const uint8_t* bytes = data;
    called("qln_unpack");
    if (struct_id == 7 && output_size >= 12 && bit_length >= 16) {
        uint32_t x = (uint32_t)bytes[0] | ((uint32_t)(bytes[1] & 0x0F) << 8);
        memset(output, 0, 12);
        memcpy(output, &x, 4);
        return 0;
    }
    if (struct_id == 8 && output_size >= sizeof(octs_image)) {
        octs_image r;
        uint8_t octetLen;
        uint16_t bufLen;
        if (!fake_octs_lengths(bytes, bit_length / 8, &octetLen, &bufLen) || octetLen + bufLen > sizeof kept)
            return -1;
        memcpy(kept, bytes + 1, octetLen);
        memcpy(kept + octetLen, bytes + 3 + octetLen, bufLen);
        memset(&r, 0, sizeof r);
        r.octetLen = octetLen;
        r.octs = kept;
        r.bufLen = bufLen;
        r.buf = kept + octetLen;
        memcpy(output, &r, sizeof r);
        return 0;
    }
    if (struct_id != 1 || output_size < 1)
        return -1;
    ((uint8_t*)output)[0] = 1;
    return 0;
}
#endif

#endif
