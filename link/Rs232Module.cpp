/*
 * Runs a serial port as a byte transport with its own reader thread. Open obtains and configures
 * the descriptor, starts the optional mirror and then the thread; Run sleeps in poll and passes
 * each chunk to HandReceivedChunk and on to the mirror. Outgoing frames hold sendLock_ for the
 * whole frame and take portLock_ inside it for each write, so the two are nested in that order.
 * Close joins the reader before it drops the mirror and the descriptor. When a benchmark file can
 * be opened, Run reads that instead of the port.
 */
#include "Rs232Module.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

#include "DebugOutput.h"
#include "EngineConfig.h"
#include "IPCModule.h"
#include "SerialPorts.h"

namespace {
constexpr unsigned char kXon = 0x11;
constexpr unsigned char kXoff = 0x13;
constexpr size_t kChunkWithDump = 32768;
constexpr size_t kChunkWithoutDump = 131072;
} // namespace

// Only exact matches count: 14400 gives false and leaves *speed untouched. The lookup is needed
// because a termios speed constant need not equal the rate in its name.
bool BaudRateToSpeed(int baud, unsigned* speed) {
    static const struct {
        int baud;
        speed_t speed;
    } table[] = {{1200, B1200},       {2400, B2400},       {4800, B4800},       {9600, B9600},
                 {19200, B19200},     {38400, B38400},     {57600, B57600},     {115200, B115200},
                 {230400, B230400},   {460800, B460800},   {500000, B500000},   {576000, B576000},
                 {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
                 {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000},
                 {4000000, B4000000}};
    for (const auto& e : table) {
        if (e.baud == baud) {
            *speed = e.speed;
            return true;
        }
    }
    return false;
}

Rs232Module::Rs232Module(int portNumber, int baudRate, bool kivaMirror)
    : portNumber_(portNumber), baudRate_(baudRate), kivaMirror_(kivaMirror) {
    flowControlMode_ = 1;
    // Non-blocking because DrainWake reads until a read fails. A failed eventfd is not reported
    // here; Open refuses to start the reader without it.
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

Rs232Module::~Rs232Module() {
    Close();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

// One read returns the whole counter and sets it to zero, so the next read fails and ends the
// loop.
void Rs232Module::DrainWake() {
    eventfd_t value;
    while (wakeFd_ >= 0 && ::eventfd_read(wakeFd_, &value) == 0) {
    }
}

// The answer comes from stop_, not from poll, so a time-out, a wake-up and an interrupted wait are
// all handled alike.
bool Rs232Module::WaitForStop(int timeoutMs) {
    pollfd p{wakeFd_, POLLIN, 0};
    if (wakeFd_ >= 0)
        ::poll(&p, 1, timeoutMs);
    else
        SleepMs(static_cast<uint32_t>(timeoutMs));
    return stop_.IsSet();
}

bool ConfigureSerialPort(int fd, int baudRate, uint8_t flowControlMode) {
    // Non-blocking also for a descriptor opened elsewhere (an adopted handle):
    // only then does a write to a port that takes nothing keep its time-out.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || ((flags & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0))
        return false;
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    unsigned speed;
    if (!BaudRateToSpeed(baudRate, &speed))
        return false;
    // Must precede the flow control settings below, because cfmakeraw clears IXON.
    cfmakeraw(&tio);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    // CLOCAL makes the driver ignore the modem status lines, so a missing carrier does not matter;
    // clearing CRTSCTS turns hardware flow control off.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    // With both at zero the driver does not hold a read back for more bytes; the waiting is done
    // by poll in Run.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (flowControlMode != 0) {
        tio.c_iflag |= IXON | IXOFF;
        tio.c_cc[VSTART] = kXon;
        tio.c_cc[VSTOP] = kXoff;
    } else {
        tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        tio.c_cc[VSTART] = 0;
        tio.c_cc[VSTOP] = 0;
    }
    if (tcsetattr(fd, TCSANOW, &tio) != 0)
        return false;
    // DTR and RTS on; a pseudo-terminal has no modem lines, which is fine.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &lines);
    // Drops bytes queued before the new settings took effect.
    tcflush(fd, TCIOFLUSH);
    return true;
}

int OpenSerialDevice(int port) {
    const std::string device = ComPortToDevice(port);
    if (device.empty())
        return -1;
    // O_NOCTTY keeps the port from becoming the controlling terminal of the process, and
    // O_NONBLOCK keeps open from waiting for a carrier.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // No sharing: a second open of the port fails.
    if (ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void CloseSerialDevice(int fd) {
    if (fd >= 0) {
        // The exclusive mark belongs to the terminal, not to this descriptor, so it would outlast
        // the close if another descriptor still held the port open.
        ioctl(fd, TIOCNXCL);
        ::close(fd);
    }
}

// The deadline covers the whole call, not each write. If the port takes 600 of 1000 bytes and then
// nothing more, the result is 600 once the time is up. A hard error after those 600 also returns
// 600, and -1 is left for a call that got nothing out.
long WriteSerialPort(int fd, const unsigned char* bytes, size_t n, int timeoutMs) {
    if (fd < 0)
        return -1;
    size_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (done < n) {
        const ssize_t w = ::write(fd, bytes + done, n - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return done ? static_cast<long>(done) : -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The rest is cut to whole milliseconds, so less than one left counts as expired.
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left.count()));
    }
    return static_cast<long>(done);
}

bool Rs232Module::Configure(uint8_t flowControlMode) {
    if (!ConfigureSerialPort(fd_, baudRate_, flowControlMode))
        return false;
    if (flowControlMode != 0)
        flowControlMode_ = flowControlMode;
    return true;
}

// Fails while a descriptor is held, so an open port must be closed first. Each later failure
// undoes the steps already taken, leaving the module closed again.
int Rs232Module::Open(bool useExistingHandle, uint8_t flowControlMode) {
    if (fd_ >= 0)
        return kFailed;
    if (useExistingHandle) {
        fd_ = portNumber_;
    } else {
        fd_ = OpenSerialDevice(portNumber_);
        if (fd_ < 0)
            return kFailed;
    }
    // An adopted descriptor belongs to the module from here on: it too is closed when it is no
    // terminal or cannot be configured.
    if (!isatty(fd_) || !Configure(flowControlMode)) {
        CloseHandle();
        return kFailed;
    }
    // The mirror starts once the port is ready: a message the tool left
    // waiting goes out of the port instead of being lost.
    if (kivaMirror_) {
        mirror_ = std::make_unique<IPCModule>("LUMBRIX_KIVA");
        mirror_->SetSink(this);
        const int r = mirror_->Open(false, 0);
        if (r != kOpened) {
            mirror_.reset();
            CloseHandle();
            return r;
        }
    }
    if (wakeFd_ < 0) {
        // No way to wake the reader from its wait: no reader.
        CloseMirror();
        CloseHandle();
        return kFailed;
    }
    // Both leftovers of an earlier Stop must go before the thread starts. A set stop_ would end
    // Run at once, and a readable eventfd would make its poll return again and again without
    // reading the port.
    stop_.Reset();
    DrainWake();
    if (!AThread::Start()) {
        CloseMirror();
        CloseHandle();
        return kFailed;
    }
    // Releases a peer that is still held by an earlier XOFF.
    if (flowControlMode != 0) {
        const int one = 1;
        SendFrame(&kXon, &one);
    }
    return kOpened;
}

void Rs232Module::CloseHandle() {
    // Under the port lock, so a command being written never meets a closed
    // (or reused) descriptor number.
    ALockGuard guard(portLock_);
    // The exchange takes the number and marks the port closed in one step, so a second call finds
    // -1 and closes nothing.
    CloseSerialDevice(fd_.exchange(-1));
}

void Rs232Module::Stop() {
    if (IsStarted()) {
        // Set before the wake-up, so that Run, sent back to the top of its loop by the eventfd,
        // finds the flag there.
        stop_.Set();
        if (wakeFd_ >= 0)
            ::eventfd_write(wakeFd_, 1);
        Join();
    }
}

void Rs232Module::CloseMirror() {
    if (mirror_) {
        mirror_->Close();
        mirror_.reset();
    }
}

// The reader is joined first because Run uses mirror_ without a lock. Repeated calls are harmless,
// which the destructor relies on after an explicit Close.
void Rs232Module::Close() {
    Stop();
    // The mirror goes before the port, so that no message of the tool is
    // being written to a port that is closing.
    CloseMirror();
    CloseHandle();
}

bool Rs232Module::Disconnect() {
    Close();
    return true;
}

// Does not close anything itself: while the port is still open, Open returns kFailed. A port of -1
// keeps the current number.
int Rs232Module::Reopen(int port) {
    if (port != -1)
        portNumber_ = port;
    return Open(false, 0);
}

// Reads the current settings and changes only the speed, so framing and flow control stay. The
// flush discards bytes still waiting in either direction. baudRate_ follows only after success,
// and a later Reopen uses it.
bool Rs232Module::SetBaudRate(const int* baud) {
    if (fd_ < 0 || !baud)
        return false;
    unsigned speed;
    if (!BaudRateToSpeed(*baud, &speed))
        return false;
    ALockGuard guard(portLock_);
    termios tio{};
    if (tcgetattr(fd_, &tio) != 0)
        return false;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(fd_, TCSANOW, &tio) != 0)
        return false;
    tcflush(fd_, TCIOFLUSH);
    baudRate_ = *baud;
    return true;
}

// The lock is held for up to the write time-out, so the reader and CloseHandle may have to wait
// that long.
long Rs232Module::WriteOnce(const unsigned char* bytes, size_t n) {
    ALockGuard guard(portLock_);
    return WriteSerialPort(fd_, bytes, n, writeTimeoutMs_);
}

// sendLock_ is held across all retries so that two frames cannot mix on the line. A null or
// non-positive length counts as sent. After false, part of the frame may already have gone out.
bool Rs232Module::SendFrame(const unsigned char* bytes, const int* length) {
    ALockGuard guard(sendLock_);
    if (!length || *length <= 0)
        return true;
    size_t left = static_cast<size_t>(*length);
    const unsigned char* p = bytes;
    int retries = 0;
    while (left > 0) {
        if (fd_ < 0)
            return false;
        const long w = WriteOnce(p, left);
        if (w > 0) {
            p += w;
            left -= static_cast<size_t>(w);
        }
        if (left == 0)
            break;
        // The count is for the whole frame and also rises after a partial write. With the default
        // times that allows four writes of up to 1000 ms and three pauses of 100 ms, about 4.3 s.
        if (retries == 3)
            return false;
        ++retries;
        SleepMs(static_cast<uint32_t>(retryDelayMs_));
    }
    return true;
}

// Compares the byte count with that of the previous call: 5000 then 5200 means data is flowing,
// while 5200 twice in a row sends an XON in case the peer is still stopped. Each further quiet
// check sends another.
void Rs232Module::ResumeIfStalled() {
    const uint32_t count = ReceivedBytes();
    if (count != countAtLastCheck_) {
        countAtLastCheck_ = count;
        return;
    }
    // With a full ring the peer should stay held, as there is no room for what it would send.
    if (!ring_ || ring_->IsFull() || flowControlMode_ == 0)
        return;
    countAtLastCheck_ = count;
    const int one = 1;
    SendFrame(&kXon, &one);
}

int Rs232Module::Run() {
    EngineConfig& config = EngineConfig::Global();
    FILE* bench = nullptr;
    // If the file cannot be opened, bench stays null and the port is read as usual.
    if (!config.benchmarkFile.empty())
        bench = std::fopen(config.benchmarkFile.c_str(), "rb");
    const auto benchStart = std::chrono::steady_clock::now();
    uint64_t benchBytes = 0;

    std::vector<unsigned char> chunk(dumpFile_ ? kChunkWithDump : kChunkWithoutDump);
    for (;;) {
        if (stop_.IsSet())
            break;
        long n = 0;
        if (bench) {
            n = static_cast<long>(std::fread(chunk.data(), 1, chunk.size(), bench));
            if (n <= 0) {
                n = static_cast<long>(std::fread(chunk.data(), 1, chunk.size(), bench));
                if (n <= 0)
                    break;
            }
            benchBytes += static_cast<uint64_t>(n);
        } else {
            // Sleeps until bytes wait or Stop wakes it; then reads all that
            // is there (a whole chunk: at once again).
            pollfd p[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
            // A wake-up or a failed poll goes back to the top, where stop_ decides whether to end.
            if (::poll(p, 2, -1) <= 0 || (p[1].revents & POLLIN))
                continue;
            int err = 0;
            {
                ALockGuard guard(portLock_);
                n = ::read(fd_, chunk.data(), chunk.size());
                // Saved before the guard is released, since unlocking may change errno.
                err = errno;
            }
            if (n < 0 && (err == EAGAIN || err == EINTR))
                continue;
            if (n <= 0) {
                // A vanished device (hang-up) keeps failing: pace the retries.
                WaitForStop(1);
                continue;
            }
        }
        // The mirror gets only chunks that HandReceivedChunk accepted. A failed mirror write is
        // logged and the port goes on being read.
        if (HandReceivedChunk(chunk.data(), static_cast<size_t>(n)) && mirror_) {
            const int count = static_cast<int>(n);
            if (!mirror_->SendInParts(chunk.data(), &count))
                OutputDebugString("[LumCore] Failed to write share memory: KIVA_LUMBRIX\n");
        }
    }
    if (bench) {
        std::fclose(bench);
        // Whole seconds, so the rate is coarse for short runs: 3,000,000 bytes in 2.9 s count as 2
        // s and give 1,500,000.
        const int64_t secs =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - benchStart)
                .count();
        DiagnosticLog& log = config.Log();
        log.WriteTimeStamp(CT_INFO);
        char line[1200];
        std::snprintf(line, sizeof line, "MAX_SPEED_BENCHMARK_File: %s\n", config.benchmarkFile.c_str());
        log.WriteText(CT_INFO, line);
        std::snprintf(line, sizeof line, "MAX_SPEED_BENCHMARK_Bytes: %lld\n",
                      static_cast<long long>(benchBytes));
        log.WriteText(CT_INFO, line);
        std::snprintf(line, sizeof line, "MAX_SPEED_BENCHMARK_Seconds: %lld\n", static_cast<long long>(secs));
        log.WriteText(CT_INFO, line);
        // Under one second the rate is the byte count itself.
        std::snprintf(line, sizeof line, "MAX_SPEED_BENCHMARK_Rate: %lld\n",
                      static_cast<long long>(secs > 0 ? static_cast<int64_t>(benchBytes) / secs
                                                      : static_cast<int64_t>(benchBytes)));
        log.WriteText(CT_INFO, line);
        // Keeps the thread alive after the file is used up, until Stop. If Stop ended the loop,
        // the manual-reset event is still set and this returns at once.
        stop_.Wait(kInfinite);
    }
    return 0;
}
