// Plays the console converter for the batch-conversion tests. It appends to
// the file named by LMG2TXT_STANDIN_RECORD one block per run:
//   pid <pid>
//   arg <argument>      (one line per argument after the program name)
//   end
// and then exits with 0, or with LMG2TXT_STANDIN_CODE (default 3) when the
// first argument contains LMG2TXT_STANDIN_FAIL. When the first argument
// contains LMG2TXT_STANDIN_HANG it waits for a signal instead of exiting.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {
bool FirstArgHas(int argc, char** argv, const char* variable) {
    const char* part = std::getenv(variable);
    return part && *part && argc > 1 && std::strstr(argv[1], part) != nullptr;
}
} // namespace

int main(int argc, char** argv) {
    if (const char* record = std::getenv("LMG2TXT_STANDIN_RECORD")) {
        if (FILE* f = std::fopen(record, "a")) {
            std::fprintf(f, "pid %ld\n", static_cast<long>(::getpid()));
            for (int i = 1; i < argc; ++i)
                std::fprintf(f, "arg %s\n", argv[i]);
            std::fprintf(f, "end\n");
            std::fclose(f);
        }
    }
    if (FirstArgHas(argc, argv, "LMG2TXT_STANDIN_HANG")) {
        for (;;)
            ::pause();
    }
    if (FirstArgHas(argc, argv, "LMG2TXT_STANDIN_FAIL")) {
        const char* code = std::getenv("LMG2TXT_STANDIN_CODE");
        return code ? std::atoi(code) : 3;
    }
    return 0;
}
