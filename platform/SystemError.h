#pragma once
#include <string>

// "[ERROR] Code %X, %s" with the calling thread's last system error (errno)
// and its text; the UI shows it in a message box.
std::string LastSystemErrorText();
std::string SystemErrorText(int code);
