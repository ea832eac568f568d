#pragma once
// What both SIM editors (CSIMAdvanceDlg and the simple CSimDlg) share: the
// requests they send through the engine, the names they look up in the
// target database, the decoding of a SIM confirmation's (CNF) local
// parameter by field name, the SIM list and the hexadecimal texts of their
// edits. No layout of a request or a CNF is compiled in.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class EnumContent;
class LumbrixTran;
class PS_Trc_Prim;
class TargetTypeDB;
struct FieldFormat;

// The request kinds, also the entries of the editors' "Function" list.
enum SimRequestKind { kSimFileInfo = 0, kSimRead = 1, kSimWrite = 2 };

// The SIM CNF time-out: timer 110, 15 seconds.
constexpr int kSimCnfTimerId = 110;
constexpr int kSimCnfTimeoutMs = 15000;
// The longest write and the longest data a read CNF may report.
constexpr int kSimMaxDataLength = 260;

// The texts both editors show.
namespace SimTexts {
constexpr const char* kUnexpectedCnf = "Error: Received an expected CNF message.";
constexpr const char* kInitFailed = "Failed to initialize data.";
constexpr const char* kTooLong = "Error: The length (%d) is too big.";
constexpr const char* kDataTooLong = "Error: The data length (%d) is too big.";
constexpr const char* kOddPath = "The file path must have an even number of hex digits.";
constexpr const char* kNotHexByte = "data[%d] is not a hex byte.";
constexpr const char* kSendFailed = "Failed to send %s. Please see [View] -> [Lumbrix information]";
constexpr const char* kUnmatchedInfo = "Error: Received an unmatched CNF message (msg id = SIM_FILE_INFO_CNF).";
constexpr const char* kUnmatchedRead = "Error: Received an unmatched CNF message (msg id = SIM_READ_CNF).";
constexpr const char* kUnmatchedWrite = "Error: Received an unmatched CNF message (msg id = SIM_WRITE_CNF).";
constexpr const char* kUnmatchedOther = "Error: Received an unmatched CNF message (msg id = undefined).";
constexpr const char* kNoMemory = "Memory is insufficient.";
} // namespace SimTexts

// The value of a hexadecimal text: lower-cased, every '0'-'9' / 'a'-'f'
// shifts in its digit, every other character is skipped, overflow wraps
// ("1A" and "1a" 26, "" and "xyz" 0, "0x10" 16).
uint32_t ParseHexDigits(std::string_view text);
// Whether the text holds nothing but hexadecimal digits, one or two of them
// (a grid cell that is a byte).
bool IsHexByteText(std::string_view text);
// The number of hexadecimal digits of a text.
size_t HexDigitCount(std::string_view text);

// The SIM list of an editor: "SIM 1"; "SIM 2" too when the target has
// TST_SIM_2_FILE_INFO_REQ; otherwise "SIM 2" .. "SIM n" for the NUM_OF_SIM
// of "sim_info_enum" (1 when absent). The position is the SIM index.
std::vector<std::string> SimListEntries(const TargetTypeDB& db);

// The engine's SIM requests; the path forms address by path (fileIndex is
// then FILE_NONE), the others by the target's file index. error is the
// engine's error code; true with error 0 means the request went out.
class SimRequests {
public:
    virtual ~SimRequests() = default;
    virtual bool FileInfo(const std::string* path, uint32_t fileIndex, int simIndex, int* error) = 0;
    virtual bool Read(const std::string* path, uint32_t fileIndex, uint32_t para, uint32_t length, int simIndex,
                      int* error) = 0;
    virtual bool Write(const std::string* path, uint32_t fileIndex, uint32_t para, uint32_t length,
                       const uint8_t* data, int simIndex, int* error) = 0;
};

// SimRequests over the command engine.
class EngineSimRequests : public SimRequests {
public:
    explicit EngineSimRequests(LumbrixTran& engine) : engine_(engine) {}
    bool FileInfo(const std::string* path, uint32_t fileIndex, int simIndex, int* error) override;
    bool Read(const std::string* path, uint32_t fileIndex, uint32_t para, uint32_t length, int simIndex,
              int* error) override;
    bool Write(const std::string* path, uint32_t fileIndex, uint32_t para, uint32_t length, const uint8_t* data,
               int simIndex, int* error) override;

private:
    LumbrixTran& engine_;
};

