#pragma once
// What the engineering-mode control and its frames reach: the current
// document (its EM decoders, EM info page table, SIM choice), the target
// through the engine, the worksheets' EM window maps, and the frames and
// dialog that show the EM pages. The Qt shell implements it over the main
// frame; tests fake it. Every call comes on the user-interface thread.
//
// Frames are named by their id: an engineering kind 1 to 16, or a graph id
// 0x10000 + n (n = 0..255).
#include <cstdint>
#include <string>
#include <vector>

#include "SettingsTypes.h"

class EmInfoPageTable;
class PS_Trc_Prim;

class EmControlHost {
public:
    virtual ~EmControlHost() = default;

    // ------------------------------------------------ application
    virtual bool HasDocument() const = 0;
    // LoggingState numbers: state 2 log open, 3 connected; mode 2, 4
    // (L1 validation) and 6 (replay) are special to engineering mode.
    virtual int State() const = 0;
    virtual int Mode() const = 0;
    // Target feature flag 4: each EM info is switched on its own.
    virtual bool IndependentUpdate() const = 0;
    virtual bool IsOfflineParse() const = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // The "Enable All EM Info" setting.
    virtual bool EnableAllEmInfo() const = 0;
    virtual void SetEnableAllEmInfo(bool on) = 0;

    // ------------------------------------------------ target
    // Each true when the command went out and its status was 0.
    virtual bool EnableEmMode() = 0;
    virtual bool DisableEmMode() = 0;
    virtual bool ConfigureEmInfo(const std::vector<uint8_t>& request, uint32_t simSelection) = 0;
    // "EM_PS_SAP" visible (level 4) and the SAP filter sent; false when the
    // SAP exists and that failed (an absent SAP is no failure).
    virtual bool MakeEmPsSapVisible() = 0;
    // A value of the target database's enumeration; false when the
    // enumeration or the name is absent.
    virtual bool HasEnum(const char* enumName) const = 0;
    virtual bool EnumValue(const char* enumName, const char* name, int32_t* value) const = 0;

    // ------------------------------------------------ document
    virtual int DecoderCount() const = 0;
    virtual void ResetDecoder(int decoder, int32_t flcPoolTotal, int32_t maxPdpSupport) = 0;
    virtual void SetDecoderActive(int decoder, bool active) = 0;
    // The document's EM info page table (null without a document) and its
    // rebuild from the database.
    virtual EmInfoPageTable* EmInfoPages() = 0;
    virtual void BuildEmInfoPageTable() = 0;
    virtual void ClearReplayedEmRecords() = 0;
    // The document's log-version flag: its log is newer than LUML 3.3 (a
    // capture's is always; an opened log by its version).
    virtual bool IsLogVersionAtLeast33() const = 0;

    // ------------------------------------------------ worksheets
    // The current worksheet's EM window map (null when the worksheets cannot
    // be used), and the queries over every worksheet.
    virtual WindowMap* CurrentEmMap() = 0;
    virtual bool NoEmViewShownAnywhere() const = 0;
    virtual bool NoEmViewShownInWorksheet() const = 0;
    virtual bool ViewShownNowhere(int32_t id) const = 0;

    // ------------------------------------------------ frames
    virtual bool HasFrame(int32_t id) const = 0;
    // The open graph frames' ids, ascending.
    virtual std::vector<int32_t> GraphIds() const = 0;
    // A new visible frame over the document (engineering template for a
    // kind, graph template for a graph id) with its view; false when it
    // could not be made.
    virtual bool CreateFrame(int32_t id, const std::string& title) = 0;
    virtual WindowPlacement FramePlacement(int32_t id) const = 0;
    virtual void ApplyPlacement(int32_t id, const WindowPlacement& placement) = 0;
    // Moved to (0, 0) with the size.
    virtual void MoveFrame(int32_t id, int width, int height) = 0;
    // Shown and brought to the top.
    virtual void ShowFrame(int32_t id) = 0;
    virtual void DestroyFrame(int32_t id) = 0;
    // The document's display font for the frame's active view.
    virtual void SetFrameFont(int32_t id) = 0;
    // Message 1157: the view (or its sheet's active page) restores the
    // layout kept in the entry.
    virtual void RestoreLayout(int32_t id, ViewPlacement& entry) = 0;
    // CEngineerView::AttachSource for a kind's frame; CEmGraphView's
    // attachment for a graph.
    virtual void AttachSource(int32_t id, int simIndex) = 0;
    // CEngineerSheet::SetSimIndex; CEmGraphView::SelectDecoder for a graph.
    virtual void SetSimIndex(int32_t id, int simIndex) = 0;
    // The "Video Telephony (Config)" page takes the record (the caller
    // checks the frame); false when the view has no page window.
    virtual bool ForwardVtConfig(const PS_Trc_Prim& record) = 0;
    // Page `page` of the kind's frame becomes its sheet's active page,
    // unless it is already.
    virtual void SetActivePage(int32_t id, int page) = 0;

    // ------------------------------------------------ the EM dialog
    virtual bool HasEmDialog() const = 0;
    // Made, given the decoders and shown; false when creation failed.
    virtual bool OpenEmDialog() = 0;
    virtual void ShowEmDialog() = 0;
    virtual void HideEmDialog() = 0;
    virtual void DestroyEmDialog() = 0;

    // ------------------------------------------------ Tx power, sleep mode
    virtual bool HasTxPowerFrame() const = 0;
    virtual void BuildTxPowerRecordSets() = 0;
    virtual int TxPowerSetCount() const = 0;
    // The Tx power frame shown for the set; the view selects it at once when
    // selectNow.
    virtual void ShowTxPowerFrame(int set, bool selectNow) = 0;
    virtual bool HasSleepModeFrame() const = 0;
    virtual void BuildSleepModeLists() = 0;
    virtual void ShowSleepModeFrame() = 0;
    virtual void RefreshSleepModeLists() = 0;

    // ------------------------------------------------ WiFi
    virtual void SetWiFiSampleInterval(int32_t milliseconds) = 0;
    virtual void RefreshWiFiDialogs() = 0;
};
