#pragma once
// The neighbours the shell and the trace views call, one pointer each (not
// owned; the program wires the real ones, tests the fakes). An accessor
// never fails: a neighbour that is not wired answers with its interface's
// neutral defaults (nothing done, false, null).
#include "AuxLogServices.h"
#include "BusMonitorServices.h"
#include "ChartServices.h"
#include "EmDecodingServices.h"
#include "EmPageServices.h"
#include "FilterServices.h"
#include "LoadAnalysisServices.h"
#include "ScriptConsoleServices.h"
#include "SoftwareTraceServices.h"
#include "TargetToolServices.h"

struct ShellServices {
    FilterServices* filters = nullptr;
    EmDecodingServices* emDecoding = nullptr;
    EmPageServices* emPages = nullptr;
    ChartServices* charts = nullptr;
    TargetToolServices* targetTools = nullptr;
    AuxLogServices* auxLogs = nullptr;
    ScriptConsoleServices* scriptConsole = nullptr;
    LoadAnalysisServices* loadAnalysis = nullptr;
    SoftwareTraceServices* softwareTrace = nullptr;
    BusMonitorServices* busMonitor = nullptr;

    FilterServices& Filters() const { return Or(filters); }
    EmDecodingServices& EmDecoding() const { return Or(emDecoding); }
    EmPageServices& EmPages() const { return Or(emPages); }
    ChartServices& Charts() const { return Or(charts); }
    TargetToolServices& TargetTools() const { return Or(targetTools); }
    AuxLogServices& AuxLogs() const { return Or(auxLogs); }
    ScriptConsoleServices& ScriptConsole() const { return Or(scriptConsole); }
    LoadAnalysisServices& LoadAnalysis() const { return Or(loadAnalysis); }
    SoftwareTraceServices& SoftwareTrace() const { return Or(softwareTrace); }
    BusMonitorServices& BusMonitor() const { return Or(busMonitor); }

    // Every neighbour is wired.
    bool IsComplete() const {
        return filters && emDecoding && emPages && charts && targetTools && auxLogs && scriptConsole &&
               loadAnalysis && softwareTrace && busMonitor;
    }

private:
    // The neutral stand-in of an absent neighbour (stateless, shared).
    template <class Service> static Service& Or(Service* service) {
        static Service absent;
        return service ? *service : absent;
    }
};
