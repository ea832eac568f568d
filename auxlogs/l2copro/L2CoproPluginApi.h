/*
 * The layer-2 coprocessor decoding plug-in, for its authors.
 *
 * Lumbrix loads the shared object "External/L2Copro.so" beside its
 * executable with dlopen and binds the six entry points below by name; a
 * library missing any of them is not used. Every entry point uses the C
 * calling convention. A result of type L2CoproBool is one byte, non-zero
 * meaning success.
 *
 * Order of calls: L2DLLInitConfig once after loading (the configuration text
 * is the name of the first enumerator of "DntUl2CoproVersion" in the target
 * build's database; returning 0 refuses that build and the library is
 * unloaded). Afterwards, on the program's threads:
 *  - L2DLLReceiveCommand with every packet the target sends on virtual
 *    channel 1 (the channel's thread);
 *  - the send callback given to L2DLLInitConfig may be called from any thread
 *    with a packet for the target on virtual channel 1; packets above 512
 *    bytes are refused by the program;
 *  - L2DLLGetFilterInfo / L2DLLSetFilterInfo with the 1024-byte blocks laid
 *    out below (user-interface thread);
 *  - L2DLLGetPDUDescription and L2DLLParsingInfo for the records of an .l2g
 *    file (user-interface thread and the find-all worker, never at once).
 */
#ifndef LUMBRIX_L2COPRO_PLUGIN_API_H
#define LUMBRIX_L2COPRO_PLUGIN_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t L2CoproBool;

/* The library's file name (without folder) and the folder beside the
 * program's executable that holds it. */
#define L2COPRO_LIBRARY_NAME "L2Copro"
#define L2COPRO_LIBRARY_FOLDER "External"

/* Sizes of the blocks and texts the program hands over. */
#define L2COPRO_FILTER_BLOCK_SIZE 1024
#define L2COPRO_NAME_SIZE 32         /* NUL-terminated, at most 31 characters */
#define L2COPRO_DESCRIPTION_SIZE 128 /* the text buffer of L2DLLGetPDUDescription */
#define L2COPRO_MAX_LENGTH_FILTERS 10
#define L2COPRO_MAX_PACKET 512

/*
 * The filter information block (L2DLLGetFilterInfo fills it), packed without
 * padding, little-endian, within L2COPRO_FILTER_BLOCK_SIZE bytes:
 *   int32 group count G
 *   G groups:  char name[32]; int32 item count N;
 *              N items: char name[32]; uint8 state (0 off, non-zero on)
 *   int32 length-filter count L (at most 10 are used)
 *   L filters: char name[32]; int32 value; int32 minimum; int32 maximum
 * A group takes 36 + 33 x N bytes, a length filter 44. Whatever would run
 * past the block's end is ignored.
 *
 * The filter setting block (L2DLLSetFilterInfo receives it), 1024 bytes:
 * one byte per item of every group in the order above (0 or 1), then
 * directly after the last item byte, without alignment, one little-endian
 * int32 value per length filter. The rest of the block means nothing.
 */

/* The program's side: a packet for the target on virtual channel 1. */
typedef void (*L2CoproSendCallbackFn)(int32_t length, const uint8_t* bytes);

/* configuration: writable, NUL-terminated. Non-zero: this build is supported. */
typedef L2CoproBool (*L2DLLInitConfigFn)(char* configuration, L2CoproSendCallbackFn send);
/* A packet of the target. Non-zero: accepted. */
typedef L2CoproBool (*L2DLLReceiveCommandFn)(int32_t length, const uint8_t* bytes);
/* Fills the 1024-byte filter information block. Non-zero: filled. */
typedef L2CoproBool (*L2DLLGetFilterInfoFn)(uint8_t* block);
/* The 1024-byte filter setting block. */
typedef void (*L2DLLSetFilterInfoFn)(const uint8_t* block);
/* channel and frameType carry 8 bits each in 32-bit slots; text has
 * L2COPRO_DESCRIPTION_SIZE bytes. Non-zero: a NUL-terminated description
 * was written. */
typedef L2CoproBool (*L2DLLGetPDUDescriptionFn)(uint32_t channel, uint32_t frameType, char* text);
/* key: channel id in bits 0-7, frame type in bits 8-15. raw: the record's
 * marker word, header word, payload words and checksum word as stored
 * (4 x ceil(length / 4) + 12 bytes). out has outSize bytes; the program reads
 * the text up to its first NUL within them. Non-zero: out holds the text. */
typedef L2CoproBool (*L2DLLParsingInfoFn)(uint32_t key, const uint8_t* raw, char* out, uint32_t outSize);

#ifdef __cplusplus
}
#endif

#endif