// What an editor needs of its window: message boxes and timer 110.
struct SimEditorHooks {
    std::function<void(const std::string&)> showMessage;
    std::function<void()> startTimer; // timer 110, kSimCnfTimeoutMs
    std::function<void()> killTimer;
};

// The names of the database the editors look up, and the CNF decoding.
class SimCnfReader {
public:
    // The database lookups; false at the first missing name, with its
    // message ("" without a database). FILE_NONE only when asked for.
    bool LoadCnfIds(const TargetTypeDB* db, bool withFileNone, std::string& message);

    int32_t FileInfoCnfId() const { return fileInfoCnfId_; }
    int32_t ReadCnfId() const { return readCnfId_; }
    int32_t WriteCnfId() const { return writeCnfId_; }
    int32_t SuccessValue() const { return successValue_; }
    int32_t FileNoneValue() const { return fileNoneValue_; }

    // The local parameter's structure name of a CNF (an alias followed);
    // empty, with the message, when the message has none or the received
    // bytes are fewer than the structure.
    std::string FindCnfStruct(const PS_Trc_Prim& record, std::string& message) const;
    // A field of the CNF's local parameter by path ("result", "data[3]") as
    // the hex digits of its size (2, 4, 8 or 16) and, in value, its value;
    // the empty text and value unchanged when the structure lacks the field
    // or the field lies beyond the received bytes.
    std::string GetCnfFieldText(const PS_Trc_Prim& record, const std::string& typeName, const std::string& path,
                                int& value) const;
    // The enumerator name of a result value, "Invalid enum" when none.
    std::string GetResultName(int value) const;

private:
    const TargetTypeDB* db_ = nullptr;
    const EnumContent* resultEnum_ = nullptr;
    int32_t fileInfoCnfId_ = 0;
    int32_t readCnfId_ = 0;
    int32_t writeCnfId_ = 0;
    int32_t successValue_ = 0;
    int32_t fileNoneValue_ = 0;
};

// What both editors' logic shares: the request sender, the database, the
// window's hooks, the CNF reader and the write buffer.
class SimEditorCore {
public:
    void SetRequests(SimRequests* requests) { requests_ = requests; }
    void SetDatabase(const TargetTypeDB* db) { db_ = db; }
    void SetHooks(SimEditorHooks hooks) { hooks_ = std::move(hooks); }
    const SimCnfReader& Reader() const { return reader_; }

protected:
    // The database lookups; a missing name is shown.
    bool LoadNames(bool withFileNone);
    // Requests and database are there; else "Failed to initialize data.".
    bool Prepared() const;
    void Message(const std::string& text) const;
    void StartTimer() const;
    void KillTimer() const;
    // Hands one request to the engine (a write takes the write buffer, which
    // is then freed); false, with the failure message, when it did not go out.
    bool Send(int kind, const std::string* path, uint32_t fileIndex, int record, int length, int simIndex);

    SimCnfReader reader_;
    SimRequests* requests_ = nullptr;
    const TargetTypeDB* db_ = nullptr;
    SimEditorHooks hooks_;
    std::vector<uint8_t> writeBuffer_;
};

// A grid of cells of two hex digits, rows x columns, row by row.
struct SimGrid {
    SimGrid(int rowCount, int columnCount)
        : rows(rowCount), columns(columnCount), cells(static_cast<size_t>(rowCount * columnCount)) {}
    void Clear() { cells.assign(cells.size(), std::string()); }
    // Cell i counted row by row (i / columns, i % columns); ignored past the end.
    void Set(int i, std::string text) {
        if (i >= 0 && static_cast<size_t>(i) < cells.size())
            cells[static_cast<size_t>(i)] = std::move(text);
    }
    std::string At(int i) const {
        return i >= 0 && static_cast<size_t>(i) < cells.size() ? cells[static_cast<size_t>(i)] : std::string();
    }
    int rows;
    int columns;
    std::vector<std::string> cells;
};

// The bytes of a write from the grid's first length cells: false with the
// message when a cell is empty (emptyText, "%d" the cell) or not a hex byte.
bool SimBytesFromGrid(const SimGrid& grid, int length, const char* emptyText, std::vector<uint8_t>& bytes,
                      std::string& message);
// The "data[%d]" fields of a read CNF into the grid (cleared first), and
// their low bytes into data.
void SimFillGridFromCnf(const SimCnfReader& reader, const PS_Trc_Prim& record, const std::string& typeName,
                        int length, SimGrid& grid, std::vector<uint8_t>* data);
