#pragma once
// Automatic names of logs and raw dumps: the base followed by "_n" and the
// extension, with the first n from 1 to 9999 for which neither a file nor a
// folder of that name exists.
#include <string>

// "%s_%d.lmg" with base and the first free n; false when all are taken.
bool FindAutomaticLogName(const std::string& base, std::string& name);
// "%s_%d.dmp" likewise.
bool FindAutomaticDumpName(const std::string& base, std::string& name);
// The base of automatic dump names: "/Lumbrix_Raw" after the program folder
// (the temporary folder when there is none).
std::string AutomaticDumpBase();
