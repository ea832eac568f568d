// StdioEndMark: the end of the last record appended is answered only while
// the FILE still stands there with the record's bytes unflushed, told from
// the FILE's state and with ftello alike.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "StdioEndMark.h"
#include "TempDir.h"

namespace {

enum class Step {
    kNothing,
    kTell,
    kFlush,
    kSeekHere,
    kWriteOn,
    kRead,
    kRewriteUpToTheMark, // seek back and write so that the FILE ends at the mark
    kForget,
    kOtherFile,
};

// Whether the FILE still stands at the mark afterwards. The FILE's state
// after a seek and a rewrite differs from the noted one although the
// position is the same: the state check misses that (the caller then seeks),
// ftello does not.
enum class Standing { kYes, kNo, kYesByTell };

struct Case {
    const char* name;
    Step step;
    Standing standing;
};

const Case kCases[] = {
    {"nothing", Step::kNothing, Standing::kYes},
    {"position asked", Step::kTell, Standing::kYes},
    {"flushed", Step::kFlush, Standing::kNo},
    {"seek to where it stands", Step::kSeekHere, Standing::kNo},
    {"another write after the record", Step::kWriteOn, Standing::kNo},
    {"read", Step::kRead, Standing::kNo},
    {"rewritten up to the mark", Step::kRewriteUpToTheMark, Standing::kYesByTell},
    {"forgotten", Step::kForget, Standing::kNo},
    {"another FILE written", Step::kOtherFile, Standing::kYes},
};

void RunCase(const Case& c, StdioEndMark::Check check) {
    TempDir dir("lumbrix-endmark");
    FILE* f = std::fopen(dir.File("log.bin").c_str(), "wb+");
    FILE* other = std::fopen(dir.File("other.bin").c_str(), "wb+");
    ASSERT_TRUE(f && other);
    const std::string head(1000, 'H');
    ASSERT_EQ(std::fwrite(head.data(), 1, head.size(), f), head.size());
    ASSERT_EQ(std::fflush(f), 0);
    ASSERT_EQ(fseeko(f, 0, SEEK_END), 0);
    StdioEndMark mark;
    EXPECT_EQ(mark.StandingEnd(f, check), -1) << "nothing noted";
    const std::string record(77, 'R');
    ASSERT_EQ(std::fwrite(record.data(), 1, record.size(), f), record.size());
    const int64_t end = 1077;
    mark.Note(f, end);
    ASSERT_EQ(mark.StandingEnd(f, check), end);
    char byte;
    switch (c.step) {
    case Step::kNothing:
        break;
    case Step::kTell:
        ASSERT_EQ(ftello(f), end);
        break;
    case Step::kFlush:
        ASSERT_EQ(std::fflush(f), 0);
        break;
    case Step::kSeekHere:
        ASSERT_EQ(fseeko(f, 0, SEEK_CUR), 0);
        break;
    case Step::kWriteOn:
        ASSERT_EQ(std::fwrite("X", 1, 1, f), 1u);
        break;
    case Step::kRead:
        ASSERT_EQ(fseeko(f, 5, SEEK_SET), 0);
        ASSERT_EQ(std::fread(&byte, 1, 1, f), 1u);
        break;
    case Step::kRewriteUpToTheMark: // as many bytes as the record, so even the buffered count is the same
        ASSERT_EQ(fseeko(f, end - static_cast<int64_t>(record.size()), SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(record.data(), 1, record.size(), f), record.size());
        break;
    case Step::kForget:
        mark.Forget();
        break;
    case Step::kOtherFile:
        ASSERT_EQ(std::fwrite(record.data(), 1, record.size(), other), record.size());
        EXPECT_EQ(mark.StandingEnd(other, check), -1);
        break;
    }
#if defined(__GLIBC__)
    const bool byState = check == StdioEndMark::Check::kBufferState;
#else
    const bool byState = false; // ftello either way
#endif
    const bool standing = c.standing == Standing::kYes || (c.standing == Standing::kYesByTell && !byState);
    EXPECT_EQ(mark.StandingEnd(f, check), standing ? end : -1) << c.name;
    std::fclose(other);
    std::fclose(f);
}

TEST(StdioEndMark, StandsAtTheMarkOnlyWhileNothingMovedTheFile) {
    for (const StdioEndMark::Check check : {StdioEndMark::Check::kBufferState, StdioEndMark::Check::kTell}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (check == StdioEndMark::Check::kTell ? " (ftello)" : ""));
            RunCase(c, check);
        }
    }
}

// In append mode every write lands at the file's end whatever the FILE's
// state says: a write through another handle meanwhile moves the end, and
// the mark no longer stands.
TEST(StdioEndMark, AppendModeFollowsTheTrueEnd) {
    TempDir dir("lumbrix-endmark");
    const std::string path = dir.File("append.bin");
    FILE* f = std::fopen(path.c_str(), "ab+");
    FILE* writer = std::fopen(path.c_str(), "rb+");
    ASSERT_TRUE(f && writer);
    ASSERT_EQ(std::fwrite("0123456789", 1, 10, f), 10u);
    StdioEndMark mark;
    mark.Note(f, 10);
    EXPECT_EQ(mark.StandingEnd(f), 10);
    ASSERT_EQ(fseeko(writer, 0, SEEK_END), 0);
    ASSERT_EQ(std::fwrite("abc", 1, 3, writer), 3u);
    ASSERT_EQ(std::fflush(writer), 0);
    for (const StdioEndMark::Check check : {StdioEndMark::Check::kBufferState, StdioEndMark::Check::kTell})
        EXPECT_EQ(mark.StandingEnd(f, check), -1);
    std::fclose(writer);
    std::fclose(f);
}

} // namespace
