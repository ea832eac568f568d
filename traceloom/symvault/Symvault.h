/* The function symbols of an ELF image, behind four plain C entry points.
 * The library holds one image at a time.
 *
 *   symvOpenFile(path, 1);
 *   unsigned count;
 *   if (symvInitFunctionSymbols(&count))
 *       for (unsigned i = 0; i < count; ++i) {
 *           char name[128]; unsigned length = sizeof name; uint32_t address, size;
 *           if (!symvGetFunctionSymbol(i, name, &length, &address, &size))
 *               ... length changed: the name needs length bytes; unchanged: unreadable
 *       }
 *   symvCloseFile();
 *
 * The function symbols are the symbol table's entries of type function with
 * a name, in table order; an address has its lowest bit cleared (the Thumb
 * bit of ARM code). */
#ifndef SYMVAULT_H
#define SYMVAULT_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the image at path (any image still open is closed first); mode is
 * not interpreted. */
void symvOpenFile(const char* path, int mode);
/* True when the open image's function symbols are ready; *count holds how
 * many there are. */
bool symvInitFunctionSymbols(unsigned* count);
/* Symbol index (0 to count - 1): true with the zero-terminated name in name
 * (*nameLength bytes of room) and its address and size. False with
 * *nameLength raised to the bytes the name needs when the room is too small;
 * false with *nameLength unchanged when there is no such symbol. */
bool symvGetFunctionSymbol(unsigned index, char* name, unsigned* nameLength, uint32_t* address, uint32_t* size);
/* Releases the open image. */
void symvCloseFile(void);

#ifdef __cplusplus
}
#endif

#endif
