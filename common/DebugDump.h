#pragma once
// The typed-keyword debug switch: the trace list views pass every typed
// character to DebugDumpKeyHook. Typing "start" while no dump file is open
// shows "Start to dump." and opens "Lumbrix.dmp" in the program folder as the
// process-wide debug dump file; typing "stop" while it is open shows "Stop to
// dump." and closes it. Any mismatching character restarts the match (and is
// itself tried as the keyword's first letter). Thread-safe.
#include <string>
#include <string_view>

void DebugDumpKeyHook(char c);
bool IsDebugDumpOpen();
// Appends text to the dump file when it is open; false otherwise.
bool DebugDumpWrite(std::string_view text);
// Path of the dump file.
std::string DebugDumpPath();
// Closes the file and forgets any partial match (tests, shutdown).
void ResetDebugDump();
