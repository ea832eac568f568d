/*
 * The message codec library as Lmg2Txt binds it: the one header an author of
 * such a library includes. Plain C, C calling convention, every entry point
 * optional and exported under the name below (dlsym).
 *
 * The program (the decoded-message trees of the PS views, the list views'
 * matching, Scriptor) and the converter bind the same entry points. The
 * program loads a library that a log or dump carries only after the user
 * agreed for that file, from a private temporary folder (mode 0700).
 *
 * The converter copies the library (from the path given with "-qln", or from
 * the copy stored in the log when "-qln" has no path) into a private
 * temporary folder (mode 0700), loads it, calls get_ruziru_verno (when
 * exported) before anything else, then qln_init (when exported), and then
 * the unpack entry points while it writes the PS output.
 *
 * Results. An unpack entry point answers a pointer to memory the library
 * owns, laid out as the structure of the returned structure id's name in the
 * target database (the converter finds the name through the database's
 * identifier enumerations), and the converter hands each result back with
 * struct_dealloc before the next call of its kind and at the end of the run.
 * The converter reads a result only inside the structure's byte size; a
 * pointer member is followed only when the database gives it 8 bytes (a host
 * pointer of this 64-bit interface): it then points at the element count
 * named by the enclosing structure's member "noname" (else "numElements") of
 * bytes, or of structures of the pointed type.
 *
 * Booleans are int: nonzero is true.
 */
#ifndef LUMBRIX_MESSAGE_CODEC_API_H
#define LUMBRIX_MESSAGE_CODEC_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A structure id of the library; QLN_UNKNOWN_STRUCT_ID for none. */
typedef uint16_t qln_struct_id;
#define QLN_UNKNOWN_STRUCT_ID ((qln_struct_id)0xFFFF)

/* The message id with which the converter asks for a "[QLN]" variable. */
#define QLN_VARIABLE_MESSAGE_ID 0xFEFEFEFEu

/* The request block of a "[QLN]" variable record (little-endian, packed):
 * the block's first 12 bytes, then the text with its NUL (text_length
 * bytes), then data_length bytes of data. No pointers. */
typedef struct qln_variable_request_header {
    uint32_t source_module_id;
    uint32_t text_length; /* the text's length + 1 (its NUL) */
    uint32_t data_length;
} qln_variable_request_header;

/* Called once after the version check. */
typedef void (*qln_init_fn)(void);

/* Fills the software and hardware version texts (NUL-terminated) into the
 * buffers of *sw_length and *hw_length bytes and sets the lengths. Answers 0
 * when a buffer is too small, with the length it needs in *sw_length or
 * *hw_length (the converter then retries once when that length is above 50). */
typedef int (*get_ruziru_verno_fn)(char* sw, int* sw_length, char* hw, int* hw_length);

/* New interface: message id and raw bytes -> structure id and result. */
typedef int (*msg_local_unpack_fn)(uint32_t message_id, const void* data, qln_struct_id* struct_id,
                                   void** result);
typedef int (*msg_local_unpack_with_length_fn)(uint32_t message_id, const void* data,
                                               qln_struct_id* struct_id, void** result, uint32_t length);
typedef int (*msg_peer_unpack_fn)(uint32_t message_id, const void* data, qln_struct_id* struct_id,
                                  void** result);
typedef int (*msg_peer_unpack_with_length_fn)(uint32_t message_id, const void* data, qln_struct_id* struct_id,
                                              void** result, uint32_t length);
/* Database dumps (MSG_ID_DBME_DUMP_IND with "is_db_packed" set): the first
 * argument is the dump's structure id, the value of the local parameter's
 * field "db_struct_id" (the id of the "rrc_db_all_struct" enumeration), not
 * the local-parameter bytes themselves; data is the packed peer message. The
 * result is laid out as that structure and released with the structure id
 * QLN_UNKNOWN_STRUCT_ID (see "The layout this interface fixes" below). */
typedef int (*msg_peer_db_unpack_fn)(uint32_t db_struct_id, const void* data, void** result);
typedef int (*msg_peer_db_unpack_with_length_fn)(uint32_t db_struct_id, const void* data, void** result,
                                                 uint32_t length);
