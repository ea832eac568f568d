#pragma once
// One reception channel (commModule): the transport module of one link to the
// target, the ring buffer it fills, the frame splitter that empties the ring
// and the dump-file buffer that takes the ring's place during a replay. The
// engine holds four of them and starts and stops them at connect and
// disconnect.
//
// Stop order: ring closed first (a module blocked on a full ring and a
// splitter polling an empty one both return), then the splitter detached and
// joined, then the replay buffer closed, then the module closed, its dump
// completed and the module deleted.
//
// Integrated dump file (version 13), written by IntegrateDmpFile, little-endian:
//   0        u32  13
//   4        u32  N, the number of joined files
//   8        N x u64 start offset of each joined file's bytes, in list order
//   8 + 8N   u64  end offset (the file size)
//   16 + 8N  the joined files, byte for byte, one after the other
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ACircularBufEx.h"
#include "ACriticalSection.h"
#include "AEvent.h"
#include "DumpFileBuf.h"
#include "MailrunLinkSettings.h"
#include "ModuleThread.h"
#include "commFrame.h"

class UsbDeviceObject;

// Connection types shared by the channel's transport factory and the engine's
// connect.
enum ConnectionType : int {
    kConnectSerial = 0,          // target logging over a serial port
    kConnectSimulator = 1,       // PC simulator over shared memory, by name
    kConnectSerialWithSlave = 2, // serial, plus a second processor's stream on channel 2
    kConnectUsbDevice3 = 3,      // 3..5: the dedicated USB logging device
    kConnectUsbDevice4 = 4,
    kConnectUsbDevice5 = 5,
    kConnectDecoderOnly6 = 6, // 6, 7: decoder binding only
    kConnectDecoderOnly7 = 7,
    kConnectSplit = 8, // split L1/PS serial ports, or the handset ADB relay
    kConnectSerial9 = 9,
    kConnectSerial10 = 10,
    kConnectMailrun = 11, // the relay service
    kConnectKiva = 12,    // test-tool mode over shared memory
};

// The six frame callbacks of the splitter; any may be null.
struct FrameCallbacks {
    L1FrameCallback l1Frame = nullptr;
    L1ErrorCallback l1Error = nullptr;
    void* l1Context = nullptr;
    PsFrameCallback psFrame = nullptr;
    PsErrorCallback psError = nullptr;
    void* psContext = nullptr;
    bool Any() const { return l1Frame || psFrame; }
};

// Raw-stream recording of a live link.
struct DumpOptions {
    bool forwardWhileDumping = false; // received bytes also reach the splitter
    bool dumpOn = false;
    std::string fileName;
};

// Options of a queued (".ptd") replay.
struct QueuedReplayOptions {
    bool primaryIsMdarm = false;
    bool secondaryEnabled = false;
    bool l2CoproEnabled = false;
    std::string l2CoproQueueNames; // comma-separated
};

// What the transport factory is asked to make.
struct TransportRequest {
    int connectionType = 0;
    int portNumber = 0;
    int baudRate = 0;
    int moduleMode = 0; // 0 plain, 1 serial mirrored to the test tool, 2 dump under the dump lock
    std::string linkName;
    std::string razeBasePath;
    const MailrunLinkSettings* mailrun = nullptr;
    UsbDeviceObject* usbFirst = nullptr;  // USB device object delivering the stream
    UsbDeviceObject* usbSecond = nullptr; // USB device object taking the commands
};

// Makes one transport module; null (or a throw) when it cannot.
using TransportMaker = std::unique_ptr<ModuleThread> (*)(const TransportRequest& request);

// The makers the factory uses, by kind. serial: connection types 0 and 7;
// sharedMemory: 1, 8 and 12 (ADB relay or mailbox pair by link name);
// mailrun: 11; usb: the USB start. A null maker means no transport.
struct TransportMakers {
    TransportMaker serial = nullptr;
    TransportMaker sharedMemory = nullptr;
    TransportMaker mailrun = nullptr;
    TransportMaker usb = nullptr;
};

// The built-in makers: serial ports, the shared-memory modules, the relay
// service (MailrunModule with the channel's relay settings and RAZE base
// path) and USB (USBModule over the two device objects). A registered relay
// or USB maker takes the built-in one's place.
TransportMakers DefaultTransportMakers();
// Replaces the process-wide makers (tests install fakes); returns the previous set.
TransportMakers SetTransportMakers(const TransportMakers& makers);
TransportMakers CurrentTransportMakers();
// Replaces the relay-service or USB maker (null restores the built-in one);
// the registration also becomes part of DefaultTransportMakers.
void RegisterMailrunModuleMaker(TransportMaker maker);
void RegisterUsbModuleMaker(TransportMaker maker);

class commModule {
public:
    // Start results.
    static constexpr int kRunning = 2;
    static constexpr int kFailed = 1;
    static constexpr int kNoSync = 0; // a transport that opened without synchronisation
    // Rings of the live links.
    static constexpr int kRingSize = 4194304;
    static constexpr int kUsbRingSize = 2097152;
    static constexpr int kRingPollMs = 10;

    commModule();
    ~commModule();
    commModule(const commModule&) = delete;
    commModule& operator=(const commModule&) = delete;

    // ---------------------------------------------------------- settings
    void SetDccSettings(const std::string& description1, const std::string& description2,
                        const std::string& pipeName1, const std::string& pipeName2, int blockSize,
                        int queueLength);
    void SetTraceSettings(int enable1, int enable2, int enable3, const std::string& description1,
                          const std::string& description2, const std::string& descriptionList3,
                          const std::string& sharedMemoryName, int blockSize, int queueLength);
    const MailrunLinkSettings& MailrunSettings() const { return mailrun_; }

