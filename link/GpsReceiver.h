#pragma once
// The GPS receiver of a log document. While logging it reads NMEA sentences
// from a serial port on a thread of its own, stores every sentence it knows
// as a PS record of kind 10 ("GPS") through a record callback and tells the
// main window whether the receiver reports a valid fix (UM_GPS_STATUS). When
// a log is replayed it works the other way: the replay writes the recorded
// sentences to an output port (a real port, or the program's end of the
// virtual port pair of VirtualComPort.h) with WriteRecord.
//
// A GPS record: kind 10, time = local time when the sentence ended,
// localParam = the sentence including its final line feed and a terminating
// zero (localLen = its length + 1), frameType 0x0A, rawFrame = the same bytes.
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "AEvent.h"
#include "DecodedRecords.h"
#include "MessageSink.h"

// Receives each GPS record on the reader thread; the record is the reader's
// own and is reused after the call, so the callback copies what it keeps.
// It must be safe against the user-interface thread.
using GpsRecordCallback = void (*)(const PS_Trc_Prim& record, void* context);

// 0 for "$GPGSV" and "$GPGLL" lines; for "$GPRMC" 2 when its status field is
// 'A' (valid fix), else 1; -1 for every other line.
int ClassifyNmeaSentence(std::string_view line);
// Readable lines of a stored sentence for the detail views; the list is
// emptied first and stays empty for other sentence types. A line is written
// only when every field it shows was read. Always true.
bool FormatNmeaSentence(std::string_view line, std::vector<std::string>& lines);

// Assembles sentences from the bytes of a GPS port and acts on each: fix
// changes are posted to the window, known sentences become records.
class NmeaLineReader {
public:
    // Longest line kept; the bytes of a longer one are dropped up to its line
    // feed (NMEA sentences are at most 82 characters).
    static constexpr size_t kMaxLine = 1024;

    NmeaLineReader() = default;
    void SetOutputs(GpsRecordCallback callback, void* context, ReceiverRef window);
    // Empty line, state "no fix".
    void Reset();
    void Feed(const char* bytes, size_t count);
    bool HasFix() const { return fix_; }

private:
    void EndLine();

    GpsRecordCallback callback_ = nullptr;
    void* context_ = nullptr;
    ReceiverRef window_;
    std::string line_;
    bool overlong_ = false;
    bool fix_ = false;
    PS_Trc_Prim record_;
};

class GpsReceiver {
public:
    GpsReceiver();
    ~GpsReceiver();
    GpsReceiver(const GpsReceiver&) = delete;
    GpsReceiver& operator=(const GpsReceiver&) = delete;

    // Starts receiving: stores the name, window and callback (false when the
    // callback or the window is missing), opens the port and starts the
    // reader thread. Any failure closes what was opened and returns false.
    bool Start(int port, int baudRate, GpsRecordCallback callback, void* context, ReceiverRef window,
               const std::string& name);
    // Opens the port alone (the replay's output): raw 8N1 at the baud rate,
    // DTR and RTS on, no flow control, not shared, both queues purged.
    // kVirtualComPort opens the program's end of the virtual port pair.
    // A port already open is closed first. False leaves no port open.
    bool OpenPort(int port, int baudRate);
    // Ends the reader thread (when one runs) and closes the port.
    void Stop();
    // Closes the output port after a replay (a running reader is stopped first).
    void ClosePort();
    // Writes localLen - 1 bytes of the record's localParam (the sentence
    // without its terminating zero) to the port, each write bounded by 1 s.
    // True when localLen is 0 or every byte went out.
    bool WriteRecord(const PS_Trc_Prim& record);

    bool IsPortOpen() const { return fd_ >= 0; }
    bool IsReceiving() const { return thread_ != nullptr; }
    const std::string& Name() const { return name_; }

private:
    class ReaderThread;
    void CloseHandle();

    std::string name_;
    std::atomic<int> fd_{-1};
    bool virtualPort_ = false;
    std::mutex portLock_; // around writes and the closing of the port
    AEvent stop_{AEvent::ManualReset};
    NmeaLineReader reader_;
    std::unique_ptr<ReaderThread> thread_;
};
