#pragma once
// The version of the Lumbrix programs and their one answer to "--help" and
// "--version" on the command line. Every program (the main program, the
// tools, the dump extractor) asks before it parses its own options:
//
//   const StandardOption asked = FindStandardOption(argc, argv);
//   if (asked != StandardOption::None)
//       return AnswerStandardOption(asked, "lumbrix_logdump", kUsage);
//
// No Qt: the console programs use it as well.
#include <string>

// The version text of this build of the tool set (the main program's About
// box and information log show it too).
inline constexpr const char* kLumbrixVersionText = "3.1352.00";

enum class StandardOption { None, Help, Version };

// The first of "--help" and "--version" among the arguments after the
// program's name (before a "--" that ends the options); None without either.
StandardOption FindStandardOption(int argc, const char* const* argv);

// Writes the usage text (Help) or "<program> <version>" (Version) to standard
// output; the program's exit code, 0.
int AnswerStandardOption(StandardOption option, const std::string& program, const std::string& usage);
