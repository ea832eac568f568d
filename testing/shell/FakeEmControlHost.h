/*
 * Lets the engineering-mode control run against preset answers and a small model of frames and one
 * dialog. Commands write a line and then return a test-chosen result; queries mostly read a public
 * field and leave no line. Frame calls also update the map of placements, so what the control
 * creates, moves or destroys is seen by its later queries. The fields that say whether views are
 * shown are independent of that map, so a test has to set them to match the situation it wants.
 */
#pragma once
// The engineering-mode control's surroundings, faked: every call recorded in
// log; the document, regime, target answers, window queries and frames are
// the test's. Frames are kept as a set of ids with their placements.
#include <map>
#include <set>

#include "EmControlHost.h"
#include "EmInfoPageTable.h"
#include "FakeCallLog.h"

class FakeEmControlHost : public EmControlHost {
public:
    FakeCallLog log;

    bool hasDocument = true;
    int state = 3;
    int mode = 1;
    bool independent = false;
    bool offlineParse = false;
    bool enableAll = false;
    // Result of EnableEmMode, DisableEmMode and ConfigureEmInfo together.
    bool targetOk = true;
    // Decides both CreateFrame and OpenEmDialog.
    bool createOk = true;
    int decoders = 2;
    // EnumValue reads this map and HasEnum reads enums; neither fills the other, so a test that
    // needs both answers must set both.
    std::map<std::string, int32_t> enumValues; // "enum/name"
    std::set<std::string> enums;
    EmInfoPageTable pages;
    bool hasPages = true;
    // Begins with one map. CurrentEmMap points into this vector, so growing it can invalidate a
    // pointer already handed out; an empty vector makes that method return null.
    std::vector<WindowMap> maps{1};
    bool noViewAnywhere = false;
    bool noViewInWorksheet = false;
    std::set<int32_t> shownNowhere;
    // A key's presence is what makes a frame exist for HasFrame, whatever placement it holds.
    std::map<int32_t, WindowPlacement> frames;
    bool emDialog = false;
    bool logVersion33 = true;
    int txSets = 2;

    bool HasDocument() const override { return hasDocument; }
    int State() const override { return state; }
    int Mode() const override { return mode; }
    bool IndependentUpdate() const override { return independent; }
    bool IsOfflineParse() const override { return offlineParse; }
    void ShowMessage(const std::string& text) override { log.Record("ShowMessage", text); }
    bool EnableAllEmInfo() const override { return enableAll; }
    // Not logged; the change shows only in the field and in EnableAllEmInfo.
    void SetEnableAllEmInfo(bool on) override { enableAll = on; }

    bool EnableEmMode() override {
        log.Record("EnableEmMode");
        return targetOk;
    }
    bool DisableEmMode() override {
        log.Record("DisableEmMode");
        return targetOk;
    }
    bool ConfigureEmInfo(const std::vector<uint8_t>& request, uint32_t sims) override {
        std::string bytes;
        for (uint8_t b : request)
            bytes += static_cast<char>('0' + b);
        log.Record("ConfigureEmInfo", bytes, sims);
        return targetOk;
    }
    bool MakeEmPsSapVisible() override {
        // Succeeds whatever targetOk says.
        log.Record("MakeEmPsSapVisible");
        return true;
    }
    bool HasEnum(const char* name) const override { return enums.count(name) != 0; }
    bool EnumValue(const char* enumName, const char* name, int32_t* value) const override {
        // The key joins the two names with a slash. On a miss the caller's value is left
        // untouched.
        const auto it = enumValues.find(std::string(enumName) + "/" + name);
        if (it == enumValues.end())
            return false;
        *value = it->second;
        return true;
    }

    int DecoderCount() const override { return decoders; }
    void ResetDecoder(int d, int32_t a, int32_t b) override { log.Record("ResetDecoder", d, a, b); }
    void SetDecoderActive(int d, bool on) override { log.Record("SetDecoderActive", d, on); }
    EmInfoPageTable* EmInfoPages() override { return hasPages ? &pages : nullptr; }
    void BuildEmInfoPageTable() override { log.Record("BuildEmInfoPageTable"); }
    void ClearReplayedEmRecords() override { log.Record("ClearReplayedEmRecords"); }
    bool IsLogVersionAtLeast33() const override { return logVersion33; }

