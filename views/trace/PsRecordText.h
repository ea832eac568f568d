#pragma once
// The PS records as text: the full block of a record (frame prefix, names,
// the decoded local parameter and peer message, variables, GPS sentences,
// errors, drop indicators), the one-line tab-separated summary, and the
// clipboard texts of the PS view's copy commands. The structure dumps are
// MessageStructureDump's.
//
// Every buffer is read within its stored length. User-interface thread (the
// dump's state is one object's).
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "MessageStructureDump.h"
#include "PsRowFormat.h"

class LumbrixTran;
class PS_Trc_Prim;
class PsRecordSource;

// Markers of the MSC composer copies.
inline constexpr char kMscComposerMarker[] = "Lumbrix_MSCComposerMsgCopy:";
inline constexpr char kMscComposerNoHeaderMarker[] = "Lumbrix_MSCComposerMsgCopy_NoPeerHeader:";
inline constexpr char kCantCreateFileText[] = "Can't create file : %s. Error code: %d";

class PsRecordText {
public:
    PsRecordText(PsRecordSource& source, const LumbrixTran* engine);

    // What the text depends on besides the record: feature 22 and the time
    // maps (options.psNoFn, derivedFrameNumbers), the log version (time
    // texts), the detail pane's peer-decoding mode (0 raw, 1 codec, 2 ASCII)
    // and "Save in Decimal".
    PsFormatOptions options;
    int peerDecodeMode = 0;
    void SetDecimal(bool decimal) { dump_.decimal = decimal; }
    MessageStructureDump& Dump() { return dump_; }

    // The text block of record n (nothing when it cannot be read).
    void WriteRecordText(std::string& out, int64_t n);
    // The summary line of record n ("" when it cannot be read).
    std::string GetMessageInfoLine(int64_t n);
    // Every PS record in record order into the file; progress after each
    // record (true: go on). False when writing failed or progress said stop.
    bool WriteAllRecords(FILE* file, const std::function<bool(int64_t done)>& progress = {});

    // "Only Copy Message Content": one "\r\n" line per readable record.
    std::string CopyContentText(const std::vector<int64_t>& records);
    // "Only Copy Message Raw Data": false (nothing to copy) when a record
    // cannot be read. gpdDataText: the detail pane's data-buffer text of a
    // GPD message.
    bool CopyRawDataText(const std::vector<int64_t>& records, std::string& text,
                         const std::function<std::string(const PS_Trc_Prim&)>& gpdDataText = {});

    // The time text T of a record.
    std::string TimeText(const PS_Trc_Prim& r) const;
    // The frame prefix of the text block for a kind's tag ("Trace", ...).
    std::string FramePrefix(const PS_Trc_Prim& r, const char* tag);

private:
    bool Read(int64_t n, PS_Trc_Prim& r);
    bool Hidden(const PS_Trc_Prim& r) const;
    void WritePrimitive(std::string& out, const PS_Trc_Prim& r);

    PsRecordSource& source_;
    const LumbrixTran* engine_;
    PsRowFormatter formatter_;
    MessageStructureDump dump_;
    int32_t gpdId_ = -1;
};
