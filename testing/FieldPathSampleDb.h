#pragma once
// A small type database for field-path tests, benchmarks and fuzzing:
// nested structures, arrays of structures, a union, aliases (of a structure,
// of an alias, of a union, of a pointer) and a member of byte size 0.
//
// outer_struct (80 bytes):
//   0 tag (unsigned char)        2 pair[2] (inner_struct, 4 bytes each)
//  12 next (inner_t *)          16 alias_member (inner_t)   20 u (sel_t)
//  24 m[3][4] (int)             72 z[0] (char, byte size 0)
//  72 chained (inner_tt, alias of an alias)   76 pp (inner_p, a pointer alias)
// inner_struct: 0 x (unsigned short), 2 y[2] (unsigned char)
// sel_union: word (unsigned int), in (inner_struct), raw[4] (unsigned char)
// Aliases: inner_t, inner_tt (of inner_t), inner_p (inner_struct *), sel_t,
// outer_t.
class TargetTypeDB;

// Built once and loaded through its stream; shared read-only.
const TargetTypeDB& FieldPathSampleDb();
