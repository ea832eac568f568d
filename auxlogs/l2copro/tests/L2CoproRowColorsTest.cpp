// The text colour of a layer-2 coprocessor row on its background
// (0x00BBGGRR): black on light colours, white on dark ones.
#include "L2CoproRowColors.h"

#include <gtest/gtest.h>

namespace {

TEST(L2CoproRowColors, TheTextContrastsWithItsBackground) {
    struct Case {
        uint32_t background;
        uint32_t text;
    };
    const Case cases[] = {
        {0xFFFFFF, 0x000000}, // white
        {0x000000, 0xFFFFFF}, // black
        {0x800000, 0xFFFFFF}, // navy
        {0x000080, 0xFFFFFF}, // maroon
        {0x006400, 0xFFFFFF}, // dark green
        {0x808080, 0x000000}, // grey
        {0x0000FF, 0x000000}, // red, the error rows
        {0x00FFFF, 0x000000}, // yellow
        {0xFF0000, 0xFFFFFF}, // blue
    };
    for (const Case& c : cases)
        EXPECT_EQ(L2CoproTextColorOn(c.background), c.text) << std::hex << c.background;
}

} // namespace
