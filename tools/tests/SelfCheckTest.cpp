// The self-check program's command line, and its scratch dump: a file
// planted in the temporary folder under the name a run would once have used
// is never followed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"

namespace {

bool LogsFolderHasLogs() {
    const std::filesystem::path logs =
        std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Korvane" / "Lumbrix" / "Logs";
    std::error_code ec;
    return std::filesystem::exists(logs, ec) && !std::filesystem::is_empty(logs, ec);
}

TEST(SelfCheck, HelpAndWrongArgumentsRunNothing) {
    TempDir dir;
    const ProgramRun help = RunCommand(LUMBRIX_SELFCHECK_EXE, {"--help"}, dir.Path());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: lumbrix_selfcheck", 0), 0u) << help.out;
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    const Case wrong[] = {
        {{"--bogus"}, "unknown option --bogus"},         {{"8", "-x"}, "unknown option -x"},
        {{"lots"}, "the megabytes are no number: lots"}, {{"8", "2s"}, "the seconds are no number: 2s"},
        {{"8", "2", "3"}, "too many arguments"},
    };
    for (const Case& c : wrong) {
        const ProgramRun run = RunCommand(LUMBRIX_SELFCHECK_EXE, c.args, dir.Path());
        EXPECT_EQ(run.exitCode, 2) << c.reason;
        EXPECT_EQ(run.out, "") << c.reason;
        EXPECT_EQ(run.err.rfind("lumbrix_selfcheck: " + c.reason + "\n", 0), 0u) << run.err;
    }
    EXPECT_FALSE(LogsFolderHasLogs()) << "no capture ran";
}

// The child is told its process id only after the parent has planted a
// symbolic link under the name derived from it: the link and the file it
// points to stay as they were, and the run leaves nothing behind.
TEST(SelfCheck, APlantedLinkInTheTemporaryFolderIsNeverFollowed) {
    TempDir tmp;
    const std::string victim = tmp.File("victim.txt");
    ASSERT_TRUE(WriteWholeFile(victim, "precious"));
    const std::string out = tmp.File("selfcheck.out");

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("TMPDIR=", 0) != 0)
            env.push_back(*e);
    env.push_back("TMPDIR=" + tmp.Path());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = LUMBRIX_SELFCHECK_EXE, megabytes = "1", seconds = "0.5";
    char* argv[] = {program.data(), megabytes.data(), seconds.data(), nullptr};

    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(go[1]);
        char c;
        if (::read(go[0], &c, 1) != 1)
            ::_exit(127);
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ::close(go[0]);
    const std::string planted = tmp.File("lumbrix-selfcheck-" + std::to_string(pid) + ".dmp");
    ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const std::string output = ReadWholeFile(out);
    // The capture's own result depends on the machine's load; the dump's
    // round trip through the private folder does not.
    EXPECT_TRUE(WIFEXITED(status)) << output;
    const size_t replay = output.find("dump replay: ");
    ASSERT_NE(replay, std::string::npos) << output;
    const std::string line = output.substr(replay, output.find('\n', replay) - replay);
    EXPECT_EQ(line.substr(line.size() - 4), ": OK") << line;
    EXPECT_EQ(line.find(tmp.Path() + "/lumbrix-selfcheck-"), line.find(" from ") + 6) << line;
    EXPECT_EQ(ReadWholeFile(victim), "precious");
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
    // Nothing of the run's own is left in the temporary folder.
    for (const auto& entry : std::filesystem::directory_iterator(tmp.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "victim.txt" || name == "selfcheck.out" || entry.path() == planted) << name;
    }
}

} // namespace