/* Releases a result; the converter passes 1 as the last argument. A
 * database-dump result is released with the structure id 0xFFFF. */
typedef void (*struct_dealloc_fn)(qln_struct_id struct_id, void* result, int free_all);

/* Old interface: lengths are in bits; the output buffer holds 40000 bytes. */
typedef qln_struct_id (*qln_find_structure_id_fn)(uint32_t message_id, const void* data, uint32_t bit_length);
typedef const char* (*qln_get_structure_name_fn)(qln_struct_id struct_id);
/* -1 on failure. */
typedef int (*qln_unpack_fn)(qln_struct_id struct_id, void* output, uint32_t output_size, const void* data,
                             uint32_t bit_length);

/* Packing a structure (the script console's message instances): the PC-side
 * image of the structure is encoded into output (at most output_size bytes).
 * By name: the 16-bit id, QLN_UNKNOWN_STRUCT_ID when unknown; qln_pack
 * returns the number of packed bits, -1 on failure. The struct family takes
 * 32-bit ids (the PC-side database's "STRUCT_ID_" enumerators): struct_pack
 * returns non-zero on success with the bit count in bits; struct_unpack
 * returns non-zero on success with an image the library allocated, given
 * back with struct_dealloc (whose id is 16-bit: larger ids are refused). */
typedef qln_struct_id (*qln_get_structure_id_fn)(const char* struct_name);
typedef int (*qln_pack_fn)(qln_struct_id struct_id, void* output, uint32_t output_size, const void* image);
typedef int (*struct_pack_fn)(int32_t struct_id, const void* image, void* output, uint32_t output_size,
                              uint32_t* bits);
typedef uint8_t (*struct_unpack_fn)(int32_t struct_id, const void* data, uint32_t length, void** result);

/* Presence bits of an ASN.1 sequence: for the structure name, a list of 2-bit
 * codes (element k in bits 2*(k%4) of byte k/4; 0 error, 1 optional, 2
 * optional with default, 3 mandatory) that stays the library's, the root
 * element count, the optional count and (second form) the extension count. */
typedef int (*query_asn_seq_fn)(const char* struct_name, const uint8_t** codes, int* element_count,
                                int* optional_count);
typedef int (*query_asn_seq_and_ext_fn)(const char* struct_name, const uint8_t** codes, int* element_count,
                                        int* optional_count, int* extension_count);
/* Prints a peer message: a NUL-terminated text and a name (for the file
 * name), both the library's until free_printed_peer_message. */
typedef int (*msg_peer_print_fn)(uint32_t message_id, const void* data, char** text, char** name);
typedef void (*free_printed_peer_message_fn)(char** text, char** name);

/* The layout this interface fixes (64-bit hosts).
 *
 * - Pointers are 8 bytes; a pointer member of a result points at memory the
 *   library owns (or null). Only results the library returned are followed:
 *   the program never dereferences a pointer value read from a record (an
 *   unpacked database dump, a record walked with the target database), it
 *   shows such a value as a number.
 * - msg_peer_db_unpack and msg_peer_db_unpack_with_length take the dump's
 *   structure id ("db_struct_id" of the local parameter) as a 32-bit value
 *   in place of the local-parameter bytes that the other unpack entry points
 *   take; the id is a database-dump structure id, not a qln_struct_id. */
#ifdef __cplusplus
#define QLN_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define QLN_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif
QLN_STATIC_ASSERT(sizeof(void*) == 8, "the codec interface is 64-bit");
QLN_STATIC_ASSERT(sizeof(qln_struct_id) == 2, "structure ids are 16-bit");
QLN_STATIC_ASSERT(sizeof(qln_variable_request_header) == 12, "variable request header is 12 bytes");
QLN_STATIC_ASSERT(offsetof(qln_variable_request_header, text_length) == 4, "text_length at 4");
QLN_STATIC_ASSERT(offsetof(qln_variable_request_header, data_length) == 8, "data_length at 8");
#undef QLN_STATIC_ASSERT

#ifdef __cplusplus
}
#endif

#endif /* LUMBRIX_MESSAGE_CODEC_API_H */