    WindowMap* CurrentEmMap() override { return maps.empty() ? nullptr : &maps[0]; }
    bool NoEmViewShownAnywhere() const override { return noViewAnywhere; }
    bool NoEmViewShownInWorksheet() const override { return noViewInWorksheet; }
    bool ViewShownNowhere(int32_t id) const override { return shownNowhere.count(id) != 0; }

    bool HasFrame(int32_t id) const override { return frames.count(id) != 0; }
    std::vector<int32_t> GraphIds() const override {
        std::vector<int32_t> ids;
        for (const auto& [id, p] : frames)
            if (id >= 0x10000)
                ids.push_back(id);
        return ids;
    }
    bool CreateFrame(int32_t id, const std::string& title) override {
        log.Record("CreateFrame", id, title);
        if (createOk)
            frames[id] = WindowPlacement{};
        return createOk;
    }
    WindowPlacement FramePlacement(int32_t id) const override {
        const auto it = frames.find(id);
        // An unknown id gives a default placement, so HasFrame is needed to know whether the frame
        // exists.
        return it == frames.end() ? WindowPlacement{} : it->second;
    }
    void ApplyPlacement(int32_t id, const WindowPlacement& p) override {
        log.Record("ApplyPlacement", id);
        // Also adds an id that had no frame, after which HasFrame answers true for it.
        frames[id] = p;
    }
    void MoveFrame(int32_t id, int w, int h) override {
        log.Record("MoveFrame", id, w, h);
        // Starts from a fresh placement, so whatever ApplyPlacement stored before is dropped.
        // MoveFrame(5, 300, 200) leaves right at 300 and bottom at 200, with the other members at
        // their defaults.
        WindowPlacement p;
        p.right = w;
        p.bottom = h;
        frames[id] = p;
    }
    void ShowFrame(int32_t id) override { log.Record("ShowFrame", id); }
    void DestroyFrame(int32_t id) override {
        log.Record("DestroyFrame", id);
        // Erasing an unknown id does nothing, but the call has been logged all the same.
        frames.erase(id);
    }
    void SetFrameFont(int32_t id) override { log.Record("SetFrameFont", id); }
    // The placement is neither logged nor changed.
    void RestoreLayout(int32_t id, ViewPlacement&) override { log.Record("RestoreLayout", id); }
    void AttachSource(int32_t id, int sim) override { log.Record("AttachSource", id, sim); }
    void SetSimIndex(int32_t id, int sim) override { log.Record("SetSimIndex", id, sim); }
    void SetActivePage(int32_t id, int page) override { log.Record("SetActivePage", id, page); }
    bool ForwardVtConfig(const PS_Trc_Prim&) override {
        log.Record("ForwardVtConfig");
        return true;
    }

    bool HasEmDialog() const override { return emDialog; }
    bool OpenEmDialog() override {
        log.Record("OpenEmDialog");
        // A refused open also clears the flag when the dialog was open before.
        emDialog = createOk;
        return createOk;
    }
    void ShowEmDialog() override { log.Record("ShowEmDialog"); }
    void HideEmDialog() override { log.Record("HideEmDialog"); }
    void DestroyEmDialog() override {
        // Logged only when a dialog is open, unlike DestroyFrame, so a repeated call adds no
        // second line.
        if (emDialog)
            log.Record("DestroyEmDialog");
        emDialog = false;
    }

    // Stays false even after ShowTxPowerFrame, so callers that ask first always take the path for
    // a missing frame; HasSleepModeFrame behaves alike.
    bool HasTxPowerFrame() const override { return false; }
    void BuildTxPowerRecordSets() override { log.Record("BuildTxPowerRecordSets"); }
    int TxPowerSetCount() const override { return txSets; }
    void ShowTxPowerFrame(int set, bool now) override { log.Record("ShowTxPowerFrame", set, now); }
    bool HasSleepModeFrame() const override { return false; }
    void BuildSleepModeLists() override { log.Record("BuildSleepModeLists"); }
    void ShowSleepModeFrame() override { log.Record("ShowSleepModeFrame"); }
    void RefreshSleepModeLists() override { log.Record("RefreshSleepModeLists"); }
    void SetWiFiSampleInterval(int32_t ms) override { log.Record("SetWiFiSampleInterval", ms); }
    void RefreshWiFiDialogs() override { log.Record("RefreshWiFiDialogs"); }
};
