// The system trace view's texts: cells, the frame-number list, the save and
// copy lines and the caller-address reading.
#include <gtest/gtest.h>

#include "LogFormatVersion.h"
#include "SysTraceText.h"

namespace {

// Checks the texts built from one fixed system-trace record and the reading of a caller address
// out of a message. The first test runs that record through the cell, save and copy functions
// under five contexts, from plain frame numbers to per-sim time maps with display off. FakeMaps
// replaces real maps with arithmetic, so an expected frame number shows which list and sim
// produced it. The second test feeds the parser one well-formed message and a row of broken ones.
FileTime SysT0() {
    SystemTime st;
    st.year = 2013;
    st.month = 7;
    st.day = 4;
    st.hour = 17;
    st.minute = 5;
    st.second = 6;
    st.milliseconds = 789;
    FileTime t = 0;
    EXPECT_TRUE(SystemTimeToFileTime(st, &t));
    return t;
}

// Two first-list maps and one second-list map: frame = key + 1000 * (group
// * 10 + sim).
struct FakeMaps : SysFrameMaps {
    // Group 1 has two sims and any other group one, so sim 1 never gets a second-list frame. With
    // time stamp 42 the frames are 42 + 1000 * 10 = 10042 and 11042 for group 1, and 20042 for
    // group 2.
    int TimeMapCount(int group) const override { return group == 1 ? 2 : 1; }
    uint32_t MapFrame(int group, int sim, uint32_t key, FileTime) const override {
        return key + 1000u * static_cast<uint32_t>(group * 10 + sim);
    }
};

// The argument lands in sfnLow, and -1 stands for an absent cfn: the frame cell then drops the
// "(5/7)" part although sfn is still 7.
SYS_Trace Record(int16_t cfn) {
    SYS_Trace r;
    r.frameNumber = 100;
    r.frameNumber2 = 3;
    r.timeStamp = 42;
    r.sfnLow = cfn;
    r.sfn = 7;
    r.time = SysT0();
    r.text = "boot done";
    return r;
}

TEST(SysTraceTextTest, CellsSaveAndCopyLines) {
    SetLogFormatVersion(4, 0);
    FakeMaps maps;
    SysTraceTextContext plain;
    SysTraceTextContext perSim;
    perSim.perSimTimeMaps = true;
    perSim.maps = &maps;
    perSim.frames.show = true;
    perSim.frames.secondShown = 0; // the second list hidden
    SysTraceTextContext perSimOff = perSim;
    // Copied after the maps are set, so it differs from perSim in the show flag alone. The frame
    // cell is then empty instead of falling back to 100 / 3.
    perSimOff.frames.show = false;
    SysTraceTextContext both = perSim;
    both.frames.secondShown = 1;

    const std::string local = "17:05:06:789 2013/07/04";
    const struct {
        const char* name;
        SysTraceTextContext context;
        int16_t cfn;
        // The plain copy text begins with a tab because its frame field stays empty even though
        // the cell shows "100 / 3"; per-sim frames do fill it. With both lists shown, sim 0 gives
        // its two frames before sim 1 follows.
        std::string frame, line, copy;
    } cases[] = {
        {"cfn absent", plain, -1, "100 / 3",
         "Frame #: 100 \t Slave Frame #: 3 \t Time: 42 \t Local Time: " + local + " \t Message: boot done\n",
         "\t42\tboot done"},
        {"cfn set", plain, 5, "100 (5/7) / 3",
         "Frame #: 100 \t Slave Frame #: 3 \t Time: 42 \t cfn: 5 \t sfn: 7 \t Local Time: " + local +
             " \t Message: boot done\n",
         "\t42\tboot done"},
        {"feature 22, first list", perSim, 5, "10042 / 11042",
         "Frame #: 10042 / 11042 \t Time: 42 \t Local Time: " + local + " \t Message: boot done\n",
         "10042 / 11042\t42\tboot done"},
        {"feature 22, both lists", both, -1, "10042 / 20042 / 11042",
         "Frame #: 10042 / 20042 / 11042 \t Time: 42 \t Local Time: " + local + " \t Message: boot done\n",
         "10042 / 20042 / 11042\t42\tboot done"},
        {"feature 22, display off", perSimOff, -1, "",
         "Frame #:  \t Time: 42 \t Local Time: " + local + " \t Message: boot done\n", "\t42\tboot done"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SYS_Trace r = Record(c.cfn);
        TraceRow row;
        FillSysCells(12, r, c.context, row);
        EXPECT_EQ(row.cells, (std::vector<std::string>{"12", c.frame, "42", local, "boot done"}));
        std::string text;
        SysSaveLine(r, c.context, text);
        EXPECT_EQ(text, c.line);
        // The same string still holds the save line here, so the check below also requires
        // SysCopyText to replace the text rather than append to it.
        SysCopyText(r, c.context, text);
        EXPECT_EQ(text, c.copy);
    }
}

TEST(SysTraceTextTest, CallerAddressByPosition) {
    const std::string example = "Assert! Caller Address: 0x0012ab34 Product: MT6 Version: W10.43 BuildTime: "
                                "2013/07/04 17:05";
    // The label may stand anywhere in the message: "Assert!" comes before it here. Date and time
    // come back as separate strings with their leading zeros.
    const std::optional<CallerAddressText> parsed = ParseCallerAddress(example);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, (CallerAddressText{"0x0012ab34", "2013", "07", "04", "17", "05"}));
    EXPECT_TRUE(HasCallerAddress(example));

    const char* malformed[] = {
        "Caller Address: 0x12 Product: a Version: b",                             // no build time
        "Caller Address: 0x12 Version: b BuildTime: 2013/07/04 17:05",            // no product
        "Caller Address: 0x12 Product: a BuildTime: 2013/07/04 17:05",            // no version
        "Caller Address: none Product: a Version: b BuildTime: 2013/07/04 17:05", // no 0x
        "Caller Address: 0x Product: a Version: b BuildTime: 2013/07/04 17:05",   // an empty address
        "Caller Address: 0x12 Product: a Version: b BuildTime: 2013/07/04",       // too short
        "Caller Address: 0x12 Product: a Version: b BuildTime: 2013-07-4 17:5 x", // digits misplaced
        "Caller Address: 0x12 Product: a Version: b BuildTime:",                  // nothing after the label
        "Product: a Version: b BuildTime: 2013/07/04 17:05 0x12",                 // no caller label
        "",
    };
    for (const char* text : malformed)
        EXPECT_FALSE(ParseCallerAddress(text).has_value()) << text;
    // A label with an address is not enough, as the product, version and build time must follow.
    EXPECT_FALSE(HasCallerAddress("Caller Address: 0x1"));
}

} // namespace
