/*
 * Post-process plug-ins of Lumbrix: the one header a plug-in author
 * includes (C or C++). A plug-in is a shared object named "PostPrs*.so" in
 * External/PostProcess/L1PostProcess (layer-1 records) or
 * External/PostProcess/BMPostProcess (bus-monitor records), beside the
 * program or in its configuration folder. The program loads it with dlopen
 * and calls the exports below by name, with the plain C calling convention.
 *
 * Layout on 64-bit Linux: every field keeps its order; the parameter and
 * frame pointers are 64-bit and 8-aligned; bool is one byte; integers are
 * little-endian. The static assertions below fix every offset and size.
 *
 * Texts the plug-in writes (the version text of PostProcessInit and the
 * notes) go into buffers of 512 bytes; the program reads them up to the
 * first NUL within those 512 bytes and keeps at most 511 characters.
 */
#ifndef LUMBRIX_POST_PROCESS_PLUGIN_H
#define LUMBRIX_POST_PROCESS_PLUGIN_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define POST_PROCESS_TEXT_SIZE 512

/* A layer-1 message a plug-in asks for: module index and message index. */
typedef struct L1MessageKey {
    int32_t module;
    int32_t message;
} L1MessageKey;

/* One layer-1 record handed to PostProcessPerformL1Msg. */
typedef struct PostProcessL1Record {
    int32_t index;        /* record index in the log */
    int32_t recordClass;  /* 16..21 by record type, else the SIM index */
    uint32_t frame;       /* frame number (type 5 before log format 3.7: first time word) */
    uint32_t timeWord1;   /* first time word (type 5 before 3.7: frame number) */
    int32_t timeWord2;    /* second time word of types 5 and 22..36 from format 3.8, else -1 */
    uint32_t reserved;    /* not set */
    uint64_t fileTime;    /* FILETIME of timing records from format 3.3, else 0 */
    int32_t module;       /* L1 module index */
    int32_t message;      /* message index within the module */
    uint8_t traceClass;
    char text[POST_PROCESS_TEXT_SIZE]; /* zero-terminated, at most 511 characters */
    uint8_t padding[3];
    uint32_t parameterCount;         /* number of parameter bytes */
    const uint8_t* parameters;       /* null when there are none */
} PostProcessL1Record;

/* One bus-monitor record handed to PostProcessPerformBMMsg. */
typedef struct PostProcessBMRecord {
    int32_t index;     /* record index */
    int32_t type;      /* the record's type when 0..3, else 4 */
    uint32_t word2;    /* the record's second word */
    uint32_t word3;    /* the record's third word */
    uint64_t time;     /* the record's 64-bit time */
    char text[POST_PROCESS_TEXT_SIZE]; /* zero-terminated, at most 511 characters */
    uint32_t frameCount;  /* 10 */
    uint32_t padding;
    const uint8_t* frame; /* bytes 1 to 10 of the record's 11-byte raw frame */
} PostProcessBMRecord;

#ifdef __cplusplus
#define POST_PROCESS_ASSERT(c, m) static_assert(c, m)
#else
#define POST_PROCESS_ASSERT(c, m) _Static_assert(c, m)
#endif
POST_PROCESS_ASSERT(sizeof(bool) == 1, "bool is one byte");
POST_PROCESS_ASSERT(sizeof(void*) == 8, "64-bit layout");
POST_PROCESS_ASSERT(sizeof(L1MessageKey) == 8, "L1MessageKey size");
POST_PROCESS_ASSERT(offsetof(PostProcessL1Record, index) == 0, "L1 index");
POST_PROCESS_ASSERT(offsetof(PostProcessL1Record, recordClass) == 4, "L1 class");
POST_PROCESS_ASSERT(offsetof(PostProcessL1Record, frame) == 8, "L1 frame");
POST_PROCESS_ASSERT(offsetof(PostProcessL1Record, timeWord1) == 12, "L1 time word 1");
POST_PROCESS_ASSERT(offsetof(PostProcessL1Record, timeWord2) == 16, "L1 time word 2");
POST_PROCESS_ASSERT(offsetof(PostProcessL1Record, reserved) == 20, "L1 reserved");
POST_PROCESS_ASSERT(offsetof(PostProcessL1Record, fileTime) == 24, "L1 FILETIME");
POST_PROCESS_ASSERT(offsetof(PostProcessL1Record, module) == 32, "L1 module");
POST_PROCESS_ASSERT(offsetof(PostProcessL1Record, message) == 36, "L1 message");
POST_PROCESS_ASSERT(offsetof(PostProcessL1Record, traceClass) == 40, "L1 trace class");
POST_PROCESS_ASSERT(offsetof(PostProcessL1Record, text) == 41, "L1 text");
POST_PROCESS_ASSERT(offsetof(PostProcessL1Record, padding) == 553, "L1 padding");
POST_PROCESS_ASSERT(offsetof(PostProcessL1Record, parameterCount) == 556, "L1 parameter count");
POST_PROCESS_ASSERT(offsetof(PostProcessL1Record, parameters) == 560, "L1 parameter pointer");
POST_PROCESS_ASSERT(sizeof(PostProcessL1Record) == 568, "L1 record size");
POST_PROCESS_ASSERT(offsetof(PostProcessBMRecord, index) == 0, "BM index");
POST_PROCESS_ASSERT(offsetof(PostProcessBMRecord, type) == 4, "BM type");
POST_PROCESS_ASSERT(offsetof(PostProcessBMRecord, word2) == 8, "BM word 2");
POST_PROCESS_ASSERT(offsetof(PostProcessBMRecord, word3) == 12, "BM word 3");
POST_PROCESS_ASSERT(offsetof(PostProcessBMRecord, time) == 16, "BM time");
POST_PROCESS_ASSERT(offsetof(PostProcessBMRecord, text) == 24, "BM text");
POST_PROCESS_ASSERT(offsetof(PostProcessBMRecord, frameCount) == 536, "BM frame count");
POST_PROCESS_ASSERT(offsetof(PostProcessBMRecord, frame) == 544, "BM frame pointer");
POST_PROCESS_ASSERT(sizeof(PostProcessBMRecord) == 552, "BM record size");
#undef POST_PROCESS_ASSERT

/* The callbacks given to PostProcessL1CallBack. */
typedef int (*PostProcessFindModuleFn)(const char* name);
typedef int (*PostProcessFindMessageFn)(unsigned module, const char* name);
typedef void (*PostProcessRegisterMessageFn)(L1MessageKey key);

/* The exports, by name. */
typedef void (*PostProcessInitFn)(const char* softwareVersion, const char* hardwareVersion, char* versionText);
typedef void (*PostProcessL1CallBackFn)(PostProcessFindModuleFn findModule, PostProcessFindMessageFn findMessage,
                                        PostProcessRegisterMessageFn registerMessage);
typedef bool (*PostProcessRegisterL1MsgFn)(void);
typedef bool (*PostProcessPerformL1MsgFn)(const PostProcessL1Record* record, char* note);
typedef bool (*PostProcessPerformBMMsgFn)(const PostProcessBMRecord* record, char* note);
typedef void (*PostProcessExitFn)(void);

#ifdef __cplusplus
}
#endif

#endif
