/*
 * Takes the place of Traceloom in tests, logging the calls and answering file reads and frame
 * opening from fields. The sync switch and the last configuration are kept for the test to
 * inspect, and a successful OpenMainFrame is remembered for IsMainFrameOpen.
 */
#pragma once
// Traceloom, faked: calls recorded in log; the main frame is kept open or
// closed as the calls leave it; the configuration's arguments are kept.
#include "FakeCallLog.h"
#include "SoftwareTraceServices.h"

class FakeSoftwareTraceServices : public SoftwareTraceServices {
public:
    FakeCallLog log;

    bool fileRead = true;
    FrameOpenResult openResult = FrameOpenResult::Opened;
    // No method clears this, CloseSecondaryFrames included; a test that needs the frame closed
    // sets the field.
    bool mainFrameOpen = false;
    // Borrowed; the fake stores the pointer and does not use it.
    CSyncSwitch* syncSwitch = nullptr;
    RaruConfigArgs lastRaruConfig;

    void SetResID(int resourceId) override { log.Record("SetResID", resourceId); }
    void freeUsedDocTemplate() override { log.Record("freeUsedDocTemplate"); }
    void registerRARUSyncSwitch(CSyncSwitch* sync) override {
        log.Record("registerRARUSyncSwitch", sync);
        syncSwitch = sync;
    }
    void GetTargetCapability(const TargetCapability* capability) override {
        log.Record("GetTargetCapability", capability);
    }
    bool ReadFile(const std::string& symbolPath, const std::string& tracePath) override {
        log.Record("ReadFile", symbolPath, tracePath);
        // The same answer for any pair of paths, since neither file is opened.
        return fileRead;
    }
    bool IsMainFrameOpen() const override { return mainFrameOpen; }
    void CloseSecondaryFrames() override { log.Record("CloseSecondaryFrames"); }
    void Reload() override { log.Record("Reload"); }
    FrameOpenResult OpenMainFrame(const std::string& title) override {
        log.Record("OpenMainFrame", title);
        // A result other than Opened keeps the flag, so a frame already open stays open.
        if (openResult == FrameOpenResult::Opened)
            mainFrameOpen = true;
        return openResult;
    }
    void InitRARUColor() override { log.Record("InitRARUColor"); }
    void OnAdvanceConfigRARU(const RaruConfigArgs& args) override {
        log.Record("OnAdvanceConfigRARU", args.capability, args.hint);
        lastRaruConfig = args;
    }
};
