// The PS operand match of find by filter as a table: element operands on
// the local parameter and the peer buffer (bytes by index, database fields,
// the single-GPD message's header, descriptors and data), saved filters,
// text operands; the filter test by record kind; and the GPD walk, which
// reads nothing outside the buffer whatever its lengths say.
#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "FilterSetting.h"
#include "FindAllThread.h"
#include "FindByFilterCriteria.h"
#include "PsFindMatch.h"
#include "PsGpdBuffers.h"
#include "PsTestSource.h"
#include "PsTraceSource.h"
#include "RegData.h"

namespace {

// The tests check how a find operand is matched against PS records, from single bytes up to a
// whole find-all run. A shared fixture stores four records, a filter and an operand list, and
// hands the matcher callbacks into itself; most tests then walk a table of cases over it. The
// view-level tests put a PsTraceSource on the same kind of test source and compare its answers
// with the matcher's rules or with one-by-one searches. The buffer tests feed the GPD parser
// crafted and random bytes. The last test runs the find-all worker and counts the reads it causes.
constexpr int32_t kGpdId = 900;

// Builds one entry: the length as two bytes, low byte first, then the type, a zero byte and the
// content. The length is written as given and not taken from the content, so a case can state a
// wrong one: -2 becomes FE FF.
std::vector<uint8_t> Entry(int16_t length, uint8_t type, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> e = {static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>((length >> 8) & 0xFF),
                              type, 0};
    e.insert(e.end(), bytes.begin(), bytes.end());
    return e;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Eight leading bytes, the header entry (type 0), then two pairs of a descriptor (type 1) and its
// data (type 2). The data joined over both pairs is 45 00 12 34 56, five bytes, and the index
// operands count in that joined run.
const std::vector<uint8_t> kGpdPeer = Join({std::vector<uint8_t>(8, 0), Entry(2, 0, {0xAA, 0xBB}),
                                            Entry(1, 1, {0x11}), Entry(3, 2, {0x45, 0x00, 0x12}),
                                            Entry(2, 1, {0x22, 0x33}), Entry(2, 2, {0x34, 0x56})});

// The callbacks hold this and hand out a pointer to the member filter, so a fixture has to stay
// where it was built; a copy's callbacks would still use the first object.
struct Fixture {
    Fixture() {
        source.modules = {{5, "MOD_A"}, {6, "MOD_B"}, {9, "MOD_BCHS"}};
        source.messages = {{77, "MSG_ID_FOO_IND"}, {kGpdId, "MSG_ID_TST_R8_DL_PKT_SINGLE_GPD_IND"}};
        source.hidden = 9;
        source.localTypes = {{77, "foo_struct"}, {kGpdId, "gpd_ind_struct"}};
        // Offset and size in bytes: the field covers the local bytes 7 and 0, which read low byte
        // first as 7. The descriptor's len below covers one byte at offset 0, which is 0x22 = 34
        // in the second descriptor.
        source.fields["foo_struct|field"] = {2, 2};
        source.fields["umts_dl_bd|len"] = {0, 1};

        PS_Trc_Prim primitive = PsRecord(kPsPrimitive);
        primitive.srcModId = 5;
        primitive.destModId = 6;
        primitive.sapId = 3;
        primitive.msgId = 77;
        const uint8_t local[4] = {1, 2, 7, 0};
        primitive.SetLocalParam(local, 4);
        const uint8_t peer[3] = {0x0A, 0xFF, 0x10};
        primitive.SetPeerMsg(peer, 3);
        source.Add(primitive); // 0

        // A copy of record 0 with another message and peer buffer, so modules, SAP and local
        // parameter stay the same.
        PS_Trc_Prim gpd = primitive;
        gpd.msgId = kGpdId;
        gpd.SetPeerMsg(kGpdPeer.data(), static_cast<uint16_t>(kGpdPeer.size()));
        source.Add(gpd); // 1

        PS_Trc_Prim trace = PsRecord(kPsTrace);
        trace.srcModId = 5;
        trace.traceClass = 2;
        trace.text = "cell reselection";
        source.Add(trace); // 2

        PS_Trc_Prim hidden = primitive;
        // Apart from this module the record equals record 0, so a miss on it where record 0 hits
        // can come from the hidden module alone.
        hidden.destModId = 9;
        source.Add(hidden); // 3

        // Module 5 is on with trace class 2 and SAP 3 is on; the other modules, classes and SAPs
        // stay as FilterSetting sets them up.
        filter.psModules[5].on = 1;
        filter.psModules[5].classOn[2] = 1;
        filter.psSaps[3].flags = 1;
        // One operand of each form, by index: a peer element, the name of the saved filter, plain
        // text, and a prefix that is neither local nor peer.
        operands = {"P,[0],0A", "DefaultFilter_Mine", "reselection", "X,[0],0A"};
        settings.operandAt = [this](int32_t i, std::string& operand) {
            // False tells the matcher that there is no such operand; the table below asks for
            // index 9 of four.
            if (i < 0 || i >= static_cast<int32_t>(operands.size()))
                return false;
            operand = operands[static_cast<size_t>(i)];
            return true;
        };
        settings.savedFilter = [this](const std::string& name) {
            return name == "DefaultFilter_Mine" ? &filter : nullptr;
        };
        // Marks the message whose peer buffer is to be read as GPD entries; record 1 carries it.
        settings.gpdMessageId = kGpdId;
    }
    PsTestSource source;
    FilterSetting filter;
    std::vector<std::string> operands;
    PsFindMatchSettings settings;
};

} // namespace

TEST(PsFindMatch, ElementOperandsAsATable) {
    Fixture fx;
    PsFindMatcher m(fx.source, fx.settings);
    // The expected result is 1 for a match and -1 for a mismatch, a bad path and an unreadable or
    // hidden record alike.
    struct Case {
        int64_t record;
        bool local;
        const char* path;
        const char* value;
        int expected;
    };
    // Byte and data values are hex digits, with or without 0x, and cover as many bytes as they
    // spell; field values are decimal unless they start with 0x. Data index 2 with 0x1234 takes 12
    // from the first data entry and 34 from the second. Index 4 holds 56 but has no byte left for
    // 78.
    const Case cases[] = {
        {0, false, "[0]", "0A", 1},
        {0, false, "[0]", "0a", 1},
        {0, false, "[1]", "FF", 1},
        {0, false, "[0]", "0B", -1},
        {0, false, "[3]", "00", -1}, // beyond the buffer
        {0, false, "[x]", "0A", -1},
        {0, true, "foo_struct.field", "7", 1},
        {0, true, "FOO_STRUCT.field", "0x7", 1},
        {0, true, "foo_struct.field", "8", -1},
        {0, true, "bar_struct.field", "7", -1}, // not the message's structure
        {0, true, "foo_struct.missing", "7", -1},
        {1, false, "gpd_ind_struct.data[0]", "450012", 1},
        {1, false, "gpd_ind_struct.data[2]", "0x1234", 1},
        {1, false, "gpd_ind_struct.data[3]", "3456", 1},
        {1, false, "gpd_ind_struct.data[4]", "5678", -1}, // runs past the data
        {1, false, "gpd_ind_struct.data[5]", "5", -1},    // at the joined length
        {1, false, "gpd_ind_struct.umts_dl_gpd", "AABB", 1},
        {1, false, "gpd_ind_struct.umts_dl_bd[1]", "2233", 1},
        {1, false, "gpd_ind_struct.umts_dl_bd[1].len", "34", 1},
        {1, false, "gpd_ind_struct.umts_dl_bd[2]", "00", -1},
        {2, false, "[0]", "00", -1}, // traces have no elements
        {3, false, "[0]", "0A", -1}, // the hidden module
        {7, false, "[0]", "0A", -1}, // no such record
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.MatchElement(c.record, c.local, c.path, c.value), c.expected) << c.record << " " << c.path;
}

TEST(PsFindMatch, OperandsAsATable) {
    Fixture fx;
    PsFindMatcher m(fx.source, fx.settings);
    struct Case {
        int64_t record;
        int32_t operand;
        bool expected;
    };
    // Record 0 passes the saved filter through SAP 3 and module 5, record 2 through module 5 and
    // its class 2, without a SAP.
    const Case cases[] = {
        {0, 0, true},  {1, 0, false}, // "P,[0],0A": the GPD buffer starts with 00
        {0, 1, true},  {2, 1, true},  // the saved filter: SAP and module on / module and class on
        {2, 2, true},  {0, 2, false}, // text
        {0, 3, false},                // "X,..." matches nothing
        {0, 9, false},                // out of the operand list
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.MatchOperand(c.record, c.operand), c.expected) << c.record << " " << c.operand;
    // Starts as true so that the false expected after the split of the "P" operand must have been
    // written by a split.
    bool local = true;
    std::string_view path, value;
    EXPECT_FALSE(PsFindMatcher::SplitElementOperand("X,[0],0A", local, path, value));
    // The path keeps its dots and brackets and the value its 0x; splitting does not interpret
    // either of them.
    ASSERT_TRUE(PsFindMatcher::SplitElementOperand("P,a.b[2],0x10", local, path, value));
    EXPECT_FALSE(local);
    EXPECT_EQ(path, "a.b[2]");
    EXPECT_EQ(value, "0x10");
}

TEST(PsFindMatch, SavedFilterByRecordKind) {
    Fixture fx;
    PsFindMatcher m(fx.source, fx.settings);
    struct Case {
        const char* name;
        int32_t kind;
        uint32_t src, dest, sap;
        uint8_t traceClass;
        bool expected;
    };
    // Trace kinds need a module that is on, source or destination, with the record's class on too;
    // class 255 goes by the source module alone. Primitives, raw data and the GPS kind need their
    // SAP on and one of the two modules on. Snapshots and EM primitives fail even with module, SAP
    // and class all on.
    const Case cases[] = {
        {"trace, source on with its class", kPsTrace, 5, 0, 0, 2, true},
        {"trace, class off", kPsTrace, 5, 0, 0, 3, false},
        {"brief trace, destination on with the class", kPsBriefTrace, 1, 5, 0, 2, true},
        {"trace class 255, source on", kPsInternalTrace, 5, 0, 0, 255, true},
        {"trace class 255, destination on only", kPsTrace, 1, 5, 0, 255, false},
        {"trace class 20", kPsTrace, 5, 0, 0, 20, false},
        {"primitive, SAP and source on", kPsPrimitive, 5, 1, 3, 0, true},
        {"variable, SAP on, destination on", kPsRawData, 1, 5, 3, 0, true},
        {"GPS, SAP off", kPsStoredKind10, 5, 1, 4, 0, false},
        {"primitive, no module on", kPsPrimitive, 1, 2, 3, 0, false},
        {"snapshot", kPsScreenImage, 5, 5, 3, 2, false},
        {"EM primitive", kPsEmPrimitive, 5, 5, 3, 2, false},
    };
    for (const Case& c : cases) {
        PS_Trc_Prim r = PsRecord(c.kind);
        r.srcModId = c.src;
        r.destModId = c.dest;
        r.sapId = c.sap;
        r.traceClass = c.traceClass;
        EXPECT_EQ(PsFindMatcher::MatchFilter(r, fx.filter), c.expected) << c.name;
    }
    // By record number, record 0 passes and answers 0, which is not a failure; a record that
    // cannot be read answers -1. Test for a negative result, not for zero.
    EXPECT_EQ(m.MatchFilter(0, fx.filter), 0);
    EXPECT_EQ(m.MatchFilter(99, fx.filter), -1);
}

TEST(PsFindMatch, FilterModeOfTheViewSkipsHiddenRecordsAndReportsSyntaxErrors) {
    Fixture fx;
    RegData settings;
    PsTraceSource rows(fx.source, settings, -1);
    // The view gets the same two callbacks as the matcher, so operand indexes mean the same in
    // both.
    rows.SetOperandList(fx.settings.operandAt);
    rows.SetSavedFilters(fx.settings.savedFilter);
    // A criterion of one operand index; "?" does not parse.
    rows.SetCriterionEvaluator([](const std::string& criterion, const std::function<bool(int32_t)>& match,
                                  bool& syntaxError) {
        // The error is set first and ends the evaluation, because std::stoi would throw on "?".
        syntaxError = criterion == "?";
        return !syntaxError && match(std::stoi(criterion));
    });
    FindCriteria c;
    c.mode = FindMode::Filter;
    c.criterion = "0";
    EXPECT_EQ(rows.Match(0, c), FindMatch::Yes);
    EXPECT_EQ(rows.Match(3, c), FindMatch::No); // the hidden module's record
    c.criterion = "?";
    EXPECT_EQ(rows.Match(0, c), FindMatch::SyntaxError);
    // Text mode: the eight options choose the columns.
    FindCriteria t;
    // The text is part of the message name MSG_ID_FOO_IND, found without regard to case. Record 3
    // has the same message and is still a miss, as its module is hidden.
    t.text = "foo_ind";
    EXPECT_EQ(rows.Match(0, t), FindMatch::Yes);
    EXPECT_EQ(rows.Match(3, t), FindMatch::No);
}

// A run searched at once answers as each record searched alone would,
// whichever name cell holds the text and however often a module or SAP
// repeats in the run (a name cell's answer is kept for the run).
TEST(PsFindMatch, ARunFindsTheFirstRecordTheSingleSearchFinds) {
    PsTestSource source;
    // Modules 5 and 69 are 64 apart, as are SAPs 3 and 67, and their names differ. A search for
    // AGAIN misses on module 5 in record 0 and must still look at module 69 in record 4 rather
    // than take over the answer kept for 5.
    source.modules = {{5, "MOD_ALPHA"}, {6, "MOD_BETA"}, {7, "MOD_GAMMA"}, {69, "MOD_AGAIN"}};
    source.saps = {{3, "RRC_SAP"}, {4, "MM_SAP"}, {67, "LATE_SAP"}};
    source.messages = {{77, "MSG_ID_FOO_IND"}};
    struct Shape {
        int32_t kind;
        uint32_t src, dest, sap;
        const char* text;
    };
    // Ids 5 and 69, 3 and 67 share a place in the run's table of answers.
    const Shape shapes[] = {{kPsPrimitive, 5, 6, 3, ""},      {kPsPrimitive, 5, 6, 3, ""},
                            {kPsTrace, 6, 5, 4, "trace one"}, {kPsEmPrimitive, 6, 7, 4, ""},
                            {kPsPrimitive, 69, 5, 67, ""},    {kPsErrorText, 7, 7, 3, "an error"},
                            {kPsPrimitive, 7, 69, 3, ""},     {kPsRawData, 69, 6, 3, ""},
                            {kPsPrimitive, 5, 6, 67, ""}};
    for (const Shape& shape : shapes) {
        PS_Trc_Prim r = PsRecord(shape.kind);
        r.srcModId = shape.src;
        r.destModId = shape.dest;
        r.sapId = shape.sap;
        r.msgId = 77;
        r.text = shape.text;
        source.Add(r);
    }
    RegData settings;
    PsTraceSource rows(source, settings, -1);
    std::vector<int64_t> run;
    for (size_t i = 0; i < std::size(shapes); ++i)
        run.push_back(static_cast<int64_t>(i));
    // The lower-case module and SAP texts can hit just when case is ignored, "nowhere" hits
    // nothing, and "MOD_" is common to the module names.
    for (const char* text : {"mod_beta", "MOD_GAMMA", "AGAIN", "late", "MM_SAP", "rrc", "ALPHA", "trace one",
                             "nowhere", "MOD_"}) {
        for (const bool caseSensitive : {false, true}) {
            FindCriteria c;
            c.text = text;
            c.caseSensitive = caseSensitive;
            // Every start gives a new run, so the first hit falls at different places and the kept
            // answers begin with different records.
            for (size_t from = 0; from < run.size(); ++from) {
                // The run's size stands for no hit and also keeps the loop going; the first hit
                // replaces it and ends the loop.
                size_t expected = run.size();
                for (size_t i = from; i < run.size() && expected == run.size(); ++i)
                    if (rows.Match(run[i], c) == FindMatch::Yes)
                        expected = i;
                size_t at = 0;
                const FindMatch found = rows.MatchFirst(run.data() + from, run.size() - from, c, at);
                // The position counts from the start of the part passed in: from 2, a hit on
                // record 4 is reported as 2, and adding the start gives 4.
                EXPECT_EQ(found == FindMatch::Yes ? from + at : run.size(), expected)
                    << text << " " << caseSensitive << " from " << from;
            }
        }
    }
}

TEST(PsGpdBuffers, TheWalkStopsAtEveryBadLength) {
    PsGpdBuffers g;
    ASSERT_TRUE(ParsePsGpdBuffers(kGpdPeer.data(), kGpdPeer.size(), g));
    EXPECT_EQ(g.header.length, 2u);
    EXPECT_EQ(g.descriptors.size(), 2u);
    EXPECT_EQ(g.data.size(), 2u);
    EXPECT_EQ(g.dataLength, 5u);
    uint8_t byte = 0;
    // Index 3 is past the three bytes of the first data entry, so it has to land on the first byte
    // of the second.
    ASSERT_TRUE(g.DataByte(3, byte));
    EXPECT_EQ(byte, 0x34);
    EXPECT_FALSE(g.DataByte(5, byte));

    // The parse is valid as soon as the header entry is; a bad entry after it just ends the walk,
    // and what was read before stays.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool valid;
        size_t descriptors, data;
    };
    const std::vector<uint8_t> head(8, 0);
    // Eleven bytes miss the 8 + 4 needed for a header by one. After the header, descriptor and
    // data must alternate, beginning with a descriptor: data first yields nothing, and a second
    // descriptor in a row keeps the first but adds no data. Four bytes left are an entry head with
    // nothing behind it and are not taken as a descriptor. The two stray bytes at the end leave
    // the pair before them intact.
    const Case cases[] = {
        {"too short for a header", std::vector<uint8_t>(11, 0), false, 0, 0},
        {"negative header length", Join({head, Entry(-2, 0, {1, 2})}), false, 0, 0},
        {"header beyond the buffer", Join({head, Entry(9, 0, {1, 2})}), false, 0, 0},
        {"header type not 0", Join({head, Entry(2, 1, {1, 2})}), false, 0, 0},
        {"negative entry", Join({head, Entry(0, 0, {}), Entry(-1, 1, {1, 2, 3})}), true, 0, 0},
        {"entry beyond the buffer", Join({head, Entry(0, 0, {}), Entry(4, 1, {1, 2, 3})}), true, 0, 0},
        {"four bytes left", Join({head, Entry(0, 0, {}), Entry(0, 1, {})}), true, 0, 0},
        {"data first", Join({head, Entry(0, 0, {}), Entry(1, 2, {1}), Entry(1, 1, {1})}), true, 0, 0},
        {"descriptor twice", Join({head, Entry(0, 0, {}), Entry(1, 1, {1}), Entry(1, 1, {1})}), true, 1, 0},
        {"pair and a cut entry", Join({head, Entry(0, 0, {}), Entry(1, 1, {1}), Entry(1, 2, {9}), {5, 0}}), true,
         1, 1},
    };
    for (const Case& c : cases) {
        PsGpdBuffers out;
        EXPECT_EQ(ParsePsGpdBuffers(c.bytes.data(), c.bytes.size(), out), c.valid) << c.name;
        EXPECT_EQ(out.descriptors.size(), c.descriptors) << c.name;
        EXPECT_EQ(out.data.size(), c.data) << c.name;
    }
    // A null buffer is refused even though the length claims 100 bytes.
    EXPECT_FALSE(ParsePsGpdBuffers(nullptr, 100, g));
}

