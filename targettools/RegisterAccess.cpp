/*
 * Reads and writes 32-bit target registers, singly or from a script text, and converts addresses
 * and values to text and back. Typed fields or script lines are parsed into numbers, a job on a
 * RegisterWorker hands them to RegisterRWSheet, and that passes them through a RegisterEngine to
 * the target; finished accesses come back through the row callback as RegisterHistoryRow texts.
 * The jobs poll the worker's atomic running flag, which Cancel and Stop clear. StartJob joins the
 * previous thread before it replaces the job, so one worker does not run two jobs at once.
 */
#include "RegisterAccess.h"

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "LumbrixTran.h"
#include "WatchdogCall.h"

// ------------------------------------------------------------ value texts

std::string RegisterValueText::Hex(uint32_t value) {
    char digits[16];
    // Zero padding to eight digits lets the two appends below take four each: 0x1F gives
    // "0x0000_001F".
    std::snprintf(digits, sizeof digits, "%08X", value);
    std::string text = "0x";
    text.append(digits, 4);
    text += '_';
    text.append(digits + 4, 4);
    return text;
}

std::string RegisterValueText::Binary(uint32_t value) {
    std::string text;
    text.reserve(39);
    for (int bit = 31; bit >= 0; --bit) {
        text += ((value >> bit) & 1u) ? '1' : '0';
        // Bits 28, 24 and so on down to 4 end a group; bit 0 is left out so that the text has no
        // trailing underscore. That makes 32 digits and 7 underscores, the 39 reserved above.
        if (bit % 4 == 0 && bit != 0)
            text += '_';
    }
    return text;
}

std::string RegisterValueText::Format(uint32_t value, bool binary) {
    return binary ? RegisterValueText::Binary(value) : RegisterValueText::Hex(value);
}

std::string RegisterValueText::Compact(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '_' && c != '\r' && c != '\n')
            out += c;
    return out;
}

uint32_t RegisterValueText::ParseBits(std::string_view digits) {
    uint32_t value = 0;
    // The first character is bit 31 whatever the length, so a short text fills the high bits: "1"
    // gives 0x80000000. Characters after the 32nd are ignored.
    for (size_t i = 0; i < digits.size() && i < 32; ++i)
        if (digits[i] == '1')
            value |= 1u << (31 - i);
    return value;
}

uint32_t RegisterValueText::ParseHex(std::string_view digits) {
    uint32_t value = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        // Earlier digits move up four bits for each new one. Beyond eight digits the first ones
        // are shifted out: "123456789" gives 0x23456789.
        value = (value << 4) | uint32_t(d);
    }
    return value;
}

bool RegisterValueText::ParseAddress(std::string_view text, uint32_t& address) {
    const std::string compact = RegisterValueText::Compact(text);
    // Unlike ParseValue, this drops no prefix: "1234_ABCD" compacts to eight characters and is
    // taken, "0x1234_ABCD" to ten and is refused. On false the caller's address keeps its old
    // value.
    if (compact.size() != 8)
        return false;
    address = RegisterValueText::ParseHex(compact);
    return true;
}

bool RegisterValueText::ParseValue(std::string_view text, bool binary, uint32_t& value) {
    std::string compact = RegisterValueText::Compact(text);
    if (compact.rfind("0x", 0) == 0)
        compact.erase(0, 2);
    // The format asked for fixes the length, so 32 binary digits are refused in hex mode and eight
    // hex digits in binary mode. value is left unchanged then.
    if (compact.size() != (binary ? 32u : 8u))
        return false;
    value = binary ? RegisterValueText::ParseBits(compact) : RegisterValueText::ParseHex(compact);
    return true;
}

// ------------------------------------------------------------ scripts

std::vector<std::string> SplitRegisterFileLines(std::string_view content) {
    constexpr size_t kChunk = 999;
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < content.size()) {
        const size_t end = content.find('\n', pos);
        // Counting the '\n' into the line makes pos land on the next line's start; a last line
        // without one ends at the content's end.
        const size_t lineEnd = end == std::string_view::npos ? content.size() : end + 1;
        // One read takes at most 999 bytes, the line end included.
        const size_t take = std::min(kChunk, lineEnd - pos);
        std::string chunk(content.substr(pos, take));
        pos += take;
        // An empty line still yields an empty string. A line of 1200 characters plus '\n' comes as
        // 999 and then 201 characters.
        while (!chunk.empty() && (chunk.back() == '\n' || chunk.back() == '\r'))
            chunk.pop_back();
        lines.push_back(std::move(chunk));
    }
    return lines;
}

