/*
 * Lets tests run code written against TargetToolServices without a target. A test presets the
 * public answer fields, runs that code and then reads its calls back from log. The overrides that
 * record do so before they look at an answer field, so a call told to fail still leaves its entry.
 * IsDialogOpen and Receiver record nothing. Of the answer fields only openDialogs changes through
 * calls; the others stay as the test set them, so a repeated call gets the same answer.
 */
#pragma once
// Target tools and replay, faked: calls recorded in log; views and NVRAM
// objects are handles labelled "statistic", "nvramview" and "nvram"; the
// dialogs keep their open state as the calls leave it; answers are the
// test's.
#include <set>

#include "FakeCallLog.h"
#include "TargetToolServices.h"

// The bool answers start as true and the error texts empty, so a test sets just the answers it
// wants refused.
class FakeTargetToolServices : public TargetToolServices {
public:
    // Also makes the handles that the Create calls return; the Destroy overrides here do no more
    // than record the handle.
    FakeCallLog log;

    bool replayStarts = true;
    bool dialogsOpen = true; // OpenDialog and OpenValidationDialog succeed
    // A test may fill this beforehand to start with a dialog open. Being a set, it holds a dialog
    // once however often it is opened, so a single CloseDialog closes it.
    std::set<ToolDialog> openDialogs;
    // Shared by RunSimEditor and RunSimAdvanceEditor; log tells which of them was called.
    bool simEditorsPrepare = true;
    bool fileTransferAccepted = true;
    FileTransferChoice fileTransferChoice;
    bool dumpFileRead = true;
    CallerAddressResult callerAddressResult;
    // LookupCallerAddress: these texts, or false with lookupError.
    std::string lookupFile = "N/A", lookupFunction = "N/A", lookupError;
    // Answers for the statistic view and the NVRAM view together. CreateNvramAccess does not look
    // at it and returns a handle either way.
    bool viewsCreated = true;
    ReceiverRef statisticReceiver;
    bool requestDynamicReadSent = true;
    bool requestNvramReadSent = true;
    bool recordsSaved = true;
    bool nvramInitialises = true;
    bool nvramReadSent = true;
    bool nvramResetSent = true;
    // ParseCnf: the data of an accepted CNF, or null with cnfError.
    std::vector<uint8_t> cnfData;
    // Handed out by ParseCnf for a refused CNF too.
    int32_t cnfFileIndex = 0;
    std::string cnfError;
    bool resetCnfAccepted = true;
    // Reaches the caller only while resetCnfAccepted is false. Setting this text alone refuses
    // nothing, unlike cnfError, which is itself the refusal.
    std::string resetCnfError;

    bool StartReplay(CLumbrixDoc& doc) override {
        log.Record("StartReplay", doc);
        return replayStarts;
    }
    void ResumeReplay(CLumbrixDoc& doc) override { log.Record("ResumeReplay", doc); }
    void SuspendReplay(CLumbrixDoc& doc) override { log.Record("SuspendReplay", doc); }
    void StopReplay(CLumbrixDoc& doc) override { log.Record("StopReplay", doc); }

    bool OpenDialog(ToolDialog dialog, CLumbrixDoc& doc, const ReceiverRef& mainFrame) override {
        log.Record("OpenDialog", dialog, doc, mainFrame);
        // A refusal leaves openDialogs alone, so a dialog that was already open still counts as
        // open.
        if (!dialogsOpen)
            return false;
        openDialogs.insert(dialog);
        return true;
    }
    bool IsDialogOpen(ToolDialog dialog) const override { return openDialogs.count(dialog) > 0; }
    // Closing a dialog that is not open is recorded as well and changes nothing else.
    void CloseDialog(ToolDialog dialog) override {
        log.Record("CloseDialog", dialog);
        openDialogs.erase(dialog);
    }
    void EnableReplayDialog(bool enable) override { log.Record("EnableReplayDialog", enable); }
    void ShowReplayPosition() override { log.Record("ShowReplayPosition"); }
    void PressReplayStop() override { log.Record("PressReplayStop"); }
    void MemoryDumpSetDumpPath(const std::string& folder) override { log.Record("MemoryDumpSetDumpPath", folder); }
    void MemoryDumpStart(bool startedByScript, bool interactive) override {
        log.Record("MemoryDumpStart", startedByScript, interactive);
    }
    // Leaves openDialogs as it is: after a cancel the dialog still counts as open until
    // CloseDialog is called for it.
    void MemoryDumpOnCancel() override { log.Record("MemoryDumpOnCancel"); }
    bool OpenValidationDialog(CLumbrixDoc& doc, const L1ValidationDef& entry, const DataFormat& localParameter,
                              const FilterSetting* namedFilter, const ReceiverRef& mainFrame) override {
        log.Record("OpenValidationDialog", doc, entry, localParameter, namedFilter, mainFrame);
        if (!dialogsOpen)
            return false;
        // No ToolDialog is passed in here, so the key is fixed; IsDialogOpen and CloseDialog find
        // this dialog under ToolDialog::Validation.
        openDialogs.insert(ToolDialog::Validation);
        return true;
    }
    void ValidationSetParameter(const std::string& name, const std::string& value) override {
        log.Record("ValidationSetParameter", name, value);
    }
    void ValidationOnStart() override { log.Record("ValidationOnStart"); }

