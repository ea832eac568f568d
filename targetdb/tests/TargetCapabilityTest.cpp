#include <gtest/gtest.h>

#include "TargetCapability.h"

TEST(TargetCapability, SetAndTestByIndex) {
    TargetCapability caps;
    EXPECT_FALSE(caps.IsSupported(24));
    EXPECT_EQ(caps.Set(24), 0);
    EXPECT_TRUE(caps.IsSupported(24));
    EXPECT_EQ(caps.Set(39), 0);
    EXPECT_EQ(caps.Set(40), -1);
    EXPECT_EQ(caps.Set(0xFFFFFFFFu), -1);
    EXPECT_FALSE(caps.IsSupported(40));
    EXPECT_FALSE(caps.IsSupported(0xFFFFFFFFu));
    uint8_t bytes[TargetCapability::kCount];
    caps.CopyTo(bytes);
    for (int i = 0; i < TargetCapability::kCount; ++i)
        EXPECT_EQ(bytes[i], (i == 24 || i == 39) ? 1 : 0) << i;
    caps.Clear();
    EXPECT_FALSE(caps.IsSupported(24));
}

TEST(TargetCapability, BuiltInListHas41Names) {
    auto names = TargetCapability::FeatureNames();
    ASSERT_EQ(names.size(), 41u);
    EXPECT_EQ(names[0], "Lumbrix_Info_Enum_Begin");
    EXPECT_EQ(names[TargetCapability::kPsNoFn], "LUMBRIX_PS_NO_FN");
    EXPECT_EQ(names[TargetCapability::kPsNoCheckSumEnabled], "LUMBRIX_PS_NO_CHECK_SUM_ENABLED");
    EXPECT_EQ(names[TargetCapability::kTarskEnabled], "LUMBRIX_TARSK_ENABLED");
    EXPECT_EQ(names[39], "LUMBRIX_RARU_NEW_TIME_SCALE");
    EXPECT_EQ(names[40], "Lumbrix_Info_Enum_End");
}
