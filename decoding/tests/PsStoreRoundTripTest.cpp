// The PS record store with the real PS decoder: records decoded live and
// stored as raw frames read back the same after the store forgets them, and
// errors found while a stored frame is decoded again stay with the reader.
#include <gtest/gtest.h>

#include "PS_Trc_PrimDB.h"
#include "PsDecoderTestSupport.h"
#include "StoreTestSupport.h"

namespace {

// The document's part: each PS record is copied into the store; the
// information lines are only counted.
class StoreIntake : public PsRecordReceiver, public InfoTextReceiver {
public:
    explicit StoreIntake(PS_Trc_PrimDB& store) : store_(store) {}
    void OnPsRecord(const PS_Trc_Prim& record) override {
        PS_Trc_Prim copy = record;
        EXPECT_TRUE(store_.AddRecord(copy));
        stored.push_back(std::move(copy));
    }
    void OnInfoText(const InfoText&) override { ++infoLines; }

    std::vector<PS_Trc_Prim> stored;
    int infoLines = 0;

private:
    PS_Trc_PrimDB& store_;
};

class PsStoreRoundTrip : public PsDecoderTest {
protected:
    PsStoreRoundTrip() {
        ResetStoreGlobals();
        SetRawFrameLogFlag(true);
        decoder_.SetRawFrameLog(true);
        BindStore(store_, log_, kPsIndexSlot);
        store_.SetRedecoder(&decoder_);
        PsDecoderReceivers receivers;
        receivers.ps = &intake_;
        receivers.ps2 = &intake_;
        receivers.info = &intake_;
        decoder_.SetReceivers(receivers);
    }
    ~PsStoreRoundTrip() override { ResetStoreGlobals(); }

    TestLog log_;
    PS_Trc_PrimDB store_;
    StoreIntake intake_{store_};
};

TEST_F(PsStoreRoundTrip, LiveRecordsReadBackTheSame) {
    PS_Trc_Prim prim = SamplePrimitive();
    for (int i = 0; i < 6; ++i) {
        prim.msgId = 0x100u + static_cast<uint32_t>(i);
        prim.frameNumber += 3;
        Live(i % 2 ? 103 : 96, build_.Primitive(prim));
    }
    Live(133, build_.CompressedPrimitive(prim, {true, 2, 2}, {true, 0, 0}));
    Live(132, build_.Container(prim, 5, 4, {6}));
    Live(192, PsFrameBuilder::LossIndicator(2, 1, 5));
    Live(0x87, {1, 2, 3});                   // an error record, stored as its type-7 frame
    Live(96, PsFrameBuilder::KivaMessage()); // no record
    ASSERT_EQ(intake_.stored.size(), 10u);
    ASSERT_EQ(store_.GetCount(), 10);

    store_.Reset(); // forget the cache: every read decodes the stored frame
    for (int64_t i = 0; i < store_.GetCount(); ++i) {
        PS_Trc_Prim back;
        ASSERT_TRUE(store_.GetRecord(i, back, false)) << i;
        const PS_Trc_Prim& live = intake_.stored[static_cast<size_t>(i)];
        if (live.kind == kPsErrorText) {
            // The stored error carries its text only.
            EXPECT_EQ(back.kind, kPsErrorText);
            EXPECT_EQ(back.text, "Incorrect Rs232Frame type.");
            EXPECT_EQ(back.frameType, 7);
            continue;
        }
        EXPECT_TRUE(SameRecord(live, back, true)) << "record " << i;
    }
    EXPECT_EQ(store_.GetCount(), 10) << "reading stores nothing";
}

TEST_F(PsStoreRoundTrip, RedecodingErrorsStayWithTheReader) {
    Live(96, build_.Primitive(SamplePrimitive()));
    ASSERT_EQ(store_.GetCount(), 1);
    const int infoBefore = intake_.infoLines;
    store_.Reset();

    // The frame no longer decodes (the database lost its header structure).
    TargetTypeDB empty;
    decoder_.SetPrimaryDb(&empty);
    PS_Trc_Prim back;
    ASSERT_TRUE(store_.GetRecord(0, back, true));
    EXPECT_EQ(back.kind, kPsErrorText);
    EXPECT_EQ(back.text, "struct tst_log_prim_header_struct is not defined.");
    EXPECT_EQ(store_.GetCount(), 1) << "no error record entered the live store";
    EXPECT_EQ(intake_.infoLines, infoBefore) << "no information line reached the live receivers";
    EXPECT_EQ(intake_.stored.size(), 1u);
}

} // namespace