std::string NormalizeRegisterLine(std::string_view line) {
    std::string text(line);
    for (char& c : text)
        if (c == '\t')
            c = ' ';
    // Only the ends are trimmed, so runs of blanks inside the line stay. A line of nothing but
    // blanks becomes an empty string, which the parsers skip.
    const size_t first = text.find_first_not_of(" \r\n");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \r\n");
    return text.substr(first, last - first + 1);
}

namespace {
// The token at pos up to the next blank; pos moves past it and the blanks after.
std::string RegisterScriptToken(const std::string& line, size_t& pos) {
    while (pos < line.size() && line[pos] == ' ')
        ++pos;
    const size_t end = std::min(line.find(' ', pos), line.size());
    std::string token = line.substr(pos, end - pos);
    // pos stops on the blank that ended the token, and the loop at the top of the next call skips
    // it. At the end of the line the token is empty.
    pos = end;
    return token;
}
// A "0x"/"0X" prefix and the underscores removed.
std::string RegisterScriptDigits(std::string token) {
    if (token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
        token.erase(0, 2);
    std::string out;
    for (char c : token)
        if (c != '_')
            out += c;
    return out;
}
} // namespace

std::vector<RegisterStep> ParseRegisterScript(std::string_view content) {
    std::vector<RegisterStep> steps;
    // Reads carry no format of their own, so the last accepted write's format is remembered. After
    // "10000004 W" with 32 binary digits, "10000004 R" is shown in binary; before any write, reads
    // are shown in hex.
    bool lastWriteBinary = false;
    for (const std::string& raw : SplitRegisterFileLines(content)) {
        const std::string line = NormalizeRegisterLine(raw);
        if (line.empty() || line.rfind("//", 0) == 0)
            continue;
        const size_t blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        RegisterStep step;
        step.address = RegisterValueText::ParseHex(RegisterScriptDigits(line.substr(0, blank)));
        size_t pos = blank;
        const std::string op = RegisterScriptToken(line, pos);
        if (op == "R") {
            step.isRead = true;
            step.isBinary = lastWriteBinary;
        } else if (op == "W") {
            const std::string digits = RegisterScriptDigits(RegisterScriptToken(line, pos));
            // The digit count chooses the base: "0000_00FF" has 8 digits and gives 255 in hex,
            // while 32 digits are read as bits. Any other count skips the line and leaves
            // lastWriteBinary alone.
            if (digits.size() == 8) {
                step.value = RegisterValueText::ParseHex(digits);
            } else if (digits.size() == 32) {
                step.value = RegisterValueText::ParseBits(digits);
                step.isBinary = true;
            } else {
                continue;
            }
            lastWriteBinary = step.isBinary;
        } else {
            continue;
        }
        steps.push_back(step);
    }
    return steps;
}

// ------------------------------------------------------------ history

RegisterHistoryRow MakeHistoryRow(uint32_t address, bool read, uint32_t value, bool binary) {
    return {RegisterValueText::Hex(address), read ? "R" : "W", RegisterValueText::Format(value, binary)};
}

bool SaveRegisterHistory(const std::string& path, const std::vector<RegisterHistoryRow>& rows,
                         int& errorCode) {
    errno = 0;
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        errorCode = errno;
        return false;
    }
    for (const RegisterHistoryRow& row : rows)
        std::fprintf(file, "%s\t%s\t%s\n", row.address.c_str(), row.access.c_str(), row.value.c_str());
    // Rows may still sit in the stream's buffer until fclose flushes them, so a full disk can
    // first show here.
    const bool ok = std::fclose(file) == 0;
    errorCode = ok ? 0 : errno;
    return ok;
}

// ------------------------------------------------------------ engine access

bool LumbrixRegisterEngine::ReadWord(uint32_t address, uint32_t& value) {
    uint8_t bytes[4] = {0, 0, 0, 0};
    int out = 0;
    const bool ok = engine_.ReadMemory(address, 4, 1024, bytes, false, 0, true, &out);
    // The lowest address holds the lowest byte: 78 56 34 12 becomes 0x12345678. A failed read
    // gives 0, not a partial word.
    value = ok ? uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                     uint32_t(bytes[3]) << 24
               : 0;
    return ok;
}

