/*
 * Reads NMEA text from a serial or virtual port on a thread of its own, cuts it into lines and
 * hands the known sentences to a callback as records, posting a window message when the fix comes
 * or goes. Start sets the outputs and opens the port before the thread runs; the thread then polls
 * the port and feeds NmeaLineReader. WriteRecord goes the other way and sends a record's text to
 * the port. portLock_ guards opening, closing and writing but not the thread's reads, so Stop
 * joins the thread before it closes the port. FormatNmeaSentence stands apart and turns one
 * sentence into display lines.
 */
#include "GpsReceiver.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>

#include "AThread.h"
#include "ConnectionSettings.h"
#include "MainFrameMessages.h"
#include "Rs232Module.h"
#include "Time.h"
#include "VirtualComPort.h"

namespace {
constexpr size_t kReadChunk = 256;
// Reads per poll before the stop event is looked at again (16 KB each
// 200 ms, more than a GPS port at any rate delivers).
constexpr int kReadsPerPoll = 64;
constexpr int kPollMs = 200;
constexpr int kWriteTimeoutMs = 1000;
constexpr uint8_t kGpsFrameType = 0x0A;

// A text shorter than the prefix compares unequal, as substr cuts the length to what is there.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Field reader with the rules of the C library's formatted input in the C
// locale ("%f", "%d", "%c" and literal characters), independent of the
// program's locale. Stops at the first field that does not match.
class FieldScanner {
public:
    explicit FieldScanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    // "%f" (float) or "%d" (int): blanks skipped, an optional sign.
    template <class T> bool Number(T& out) {
        SkipBlanks();
        const char* start = p_;
        // from_chars takes a minus sign but no plus, so a plus is stepped over first.
        if (start < end_ && *start == '+')
            ++start;
        T v{};
        const auto r = std::from_chars(start, end_, v);
        // An empty field, as in "$GPRMC,,V", holds no digits and fails here; out then keeps the
        // caller's value.
        if (failed_ || r.ec != std::errc() || r.ptr == start)
            return Fail();
        out = v;
        p_ = r.ptr;
        return true;
    }
    bool Char(char& out) {
        if (failed_ || p_ >= end_)
            return Fail();
        out = *p_++;
        return true;
    }
    bool Literal(char c) {
        if (failed_ || p_ >= end_ || *p_ != c)
            return Fail();
        ++p_;
        return true;
    }

private:
    void SkipBlanks() {
        while (p_ < end_ && (*p_ == ' ' || (*p_ >= '\t' && *p_ <= '\r')))
            ++p_;
    }
    // A failure sticks: each later read fails too, so callers can chain reads with && and no field
    // is taken from the wrong place.
    bool Fail() {
        failed_ = true;
        return false;
    }
    const char* p_;
    const char* end_;
    bool failed_ = false;
};

// The text after the first seven characters ("$GPxxx,").
std::string_view Fields(std::string_view line) {
    return line.size() > 7 ? line.substr(7) : std::string_view();
}

// to_chars writes a decimal point whatever the program's locale is; a value that does not fit the
// buffer gives an empty string.
std::string Fixed(double value, int precision) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

// An NMEA coordinate dddmm.mmmm as degrees, minutes and seconds; false for a
// value too large for the conversion.
bool CoordinateLine(const char* label, float v, const char* hemisphere, std::string& out) {
    // The limit keeps the casts to int below in range; NaN and infinity have no int value at all.
    if (!std::isfinite(v) || std::fabs(v) >= 1e9f)
        return false;
    // For 4807.038 whole is 4807, degrees 48 and minutes 4807.038 - 4800 cut to 7; the fraction
    // 0.038 times 60 gives 2.3 seconds.
    const int whole = static_cast<int>(v);
    const int degrees = whole / 100;
    const int minutes = static_cast<int>(v - 100 * static_cast<int>(v / 100));
    const float seconds = (v - whole) * 60;
    char head[96];
    std::snprintf(head, sizeof head, "%s%d deg %02d min ", label, degrees, minutes);
    out = head + Fixed(seconds, 1) + " sec " + hemisphere;
    return true;
}

void AddLatitude(float v, char hemisphere, std::vector<std::string>& lines) {
    std::string line;
    if (CoordinateLine("Latitude   :  ", v, hemisphere == 'N' ? "North" : "South", line))
        lines.push_back(std::move(line));
}

void AddLongitude(float v, char hemisphere, std::vector<std::string>& lines) {
    std::string line;
    if (CoordinateLine("Longitude: ", v, hemisphere == 'W' ? "West" : "East", line))
        lines.push_back(std::move(line));
}
} // namespace

