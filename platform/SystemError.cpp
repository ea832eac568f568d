/*
 * Formats a system error code and its text as one line; the code is in hexadecimal, so 13 shows as
 * D.
 */
#include "SystemError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string SystemErrorText(int code) {
    char text[256];
    const char* msg = strerror_r(code, text, sizeof text); // GNU form returns the text
    char out[400];
    std::snprintf(out, sizeof out, "[ERROR] Code %X, %s", static_cast<unsigned>(code), msg);
    return out;
}

std::string LastSystemErrorText() {
    return SystemErrorText(errno);
}
