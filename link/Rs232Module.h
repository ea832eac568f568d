#pragma once
// Transport module of a serial port: a real port, a USB-serial adapter or a
// pseudo-terminal. Ports are numbered as platform/SerialPorts.h describes.
// With the test-tool mirror on, an IPCModule named "LUMBRIX_KIVA" runs beside
// the port: every received chunk is also written to the tool's mailbox
// "KIVA_LUMBRIX", and every message the tool writes to "LUMBRIX_KIVA" goes out
// of the port.
#include <atomic>
#include <memory>
#include <vector>

#include "AEvent.h"
#include "ModuleThread.h"

class IPCModule;

class Rs232Module : public ModuleThread {
public:
    // useExistingHandle at Open: portNumber is then an open file descriptor the module adopts.
    Rs232Module(int portNumber, int baudRate, bool kivaMirror = false);
    ~Rs232Module() override;

    int Open(bool useExistingHandle, uint8_t flowControlMode) override;
    void Close() override;
    void Stop() override;
    int Run() override;
    bool Disconnect() override;
    int Reopen(int port) override;
    bool SetBaudRate(const int* baud) override;
    intptr_t GetHandle() const override { return fd_; }
    bool SendFrame(const unsigned char* bytes, const int* length) override;
    void ResumeIfStalled() override;

    int PortNumber() const { return portNumber_; }
    int BaudRate() const { return baudRate_; }
    bool IsOpen() const { return fd_ >= 0; }
    // The mirror to the test tool while a mirrored port is open (else null).
    IPCModule* Mirror() const { return mirror_.get(); }

    // Sleep between write retries (100 ms); shortened by tests.
    void SetRetryDelayMs(int ms) { retryDelayMs_ = ms; }
    // Time-out of one write (1,000 ms).
    void SetWriteTimeoutMs(int ms) { writeTimeoutMs_ = ms; }

private:
    bool Configure(uint8_t flowControlMode);
    void CloseHandle();
    void CloseMirror();
    // One write with the write time-out; returns the bytes that went out, -1 on failure.
    long WriteOnce(const unsigned char* bytes, size_t n);

    // The reader waits on the port and on this descriptor (an eventfd) in
    // one poll; Stop makes it readable.
    void DrainWake();
    bool WaitForStop(int timeoutMs);

    int portNumber_;
    int baudRate_;
    std::atomic<int> fd_{-1};
    AEvent stop_{AEvent::ManualReset};
    int wakeFd_ = -1;
    ACriticalSection portLock_;
    ACriticalSection sendLock_;
    uint32_t countAtLastCheck_ = 0;
    bool kivaMirror_;
    std::unique_ptr<IPCModule> mirror_;
    int retryDelayMs_ = 100;
    int writeTimeoutMs_ = 1000;
};

// termios speed constant of a baud rate; false for a rate the port cannot take.
bool BaudRateToSpeed(int baud, unsigned* speed);

// The port helpers the serial module is built from, shared with the other
// users of serial ports (the GPS receiver).
// Opens a port (numbered as platform/SerialPorts.h describes) for reading and
// writing, non-blocking and not shared; -1 when it cannot be opened.
int OpenSerialDevice(int port);
// Non-blocking (also a descriptor opened elsewhere), raw 8N1 at the baud rate,
// DTR and RTS on, reads return at once with what is buffered; XON/XOFF in both directions when
// flowControlMode is not 0; both queues purged. False when the rate is not supported or the port refuses.
bool ConfigureSerialPort(int fd, int baudRate, uint8_t flowControlMode);
// Releases the exclusive use and closes the descriptor (nothing for -1).
void CloseSerialDevice(int fd);
// Writes n bytes, waiting at most timeoutMs for the port to take them; the
// number of bytes written, -1 when the port failed before any went out.
long WriteSerialPort(int fd, const unsigned char* bytes, size_t n, int timeoutMs);
