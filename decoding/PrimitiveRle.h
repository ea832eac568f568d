#pragma once
// The word run-length code of compressed primitives (all words 32-bit
// little-endian):
//   word 0: the output size S in bytes; the output is complete once at least
//           S rounded down to a multiple of 4 bytes have been written;
//   then groups: one control word followed by up to 32 items, bit 0 of the
//           control word describing the first item. An item is one data
//           word, written once; when its control bit is 1 the data word is
//           followed by a repeat count n and written n more times.
#include <cstdint>

// Decodes source into destination. Before each word it writes, the decoder
// fails when capacity bytes or more are already written, so the destination
// must hold capacity rounded up to a multiple of 4 bytes. Returns the number
// of bytes written (a run finishes before the end test, so the result may
// pass S) with ok true; 0 with ok false when the source is 4 bytes or
// shorter, ends inside a word or before the output is complete, or the
// output would pass the capacity. Never reads outside the source.
int DecompressPrimitiveRLE(const uint8_t* source, uint8_t* destination, int sourceLength, int capacity,
                           bool& ok);
