/*
 * Scans the arguments for a help or version request and prints the matching reply, leaving the
 * exit to the caller through the returned code.
 */
#include "ProgramVersion.h"

#include <cstdio>
#include <cstring>

StandardOption FindStandardOption(int argc, const char* const* argv) {
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "--help") == 0)
            return StandardOption::Help;
        if (std::strcmp(argv[i], "--version") == 0)
            return StandardOption::Version;
    }
    return StandardOption::None;
}

int AnswerStandardOption(StandardOption option, const std::string& program, const std::string& usage) {
    if (option == StandardOption::Help) {
        std::fputs(usage.c_str(), stdout);
        // Ends the usage text with a newline if it lacks one, and adds none to an empty text.
        if (!usage.empty() && usage.back() != '\n')
            std::fputc('\n', stdout);
    } else if (option == StandardOption::Version) {
        std::printf("%s %s\n", program.c_str(), kLumbrixVersionText);
    }
    std::fflush(stdout);
    return 0;
}