// Returns -1 for a sentence that is not handled, 0 for one that says nothing about the fix, and
// for "$GPRMC" 2 with status 'A', else 1. A "$GPRMC" whose time field is empty never reaches the
// status and so counts as 1. EndLine acts on these values.
int ClassifyNmeaSentence(std::string_view line) {
    if (StartsWith(line, "$GPGSV") || StartsWith(line, "$GPGLL"))
        return 0;
    if (!StartsWith(line, "$GPRMC"))
        return -1;
    FieldScanner scan(Fields(line));
    float time = 0;
    char status = 0;
    if (scan.Number(time) && scan.Literal(','))
        scan.Char(status);
    return status == 'A' ? 2 : 1;
}

// Reading ends at the first field that does not match, and the lines added up to there stay. An
// unknown sentence leaves the list empty.
bool FormatNmeaSentence(std::string_view line, std::vector<std::string>& lines) {
    lines.clear();
    FieldScanner scan(Fields(line));
    if (StartsWith(line, "$GPGSV")) {
        int total = 0, index = 0, inView = 0;
        // The first two numbers are read only to get to the third.
        if (scan.Number(total) && scan.Literal(',') && scan.Number(index) && scan.Literal(',') &&
            scan.Number(inView))
            lines.push_back("Number of satellites in view: " + std::to_string(inView));
    } else if (StartsWith(line, "$GPGLL")) {
        float lat = 0, lon = 0;
        char ns = 0, ew = 0;
        if (scan.Number(lat) && scan.Literal(',') && scan.Char(ns)) {
            AddLatitude(lat, ns, lines);
            if (scan.Literal(',') && scan.Number(lon) && scan.Literal(',') && scan.Char(ew))
                AddLongitude(lon, ew, lines);
        }
    } else if (StartsWith(line, "$GPRMC")) {
        float time = 0, lat = 0, lon = 0, knots = 0;
        char status = 0, ns = 0, ew = 0;
        if (!(scan.Number(time) && scan.Literal(',') && scan.Char(status)))
            return true;
        lines.push_back(std::string("Navigation receiver state: ") + (status == 'A' ? "OK" : "Invalid"));
        if (!(scan.Literal(',') && scan.Number(lat) && scan.Literal(',') && scan.Char(ns)))
            return true;
        AddLatitude(lat, ns, lines);
        if (!(scan.Literal(',') && scan.Number(lon) && scan.Literal(',') && scan.Char(ew)))
            return true;
        AddLongitude(lon, ew, lines);
        // Knots go to miles and then to kilometres per hour: 10 knots give 18.52.
        if (scan.Literal(',') && scan.Number(knots))
            lines.push_back("Speed: " + Fixed(knots * 1.150779 * 1.60935, 2) + " Km/h");
    }
    return true;
}

// ---------------------------------------------------------------------------

void NmeaLineReader::SetOutputs(GpsRecordCallback callback, void* context, ReceiverRef window) {
    callback_ = callback;
    context_ = context;
    window_ = std::move(window);
}

void NmeaLineReader::Reset() {
    line_.clear();
    line_.reserve(256);
    overlong_ = false;
    // The reader starts without a fix, so a first sentence without one posts nothing, while the
    // first with status 'A' posts 1.
    fix_ = false;
}

// A chunk may end anywhere in a line: line_ keeps the unfinished part for the next call. The
// newline is stored as well and is part of the sentence passed on.
void NmeaLineReader::Feed(const char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const char c = bytes[i];
        if (!overlong_) {
            if (line_.size() < kMaxLine) {
                line_.push_back(c);
            } else {
                // The rest of an overlong line is skipped up to its newline, so that its tail is
                // not taken for a sentence.
                overlong_ = true;
                line_.clear();
            }
        }
        if (c == '\n')
            EndLine();
    }
}

void NmeaLineReader::EndLine() {
    if (overlong_) {
        overlong_ = false;
        line_.clear();
        return;
    }
    const int kind = ClassifyNmeaSentence(line_);
    // Only a change of the fix is posted, not every sentence; kind 0 leaves the state as it is.
    if (kind == 2 && !fix_) {
        PostMessageTo(window_, UM_GPS_STATUS, 1, 0);
        fix_ = true;
    } else if (kind == 1 && fix_) {
        PostMessageTo(window_, UM_GPS_STATUS, 0, 0);
        fix_ = false;
    }
    if (kind != -1 && callback_) {
        // kMaxLine keeps the length within the record's 16-bit field.
        const auto length = static_cast<uint16_t>(line_.size() + 1);
        // The length counts the closing null, which WriteRecord takes off again. record_ is filled
        // anew for each sentence, so the callback must take what it needs before it returns.
        record_.Clear();
        record_.kind = kPsStoredKind10;
        record_.time = FileTimeToLocalFileTime(GetSystemTimeAsFileTime());
        record_.SetLocalParam(line_.c_str(), length);
        record_.frameType = kGpsFrameType;
        record_.SetRawFrame(line_.c_str(), length);
        callback_(record_, context_);
        record_.Clear();
    }
    line_.clear();
}

// ---------------------------------------------------------------------------

