/*
 * Creates and deletes an empty file to learn whether a log can be written, moving to another
 * number only while names are taken.
 */
#include "LogPathProbe.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

bool ProbeLogPathWritable(const std::string& base) {
    for (int i = 0; i < kLogPathProbeAttempts; ++i) {
        const std::string path = base + "_" + std::to_string(kLogPathProbeFirstNumber + i) + ".lmg";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue; // someone's file: leave it and try the next name
            // Errors such as a missing directory do not depend on the number.
            return false;
        }
        ::close(fd);
        ::unlink(path.c_str());
        return true;
    }
    return false;
}