    // ------------------------------------------------------- live starts
    // Each returns 2 when module and splitter run, 1 when anything failed
    // (the channel is idle again), 0 when the transport opened without
    // synchronisation.
    int StartSerial(const FrameCallbacks& callbacks, int portNumber, int baudRate, bool useExistingHandle,
                    uint8_t flowControlMode, const DumpOptions& dump, bool l1DeliveryOff, int moduleMode);
    int StartByName(int connectionType, const FrameCallbacks& callbacks, const DumpOptions& dump,
                    bool useExistingHandle, uint8_t escapeMode, bool l1DeliveryOff, int ipcWriteTimeoutMs,
                    const std::string& linkName);
    int StartMailrun(const FrameCallbacks& callbacks, const DumpOptions& dump, bool l1DeliveryOff,
                     const std::string& razeBasePath);
    int StartUsb(const FrameCallbacks& callbacks, UsbDeviceObject* firstDevice, UsbDeviceObject* secondDevice,
                 bool useExistingHandle, const DumpOptions& dump, bool l1DeliveryOff);
    // The factory: makes the module for the connection type, opens the ring
    // and starts the module on it.
    int CreateModule(int connectionType, int portNumber, int baudRate, const DumpOptions& dump,
                     bool useExistingHandle, uint8_t secondOpenArg, const std::string& razeBasePath,
                     const std::string& linkName, int moduleMode);

    // Takes over a transport module that is already running on its own (a
    // link opened elsewhere, a test's fake): the channel can then send
    // through it. False (and the module is dropped) when the channel already
    // has one.
    bool AttachModule(std::unique_ptr<ModuleThread> module);
    // Gives the module back, unstopped (none afterwards).
    std::unique_ptr<ModuleThread> DetachModule();

    // ----------------------------------------------------------- running
    // A complete, already escaped frame through the module; false without one.
    bool Send(const unsigned char* bytes, int length);
    void ResumeIfStalled();
    int Reopen(int portNumber);
    // The module or null. The pointer stays valid only while the channel runs.
    ModuleThread* GetModule() const;
    bool HasModule() const { return hasModule_.load(std::memory_order_acquire); }
    // The outgoing mailbox time-out of a mailbox-pair module; others unchanged.
    void SetIpcWriteTimeout(int ms);
    // Bytes the module received so far (0 without one).
    uint32_t ReceivedBytes() const;

    // Splitter forwarders.
    bool StartFrameThread() { return splitter_.Restart(); }
    bool StopFrameThread() {
        splitter_.Stop();
        return true;
    }
    void SetPayloadEscapeMode(uint8_t mode) { splitter_.SetPayloadEscapeMode(mode); }
    void SetChecksumMode(uint8_t mode) { splitter_.SetChecksumMode(mode); }
    void SetAsmOutputs(bool busMonitorDetection, AsmRecordCallback asmRecord, AsmErrorCallback asmError,
                       void* asmContext, std::FILE* firstRawFile, std::FILE* secondRawFile,
                       RawFileFullCallback rawFileFull, void* rawFileFullContext = nullptr) {
        splitter_.SetAsmOutputs(busMonitorDetection, asmRecord, asmError, asmContext, firstRawFile,
                                secondRawFile, rawFileFull, rawFileFullContext);
    }
    void SetAsmDetection(bool on) { splitter_.SetBusMonitorDetection(on); }
    bool IsBusMonitorSeen() const { return splitter_.IsBusMonitorSeen(); }
    commFrame& Splitter() { return splitter_; }
    const commFrame& Splitter() const { return splitter_; }

    // ------------------------------------------------ stopping and replay
    // Safe on an idle channel and when repeated; also ends a running replay.
    void Stop();
    // Replays a dump file through the splitter and blocks until every byte of
    // it has been split and delivered, or until Stop: 2; 1 when it could not
    // start (a module runs, the file does not open, the splitter fails).
    int StartReplay(const FrameCallbacks& callbacks, const std::string& path, uint8_t escapeMode, int segment,
                    const QueuedReplayOptions& queued = {});
    bool IsReplaying() const { return replaying_.load(std::memory_order_acquire); }
    const DumpFileBuf& ReplayBuffer() const { return replay_; }

    // Joins the dump files into one integrated (version 13) file that takes
    // the first name; the other files are removed. True with fewer than two
    // names (nothing touched). False when anything fails: the sources are
    // then untouched and no partial output remains.
    static bool IntegrateDmpFile(const std::vector<std::string>& names);

    // A flag the channel keeps equal to "a module exists" (the engine's slot).
    void BindStartedFlag(bool* flag) { startedFlag_ = flag; }

private:
    class ReplaySource;
    int StartSplitter(BufBase* source, const FrameCallbacks& callbacks, uint8_t escapeMode,
                      bool l1DeliveryOff, bool extendedLeads);
    int RunModule(std::unique_ptr<ModuleThread> module, int ringSize, const DumpOptions& dump,
                  bool useExistingHandle, uint8_t secondOpenArg, int connectionType, int moduleMode);
    void SetModule(std::unique_ptr<ModuleThread> module);
    void StopLocked();

    std::unique_ptr<ModuleThread> module_;
    commFrame splitter_;
    DumpFileBuf replay_;
    ACircularBufEx ring_;
    MailrunLinkSettings mailrun_;

    // Serialises starts, stops and the end of a replay.
    ACriticalSection channelLock_;
    // Held while the module is used by Send and friends, and while it is deleted.
    mutable ACriticalSection moduleLock_;
    std::atomic<bool> hasModule_{false};
    std::atomic<bool> replaying_{false};
    AEvent replayEnded_{AEvent::ManualReset};
    std::unique_ptr<ReplaySource> replaySource_;
    bool* startedFlag_ = nullptr;
};
