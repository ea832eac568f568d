/*
 * Loads a real library, calls a function through it, and checks that bad files, unknown symbols
 * and null handles give null results instead of ending the program.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "SharedLibrary.h"
#include "TempDir.h"

TEST(SharedLibraryTest, LoadsResolvesAndReleases) {
    // This test program's own platform library, by its path.
    Dl_info self{};
    // dladdr finds the file that contains a given address, so the test needs no fixed library
    // path.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&LoadSharedLibrary), &self), 0);
    std::string error;
    SharedLibraryHandle library = LoadSharedLibrary(self.dli_fname, &error);
    ASSERT_NE(library, nullptr) << error;
    // A C function the library reaches (searched in it and its dependencies).
    using LengthFn = size_t (*)(const char*);
    auto length = SharedLibraryFunction<LengthFn>(library, "strlen");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("abc"), 3u);
    EXPECT_EQ(SharedLibrarySymbol(library, "NoSuchSymbolHere"), nullptr);
    // Last, since a function found through the handle may not be called once the library is
    // unloaded.
    FreeSharedLibrary(library);
}

TEST(SharedLibraryTest, FailuresAreReportedNotFatal) {
    TempDir dir;
    std::string error;
    EXPECT_EQ(LoadSharedLibrary(dir.File("none.so"), &error), nullptr);
    EXPECT_FALSE(error.empty());
    // This file exists, so the loader fails on its contents rather than on a missing path.
    ASSERT_TRUE(WriteWholeFile(dir.File("junk.so"), "not a library"));
    error.clear();
    EXPECT_EQ(LoadSharedLibrary(dir.File("junk.so"), &error), nullptr);
    EXPECT_FALSE(error.empty());
    // The error text is optional: a null pointer is accepted even when loading fails.
    EXPECT_EQ(LoadSharedLibrary("", nullptr), nullptr);
    EXPECT_EQ(SharedLibrarySymbol(nullptr, "x"), nullptr);
    FreeSharedLibrary(nullptr);
}
