/*
 * A layer-2 coprocessor decoding plug-in for the reader's tests.
 *
 * Describes frame types 0x01 "MAC PDU", 0x02 "RLC PDU" and 0x10 "Status PDU"
 * (as "<name> ch<channel>"); others have no description. Parses every frame
 * type but 0x20 (refused) and 0x21 (fills the whole output buffer without a
 * NUL) into "key=<key hex> size=<buffer size>\n" and the raw bytes in hex.
 * Its filter information: group "MAC" with items "DATA" (on), "STATUS"
 * (off), "POLL" (on), group "RLC" with "AMD" (on), "UMD" (off), and length
 * filters "PDU" (1, 0, 65535) and "SDU" (2, 4, 1500); the configuration
 * "MANY_FILTERS" makes it announce 12 length filters instead.
 * A received packet starting with 0xFF is refused; one starting with 0x01
 * and a 16-bit little-endian count n sends n bytes of 0x5A back through the
 * callback.
 * The L2Standin* functions let a test see what it was given.
 * L2COPRO_STANDIN_NO_PARSING leaves out L2DLLParsingInfo;
 * L2COPRO_STANDIN_REFUSING refuses every configuration.
 */
#include <stdio.h>
#include <string.h>

#include "L2CoproPluginApi.h"

#define EXPORT __attribute__((visibility("default")))

static char g_config[64];
static L2CoproSendCallbackFn g_send;
static int g_commands;
static uint8_t g_lastCommand[600];
static int g_lastCommandLength;
static int g_descriptionCalls;
static uint8_t g_setting[L2COPRO_FILTER_BLOCK_SIZE];
static int g_settings;
static uint32_t g_lastParseSize;
static uint8_t g_sendBuffer[2048];

EXPORT L2CoproBool L2DLLInitConfig(char* configuration, L2CoproSendCallbackFn send) {
    snprintf(g_config, sizeof g_config, "%s", configuration);
    g_send = send;
#ifdef L2COPRO_STANDIN_REFUSING
    return 0;
#else
    return 1;
#endif
}

EXPORT L2CoproBool L2DLLReceiveCommand(int32_t length, const uint8_t* bytes) {
    ++g_commands;
    g_lastCommandLength = length;
    if (length > 0 && (size_t)length <= sizeof g_lastCommand)
        memcpy(g_lastCommand, bytes, (size_t)length);
    if (length >= 1 && bytes[0] == 0xFF)
        return 0;
    if (length >= 3 && bytes[0] == 0x01 && g_send) {
        int n = bytes[1] | (bytes[2] << 8);
        if (n > (int)sizeof g_sendBuffer)
            n = (int)sizeof g_sendBuffer;
        memset(g_sendBuffer, 0x5A, (size_t)n);
        g_send(n, g_sendBuffer);
    }
    return 1;
}

static uint8_t* PutI32(uint8_t* p, int32_t v) {
    uint32_t u = (uint32_t)v;
    p[0] = (uint8_t)u;
    p[1] = (uint8_t)(u >> 8);
    p[2] = (uint8_t)(u >> 16);
    p[3] = (uint8_t)(u >> 24);
    return p + 4;
}

static uint8_t* PutName(uint8_t* p, const char* name) {
    memset(p, 0, L2COPRO_NAME_SIZE);
    memcpy(p, name, strlen(name));
    return p + L2COPRO_NAME_SIZE;
}

EXPORT L2CoproBool L2DLLGetFilterInfo(uint8_t* block) {
    static const char* const mac[] = {"DATA", "STATUS", "POLL"};
    static const char* const rlc[] = {"AMD", "UMD"};
    uint8_t* p = block;
    int i;
    memset(block, 0, L2COPRO_FILTER_BLOCK_SIZE);
    p = PutI32(p, 2);
    p = PutName(p, "MAC");
    p = PutI32(p, 3);
    for (i = 0; i < 3; ++i) {
        p = PutName(p, mac[i]);
        *p++ = i != 1;
    }
    p = PutName(p, "RLC");
    p = PutI32(p, 2);
    for (i = 0; i < 2; ++i) {
        p = PutName(p, rlc[i]);
        *p++ = i == 0;
    }
    if (strcmp(g_config, "MANY_FILTERS") == 0) {
        p = PutI32(p, 12);
        for (i = 0; i < 12; ++i) {
            char name[16];
            snprintf(name, sizeof name, "LEN%d", i);
            p = PutName(p, name);
            p = PutI32(p, i);
            p = PutI32(p, 0);
            p = PutI32(p, 100 + i);
        }
        return 1;
    }
    p = PutI32(p, 2);
    p = PutName(p, "PDU");
    p = PutI32(p, 1);
    p = PutI32(p, 0);
    p = PutI32(p, 65535);
    p = PutName(p, "SDU");
    p = PutI32(p, 2);
    p = PutI32(p, 4);
    PutI32(p, 1500);
    return 1;
}

EXPORT void L2DLLSetFilterInfo(const uint8_t* block) {
    memcpy(g_setting, block, sizeof g_setting);
    ++g_settings;
}

EXPORT L2CoproBool L2DLLGetPDUDescription(uint32_t channel, uint32_t frameType, char* text) {
    const char* name = NULL;
    ++g_descriptionCalls;
    switch (frameType & 0xFF) {
    case 0x01:
        name = "MAC PDU";
        break;
    case 0x02:
        name = "RLC PDU";
        break;
    case 0x10:
        name = "Status PDU";
        break;
    default:
        return 0;
    }
    snprintf(text, L2COPRO_DESCRIPTION_SIZE, "%s ch%u", name, channel & 0xFF);
    return 1;
}

#ifndef L2COPRO_STANDIN_NO_PARSING
EXPORT L2CoproBool L2DLLParsingInfo(uint32_t key, const uint8_t* raw, char* out, uint32_t outSize) {
    /* An escape word may stand before the header word. */
    const uint8_t* header = raw[4] == 0x5A && raw[5] == 0xA5 && raw[6] == 0x00 && raw[7] == 0xFF ? raw + 8 : raw + 4;
    uint32_t length = (uint32_t)header[0] | ((uint32_t)header[1] << 8);
    uint32_t total = 4 * ((length + 3) / 4) + 12;
    uint32_t i;
    int at;
    g_lastParseSize = outSize;
    if (((key >> 8) & 0xFF) == 0x20)
        return 0;
    if (((key >> 8) & 0xFF) == 0x21) {
        memset(out, 'A', outSize);
        return 1;
    }
    at = snprintf(out, outSize, "key=%04X size=%u\n", key, outSize);
    for (i = 0; i < total && at + 3 < (int)outSize; ++i)
        at += snprintf(out + at, outSize - (uint32_t)at, "%02x", raw[i]);
    return 1;
}
#endif

/* What the tests look at. */
EXPORT const char* L2StandinConfig(void) {
    return g_config;
}
EXPORT int L2StandinCommands(void) {
    return g_commands;
}
EXPORT int L2StandinLastCommand(uint8_t* out, int capacity) {
    if (g_lastCommandLength > 0 && g_lastCommandLength <= capacity)
        memcpy(out, g_lastCommand, (size_t)g_lastCommandLength);
    return g_lastCommandLength;
}
EXPORT int L2StandinDescriptionCalls(void) {
    return g_descriptionCalls;
}
EXPORT int L2StandinSetting(uint8_t* out) {
    memcpy(out, g_setting, sizeof g_setting);
    return g_settings;
}
EXPORT uint32_t L2StandinLastParseSize(void) {
    return g_lastParseSize;
}
