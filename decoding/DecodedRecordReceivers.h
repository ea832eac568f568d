#pragma once
// Where the decoders deliver their records: one small receiver interface per
// record type. The log document implements them (its record intake copies
// each record onto the heap and hands the copy to LoggingDB::AddRecord, with
// the kind of the receiver: 0 L1_Trace, 1 SYS_Trace, 2 PS_Trc_Prim, 3 first
// information store, 4 second information store, 5 ASMTrace); tests and
// tools implement them to collect records.
//
// A decoder calls a receiver on the thread that decodes (a frame-splitter
// thread, the replay thread or a dump-parsing worker) with its own reused
// work record: the receiver copies what it keeps and never holds a reference
// after the call returns. Receivers are installed while no decoding runs and
// stay valid until they are cleared.
class L1_Trace;
class SYS_Trace;
class PS_Trc_Prim;
class InfoText;
class ASMTrace;

class L1RecordReceiver {
public:
    virtual void OnL1Record(const L1_Trace& record) = 0;

protected:
    ~L1RecordReceiver() = default;
};

class SysRecordReceiver {
public:
    virtual void OnSysRecord(const SYS_Trace& record) = 0;

protected:
    ~SysRecordReceiver() = default;
};

class PsRecordReceiver {
public:
    virtual void OnPsRecord(const PS_Trc_Prim& record) = 0;
    // True for a receiver that takes live trace records whose text is still
    // to be composed (PS_Trc_Prim::HasDeferredText) and composes it where it
    // needs it: the decoder of a raw-frame capture then leaves the text of
    // such a record to the moment it is read. Asked when the receivers are
    // installed.
    virtual bool TakesDeferredText() const { return false; }

protected:
    ~PsRecordReceiver() = default;
};

// An information store: the document installs one receiver per store (first:
// errors and notes shown by the error-message view; second: the notes a raw
// dump's trailer carries).
class InfoTextReceiver {
public:
    virtual void OnInfoText(const InfoText& record) = 0;

protected:
    ~InfoTextReceiver() = default;
};

class AsmRecordReceiver {
public:
    virtual void OnAsmRecord(const ASMTrace& record) = 0;

protected:
    ~AsmRecordReceiver() = default;
};

// The receivers of the PS decoder (TraceDecoder::SetReceivers). Any may be
// null: its records are then dropped.
struct PsDecoderReceivers {
    SysRecordReceiver* sys = nullptr; // system traces
    PsRecordReceiver* ps = nullptr;   // PS records of processor 0, losses, errors
    // Primitives of processor 1 and the records of memory and variable reads;
    // a live connection installs the same receiver as `ps`.
    PsRecordReceiver* ps2 = nullptr;
    InfoTextReceiver* info = nullptr;  // decoding errors and information lines
    InfoTextReceiver* info2 = nullptr; // information lines only
};
