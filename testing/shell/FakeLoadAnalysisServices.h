/*
 * Replaces Loadscope in tests: calls are logged, and the answers for reading files, the no-header
 * dialog and opening the frame come from fields. What callers register or configure is kept in
 * public fields for the test to look at. The profile frame is a single flag that OpenProfileFrame
 * sets and CloseAllFrames clears. No file is read and no window is opened.
 */
#pragma once
// Loadscope, faked: calls recorded in log; the lookups' registration and the
// profile frame are kept as the calls leave them; the configuration's
// arguments are kept for inspection.
#include "FakeCallLog.h"
#include "LoadAnalysisServices.h"

class FakeLoadAnalysisServices : public LoadAnalysisServices {
public:
    FakeCallLog log;

    bool fileRead = true;
    // Handed out by both read methods whether or not the read succeeds, so a test can also pair a
    // text with a successful read.
    std::string readError;
    bool noHeaderDialogAccepted = true;
    std::string noHeaderDataPath = "data.bin";
    std::string noHeaderHeaderPath = "header.bin";
    FrameOpenResult openResult = FrameOpenResult::Opened;
    bool dbCallbackRegistered = false;
    bool profileFrameOpen = false;
    TraceSyncSender* syncSwitch = nullptr;
    // Borrowed, like syncSwitch: only the pointer is kept, so the caller's vector must still exist
    // when a test looks through it.
    std::vector<WindowMap>* advWindowMaps = nullptr;
    RazeConfigArgs lastRazeConfig;

    void setResID(int resourceId) override { log.Record("setResID", resourceId); }
    void freeUsedDocTemplate() override { log.Record("freeUsedDocTemplate"); }
    void free_joblist() override { log.Record("free_joblist"); }
    void registerRAZESyncSwitch(TraceSyncSender* sync) override {
        log.Record("registerRAZESyncSwitch", sync);
        syncSwitch = sync;
    }
    void registerDBCallback(FindDataFormatCallback findStruct, FindEnumContentCallback findEnum) override {
        log.Record("registerDBCallback", findStruct, findEnum);
        // The two callbacks are logged but not stored, so this fake never calls them. No method
        // sets the flag back.
        dbCallbackRegistered = true;
    }
    bool IsDBCallbackRegistered() const override { return dbCallbackRegistered; }
    void GetTargetCapability(const TargetCapability* capability) override {
        log.Record("GetTargetCapability", capability);
    }
    void SetAdvWindowMap(std::vector<WindowMap>* maps) override {
        log.Record("SetAdvWindowMap", maps);
        advWindowMaps = maps;
    }
    void SetCurTab(int worksheet) override { log.Record("SetCurTab", worksheet); }
    void RecordFramePlacements(WindowMap& auxMap) override { log.Record("RecordFramePlacements", auxMap); }

    bool ReadFile(const std::string& path, std::string& error) override {
        log.Record("ReadFile", path);
        // Assigned before the result is known to the caller; an empty readError wipes whatever
        // text the caller's variable held.
        error = readError;
        return fileRead;
    }
    bool ReadFileWithAnotherHeader(const std::string& dataPath, const std::string& headerPath,
                                   std::string& error) override {
        log.Record("ReadFileWithAnotherHeader", dataPath, headerPath);
        error = readError;
        return fileRead;
    }
    bool RunNoHeaderDialog(std::string& dataPath, std::string& headerPath) override {
        log.Record("RunNoHeaderDialog");
        // A refused dialog leaves both of the caller's paths as they were.
        if (noHeaderDialogAccepted) {
            dataPath = noHeaderDataPath;
            headerPath = noHeaderHeaderPath;
        }
        return noHeaderDialogAccepted;
    }

    bool IsProfileFrameOpen() const override { return profileFrameOpen; }
    void CloseAllFrames() override {
        log.Record("CloseAllFrames");
        profileFrameOpen = false;
    }
    // Leaves profileFrameOpen alone, unlike CloseAllFrames.
    void CloseSecondaryFrames() override { log.Record("CloseSecondaryFrames"); }
    void Reload() override { log.Record("Reload"); }
    FrameOpenResult OpenProfileFrame(const std::string& title) override {
        log.Record("OpenProfileFrame", title);
        // Any other result leaves the flag as it is, so a frame opened earlier still counts as
        // open after a failed second attempt.
        if (openResult == FrameOpenResult::Opened)
            profileFrameOpen = true;
        return openResult;
    }
    void SetWindowPlacement(int frameKind) override { log.Record("SetWindowPlacement", frameKind); }
    void InitRAZEColor() override { log.Record("InitRAZEColor"); }
    void OnAdvanceConfigRAZE(const RazeConfigArgs& args) override {
        log.Record("OnAdvanceConfigRAZE", args.dynamicControlAvailable, args.stopAvailable,
                   args.powerOnSettingAvailable);
        // The whole argument struct is kept because the log entry holds just three of its flags.
        lastRazeConfig = args;
    }
};
