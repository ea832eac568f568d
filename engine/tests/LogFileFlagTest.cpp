// The engine's log-format flag: one call sets the engine's copy, its
// decoders' and the process-wide copy the record stores read.
#include <gtest/gtest.h>

#include "LogFileFlag.h"
#include "LumbrixTran.h"

TEST(LumbrixTranLogFileFlag, SetsEveryCopyIncludingTheProcessWideOne) {
    LumbrixTran engine;
    // Tests run earlier in this process may have left the process-wide copy set.
    engine.SetLogFileFlag(false);
    ASSERT_FALSE(RawFrameLogFlag());
    for (const bool raw : {true, false, true}) {
        SCOPED_TRACE(raw);
        engine.SetLogFileFlag(raw);
        EXPECT_EQ(engine.logFormatFlag, raw ? 1 : 0);
        EXPECT_EQ(engine.l1Decoder.RawFrameLog(), raw);
        EXPECT_EQ(engine.decoder.RawFrameLog(), raw);
        EXPECT_EQ(RawFrameLogFlag(), raw);
    }
    // A second engine (a console reader's) publishes its own setting.
    LumbrixTran other;
    other.SetLogFileFlag(false);
    EXPECT_FALSE(RawFrameLogFlag());
    EXPECT_TRUE(engine.decoder.RawFrameLog());
}
