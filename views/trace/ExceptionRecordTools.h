#pragma once
// What the exception record viewer (views/trace/ui, CErrorView and its
// frame) asks of the target tools: an NVRAM access that reads and resets the
// target's exception records, and the lower pane that shows them. The
// shell's target tools offer it (TargetToolServices); every operation has a
// neutral default (nothing made, false).
#include <cstddef>
#include <cstdint>
#include <string>

// The NVRAM file of exception records and its record structures, in the
// order of the access's record-type table (entries 0 to 5).
inline constexpr const char* kExceptionFileLid = "NVRAM_EF_SYS_EXCEPTION_LID";
inline constexpr int kExceptionNvramMode = 1;
inline constexpr const char* kExceptionRecordTypes[6] = {
    "ex_exception_record_t",          "ex_assertfail_record_t",
    "ex_stackfatalerr_task_record_t", "ex_stackfatalerr_ctrlbuf_record_t",
    "ex_assertdumpextended_record_t", "ex_stackfatalerr_abort_record_t",
};

class DataFormat;
class LumbrixTran;
class PS_Trc_Prim;
class QWidget; // (ui side only: the widget the frame embeds)
class TargetTypeDB;
struct NvramViewHandle;   // a CNvramView (the record pane)
struct NvramAccessHandle; // an NvramAccess

class ExceptionRecordTools {
public:
    virtual ~ExceptionRecordTools() = default;

    // ------------------------------------------------ NVRAM access
    // An NvramAccess sending through the engine.
    virtual NvramAccessHandle* CreateNvramAccess(LumbrixTran& /*engine*/) { return nullptr; }
    virtual void DestroyNvramAccess(NvramAccessHandle* /*access*/) {}
    // NvramAccess::Init: looks up the file's message ids, result enum,
    // actions and record structures (kExceptionRecordTypes for mode 1) and
    // builds the READ and RESET requests; false after telling the user which
    // definition is missing.
    virtual bool Init(NvramAccessHandle* /*access*/, const TargetTypeDB& /*database*/, int /*mode*/) { return false; }
    // Send the prepared requests; true when the engine accepted with result 0.
    virtual bool SendRead(NvramAccessHandle* /*access*/) { return false; }
    virtual bool SendReset(NvramAccessHandle* /*access*/) { return false; }
    // The data of a READ CNF (inside the record: its peer buffer after the
    // header, or the local parameter of a kind-14 record) with its length
    // and file index; null with the error text when the CNF is refused.
    virtual const uint8_t* ParseCnf(NvramAccessHandle* /*access*/, const PS_Trc_Prim& /*record*/, uint32_t& length,
                                    int32_t& /*fileIndex*/, std::string& /*error*/) {
        length = 0;
        return nullptr;
    }
    // True when the record is the RESET CNF with NVRAM_IO_ERRNO_OK; else the
    // error text.
    virtual bool ParseResetCnf(NvramAccessHandle* /*access*/, const PS_Trc_Prim& /*record*/, std::string& /*error*/) {
        return false;
    }

    // ------------------------------------------------ NVRAM record pane
    virtual NvramViewHandle* CreateNvramView() { return nullptr; }
    virtual void DestroyView(NvramViewHandle* /*view*/) {}
    virtual void ClearRecords(NvramViewHandle* /*view*/) {}
    // Adds the data decoded as the record structure (an entry of the
    // access's record-type table).
    virtual void ShowRecord(NvramViewHandle* /*view*/, const DataFormat& /*recordType*/, const uint8_t* /*data*/,
                            size_t /*length*/) {}
    virtual void ShowText(NvramViewHandle* /*view*/, const std::string& /*text*/) {}
    // The pane's widget, which the exception frame shows in its lower row
    // (null: none, the frame shows an empty one).
    virtual QWidget* NvramPaneWidget(NvramViewHandle* /*view*/) { return nullptr; }
};
