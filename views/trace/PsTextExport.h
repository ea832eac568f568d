#pragma once
// The document's export of every PS record as text ("Save All PS as
// Text..."), also run by the shell's remote request.
#include <cstdint>
#include <functional>
#include <string>

class LumbrixTran;
class PsRecordSource;
struct PsFormatOptions;

inline constexpr char kNothingToSaveText[] = "There are no PS records to save as text.";
inline constexpr char kSavingPsText[] = "Saving PS logging messages as text...";
inline constexpr char kProgressFailedText[] = "Failed to create progress dialog.";

struct PsTextExportRequest {
    std::string path;
    // Messages go to message (when set); without it the export is silent.
    std::function<void(const std::string&)> message;
    // The progress window: opened once the file is made (false: it could
    // not be made, the export stops), closed at the end.
    std::function<bool()> openProgress;
    std::function<void()> closeProgress;
    // Progress after each record (done, total); false cancels the export:
    // the file written so far is removed and no message is given.
    std::function<bool(int64_t done, int64_t total)> progress;
    // Set to true when the progress cancelled the export (optional).
    bool* cancelled = nullptr;
    int peerDecodeMode = 0;
    bool decimal = false;
};

// False, with a message, when the log holds no PS record (no file is
// written) or the file cannot be created ("Can't create file : %s. Error
// code: %d" with errno) or written, or the progress window cannot be made
// ("Failed to create progress dialog."); false without a message when the
// user cancelled. A cancelled export, or one whose writing failed midway,
// leaves no file behind (a device the path names stays).
bool SaveAllPsAsText(PsRecordSource& source, const LumbrixTran* engine, const PsFormatOptions& options,
                     const PsTextExportRequest& request);
