#pragma once
// What the main frame attaches to system-trace records as comments: the
// text of a caller-address conversion (UM_CONVERT_CALLER_ADDRESS, 1168) and
// the readable form of a modem warning (UM_MODEM_WARNING, 1181); and the
// name of the debug-information ("DbgInfo") database of the target build,
// taken from the build line the target writes into its system trace.
//
// The handlers run on the user-interface thread. ConvertSysCallerAddress and
// GetDbgInfoDBPath also run on the threads that store records (the
// document's record handlers): they read only the published paths and the
// document's records.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ShellServiceTypes.h"

class CommentTable;
class TargetToolServices;

// The fields of a system-trace record a comment keeps.
struct SysRecordFields {
    std::string text;
    uint64_t localTime = 0; // FILETIME
    uint32_t time = 0;      // target time
    uint32_t secondsTime = 0;
};

class SysAnnotationHost {
public:
    virtual bool HasDocument() const = 0;
    // Record index of the document's system trace; false when it cannot be
    // read. May throw while reading (the path scan then gives up).
    virtual bool ReadSysRecord(int64_t index, SysRecordFields& out) = 0;
    virtual int64_t SysRecordCount() const = 0;
    // The document's comments (null without a document). Only on the
    // user-interface thread.
    virtual CommentTable* Comments() = 0;
    // The comment window selects the entry (nothing when it is not open);
    // the comment view does not react to its own selection.
    virtual void SelectComment(int32_t position) = 0;
    // The document's "Database Warning" dialog shows the text (made and
    // shown the first time, reused afterwards).
    virtual void ShowDatabaseWarning(const std::string& text) = 0;

protected:
    ~SysAnnotationHost() = default;
};

class SysAnnotations {
public:
    static constexpr char kNoDbgInfoSettingText[] = "Please set DbgInfo DB path first!";
    static constexpr char kNoBuildLineText[] = "Failed to get DbgInfo DB path from SYS trace.";

    SysAnnotations(SysAnnotationHost& host, TargetToolServices& tools);
    SysAnnotations(SysAnnotationHost& host, TargetToolsSource tools);

    // The application's DbgInfo path setting and the file name of the
    // document's target database, published by the user-interface thread.
    void PublishPaths(const std::string& dbgInfoSetting, const std::string& databaseFile);

    // UM_CONVERT_CALLER_ADDRESS: index -1 shows the text in the database
    // warning; else the text becomes a comment of record index. The text is
    // the message's own and goes with it. 1 handled, 0 without a document.
    intptr_t OnConvertCallerAddress(intptr_t index, std::unique_ptr<std::string> text);
    // UM_MODEM_WARNING: "Index: %d, %s\r\n" joins the modem-warning text and
    // the readable form becomes a comment of the record. Always 1.
    intptr_t OnModemWarning(intptr_t index);

    // The readable form of a modem-warning text "Modem warning: [a][b]...":
    // a known code b gives "Modem warning : [a][<text of b>]..." and rewrites
    // text's "Modem warning:" as "Modem warning : "; otherwise text as it is.
    std::string FormatModemWarning(std::string& text) const;

    // The DbgInfo database of the build line source (empty: the first system
    // trace record holding "Product:", "Version:" and "BuildTime:"); path is
    // extended by "DbgInfo_<product>_<version>_<build time>" (with
    // useSetting, path starts as the setting). False with error (where the
    // failure has a text).
    bool GetDbgInfoDBPath(std::string& source, std::string& path, std::string& error, bool useSetting) {
        return GetDbgInfoDBPath(host_, source, path, error, useSetting);
    }
    // The caller address of a trace text converted through the DbgInfo
    // database of the build: "File: %s, Function: %s[, Line: %s]". False,
    // with the reason in result (empty when the text has no caller address).
    bool ConvertSysCallerAddress(const std::string& text, std::string& result) {
        return ConvertSysCallerAddress(host_, text, result);
    }
    // The same on the records of another document (a record handler's
    // thread: only HasDocument, SysRecordCount and ReadSysRecord of records
    // are asked).
    bool GetDbgInfoDBPath(SysAnnotationHost& records, std::string& source, std::string& path, std::string& error,
                          bool useSetting);
    bool ConvertSysCallerAddress(SysAnnotationHost& records, const std::string& text, std::string& result);

    // The caller address of a trace text looked up in the DbgInfo database
    // at path: the address from the first "0x" after "Caller Address", the
    // line after "Line:". False with the reason in result (empty when the
    // text holds no caller address).
    bool ConvertCallerAddressInText(const std::string& text, const std::string& path, std::string& result);
    // The system-trace view's conversion of its record (40354) with the
    // DbgInfo database chosen in the dialog: the result becomes the record's
    // comment; a failure is returned in error.
    bool ConvertRecord(int64_t index, const std::string& path, std::string& error);

    // Warning code -> text (the document's table).
    std::map<int, std::string> warningTexts;
    // The warning lines so far.
    const std::string& ModemWarningText() const { return modemWarningText_; }

private:
    void AddRecordComment(int64_t index, const SysRecordFields& record, const std::string& message,
                          const std::string& comment);

    SysAnnotationHost& host_;
    TargetToolsSource tools_;
    mutable std::mutex mutex_;
    std::string dbgInfoSetting_;
    std::string databaseFile_;
    std::string modemWarningText_;
};
