#pragma once
// What the script console needs of the program: the document hands it its
// engine and decoding hub, and the console then runs the same engine
// operations on that object from its own threads. Its own engine commands
// (the UBDB command, file save, the buffer-monitor query) reset and wait on
// the engine's ubdbReplyEvent, fileSaveEvent and bufMonitorEvent with
// commandTimeout as their time-out and read the reply members the response
// handlers fill; composed messages go out as tst frames of type 101.
#include <string>

class LumbrixTran;
class LoggingDB;

class ScriptConsoleDocument {
public:
    virtual ~ScriptConsoleDocument() = default;
    // mode: the program's logging mode; moduleHandle: the program module the
    // console takes its resources from; path: the log or workspace in use.
    virtual void SetDBPointer(int mode, LumbrixTran* engine, LoggingDB* hub, void* moduleHandle,
                              const std::string& path) = 0;
};
