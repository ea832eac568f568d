#include "PsTextExport.h"

#include <cerrno>
#include <cstdio>

#include "MessageStructureDump.h"
#include "PsRecordSource.h"
#include "PsRecordText.h"
#include "PsRowFormat.h"

bool SaveAllPsAsText(PsRecordSource& source, const LumbrixTran* engine, const PsFormatOptions& options,
                     const PsTextExportRequest& request) {
    auto tell = [&](const std::string& text) {
        if (request.message)
            request.message(text);
    };
    const int64_t total = source.RecordCount();
    if (total <= 0) {
        tell(kNothingToSaveText);
        return false;
    }
    FILE* file = std::fopen(request.path.c_str(), "w");
    if (!file) {
        std::string text;
        AppendFormat(text, kCantCreateFileText, request.path.c_str(), errno);
        tell(text);
        return false;
    }
    PsRecordText writer(source, engine);
    writer.options = options;
    writer.peerDecodeMode = request.peerDecodeMode;
    writer.SetDecimal(request.decimal);
    bool ok = writer.WriteAllRecords(file, [&](int64_t done) {
        return !request.progress || request.progress(done, total);
    });
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::string text;
        AppendFormat(text, kCantCreateFileText, request.path.c_str(), errno);
        tell(text);
    }
    return ok;
}
