/*
 * Attaches readable text to system-trace records as comments and works out which DbgInfo database
 * belongs to a build. Converted addresses and modem warnings both end in AddRecordComment, which
 * stores the comment and has the host select it. An automatic conversion runs from
 * ConvertSysCallerAddress through GetDbgInfoDBPath to ConvertCallerAddressInText, while
 * ConvertRecord enters at the last step with a path already chosen. The two strings set by
 * PublishPaths are shared under the mutex, and until a non-empty setting is published the
 * automatic conversion fails with kNoDbgInfoSettingText.
 */
#include "SysAnnotations.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "CommentTable.h"
#include "DbgInfoDatabase.h"
#include "PathComponent.h"
#include "TargetToolServices.h"

namespace {
constexpr std::string_view kProduct = "Product:";
constexpr std::string_view kVersion = "Version:";
constexpr std::string_view kBuildTime = "BuildTime:";
constexpr int32_t kSysCommentKind = 1;

// Checks only that the three labels are present, not their order; GetDbgInfoDBPath copes with
// labels out of order.
bool HasBuildLine(const std::string& text) {
    return text.find(kProduct) != std::string::npos && text.find(kVersion) != std::string::npos &&
           text.find(kBuildTime) != std::string::npos;
}

std::string TrimSpaces(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// Replaces character by character, so the length stays the same: "1.2:3" with ".:" and '_' becomes
// "1_2_3".
std::string Replaced(std::string text, std::string_view from, char to) {
    for (char& c : text)
        if (from.find(c) != std::string_view::npos)
            c = to;
    return text;
}
} // namespace

// The lambda keeps a reference to tools, so tools must outlive this object.
SysAnnotations::SysAnnotations(SysAnnotationHost& host, TargetToolServices& tools)
    : SysAnnotations(host, [&tools]() -> TargetToolServices& { return tools; }) {}

SysAnnotations::SysAnnotations(SysAnnotationHost& host, TargetToolsSource tools)
    : host_(host), tools_(std::move(tools)) {}

void SysAnnotations::PublishPaths(const std::string& dbgInfoSetting, const std::string& databaseFile) {
    // Both strings change under one lock, so a reader cannot pair a new setting with an old file
    // name.
    std::lock_guard<std::mutex> lock(mutex_);
    dbgInfoSetting_ = dbgInfoSetting;
    databaseFile_ = databaseFile;
}

void SysAnnotations::AddRecordComment(int64_t index, const SysRecordFields& record, const std::string& message,
                                      const std::string& comment) {
    CommentTable* comments = host_.Comments();
    if (!comments)
        return;
    const int32_t position = comments->AddComment(kSysCommentKind, record.localTime, static_cast<int32_t>(index),
                                                  message, comment, record.time, comments->CurrentGroup());
    // A position outside the table means there is no entry to complete or select.
    if (position < 0 || static_cast<size_t>(position) >= comments->Count())
        return;
    // AddComment is not given the seconds time, so it is written into the stored entry before the
    // host selects it.
    comments->MutableAt(static_cast<size_t>(position)).secondsTime = record.secondsTime;
    host_.SelectComment(position);
}

intptr_t SysAnnotations::OnConvertCallerAddress(intptr_t index, std::unique_ptr<std::string> text) {
    if (!host_.HasDocument())
        return 0;
    const std::string shown = text ? *text : std::string();
    if (index == -1) {
        host_.ShowDatabaseWarning(shown);
        return 1;
    }
    SysRecordFields record;
    // Another negative index or an unreadable record adds no comment, yet the message still counts
    // as handled.
    if (index >= 0 && host_.ReadSysRecord(index, record))
        AddRecordComment(index, record, record.text, shown);
    return 1;
}

intptr_t SysAnnotations::OnModemWarning(intptr_t index) {
    SysRecordFields record;
    if (index < 0 || !host_.ReadSysRecord(index, record))
        return 1;
    // FormatModemWarning may rewrite this copy, and the rewritten copy becomes the comment's
    // message, so the formatting has to come before AddRecordComment.
    std::string text = record.text;
    const std::string formatted = FormatModemWarning(text);
    modemWarningText_ += "Index: " + std::to_string(index) + ", " + formatted + "\r\n";
    AddRecordComment(index, record, text, formatted);
    return 1;
}

std::string SysAnnotations::FormatModemWarning(std::string& text) const {
    static constexpr std::string_view kHead = "Modem warning:";
    int first = 0, code = 0;
    // Both numbers must be read; any other text is returned unchanged and is not rewritten.
    if (std::sscanf(text.c_str(), "Modem warning: [%d][%d]", &first, &code) != 2)
        return text;
    const auto known = warningTexts.find(code);
    if (known == warningTexts.end() || known->second.empty())
        return text;
    // Keeps what follows the second ']'. If code 7 has the text "Low", "Modem warning: [3][7] at
    // boot" leaves " at boot" and gives "Modem warning : [3][Low] at boot".
    std::string rest;
    if (const size_t one = text.find(']'); one != std::string::npos)
        if (const size_t two = text.find(']', one + 1); two != std::string::npos)
            rest = text.substr(two + 1);
    std::string formatted = "Modem warning : [" + std::to_string(first) + "][" + known->second + "]" + rest;
    text.replace(0, kHead.size(), "Modem warning : ");
    return formatted;
}

bool SysAnnotations::GetDbgInfoDBPath(SysAnnotationHost& records, std::string& source, std::string& path,
                                      std::string& error, bool useSetting) {
    if (!records.HasDocument())
        return false;
    std::string setting, databaseFile;
    {
        // The strings are copied so that the mutex is not held during the record scan below, which
        // may be long.
        std::lock_guard<std::mutex> lock(mutex_);
        setting = dbgInfoSetting_;
        databaseFile = databaseFile_;
    }
    if (useSetting && setting.empty()) {
        error = kNoDbgInfoSettingText;
        return false;
    }
    // A source given by the caller is used as it is; otherwise the first matching record is also
    // handed back to the caller through source.
    if (source.empty()) {
        // A throw while reading ends the search with false and leaves error as it was.
        try {
            const int64_t count = records.SysRecordCount();
            for (int64_t i = 0; i < count; ++i) {
                SysRecordFields record;
                if (records.ReadSysRecord(i, record) && HasBuildLine(record.text)) {
                    source = record.text;
                    break;
                }
            }
        } catch (...) {
            return false;
        }
    }
    if (source.empty()) {
        error = kNoBuildLineText;
        return false;
    }
    // Without useSetting the name is appended to whatever path the caller passed in.
    if (useSetting)
        path = setting;
    const size_t product = source.find(kProduct);
    const size_t version = source.find(kVersion);
    const size_t buildTime = source.find(kBuildTime);
    if (product == std::string::npos || version == std::string::npos || buildTime == std::string::npos)
        return false;
    const std::string_view s(source);
    // Labels out of order would make the length negative; such a field becomes empty instead.
    auto between = [&](size_t from, size_t to) {
        return to >= from ? TrimSpaces(s.substr(from, to - from)) : std::string();
    };
    const std::string productText = between(product + kProduct.size(), version);
    const std::string versionText = between(version + kVersion.size(), buildTime);
    const std::string timeText = TrimSpaces(s.substr(buildTime + kBuildTime.size()));

    if (!path.empty() && path.back() != '/')
        path += '/';
    // "Product: AB C Version: 1.2 BuildTime: 10:30" gives build "1_2_10_30" here and then
    // "DbgInfo_AB_C_1_2_10_30", the blanks being replaced in the next step.
    const std::string build = Replaced(versionText + "_" + timeText, ".:/", '_');
    // One file name whatever the trace line holds.
    path += SafePathComponent(Replaced("DbgInfo_" + productText + "_" + build, " ", '_'));
    const size_t slash = databaseFile.find_last_of('/');
    const std::string name = slash == std::string::npos ? databaseFile : databaseFile.substr(slash + 1);
    // The end of the database's file name is added only if its last seven characters have the
    // shape "_x_xx_x": "db_1_23_4" adds "_1_23_4", and a name of another shape adds nothing.
    const size_t n = name.size();
    if (n >= 7 && name[n - 2] == '_' && name[n - 5] == '_' && name[n - 7] == '_')
        path += SafePathComponent(name.substr(n - 7));
    return true;
}

bool SysAnnotations::ConvertSysCallerAddress(SysAnnotationHost& records, const std::string& text,
                                             std::string& result) {
    result.clear();
    if (text.find("Caller Address:") == std::string::npos)
        return false;
    // A build line within the text itself takes precedence; an empty source makes GetDbgInfoDBPath
    // search the records.
    std::string source = HasBuildLine(text) ? text : std::string();
    std::string path, error;
    if (!GetDbgInfoDBPath(records, source, path, error, true)) {
        // The error can be empty here, since some failures of GetDbgInfoDBPath set no text.
        result = error;
        return false;
    }
    return ConvertCallerAddressInText(text, path, result);
}

bool SysAnnotations::ConvertCallerAddressInText(const std::string& text, const std::string& path,
                                                std::string& result) {
    result.clear();
    std::string address, line;
    if (!ParseCallerAddressText(text, address, line))
        return false;
    std::string file, function, error;
    if (!tools_().LookupCallerAddress(path, address, file, function, error)) {
        result = error;
        return false;
    }
    result = FormatCallerAddress(file, function, line);
    return true;
}

bool SysAnnotations::ConvertRecord(int64_t index, const std::string& path, std::string& error) {
    error.clear();
    SysRecordFields record;
    if (!host_.HasDocument() || !host_.ReadSysRecord(index, record))
        return false;
    std::string result;
    // On failure result holds the reason, and it is empty when the record has no caller address.
    if (!ConvertCallerAddressInText(record.text, path, result)) {
        error = result;
        return false;
    }
    AddRecordComment(index, record, record.text, result);
    return true;
}