TEST(PsGpdBuffers, RandomBuffersAreWalkedWithinTheirBytes) {
    // Each buffer is its own allocation, so a read past it is caught.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        const size_t length = random() % 64;
        // Length 0 still gets one byte, so the parser sees a real pointer together with a zero
        // length.
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[length ? length : 1]);
        // About a quarter of the bytes are drawn from 0 to 2, the entry types and small lengths;
        // with even random bytes few buffers would get past the header check.
        for (size_t j = 0; j < length; ++j)
            bytes[j] = static_cast<uint8_t>(random() % 4 == 0 ? random() % 3 : random());
        PsGpdBuffers g;
        if (!ParsePsGpdBuffers(bytes.get(), length, g))
            continue;
        size_t total = 0;
        for (const PsGpdSpan& s : g.data) {
            // Each data span must begin and end inside the allocation, and the spans' lengths must
            // add up to the joined length that bounds the index.
            ASSERT_GE(s.bytes, bytes.get());
            ASSERT_LE(s.bytes + s.length, bytes.get() + length);
            total += s.length;
        }
        ASSERT_EQ(total, g.dataLength);
        // The result is not checked; the call is there for its reads. Five bytes from a start of 0
        // to 7 often run past the end of the short data.
        MatchPsGpdData(g, random() % 8, "0x0102030405");
    }
}

