// lumbrix_logdump: opens a log (.lmg) as the program does and prints every
// record of its stores, one per line, store by store (layer-1, system trace,
// PS, information texts) in record order, in the line forms of
// lumbrix_dumpdecode. A debugging aid and the reading side of the end-to-end
// capture tests. Exit code 0 when the log opened and every record was read,
// 1 otherwise (the reason on standard error). As in the program, a log whose
// capture ended without a save opens with the records its checkpoints
// recovered (the message on standard error says how many), and closing the
// document writes them into the log's open segment.
#include <cstdio>
#include <string>

#include "ConsoleDocHost.h"
#include "DecodedRecords.h"
#include "DumpRecordPrinter.h"
#include "LumbrixDoc.h"
#include "ProgramVersion.h"

namespace {
constexpr const char* kUsage = "usage: lumbrix_logdump <log.lmg>\n"
                               "Prints every record of the log, store by store (layer-1, system trace, PS,\n"
                               "information texts), one per line. Exit status 0 when every record was read.\n"
                               "  --help     this text\n"
                               "  --version  the program's version\n";

template <class Store, class Record, class Print>
bool PrintStore(Store& store, const char* name, Print print) {
    const int64_t count = store.GetCount();
    for (int64_t i = 0; i < count; ++i) {
        Record record;
        if (!store.GetRecord(i, record, false)) {
            std::fprintf(stderr, "lumbrix_logdump: %s record %lld cannot be read\n", name,
                         static_cast<long long>(i));
            return false;
        }
        print(record);
    }
    return true;
}
} // namespace

int main(int argc, char** argv) {
    if (const StandardOption asked = FindStandardOption(argc, argv); asked != StandardOption::None)
        return AnswerStandardOption(asked, "lumbrix_logdump", kUsage);
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    ConsoleDocHost host;
    CLumbrixDoc doc(host);
    if (!doc.OnOpenDocument(argv[1])) {
        std::fprintf(stderr, "lumbrix_logdump: %s cannot be opened\n", argv[1]);
        return 1;
    }
    DumpRecordPrinter printer(stdout);
    LoggingDB& hub = doc.Hub();
    bool ok = PrintStore<L1_TraceDB, L1_Trace>(hub.GetL1DB(), "L1",
                                               [&](const L1_Trace& r) { printer.OnL1Record(r); });
    ok = ok && PrintStore<SYS_TraceDB, SYS_Trace>(hub.GetSysDB(), "SYS",
                                                  [&](const SYS_Trace& r) { printer.OnSysRecord(r); });
    ok = ok && PrintStore<PS_Trc_PrimDB, PS_Trc_Prim>(hub.GetPsDB(), "PS",
                                                      [&](const PS_Trc_Prim& r) { printer.OnPsRecord(r); });
    InfoTextDB& info = hub.GetInfoDB();
    for (int64_t i = 0; ok && i < info.GetCount(); ++i) {
        InfoText record;
        ok = info.GetRecord(i, record);
        if (ok)
            printer.OnInfoText(record);
    }
    std::fflush(stdout);
    return ok ? 0 : 1;
}
