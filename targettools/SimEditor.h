#pragma once
// The simple SIM editor without its window (CSimDlg's logic), for target
// loads whose SIM commands address a file by its index in a fixed list of
// SIM files: file information, read and write of one file by its 2-byte id,
// and the eleven standard GSM files read in one sequence ("Connect") and six
// of them written back or reset to 0xFF bytes. One request at a time; the
// CNF is decoded by field name as in the SIM/USIM editor.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "SimCnf.h"

// One of the eleven specific files.
struct SimSpecificFile {
    const char* name;
    uint16_t fileId;
    int record;
    int length;
};
// EFimsi .. EFlocigprs, in the order Connect reads them.
extern const std::array<SimSpecificFile, 11> SimSpecificFileTable;
// The file ids whose positions are the target's file indices (87 entries).
extern const std::array<uint16_t, 87> SimFileIndexTable;

class SimEditor : public SimEditorCore {
public:
    static constexpr int kRows = 13;
    static constexpr int kColumns = 20;
    static constexpr int kUnknownIndex = 255;
    static constexpr int kSpecificCount = 11;
    // The specific files with Write and Reset buttons.
    static constexpr std::array<int, 6> kWritable{1, 3, 5, 6, 9, 10};

    enum State { kIdle = 0, kAccess = 1, kSpecificRead = 2, kSpecificWrite = 3 };

    struct Form {
        std::string fileId, length, record, fileSize, recordCount, status;
        int function = kSimFileInfo;
        int simIndex = 0;
        SimGrid grid{kRows, kColumns};
        std::vector<SimGrid> specific; // one row each, as many cells as the file's bytes
        bool controlsEnabled = true;
        Form();
    };

    // The position of the first entry equal to id, 255 when none.
    static int FileIdToIndex(uint32_t id);
    // The entry at index for 0..86, 0xFFFF otherwise.
    static uint32_t IndexToFileId(int index);
    // The specific file of a file id, -1 when none.
    static int FindSpecificFile(uint32_t id);

    // As the SIM/USIM editor's, without FILE_NONE.
    bool LoadCnfIds() { return LoadNames(false); }
    // The start of the showing: the SIM list. False without requests or database.
    bool BeginShowing(std::vector<std::string>& simList);
    void EndShowing();

    void OnSend();
    void OnConnect();
    // The Write / Reset button of specific file k.
    void OnWriteSpecific(int k);
    void OnResetSpecific(int k);
    void OnSimCnf(const PS_Trc_Prim* record);
    void OnTimer();

    Form& form() { return form_; }
    const Form& form() const { return form_; }
    int GetState() const { return state_; }
    int ConnectIndex() const { return connectIndex_; }

private:
    bool SendRequest(int kind, uint32_t fileId, int record, int length);
    bool SendWrite(const SimGrid& grid, uint32_t fileId, int record, int length);
    bool ReadSpecificFile(int k);
    bool WriteSpecificFile(int k);
    void HandleCnf(const PS_Trc_Prim& record);
    bool HandleSpecificReadCnf(const PS_Trc_Prim& record);
    void HandleSpecificWriteCnf(const PS_Trc_Prim& record);
    // What every CNF handler reads first.
    struct Head {
        std::string type; // the local parameter's structure
        int index = 0;    // "file_idx"
        int fileId = 0;   // its file id (65535 outside the list)
        int32_t msgId = 0;
    };
    // False (the message shown) for a CNF without its structure.
    bool CnfHead(const PS_Trc_Prim& record, Head& head);
    int Field(const PS_Trc_Prim& record, const std::string& type, const char* path) const;

    Form form_;
    int fileIndex_ = 0;
    int requestRecord_ = 0;
    int requestKind_ = kSimFileInfo;
    int state_ = kIdle;
    int connectIndex_ = 0;
};
