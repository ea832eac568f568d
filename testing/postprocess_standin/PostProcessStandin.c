/*
 * A stand-in post-process plug-in for the document's tests, built in
 * variants that each leave out one export (POSTPRS_OMIT_<NAME>). It writes
 * what it is called with to the file named by POSTPRS_LOG, one line a call:
 *   init <software> <hardware>
 *   find-module <name> <result>          (for POSTPRS_FIND_MODULE)
 *   find-message <module> <name> <result> (for POSTPRS_FIND_MESSAGE "m:name")
 *   l1 <index> <module> <message> <parameter bytes in hex>
 *   bm <index> <type> <frame bytes in hex>
 *   exit
 * POSTPRS_REGISTER ("module:message,...") are the keys it registers;
 * POSTPRS_REGISTER_RESULT "0" makes the registration export return false.
 * Notes: POSTPRS_NOTE is the note of every layer-1 record ("<index>" is
 * appended), POSTPRS_NOTE_FILL=1 fills the whole 512-byte buffer without a
 * terminating NUL; POSTPRS_BM_NOTE is the note of even bus-monitor records.
 * POSTPRS_VERSION_FILL=1 writes an unterminated 512-byte version text.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "PostProcessPlugin.h"

#define EXPORT __attribute__((visibility("default")))

static PostProcessFindModuleFn g_findModule;
static PostProcessFindMessageFn g_findMessage;
static PostProcessRegisterMessageFn g_register;

static FILE* OpenLog(void) {
    const char* path = getenv("POSTPRS_LOG");
    return path ? fopen(path, "a") : NULL;
}

static void LogHex(FILE* f, const uint8_t* bytes, unsigned count) {
    fputc(' ', f);
    for (unsigned i = 0; i < count; ++i)
        fprintf(f, "%02x", bytes[i]);
}

static int Fill(const char* name) {
    const char* v = getenv(name);
    return v && strcmp(v, "1") == 0;
}

#ifndef POSTPRS_OMIT_INIT
EXPORT void PostProcessInit(const char* software, const char* hardware, char* versionText) {
    FILE* f = OpenLog();
    if (f) {
        fprintf(f, "init %s %s\n", software, hardware);
        fclose(f);
    }
    if (Fill("POSTPRS_VERSION_FILL"))
        memset(versionText, 'V', POST_PROCESS_TEXT_SIZE);
    else
        strcpy(versionText, "Standin 1.0");
}
#endif

#ifndef POSTPRS_OMIT_CALLBACK
EXPORT void PostProcessL1CallBack(PostProcessFindModuleFn findModule, PostProcessFindMessageFn findMessage,
                                  PostProcessRegisterMessageFn registerMessage) {
    g_findModule = findModule;
    g_findMessage = findMessage;
    g_register = registerMessage;
}
#endif

#ifndef POSTPRS_OMIT_REGISTER
EXPORT bool PostProcessRegisterL1Msg(void) {
    FILE* f = OpenLog();
    const char* name = getenv("POSTPRS_FIND_MODULE");
    if (f && name && g_findModule)
        fprintf(f, "find-module %s %d\n", name, g_findModule(name));
    const char* message = getenv("POSTPRS_FIND_MESSAGE");
    if (f && message && g_findMessage) {
        unsigned module = (unsigned)strtoul(message, NULL, 10);
        const char* colon = strchr(message, ':');
        if (colon)
            fprintf(f, "find-message %u %s %d\n", module, colon + 1, g_findMessage(module, colon + 1));
    }
    if (f)
        fclose(f);
    const char* keys = getenv("POSTPRS_REGISTER");
    while (keys && *keys && g_register) {
        char* end;
        L1MessageKey key;
        key.module = (int32_t)strtol(keys, &end, 10);
        if (*end != ':')
            break;
        key.message = (int32_t)strtol(end + 1, &end, 10);
        g_register(key);
        keys = *end == ',' ? end + 1 : end;
    }
    const char* result = getenv("POSTPRS_REGISTER_RESULT");
    return !(result && strcmp(result, "0") == 0);
}
#endif

#ifndef POSTPRS_OMIT_PERFORM_L1
EXPORT bool PostProcessPerformL1Msg(const PostProcessL1Record* record, char* note) {
    FILE* f = OpenLog();
    if (f) {
        fprintf(f, "l1 %d %d %d", record->index, record->module, record->message);
        LogHex(f, record->parameters, record->parameters ? record->parameterCount : 0);
        fputc('\n', f);
        fclose(f);
    }
    if (Fill("POSTPRS_NOTE_FILL")) {
        memset(note, 'n', POST_PROCESS_TEXT_SIZE);
        return true;
    }
    const char* text = getenv("POSTPRS_NOTE");
    if (!text)
        return false;
    snprintf(note, POST_PROCESS_TEXT_SIZE, "%s%d", text, record->index);
    return true;
}
#endif

#ifndef POSTPRS_OMIT_PERFORM_BM
EXPORT bool PostProcessPerformBMMsg(const PostProcessBMRecord* record, char* note) {
    FILE* f = OpenLog();
    if (f) {
        fprintf(f, "bm %d %d", record->index, record->type);
        LogHex(f, record->frame, record->frameCount);
        fputc('\n', f);
        fclose(f);
    }
    const char* text = getenv("POSTPRS_BM_NOTE");
    if (!text || record->index % 2 != 0)
        return false;
    snprintf(note, POST_PROCESS_TEXT_SIZE, "%s%d", text, record->index);
    return true;
}
#endif

#ifndef POSTPRS_OMIT_EXIT
EXPORT void PostProcessExit(void) {
    FILE* f = OpenLog();
    if (f) {
        fprintf(f, "exit\n");
        fclose(f);
    }
}
#endif
