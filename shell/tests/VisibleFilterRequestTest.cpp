/*
 * Checks when OnTclSetVisibleFilter replaces the visible module and SAP maps with those of a named
 * filter. It must succeed only with a document, a state that is neither Connected nor Validating,
 * and an existing filter.
 */
#include <gtest/gtest.h>

#include "FakeFilterServices.h"
#include "VisibleFilterRequest.h"

namespace {

TEST(VisibleFilterRequest, AppliesTheNamedFilterOnlyWhenNotCapturing) {
    const struct {
        bool document;
        LiveState state;
        bool exists;
        int result;
    } cases[] = {
        {true, LiveState::LogOpen, true, 1},     {true, LiveState::Disconnected, true, 1},
        {false, LiveState::LogOpen, true, 0},    {true, LiveState::Connected, true, 0},
        {true, LiveState::Validating, true, 0},  {true, LiveState::LogOpen, false, 0},
    };
    for (const auto& c : cases) {
        FakeFilterServices dialog;
        dialog.defaultFilterExists = c.exists;
        dialog.defaultFilterParts.psModules[7].name = "MOD_SEVEN";
        dialog.defaultFilterParts.psSaps[3];
        // The old entry uses key 1 and the filter's key 7, so merging instead of replacing would
        // leave two modules and fail the size check.
        PsModuleMap modules;
        modules[1].name = "old";
        PsSapMap saps;
        VisibleFilterSources sources{&modules, &saps, {}, {}, {}};
        EXPECT_EQ(OnTclSetVisibleFilter(c.document, c.state, dialog, sources, "Radio"), c.result);
        if (c.result) {
            ASSERT_EQ(modules.size(), 1u);
            EXPECT_EQ(modules.begin()->second.name, "MOD_SEVEN");
            EXPECT_EQ(saps.size(), 1u);
        } else {
            // A refused request must leave the caller's modules as they were.
            EXPECT_EQ(modules.begin()->second.name, "old");
        }
    }
}

} // namespace