// Find all by text and by criterion where every record hits: each run's
// records are read a bounded number of times, not once more for every hit
// the run holds, and every record is listed once, in order.
TEST(PsFindAllRuns, EveryRecordAHitReadsEachRecordABoundedNumberOfTimes) {
    constexpr int64_t kRecords = 3000;
    const std::vector<std::string> codes = {"0"};
    // Both modes must give the same hits, so the expectations below are shared.
    for (const bool byCriterion : {false, true}) {
        SCOPED_TRACE(byCriterion ? "criterion" : "text");
        PsTestSource source;
        for (int64_t i = 0; i < kRecords; ++i) {
            PS_Trc_Prim r;
            r.kind = kPsTrace;
            r.text = "x " + std::to_string(i);
            source.Add(r);
        }
        RegData settings;
        PsTraceSource rows(source, settings, PsRecordSource::kIntegratedKey);
        // Operand 0 is the text "x", which is in each record; other indexes are refused.
        rows.SetOperandList([](int32_t index, std::string& text) {
            text = "x";
            return index == 0;
        });
        rows.SetCriterionEvaluator([&codes](const std::string& criterion, const std::function<bool(int32_t)>& match,
                                            bool& syntaxError) {
            // Here the real criterion evaluator runs, with "0" as the one known code.
            return EvaluateFindByFilterCriterion(criterion, codes, match, syntaxError);
        });
        FindAllThread::Job job;
        job.source = &rows;
        job.kind = TraceViewKind::Ps;
        job.key = PsRecordSource::kIntegratedKey;
        job.criteria.text = "x";
        if (byCriterion) {
            job.criteria.mode = FindMode::Filter;
            job.criteria.criterion = "0";
        }
        // The last record is included in the range, hence the minus one.
        job.to = kRecords - 1;
        // The list has to exist before the worker starts, since its key is where the hits go.
        job.resultKey = rows.AddResultList(TraceViewKind::Ps);
        FindAllThread worker(job, ReceiverRef(), 0);
        ASSERT_TRUE(worker.Start());
        // Hits, list and read count are looked at after the thread has ended; the join also keeps
        // the source alive for as long as the worker uses its pointer.
        worker.Join();
        EXPECT_EQ(worker.Hits(), kRecords);
        ASSERT_EQ(rows.RowCount(job.resultKey), kRecords);
        // Every record hits, so row and record number are equal; each 97th row is sampled.
        for (int64_t row = 0; row < kRecords; row += 97)
            EXPECT_EQ(rows.RowToRecord(job.resultKey, row), row);
        // Read once for the run and once by this source's own text search.
        EXPECT_LE(source.reads, 2 * kRecords);
    }
}
