#pragma once
// Prints the records of a dump-file decoding run one per line, in the order
// the decoders deliver them: the output of lumbrix_dumpdecode and the text the
// golden tests compare. Line forms (numbers decimal, bytes as hex, a text's
// line feeds written as "\n"):
//   L1 t=<time> fn=<frame> tt=<target time> type=<record type> grp=<group> msg=<message> | <text>
//   SYS t=<time> fn=<frame> ts=<time stamp> type=<frame type> | <text>
//   PS t=... kind=<kind> type=<frame type> fn=... ts=... src=... dst=... sap=... msg=... trace=...
//      class=... local=<hex> peer=<hex> | <text>           (PS2 for the second receiver)
//   INFO t=<time> | <text>
#include <cstdio>
#include <string>

#include "DecodedRecordReceivers.h"

struct DumpFileDecodingRequest;
class LumbrixTran;

class DumpRecordPrinter : public L1RecordReceiver,
                          public SysRecordReceiver,
                          public PsRecordReceiver,
                          public InfoTextReceiver {
public:
    explicit DumpRecordPrinter(FILE* out) : out_(out), second_(*this) {}

    void OnL1Record(const L1_Trace& record) override;
    void OnSysRecord(const SYS_Trace& record) override;
    void OnPsRecord(const PS_Trc_Prim& record) override { PrintPs("PS", record); }
    void OnInfoText(const InfoText& record) override;

    // Points every receiver of the request at this printer.
    void Bind(DumpFileDecodingRequest& request);
    size_t Lines() const { return lines_; }

private:
    struct Second : PsRecordReceiver {
        explicit Second(DumpRecordPrinter& p) : printer(p) {}
        void OnPsRecord(const PS_Trc_Prim& record) override { printer.PrintPs("PS2", record); }
        DumpRecordPrinter& printer;
    };
    void PrintPs(const char* tag, const PS_Trc_Prim& record);
    void Text(const std::string& text);

    FILE* out_;
    Second second_;
    size_t lines_ = 0;
};
