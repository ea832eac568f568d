#pragma once
// Paths a test program is built with (its data folder, the programs and files
// of the build tree it uses) reach its sources as macros that call this
// function: LUMBRIX_TEST_DATA_DIR is LumbrixTestPath("LUMBRIX_TEST_DATA_DIR").
// The compile commands of test sources then read alike in every checkout, so
// the compiler cache serves a clone in another folder; the absolute paths live
// in one small generated source per test program (cmake/Lumbrix.cmake).
// Returns "" for a name the program was not built with.
const char* LumbrixTestPath(const char* name);
