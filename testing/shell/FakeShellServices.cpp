/*
 * Joins the ten fakes into one bundle: each fake's log is forwarded to the shared log under its
 * own prefix, and services gets a pointer to each fake. All these addresses point into the object
 * itself, so they hold only while it exists. A further neighbour needs a line in both halves.
 */
#include "FakeShellServices.h"

FakeShellServices::FakeShellServices() {
    filters.log.ForwardTo(&log, "Filters.");
    emDecoding.log.ForwardTo(&log, "EmDecoding.");
    emPages.log.ForwardTo(&log, "EmPages.");
    charts.log.ForwardTo(&log, "Charts.");
    targetTools.log.ForwardTo(&log, "TargetTools.");
    auxLogs.log.ForwardTo(&log, "AuxLogs.");
    scriptConsole.log.ForwardTo(&log, "ScriptConsole.");
    loadAnalysis.log.ForwardTo(&log, "LoadAnalysis.");
    softwareTrace.log.ForwardTo(&log, "SoftwareTrace.");
    busMonitor.log.ForwardTo(&log, "BusMonitor.");

    services.filters = &filters;
    services.emDecoding = &emDecoding;
    services.emPages = &emPages;
    services.charts = &charts;
    services.targetTools = &targetTools;
    services.auxLogs = &auxLogs;
    services.scriptConsole = &scriptConsole;
    services.loadAnalysis = &loadAnalysis;
    services.softwareTrace = &softwareTrace;
    services.busMonitor = &busMonitor;
}
