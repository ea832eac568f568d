/*
 * Checks that computer information lines get their prefix and land in both text stores of a
 * document's hub, in order and stamped with local time. A null document must be accepted and
 * ignored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleDocHost.h"
#include "LumInfoLog.h"
#include "LumbrixDoc.h"
#include "Time.h"

namespace {

// Reads a whole store into a vector, in index order, and reports a test failure for each record
// that cannot be read.
std::vector<InfoText> Records(const InfoTextDB& store) {
    std::vector<InfoText> out(static_cast<size_t>(store.GetCount()));
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_TRUE(store.GetRecord(static_cast<int64_t>(i), out[i]));
    return out;
}

} // namespace

TEST(LumInfoLog, AddsThePrefixedLineToBothStoresAtLocalTime) {
    ConsoleDocHost host;
    host.quiet = true;
    CLumbrixDoc doc(host);
    LoggingDB& hub = doc.Hub();

    // The clock cannot be set here, so the stamps are checked against readings taken before and
    // after the calls. Both are converted to local time, or the time zone offset would break the
    // comparison.
    const FileTime before = FileTimeToLocalFileTime(GetSystemTimeAsFileTime());
    LogLumInfo(&doc, "Computer name: bench-07.");
    LogLumInfo(&doc, std::vector<std::string>{"OS: Some OS.", "Driver version (sys file): cdc_acm."});
    const FileTime after = FileTimeToLocalFileTime(GetSystemTimeAsFileTime());

    const std::vector<std::string> expected = {"[LumInfo] Computer name: bench-07.", "[LumInfo] OS: Some OS.",
                                               "[LumInfo] Driver version (sys file): cdc_acm."};
    for (const InfoTextDB* store : {&hub.GetInfoDB(), &hub.GetSecondInfoDB()}) {
        const std::vector<InfoText> records = Records(*store);
        ASSERT_EQ(records.size(), expected.size());
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].text, expected[i]);
            EXPECT_GE(records[i].time, before);
            EXPECT_LE(records[i].time, after);
        }
    }
}

TEST(LumInfoLog, NothingWithoutADocument) {
    LogLumInfo(nullptr, "Computer name: x.");
    LogLumInfo(nullptr, std::vector<std::string>{"a"});
    SUCCEED() << "no document, no record and no crash";
}