class GpsReceiver::ReaderThread : public AThread {
public:
    explicit ReaderThread(GpsReceiver& owner) : owner_(owner) {}
    ~ReaderThread() override { Stop(); }
    void Stop() override {
        if (IsStarted()) {
            // The event comes before the join: Run leaves its loop only through it.
            owner_.stop_.Set();
            Join();
        }
    }
    int Run() override {
        char chunk[kReadChunk];
        for (;;) {
            for (int i = 0; i < kReadsPerPoll; ++i) {
                const ssize_t n = ::read(owner_.fd_, chunk, sizeof chunk);
                if (n <= 0)
                    break; // nothing buffered, or a read error: keep polling
                owner_.reader_.Feed(chunk, static_cast<size_t>(n));
                // A short read means the port's buffer is drained for now, so the next read waits
                // for the next poll.
                if (static_cast<size_t>(n) < sizeof chunk)
                    break;
            }
            // This wait is both the pause between polls and the stop check.
            if (owner_.stop_.Wait(kPollMs))
                break;
        }
        return 0;
    }

private:
    GpsReceiver& owner_;
};

GpsReceiver::GpsReceiver() = default;

GpsReceiver::~GpsReceiver() {
    Stop();
}

bool GpsReceiver::Start(int port, int baudRate, GpsRecordCallback callback, void* context, ReceiverRef window,
                        const std::string& name) {
    // A former thread must be gone first, because it uses reader_ without a lock and the lines
    // below change it.
    Stop();
    name_ = name;
    if (!callback || !window)
        return false;
    reader_.SetOutputs(callback, context, std::move(window));
    reader_.Reset();
    if (!OpenPort(port, baudRate))
        return false;
    // The former Stop may have left the event set, which would end the new thread at its first
    // wait.
    stop_.Reset();
    thread_ = std::make_unique<ReaderThread>(*this);
    if (!thread_->Start()) {
        Stop();
        return false;
    }
    return true;
}

bool GpsReceiver::OpenPort(int port, int baudRate) {
    // This comes before the lock is taken: CloseHandle locks portLock_ itself, and a std::mutex
    // must not be locked twice by one thread.
    ClosePort();
    std::lock_guard<std::mutex> lock(portLock_);
    int fd = -1;
    if (port == kVirtualComPort) {
        fd = VcomDupProgramEnd();
        virtualPort_ = true;
    } else {
        fd = OpenSerialDevice(port);
        virtualPort_ = false;
        // A device that is no terminal or refuses the settings is closed again, so fd_ holds
        // either a configured port or -1.
        if (fd >= 0 && (!isatty(fd) || !ConfigureSerialPort(fd, baudRate, 0))) {
            CloseSerialDevice(fd);
            fd = -1;
        }
    }
    fd_ = fd;
    return fd >= 0;
}

void GpsReceiver::CloseHandle() {
    std::lock_guard<std::mutex> lock(portLock_);
    // The exchange takes the descriptor out, so a second call finds -1 and closes nothing.
    const int fd = fd_.exchange(-1);
    if (fd < 0)
        return;
    if (virtualPort_)
        ::close(fd);
    else
        CloseSerialDevice(fd);
}

void GpsReceiver::Stop() {
    // The thread is joined before the port closes: it never reads a closed
    // (or reused) descriptor.
    if (thread_) {
        thread_->Stop();
        thread_.reset();
    }
    // This runs without a thread too, for a port that was opened before its thread failed to
    // start.
    CloseHandle();
}

void GpsReceiver::ClosePort() {
    if (thread_)
        Stop();
    else
        CloseHandle();
}

bool GpsReceiver::WriteRecord(const PS_Trc_Prim& record) {
    if (record.localLen == 0)
        return true;
    if (!record.localParam)
        return false;
    // The closing null is not sent. A length of 0 has returned above, so the subtraction cannot
    // wrap.
    const size_t n = record.localLen - 1u;
    const auto* bytes = record.localParam.get();
    // The lock is held for the whole write, so the descriptor cannot be closed meanwhile; a Stop
    // on another thread waits for it.
    std::lock_guard<std::mutex> lock(portLock_);
    const int fd = fd_;
    if (fd < 0)
        return false;
    if (n == 0)
        return true;
    if (!virtualPort_)
        return WriteSerialPort(fd, bytes, n, kWriteTimeoutMs) == static_cast<long>(n);
    // The virtual pair: when the map software does not keep up, its unread
    // positions go rather than the replay waiting for it.
    long done = WriteSerialPort(fd, bytes, n, 0);
    if (done < 0)
        return false;
    // With 80 bytes to send and 30 taken at once, the other 50 follow from bytes + 30, this time
    // with the full timeout.
    if (static_cast<size_t>(done) < n) {
        VcomDiscardUnread();
        const long more = WriteSerialPort(fd, bytes + done, n - static_cast<size_t>(done), kWriteTimeoutMs);
        if (more < 0)
            return false;
        done += more;
    }
    return static_cast<size_t>(done) == n;
}