void LumbrixRegisterEngine::AbortRead() {
    engine_.AbortWait();
}

bool LumbrixRegisterEngine::WriteWord(uint32_t address, const uint8_t* data, int length) {
    int out = 0;
    return engine_.WriteTargetMemory(address, data, length, &out);
}

bool RegisterRWSheet::ReadRegister(uint32_t address, uint32_t& value) {
    uint32_t word = 0;
    // The guard is local to the call, so each read gets its own time limit of watchdogMs_; on
    // expiry the callback aborts the engine's wait and the read can return.
    WatchdogCall guard(watchdogMs_, [this] { engine_.AbortRead(); });
    const bool ok = guard.Run([&] { return engine_.ReadWord(address, word); });
    value = ok ? word : 0;
    return ok;
}

bool RegisterRWSheet::WriteRegister(uint32_t address, uint32_t value) {
    // Same byte order as ReadWord, so a word written and read back keeps its value. No watchdog
    // covers the write.
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
    return engine_.WriteWord(address, bytes, 4);
}

// ------------------------------------------------------------ workers

RegisterWorker::~RegisterWorker() {
    // The thread uses the job, mutex and condition variable of this object, so it must be joined
    // before these members are destroyed.
    Stop();
}

bool RegisterWorker::StartJob(Job job) {
    Join(); // a cancelled run ends before the next one starts
    job_ = std::move(job);
    ++generation_;
    // Both flags are set before Start, because a short job could finish at once and its ended_ =
    // true would then be overwritten. If Start fails they are put back to idle.
    running_ = true;
    ended_ = false;
    if (!Start()) {
        running_ = false;
        ended_ = true;
        return false;
    }
    return true;
}

void RegisterWorker::Cancel() {
    {
        // The flag changes under the mutex so that SleepRetry cannot test it, miss the
        // notification and then sleep out its whole interval.
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        ++generation_;
    }
    wake_.notify_all();
}

void RegisterWorker::Stop() {
    // The flag is cleared before the read is aborted; otherwise the job would take the abort for a
    // missing answer and retry. Waking the sleeper does not end a blocked read, hence AbortRead,
    // which is skipped when the job had already ended.
    const bool pending = !ended_.load();
    Cancel();
    if (pending && engine_)
        engine_->AbortRead();
    Join();
}

int RegisterWorker::Run() {
    if (job_)
        job_(*this);
    // running_ stays true after a job that ends by itself, so completion is told by Ended(), not
    // by Running().
    ended_ = true;
    return 0;
}

bool RegisterWorker::SleepRetry(int milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate guards against spurious wakeups and returns at once if Cancel came before the
    // wait. A negative interval counts as 0.
    wake_.wait_for(lock, std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds),
                   [this] { return !running_.load(); });
    return running_.load();
}

void ReadRegisterThread(RegisterWorker& worker, RegisterRWSheet& sheet, uint32_t address, bool binary,
                        int retryMs, const RegisterRowSink& row) {
    while (worker.Running()) {
        uint32_t value = 0;
        if (sheet.ReadRegister(address, value)) {
            // Cancel may have come while the read was blocked, so the flag is tested again before
            // the row is delivered.
            if (worker.Running() && row)
                row(MakeHistoryRow(address, true, value, binary));
            return;
        }
        if (!worker.SleepRetry(retryMs))
            return;
    }
}

void RunScriptThread(RegisterWorker& worker, RegisterRWSheet& sheet, std::vector<RegisterStep> steps,
                     int retryMs, const RegisterRowSink& row) {
    for (RegisterStep& step : steps) {
        if (!worker.Running())
            return;
        if (step.isRead) {
            uint32_t value = 0;
            // A read without an answer is repeated with no limit on the number of tries;
            // cancelling is the way out.
            while (!sheet.ReadRegister(step.address, value))
                if (!worker.Running() || !worker.SleepRetry(retryMs))
                    return;
            step.value = value;
        } else if (!sheet.WriteRegister(step.address, step.value)) {
            return;
        }
        // A step cancelled during its access gives no row, although a write may already have been
        // sent.
        if (worker.Running() && row)
            row(MakeHistoryRow(step.address, step.isRead, step.value, step.isBinary));
    }
}
