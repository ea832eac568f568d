// Plays the updater: reports its arguments, the token it reads from the
// descriptor after "-token-fd", and whether its own command line holds that
// token. The report is written whole under a temporary name and renamed, so
// a reader sees it complete or not at all.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}
} // namespace

int main(int argc, char** argv) {
    const char* report = std::getenv("LUMBRIX_PEER_REPORT");
    if (!report)
        return 2;
    std::string text = "argv:";
    int tokenFd = -1;
    for (int i = 1; i < argc; ++i) {
        text += std::string(" [") + argv[i] + "]";
        if (std::strcmp(argv[i], "-token-fd") == 0 && i + 1 < argc)
            tokenFd = std::atoi(argv[i + 1]);
    }
    text += "\n";
    const std::string token = tokenFd >= 0 ? ReadAll(tokenFd) : std::string();
    text += "token: " + token + "\n";
    const int cmdline = ::open("/proc/self/cmdline", O_RDONLY);
    const std::string own = cmdline >= 0 ? ReadAll(cmdline) : std::string();
    if (cmdline >= 0)
        ::close(cmdline);
    text += std::string("cmdline holds token: ") +
            (!token.empty() && own.find(token) != std::string::npos ? "yes" : "no") + "\n";
    // Descriptors beyond the standard three and the token's.
    int others = 0;
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != tokenFd && ::fcntl(fd, F_GETFD) != -1)
            ++others;
    text += "other descriptors: " + std::to_string(others) + "\n";
    const std::string temporary = std::string(report) + ".part";
    FILE* out = std::fopen(temporary.c_str(), "w");
    if (!out)
        return 3;
    std::fputs(text.c_str(), out);
    std::fclose(out);
    return std::rename(temporary.c_str(), report) == 0 ? 0 : 4;
}
