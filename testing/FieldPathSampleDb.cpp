/*
 * Declares the sample types as text, where "@ n" sets a member's offset, and loads them into one
 * shared database.
 */
#include "FieldPathSampleDb.h"

#include "TargetTypeDB.h"
#include "TestTargetDb.h"

const TargetTypeDB& FieldPathSampleDb() {
    // The lambda runs once, on the first call; the language makes later or concurrent callers wait
    // for that result.
    static const TargetTypeDB db = [] {
        TestTypeDb builder;
        builder.Declare({
            {TestDecl::Struct, "inner_struct", "unsigned short x; unsigned char y[2]"},
            {TestDecl::Typedef, "inner_t", "inner_struct"},
            {TestDecl::Typedef, "inner_tt", "inner_t"},
            {TestDecl::Typedef, "inner_p", "inner_struct *"},
            {TestDecl::Union, "sel_union", "unsigned int word; inner_struct in; unsigned char raw[4]"},
            {TestDecl::Typedef, "sel_t", "sel_union"},
            {TestDecl::Struct, "outer_struct",
             "unsigned char tag @ 0; inner_struct pair[2] @ 2; inner_t *next @ 12; inner_t alias_member @ 16;"
             "sel_t u @ 20; int m[3][4] @ 24; char z[0] @ 72; inner_tt chained @ 72; inner_p pp @ 76"},
            {TestDecl::Typedef, "outer_t", "outer_struct"},
        });
        // The builder dies with the lambda; only the loaded database is kept.
        TargetTypeDB loaded;
        builder.LoadInto(loaded);
        return loaded;
    }();
    return db;
}
