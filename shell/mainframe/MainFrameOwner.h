#pragma once
// What the main frame asks of the program that owns it (the application
// object implements it; tests fake it). All calls come on the user-interface
// thread.
#include <string>

#include "LoggingState.h"

class MainFrameOwner {
public:
    // The connection state and working mode.
    virtual LiveState State() const = 0;
    virtual LiveMode Mode() const = 0;
    virtual bool HasCurrentDocument() const = 0;
    // True while logging is suspended (the logging commands' suspend).
    virtual bool IsLoggingSuspended() const = 0;
    // Runs a menu command as if the user chose it.
    virtual void RunCommand(int id) = 0;

    // The window arrangement the Window menu chose last (1 cascade, 2 tile
    // horizontally, 3 tile vertically; 0 none yet).
    virtual int ArrangementChoice() const = 0;
    virtual void SetArrangementChoice(int how) = 0;

    // The text value of a target-database item of the current document;
    // empty without a document or value.
    virtual std::string TargetValueText(const char* name) const {
        (void)name;
        return {};
    }
    // "[Option] Add throughput Lumbrix information": every throughput
    // display also goes to the information log through LogLumInfo.
    virtual bool AddThroughputInfo() const { return false; }
    virtual void LogLumInfo(const std::string& text) { (void)text; }

protected:
    ~MainFrameOwner() = default;
};
