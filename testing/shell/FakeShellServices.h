#pragma once
// Every neighbour of the shell faked, wired into one ShellServices. Each fake
// keeps its own call log; log holds all calls in order, each prefixed with
// the neighbour's name ("ScriptConsole.ConnectState false").
#include "FakeAuxLogServices.h"
#include "FakeBusMonitorServices.h"
#include "FakeCallLog.h"
#include "FakeChartServices.h"
#include "FakeEmDecodingServices.h"
#include "FakeEmPageServices.h"
#include "FakeFilterServices.h"
#include "FakeLoadAnalysisServices.h"
#include "FakeScriptConsoleServices.h"
#include "FakeSoftwareTraceServices.h"
#include "FakeTargetToolServices.h"
#include "ShellServices.h"

class FakeShellServices {
public:
    FakeCallLog log;
    FakeFilterServices filters;
    FakeEmDecodingServices emDecoding;
    FakeEmPageServices emPages;
    FakeChartServices charts;
    FakeTargetToolServices targetTools;
    FakeAuxLogServices auxLogs;
    FakeScriptConsoleServices scriptConsole;
    FakeLoadAnalysisServices loadAnalysis;
    FakeSoftwareTraceServices softwareTrace;
    FakeBusMonitorServices busMonitor;
    ShellServices services;

    FakeShellServices();
    FakeShellServices(const FakeShellServices&) = delete;
    FakeShellServices& operator=(const FakeShellServices&) = delete;
};
