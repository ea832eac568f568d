/*
 * Checks the cache of decoded records three ways: a short sequence of calls traced by hand, a long
 * random run compared step by step with a plain list that models least-recently-used order, and a
 * negative index. Rec writes the key into both text and timeStamp, so a lookup that returns
 * another key's record is noticed.
 */
#include "RecordCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>

#include "DecodedRecords.h"

namespace {

SYS_Trace Rec(int n) {
    SYS_Trace r;
    r.text = "record " + std::to_string(n);
    r.timeStamp = static_cast<uint32_t>(n);
    return r;
}

TEST(RecordCache, GetPutAndLeastRecentlyUsedEviction) {
    RecordCache<SYS_Trace> cache(3);
    SYS_Trace out;
    EXPECT_FALSE(cache.Get(1, out));
    cache.Put(1, Rec(1));
    cache.Put(2, Rec(2));
    cache.Put(3, Rec(3));
    ASSERT_TRUE(cache.Get(1, out)); // 1 becomes the most recent
    EXPECT_EQ(out.text, "record 1");
    cache.Put(4, Rec(4)); // evicts 2, the least recent
    EXPECT_EQ(cache.Find(2), nullptr);
    EXPECT_NE(cache.Find(1), nullptr);
    EXPECT_NE(cache.Find(3), nullptr);
    EXPECT_NE(cache.Find(4), nullptr);

    // The order, most recent first, is 3, 4, 1 after this call, so the next new key pushes out 1.
    cache.Put(3, Rec(99)); // cached already: moved to the head, not replaced
    EXPECT_EQ(cache.Find(3)->text, "record 3");
    cache.Put(5, Rec(5)); // evicts 1 (3 was refreshed)
    EXPECT_EQ(cache.Find(1), nullptr);
    EXPECT_NE(cache.Find(3), nullptr);

    cache.Reset();
    EXPECT_EQ(cache.Find(3), nullptr);
    EXPECT_FALSE(cache.Get(4, out));
    cache.Put(7, Rec(7));
    EXPECT_NE(cache.Find(7), nullptr);
    EXPECT_EQ(cache.Capacity(), 3);
}

TEST(RecordCache, RandomOperationsMatchAReferenceModel) {
    // Keys from a small range collide in the hash and force chain repairs.
    RecordCache<SYS_Trace> cache(64);
    std::list<int64_t> model; // most recent first
    std::mt19937 rng(7);
    std::uniform_int_distribution<int64_t> key(0, 400);
    SYS_Trace out;
    for (int step = 0; step < 200000; ++step) {
        // Multiples of 1024 share their low ten bits. The largest, 400 * 1024 = 409600, still fits
        // the int that Rec takes.
        const int64_t k = step % 7 == 0 ? key(rng) * 1024 : key(rng);
        // The model is searched before the cache is touched, so it tells what the call must find.
        // splice keeps the iterator valid.
        const auto it = std::find(model.begin(), model.end(), k);
        if (rng() % 2) {
            const bool hit = cache.Get(k, out);
            ASSERT_EQ(hit, it != model.end()) << "step " << step;
            if (hit) {
                ASSERT_EQ(out.timeStamp, static_cast<uint32_t>(k));
                model.splice(model.begin(), model, it);
            }
        } else {
            cache.Put(k, Rec(static_cast<int>(k)));
            if (it != model.end()) {
                model.splice(model.begin(), model, it);
            } else {
                // This limit must equal the cache's capacity of 64, or the two evict at different
                // steps.
                if (model.size() == 64)
                    model.pop_back();
                model.push_front(k);
            }
        }
    }
    for (int64_t k : model)
        EXPECT_NE(cache.Find(k), nullptr);
}

TEST(RecordCache, NegativeIndexesAreNeverCached) {
    RecordCache<PS_Trc_Prim> cache(4);
    cache.Put(-1, PS_Trc_Prim());
    PS_Trc_Prim out;
    EXPECT_FALSE(cache.Get(-1, out));
    EXPECT_EQ(cache.Find(-1), nullptr);
}

} // namespace
