#pragma once
// A document of the tests: the sample database in its engine and, unless
// asked otherwise, new logs in the stored-record form (records read back as
// they were stored).
#include <memory>

#include "LogTestSupport.h"
#include "LumbrixDoc.h"

inline std::unique_ptr<CLumbrixDoc> NewSampleDoc(LumbrixDocHost& host, bool frameStored = false) {
    auto doc = std::make_unique<CLumbrixDoc>(host);
    EXPECT_TRUE(FillSampleTargetDatabase(doc->Engine()));
    doc->Container().host.frameStoredLogs = frameStored;
    return doc;
}
