// The "GPRS NAS Layer" page's texts: QoS tables and raw rules, APN, IPv4,
// the NSAPI combo box and the RAU timer's start time.
#include <gtest/gtest.h>

#include <cstring>

#include "TargetTypeDB.h"
#include "TestTargetDb.h"
#include "UpperModel.h"

namespace {
using U = UpperModel;

// Each row feeds one byte to three separate rules, picking values on both sides of the points
// where a rule changes its step. A byte can be in range for one rule and out of range for another:
// 64 still gives a bit rate and an SDU size, but its delay is 0.
TEST(UpperModelTest, RawRules) {
    const struct {
        uint8_t v;
        int32_t bitRate, delay, sdu;
    } cases[] = {
        {0, 0, 0, 0},         {1, 1, 10, 10},         {15, 15, 150, 150},    {16, 16, 200, 160},
        {31, 31, 950, 310},   {32, 32, 1000, 320},    {63, 63, 4100, 630},   {64, 64, 0, 640},
        {127, 568, 0, 1270},  {128, 576, 0, 1280},    {150, 1984, 0, 1500},  {151, 2048, 0, 1502},
        {152, 2112, 0, 1510}, {153, 2176, 0, 1520},   {154, 2240, 0, 0},     {254, 8640, 0, 0},
        {255, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The bit rate is the byte itself up to 63, then grows by 8 from 64 and by 64 from 128:
        // 127 gives 64 + 63 * 8 = 568, and 254 gives 576 + 126 * 64 = 8640. 255 gives 0. The int
        // cast makes a failure print the number instead of a character.
        EXPECT_EQ(U::RawBitRate(c.v), c.bitRate) << int(c.v);
        // The delay steps are 10 up to 15, 50 from 16 and 100 from 32: 31 gives 200 + 15 * 50 =
        // 950, and 63 gives 1000 + 31 * 100 = 4100. From 64 on the expected result is 0.
        EXPECT_EQ(U::RawTransferDelay(c.v), c.delay) << int(c.v);
        // The size is ten times the byte up to 150. 151 to 153 break the pattern with 1502, 1510
        // and 1520, and the larger values tested give 0.
        EXPECT_EQ(U::RawMaxSduSize(c.v), c.sdu) << int(c.v);
    }
}

// The tables answer an unlisted code in two ways, and callers depend on which: some return null,
// which lets the page keep its old text, while the traffic class and data speed tables return an
// empty string, which clears it.
TEST(UpperModelTest, TextTables) {
    EXPECT_STREQ(U::DelayText(8), "TOT_DELAY_CLASS");
    EXPECT_EQ(U::DelayText(5), nullptr);
    EXPECT_STREQ(U::MeanText(31), "BEST_EFFORT");
    EXPECT_EQ(U::MeanText(19), nullptr);
    EXPECT_STREQ(U::ResidualBerText(9), "6*10^(-8)");
    EXPECT_STREQ(U::SduErrorText(7), "1*10^(-1)");
    EXPECT_STREQ(U::RawTrafficClassText(4), "Background");
    EXPECT_STREQ(U::RawTrafficClassText(0), "");
    EXPECT_STREQ(U::RawErrSduText(1), "NO Detect");
    EXPECT_STREQ(U::PdpStatusText(4), "PDP-MODIFY-PENDING");
    EXPECT_EQ(U::PdpStatusText(5), nullptr);
    EXPECT_STREQ(U::DataSpeedText(6), "HSDPA/HSUPA");
    EXPECT_STREQ(U::DataSpeedText(7), "");
    EXPECT_STREQ(U::MsStateText(3), "FORCE TO STANDBY");
    EXPECT_STREQ(U::AttachIdentityText(4), "P-TMSI");
    EXPECT_STREQ(U::AttachIdentityText(2), "NONE");
}

// An APN is a chain of labels, each led by its length byte, and the labels are joined with dots. A
// zero length ends the text, so a leading zero gives an empty string even when a label follows it.
TEST(UpperModelTest, ApnLabels) {
    const struct {
        std::vector<uint8_t> bytes;
        const char* text;
    } cases[] = {
        {{8, 'i', 'n', 't', 'e', 'r', 'n', 'e', 't', 3, 'c', 'o', 'm', 0}, "internet.com"},
        {{3, 'a', 'b', 'c', 144, 'x', 'y', 0}, "abc"},
        {{0, 3, 'a', 'b', 'c'}, ""},
        // A length byte beyond the text's length stops.
        {{3, 'a', 'b', 'c', 40, 'x', 0}, "abc"},
    };
    for (const auto& c : cases) {
        // The field starts zeroed, so the bytes after each copied case read as an end mark and not
        // as stray labels.
        std::array<uint8_t, 100> apn{};
        std::memcpy(apn.data(), c.bytes.data(), c.bytes.size());
        EXPECT_EQ(U::ApnText(apn.data(), apn.size()), c.text) << c.text;
    }
    // A label running past the field's end is cut at the 100th byte.
    std::array<uint8_t, 100> full;
    // No byte of this field is zero, so only the size passed in can stop the reading.
    full.fill('a');
    full[0] = 99;
    full[1] = 'b';
    // The label claims bytes 1 to 99, which is exactly what the field still holds: the "b" and 98
    // times "a".
    EXPECT_EQ(U::ApnText(full.data(), full.size()), "b" + std::string(98, 'a'));
    full.fill('a');
    full[0] = 90;
    full[91] = 20; // the next label's 20 bytes run past the field
    // The first label fills bytes 1 to 90 and its successor's length sits at 91, leaving bytes 92
    // to 99, hence eight characters after the dot.
    EXPECT_EQ(U::ApnText(full.data(), full.size()), std::string(90, 'a') + "." + std::string(8, 'a'));
}

// The address field has 16 bytes, and only the first four make the IPv4 text. Any of the others
// being set means it can't be shown as IPv4, and the result is then empty.
TEST(UpperModelTest, Ipv4OnlyWithTheUpperBytesZero) {
    std::array<uint8_t, 16> ip{10, 0, 0, 1};
    EXPECT_EQ(U::Ipv4Text(ip), "10.0.0.1");
    ip[9] = 1;
    EXPECT_EQ(U::Ipv4Text(ip), "");
}

// The form is chosen by whether the database's PDP structure has the
// human_readable_neg_delay_class field. A missing database counts as the raw form.
TEST(UpperModelTest, ReadableFormByDatabase) {
    EXPECT_FALSE(U::ReadableForm(nullptr));
    for (bool withField : {false, true}) {
        TestTargetDb decl;
        // Both declarations share the structure name and the nsapi field, so the second field's
        // name alone can decide the answer.
        decl.Declare({{TestDecl::Struct, "sm_em_pdp_info_struct",
                       withField ? "unsigned char nsapi; unsigned char human_readable_neg_delay_class"
                                 : "unsigned char nsapi; unsigned char delay_class"}});
        TargetTypeDB db;
        decl.LoadInto(db);
        EXPECT_EQ(U::ReadableForm(&db), withField);
    }
}

// Context 0 is complete while context 1 has NSAPI 0, which holds back the combo box until a test
// fills it in. The groups are returned by value, so a test can change its copy between calls of
// Show.
U::Groups ReadableGroups() {
    U::Groups g;
    g.contextCount = 2;
    g.sm.pdp[0].nsapi = 5;
    g.sm.pdp[0].pdp_context_status = 3;
    g.sm.pdp[0].ip = {10, 0, 0, 1};
    // These 13 bytes carry no closing zero. The text ends after "com" only because of what a fresh
    // Groups holds behind them.
    const uint8_t apn[] = {8, 'i', 'n', 't', 'e', 'r', 'n', 'e', 't', 3, 'c', 'o', 'm'};
    std::memcpy(g.sm.pdp[0].apn.data(), apn, sizeof apn);
    g.sm.pdp[0].sm_cause = 36;
    g.sm.pdp[0].human_readable_neg_delay_class = 4;
    g.sm.pdp[0].human_readable_neg_max_bitrate_down_lnk = 384;
    g.sm.pdp[1].nsapi = 0;
    g.sm.pdp[1].pdp_context_status = 9;
    return g;
}

// One model goes through a series of Show calls, and each step builds on the entries, selection
// and texts left by the one before, so the steps can't be reordered.
TEST(UpperModelTest, ReadableContextsAndTheComboBox) {
    // With true the model reads its contexts from g.sm.pdp; with false it takes them from g.raw.
    U model(true);
    U::Groups g = ReadableGroups();
    model.Show(g);
    // The second NSAPI is 0: no combo entries, no details yet.
    EXPECT_TRUE(model.ComboItems().empty());
    // The details follow the combo box selection, so they stay empty while the box has no entries,
    // although the per-context boxes below are already filled.
    EXPECT_EQ(model.Values().Text(U::kDetailStatus), "");
    EXPECT_EQ(model.Values().Text(U::SmNsapiBox(0)), "5");
    EXPECT_EQ(model.Values().Text(U::SmStatusBox(0)), "PDP-ACTIVE");
    EXPECT_EQ(model.Values().Text(U::SmStatusBox(1)), "");
    EXPECT_FALSE(model.Values().Enabled(U::SmStatusBox(1)));
    EXPECT_FALSE(model.Values().Enabled(U::SmNsapiBox(2)));
    // Now both counted contexts have an NSAPI, so the next Show fills the combo box and selects
    // its first entry.
    g.sm.pdp[1].nsapi = 6;
    model.Show(g);
    EXPECT_EQ(model.ComboItems(), (std::vector<std::string>{"5", "6"}));
    EXPECT_EQ(model.Selection(), 0);
    EXPECT_EQ(model.Values().Text(U::kDetailStatus), "PDP-ACTIVE");
    EXPECT_EQ(model.Ipv4(), "10.0.0.1");
    EXPECT_EQ(model.Values().Text(U::kApn), "internet.com");
    EXPECT_EQ(model.Values().Text(U::kCause), "36");
    EXPECT_EQ(model.Values().Text(U::kDelayClass), "DELAY_CLASS4");
    EXPECT_EQ(model.Values().Text(U::kMaxBitRateDl), "384");
    // The fixture never sets this field, so the text belongs to its default value.
    EXPECT_EQ(model.Values().Text(U::kResidualBer), "SUBSCRIBED");
    // Delay class 5 keeps the text; a non-zero upper IP byte keeps the address.
    g.sm.pdp[0].human_readable_neg_delay_class = 5;
    g.sm.pdp[0].ip = {10, 0, 0, 2, 1};
    model.Show(g);
    EXPECT_EQ(model.Values().Text(U::kDelayClass), "DELAY_CLASS4");
    EXPECT_EQ(model.Ipv4(), "10.0.0.1");
    // New contexts refill the combo box, keeping the chosen NSAPI.
    model.Select(1);
    // The third context changes the list of NSAPIs and forces a refill. NSAPI 6 is still in it, so
    // index 1 stays selected and the details show context 1 with its new status.
    g.contextCount = 3;
    g.sm.pdp[2].nsapi = 7;
    g.sm.pdp[1].pdp_context_status = 1;
    model.Show(g);
    EXPECT_EQ(model.ComboItems(), (std::vector<std::string>{"5", "6", "7"}));
    EXPECT_EQ(model.Selection(), 1);
    EXPECT_EQ(model.Values().Text(U::kDetailStatus), "PDP-ACTIVE-PENDING");
    // A selection beyond the context count leaves the details (the NSAPIs
    // are incomplete, so the combo box keeps its entries).
    g.contextCount = 1;
    g.sm.pdp[0].nsapi = 0;
    model.Show(g);
    EXPECT_EQ(model.ComboItems().size(), 3u);
    EXPECT_EQ(model.Values().Text(U::kDetailStatus), "PDP-ACTIVE-PENDING");
    // Fewer complete contexts: the chosen NSAPI is gone, the first is chosen.
    g.sm.pdp[0].nsapi = 5;
    model.Show(g);
    EXPECT_EQ(model.ComboItems(), (std::vector<std::string>{"5"}));
    EXPECT_EQ(model.Selection(), 0);
    EXPECT_EQ(model.Values().Text(U::kDetailStatus), "PDP-ACTIVE");
}

// In the raw form the page turns the coded bytes into numbers by the rules tested in RawRules, and
// nothing is shown until rawValid is set.
TEST(UpperModelTest, RawContexts) {
    U model(false);
    U::Groups g;
    g.contextCount = 2;
    // The records must exist before they are filled: raw is resized here, while g.sm.pdp can be
    // indexed at once.
    g.raw.resize(2);
    g.raw[0].nsapi = 5;
    g.raw[0].pdp_context_status = 2;
    g.raw[0].max_bitrate_up_lnk = 127;
    g.raw[0].transfer_delay = 31;
    g.raw[0].max_sdu_size = 153;
    g.raw[0].traffic_class = 9;
    g.raw[0].delivery_order = 1;
    g.raw[1].nsapi = 6;
    model.Show(g);
    EXPECT_TRUE(model.ComboItems().empty()); // not valid yet
    EXPECT_EQ(model.Values().Text(U::kResidualBer), "0");
    g.rawValid = true;
    model.Show(g);
    EXPECT_EQ(model.ComboItems(), (std::vector<std::string>{"5", "6"}));
    const EmFormValues& v = model.Values();
    // The raw form has its own status words: 2 reads "Active" here, not one of the "PDP-" texts.
    EXPECT_EQ(v.Text(U::kDetailStatus), "Active");
    EXPECT_EQ(v.Text(U::kMaxBitRateUl), "568");
    EXPECT_EQ(v.Text(U::kTransferDelay), "950");
    EXPECT_EQ(v.Text(U::kMaxSduSize), "1520");
    // Traffic class 9 has no text, and in this form that gives an empty box.
    EXPECT_EQ(v.Text(U::kTrafficClass), "");
    EXPECT_EQ(v.Text(U::kDeliveryOrder), "YES");
    EXPECT_EQ(v.Text(U::kApn), "");
    // The per-context SM boxes get no value at all in the raw form, which differs from being empty
    // or disabled.
    EXPECT_FALSE(v.Has(U::SmNsapiBox(0)));
    model.Select(1);
    model.Show(g);
    EXPECT_EQ(model.Values().Text(U::kDetailStatus), "Inactive");
    // Never beyond the records the decoder holds.
    g.contextCount = 9;
    g.raw.resize(1);
    model.Show(g);
    EXPECT_EQ(model.ComboItems(), (std::vector<std::string>{"5"}));
}

// Entry 1 holds plausible data on purpose: only num_of_valid_entries decides what is shown, so its
// boxes must stay empty and disabled.
TEST(UpperModelTest, TcmEntriesBelowTheValidCount) {
    U model(true);
    U::Groups g;
    g.tcm.num_of_valid_entries = 1;
    g.tcm.dataSpeed[0] = {5, 4};
    g.tcm.dataSpeed[1] = {6, 1};
    model.Show(g);
    EXPECT_EQ(model.Values().Text(U::TcmNsapiBox(0)), "5");
    EXPECT_EQ(model.Values().Text(U::DataSpeedBox(0)), "HSDPA");
    EXPECT_EQ(model.Values().Text(U::TcmNsapiBox(1)), "");
    EXPECT_FALSE(model.Values().Enabled(U::DataSpeedBox(1)));
    // These pin the box numbers that the index functions compute, so a changed base or step shows
    // up here.
    EXPECT_EQ(U::TcmNsapiBox(6), 1674);
    EXPECT_EQ(U::SmStatusBox(0), 1689);
}

// The start time is worked out once, as the current time less the minutes passed, and is then kept
// while the timer runs.
TEST(UpperModelTest, RauTimerStartTakenWhenTheTimerStarts) {
    EmTimeOfDay now{0, 10};
    // The clock captures now by reference, so assigning to now below moves the model's time.
    U model(true, [&now] { return now; });
    U::Groups g;
    g.gmm.is_rau_timer_running = true;
    g.gmm.rau_timer_passed_time = 30;
    g.gmm.ms_state = 1;
    g.gmm.attach_req_mobile_identity = 1;
    g.llc.sapi_info[1].num_fcs_error = 77;
    model.Show(g);
    EXPECT_EQ(model.Values().Text(U::kRauStatus), "RUNNING");
    // 30 minutes before 00:10 falls on the previous day, so the subtraction has to wrap around
    // midnight to 23:40.
    EXPECT_EQ(model.Values().Text(U::kRauStart), "23:40");
    EXPECT_EQ(model.Values().Text(U::kMsState), "READY");
    EXPECT_EQ(model.Values().Text(U::kAttachIdentity), "IMSI");
    EXPECT_EQ(model.Values().Text(U::kFirstSapi2 + 5), "77");
    // Still running later: the start time stays.
    now = {5, 0};
    model.Show(g);
    EXPECT_EQ(model.Values().Text(U::kRauStart), "23:40");
    g.gmm.is_rau_timer_running = false;
    model.Show(g);
    EXPECT_EQ(model.Values().Text(U::kRauStatus), "NOT_RUNNING");
    EXPECT_EQ(model.Values().Text(U::kRauStart), "0");
    EXPECT_EQ(FormatTimerStartTime({0, 10}, 30), "23:40");
}

} // namespace