    bool RunSimEditor(CLumbrixDoc& doc) override {
        log.Record("RunSimEditor", doc);
        return simEditorsPrepare;
    }
    bool RunSimAdvanceEditor(CLumbrixDoc& doc) override {
        log.Record("RunSimAdvanceEditor", doc);
        return simEditorsPrepare;
    }
    void RunSmartPhoneLoggingConfig(CLumbrixDoc& doc) override { log.Record("RunSmartPhoneLoggingConfig", doc); }
    bool RunFileTransfer(FileTransferChoice& choice) override {
        log.Record("RunFileTransfer");
        // On a refusal the caller's choice keeps its values, so a test can check that they are not
        // taken for an answer.
        if (fileTransferAccepted)
            choice = fileTransferChoice;
        return fileTransferAccepted;
    }
    bool RunReadDumpFile(CLumbrixDoc& doc, const std::string& path) override {
        log.Record("RunReadDumpFile", doc, path);
        return dumpFileRead;
    }
    void RunReadDumpFileBatch(int conversionType, const std::vector<std::string>& autoStartFiles) override {
        // Only the number of files goes into the log: conversion type 1 with three paths is
        // recorded as 1 and 3, and the paths themselves cannot be checked from it.
        log.Record("RunReadDumpFileBatch", conversionType, autoStartFiles.size());
    }
    CallerAddressResult RunConvertCallerAddress(const CallerAddressRequest& request) override {
        log.Record("RunConvertCallerAddress", request.year, request.month, request.day, request.hour, request.minute,
                   request.callerAddress, request.option);
        return callerAddressResult;
    }

    // The outcome follows from lookupError alone, and all three texts are handed out either way.
    // With lookupError "no symbols" the call returns false while file and function still read
    // "N/A" by default.
    bool LookupCallerAddress(const std::string& path, const std::string& address, std::string& file,
                             std::string& function, std::string& error) override {
        log.Record("LookupCallerAddress", path, address);
        file = lookupFile;
        function = lookupFunction;
        error = lookupError;
        return lookupError.empty();
    }

    StatisticViewHandle* CreateStatisticView(CLumbrixDoc& doc, const ReceiverRef& mainFrame) override {
        log.Record("CreateStatisticView", doc, mainFrame);
        return viewsCreated ? log.NewHandle<StatisticViewHandle>("statistic") : nullptr;
    }
    void DestroyView(StatisticViewHandle* view) override { log.Record("DestroyView", view); }
    // The same receiver for whichever handle is passed, so two statistic views cannot be told
    // apart by it.
    ReceiverRef Receiver(StatisticViewHandle*) override { return statisticReceiver; }
    void ClearRecords(StatisticViewHandle* view) override { log.Record("ClearRecords", view); }
    bool RequestDynamicRead(StatisticViewHandle* view) override {
        log.Record("RequestDynamicRead", view);
        return requestDynamicReadSent;
    }
    bool RequestNvramRead(StatisticViewHandle* view) override {
        log.Record("RequestNvramRead", view);
        return requestNvramReadSent;
    }
    void SetStatus(StatisticViewHandle* view, const std::string& text) override {
        log.Record("SetStatus", view, text);
    }
    bool SaveRecordsToFile(StatisticViewHandle* view, const std::string& path) override {
        log.Record("SaveRecordsToFile", view, path);
        return recordsSaved;
    }

    NvramAccessHandle* CreateNvramAccess(LumbrixTran& engine) override {
        log.Record("CreateNvramAccess", engine);
        return log.NewHandle<NvramAccessHandle>("nvram");
    }
    void DestroyNvramAccess(NvramAccessHandle* access) override { log.Record("DestroyNvramAccess", access); }
    bool Init(NvramAccessHandle* access, const TargetTypeDB& database, int mode) override {
        log.Record("Init", access, database, mode);
        return nvramInitialises;
    }
    bool SendRead(NvramAccessHandle* access) override {
        log.Record("SendRead", access);
        return nvramReadSent;
    }
    bool SendReset(NvramAccessHandle* access) override {
        log.Record("SendReset", access);
        return nvramResetSent;
    }
    // The returned pointer leads into cnfData itself, so it holds only until the test changes that
    // vector or the fake is destroyed. Length and fileIndex are filled in before the outcome is
    // decided: three bytes with cnfError "bad" give null, yet length is 3. A test of an accepted
    // CNF needs at least one byte in cnfData, since data() of an empty vector may be null.
    const uint8_t* ParseCnf(NvramAccessHandle* access, const PS_Trc_Prim& record, uint32_t& length,
                            int32_t& fileIndex, std::string& error) override {
        log.Record("ParseCnf", access, record);
        length = static_cast<uint32_t>(cnfData.size());
        fileIndex = cnfFileIndex;
        error = cnfError;
        return cnfError.empty() ? cnfData.data() : nullptr;
    }
    bool ParseResetCnf(NvramAccessHandle* access, const PS_Trc_Prim& record, std::string& error) override {
        log.Record("ParseResetCnf", access, record);
        // An accepted record clears the caller's text, so an error left from an earlier call does
        // not linger.
        error = resetCnfAccepted ? std::string() : resetCnfError;
        return resetCnfAccepted;
    }

    NvramViewHandle* CreateNvramView() override {
        log.Record("CreateNvramView");
        return viewsCreated ? log.NewHandle<NvramViewHandle>("nvramview") : nullptr;
    }
    void DestroyView(NvramViewHandle* view) override { log.Record("DestroyView", view); }
    void ClearRecords(NvramViewHandle* view) override { log.Record("ClearRecords", view); }
    void ShowRecord(NvramViewHandle* view, const DataFormat& recordType, const uint8_t* data, size_t length) override {
        log.Record("ShowRecord", view, recordType, data, length);
    }
    void ShowText(NvramViewHandle* view, const std::string& text) override { log.Record("ShowText", view, text); }
};
