// Job names: one number per text, "" the number 0, a name reading as its
// text, and threads naming the same texts at once getting the same numbers.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "McuName.h"

TEST(McuName, OneNumberPerTextAndTheTextBack) {
    const McuName empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.Id(), 0u);
    EXPECT_EQ(McuName("").Id(), 0u);
    EXPECT_EQ(McuName(std::string()).Id(), 0u);

    const McuName idle("McuNameTest IDLE");
    EXPECT_FALSE(idle.empty());
    EXPECT_EQ(McuName(std::string("McuNameTest IDLE")).Id(), idle.Id());
    EXPECT_NE(McuName("McuNameTest IDLE2").Id(), idle.Id());
    EXPECT_NE(McuName("mcunametest idle").Id(), idle.Id()); // case counts
    EXPECT_LT(idle.Id(), McuName::Count());
    EXPECT_EQ(McuName::NameOf(idle.Id()), "McuNameTest IDLE");

    const std::string& text = idle;
    EXPECT_EQ(text, "McuNameTest IDLE");
    EXPECT_STREQ(idle.c_str(), "McuNameTest IDLE");
    EXPECT_EQ(idle.size(), 16u);
    EXPECT_TRUE(idle == std::string("McuNameTest IDLE"));
    EXPECT_TRUE(idle == "McuNameTest IDLE");
    EXPECT_FALSE(idle == "McuNameTest");
    // A text with a zero byte inside is a text of its own.
    EXPECT_NE(McuName(std::string_view("ab\0c", 4)).Id(), McuName("ab").Id());
}

TEST(McuName, ThreadsNamingTheSameTextsGetTheSameNumbers) {
    constexpr int kThreads = 4;
    constexpr int kNames = 5000; // more than one chunk of the table holds
    std::vector<std::vector<uint32_t>> ids(kThreads, std::vector<uint32_t>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &ids] {
            for (int i = 0; i < kNames; ++i) {
                // Each thread walks the texts from another start.
                const int k = (i + t * 1200) % kNames;
                const McuName name("McuNameTest thread name " + std::to_string(k));
                ids[static_cast<size_t>(t)][static_cast<size_t>(k)] = name.Id();
                EXPECT_EQ(name.str(), "McuNameTest thread name " + std::to_string(k));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(ids[static_cast<size_t>(t)], ids[0]) << "thread " << t;
    for (int k = 0; k < kNames; ++k)
        EXPECT_EQ(McuName::NameOf(ids[0][static_cast<size_t>(k)]), "McuNameTest thread name " + std::to_string(k));
}
