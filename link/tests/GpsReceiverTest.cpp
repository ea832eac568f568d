/*
 * Exercises GPS input from the bottom up: classifying and formatting single NMEA sentences,
 * assembling lines from chunks of bytes, receiving through a pseudo-terminal, and replaying
 * records to a virtual port pair. Collector sits at the receiving end of the reader and receiver
 * tests. Stored sentences reach it through a callback as they are completed, while fix changes
 * wait in a MessageQueue until the test calls Pump. Port tests write to the master end of a
 * terminal whose other end the receiver opens by port number, so they need no GPS hardware.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ConnectionSettings.h"
#include "GpsReceiver.h"
#include "MainFrameMessages.h"
#include "SerialPorts.h"
#include "Time.h"
#include "VirtualComPort.h"

namespace {
const char kRmcValid[] = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
const char kRmcVoid[] = "$GPRMC,123520,V,4807.038,N,01131.000,E,000.0,084.4,230394,003.1,W*7D\r\n";
const char kGsv[] = "$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75\r\n";
const char kGll[] = "$GPGLL,4916.45,N,12311.12,W,225444,A*31\r\n";
const char kGga[] = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";

// Records the GPS records and UM_GPS_STATUS messages it is given.
struct Collector : MessageReceiver {
    explicit Collector(MessageQueue* queue) : MessageReceiver(queue) {}
    ~Collector() override { DetachReceiver(); }
    void OnMessage(WindowMessage& m) override {
        if (m.id == UM_GPS_STATUS)
            fixMessages.push_back(static_cast<int>(m.wParam) * 10 + static_cast<int>(m.lParam));
    }
    // Static so that it can be passed as a plain function pointer; context carries the Collector.
    // The lock is needed because the port tests wait for records that arrive while the test thread
    // is blocked.
    static void OnRecord(const PS_Trc_Prim& r, void* context) {
        auto* self = static_cast<Collector*>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->records.push_back(r);
        self->arrived.notify_all();
    }
    // Waits (bounded) until n records arrived.
    bool WaitForRecords(size_t n) {
        std::unique_lock<std::mutex> lock(mutex);
        // The count is tested under the lock before sleeping, so records that came before the call
        // are seen too. At the time-out the result is the state of the count, false if fewer than
        // n are there.
        return arrived.wait_for(lock, std::chrono::seconds(20), [&] { return records.size() >= n; });
    }
    // Copies each record without its stored terminating zero, hence localLen - 1. A record must
    // hold at least that zero, because length 0 would wrap to a huge unsigned value.
    std::vector<std::string> Sentences() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        for (const PS_Trc_Prim& r : records)
            out.emplace_back(reinterpret_cast<const char*>(r.localParam.get()), r.localLen - 1u);
        return out;
    }
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<PS_Trc_Prim> records;
    // Filled when the queue delivers, so it is compared only after queue.Pump(). Folding both
    // values into one number makes an unexpected lParam visible: 1 and 0 give 10, 1 and 1 would
    // give 11.
    std::vector<int> fixMessages; // wParam * 10 + lParam
};

// The master end of a pseudo-terminal; the receiver opens the terminal end by its port number.
struct PtyMaster {
    PtyMaster() {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
        // The terminal end can be opened only after grantpt and unlockpt, so both run before its
        // name is turned into a port number.
        fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        grantpt(fd);
        unlockpt(fd);
        port = DeviceToComPort(ptsname(fd));
    }
    ~PtyMaster() { close(fd); }
    // A failed ASSERT leaves only this helper, not the calling test, and it compiles only because
    // the function returns void.
    void Write(const std::string& s) const { ASSERT_EQ(write(fd, s.data(), s.size()), (ssize_t)s.size()); }
    int fd;
    int port;
};

// Reads what arrives on fd until n bytes are there or nothing comes for a while.
std::string ReadBytes(int fd, size_t n) {
    std::string out;
    pollfd p{fd, POLLIN, 0};
    // The 10 seconds apply to each wait, not to the whole call. The result can be shorter than n
    // after a time-out, or longer, because a read takes whatever is there up to 512 bytes.
    while (out.size() < n && poll(&p, 1, 10000) > 0) {
        char buf[512];
        const ssize_t got = read(fd, buf, sizeof buf);
        if (got <= 0)
            break;
        out.append(buf, static_cast<size_t>(got));
    }
    return out;
}

PS_Trc_Prim GpsRecord(const std::string& sentence) {
    PS_Trc_Prim r;
    r.kind = kPsStoredKind10;
    // The length includes the terminating zero that c_str() guarantees: kGll has 41 characters, so
    // localLen becomes 42.
    r.SetLocalParam(sentence.c_str(), static_cast<uint16_t>(sentence.size() + 1));
    return r;
}
} // namespace

TEST(NmeaSentence, ClassifiesKnownSentencesAndFixStatus) {
    // As the cases show, 2 is an RMC with status A, 1 an RMC without a usable status, 0 a GSV or
    // GLL, and -1 all other input. A bare "$GPRMC" still counts as RMC, but a cut "$GPGS" or a
    // missing dollar sign does not match.
    const struct {
        const char* line;
        int kind;
    } cases[] = {
        {kGsv, 0},
        {kGll, 0},
        {kRmcValid, 2},
        {kRmcVoid, 1},
        {"$GPRMC,,V,,,,,,,,,,N*53\r\n", 1}, // no time: the status is not read
        {"$GPRMC,123519\r\n", 1},
        {"$GPRMC", 1},
        {kGga, -1},
        {"$GPGS", -1},
        {"GPRMC,123519,A", -1},
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyNmeaSentence(c.line), c.kind) << c.line;
}

TEST(NmeaSentence, FormatsRmcGllAndGsvLines) {
    // The old entry proves that the list is replaced, not appended to.
    std::vector<std::string> lines{"stale"};
    EXPECT_TRUE(FormatNmeaSentence(kRmcValid, lines));
    // Minutes carry a decimal fraction that becomes seconds: 4807.038 is 48 degrees and 7.038
    // minutes, and 0.038 * 60 = 2.28, shown as 2.3. Speed is in knots: 22.4 * 1.852 = 41.48 km/h.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Navigation receiver state: OK", "Latitude   :  48 deg 07 min 2.3 sec North",
                         "Longitude: 11 deg 31 min 0.0 sec East", "Speed: 41.48 Km/h"}));
    FormatNmeaSentence(kRmcVoid, lines);
    EXPECT_EQ(lines.front(), "Navigation receiver state: Invalid");
    EXPECT_EQ(lines.back(), "Speed: 0.00 Km/h");

    FormatNmeaSentence(kGll, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"Latitude   :  49 deg 16 min 27.0 sec North",
                                               "Longitude: 123 deg 11 min 7.2 sec West"}));
    // The hemisphere letter X comes out as East, so an unknown letter does not suppress the line.
    FormatNmeaSentence("$GPGLL,3345.50,S,15112.00,X\r\n", lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"Latitude   :  33 deg 45 min 30.0 sec South",
                                               "Longitude: 151 deg 12 min 0.0 sec East"}));

    FormatNmeaSentence(kGsv, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"Number of satellites in view: 8"}));

    // True does not mean that there is something to show: a GGA sentence succeeds with an empty
    // list.
    EXPECT_TRUE(FormatNmeaSentence(kGga, lines));
    EXPECT_TRUE(lines.empty());
}

TEST(NmeaSentence, MissingFieldsWriteOnlyTheLinesThatWereRead) {
    std::vector<std::string> lines;
    FormatNmeaSentence("$GPRMC,,V,,,,,,,,,,N*53\r\n", lines);
    EXPECT_TRUE(lines.empty()) << "nothing is shown from fields that were not there";
    // Reading stops at the empty longitude, and the lines completed before it stay.
    FormatNmeaSentence("$GPRMC,123519,A,4807.038,N,,,,\r\n", lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"Navigation receiver state: OK",
                                               "Latitude   :  48 deg 07 min 2.3 sec North"}));
    FormatNmeaSentence("$GPGSV,2,1\r\n", lines);
    EXPECT_TRUE(lines.empty());
    // Values too large for a whole number are not converted.
    FormatNmeaSentence("$GPGLL,1e30,N,nan,E\r\n", lines);
    EXPECT_TRUE(lines.empty());
}

TEST(NmeaLineReader, AssemblesSentencesAcrossChunksAndStoresOnlyKnownOnes) {
    MessageQueue queue;
    Collector c(&queue);
    NmeaLineReader reader;
    reader.SetOutputs(&Collector::OnRecord, &c, c.Ref());
    reader.Reset();
    // kGga comes first to show that an unknown sentence is consumed without leaving a record or
    // spoiling the next one.
    const std::string stream = std::string(kGga) + kGsv + kGll + kRmcValid;
    const FileTime before = FileTimeToLocalFileTime(GetSystemTimeAsFileTime());
    // Every split position of one sentence, and single bytes for the rest.
    reader.Feed(stream.data(), 20);
    // kGga is 67 bytes long, so this chunk, ending at byte 70, completes one line and also brings
    // the first three bytes of kGsv.
    reader.Feed(stream.data() + 20, 50);
    for (size_t i = 70; i < stream.size(); ++i)
        reader.Feed(stream.data() + i, 1);
    const FileTime after = FileTimeToLocalFileTime(GetSystemTimeAsFileTime());

    ASSERT_EQ(c.Sentences(), (std::vector<std::string>{kGsv, kGll, kRmcValid}));
    const PS_Trc_Prim& r = c.records[2];
    EXPECT_EQ(r.kind, kPsStoredKind10);
    EXPECT_EQ(r.localLen, std::strlen(kRmcValid) + 1);
    EXPECT_EQ(r.localParam[r.localLen - 1], 0) << "terminating zero stored";
    EXPECT_EQ(r.frameType, 0x0A);
    ASSERT_EQ(r.rawLength, r.localLen);
    EXPECT_EQ(std::memcmp(r.rawFrame.get(), r.localParam.get(), r.rawLength), 0);
    EXPECT_GE(r.time, before);
    EXPECT_LE(r.time, after);
}

TEST(NmeaLineReader, PostsFixChangesOnlyWhenTheStateChanges) {
    MessageQueue queue;
    Collector c(&queue);
    NmeaLineReader reader;
    reader.SetOutputs(&Collector::OnRecord, &c, c.Ref());
    reader.Reset();
    // Starting without a fix, the first void sentence posts nothing. The first valid one posts 10,
    // its repeat and the GLL nothing, the next void one 0, its repeat nothing, and the last valid
    // one 10.
    for (const char* s : {kRmcVoid, kRmcValid, kRmcValid, kGll, kRmcVoid, kRmcVoid, kRmcValid}) {
        reader.Feed(s, std::strlen(s));
    }
    queue.Pump();
    EXPECT_EQ(c.fixMessages, (std::vector<int>{10, 0, 10})) << "wParam 1/0 with lParam 0, once per change";
    EXPECT_EQ(c.records.size(), 7u);
    EXPECT_TRUE(reader.HasFix());

    // Each start begins without a fix: the first valid RMC posts again.
    reader.Reset();
    reader.Feed(kRmcValid, std::strlen(kRmcValid));
    queue.Pump();
    EXPECT_EQ(c.fixMessages.back(), 10);
    EXPECT_EQ(c.fixMessages.size(), 4u);
}

TEST(NmeaLineReader, DropsAnOverlongLineAndKeepsTheNextOne) {
    MessageQueue queue;
    Collector c(&queue);
    NmeaLineReader reader;
    reader.SetOutputs(&Collector::OnRecord, &c, c.Ref());
    reader.Reset();
    std::string junk = "$GPGSV," + std::string(70000, '7');
    reader.Feed(junk.data(), junk.size());
    // The line end closes the dropped line; without it kGll would be swallowed as part of the
    // junk.
    reader.Feed("\n", 1);
    reader.Feed(kGll, std::strlen(kGll));
    // The longest line that is kept.
    std::string longest = "$GPGLL," + std::string(NmeaLineReader::kMaxLine - 8, '1') + "\n";
    reader.Feed(longest.data(), longest.size());
    EXPECT_EQ(c.Sentences(), (std::vector<std::string>{kGll, longest}));
}

TEST(GpsReceiver, ReadsSentencesFromAPortAndReportsTheFix) {
    PtyMaster pty;
    MessageQueue queue;
    Collector c(&queue);
    // Declared last and therefore destroyed first, while the collector, queue and terminal it
    // works with still exist. The second start below relies on this, as no Stop follows it.
    GpsReceiver gps;
    ASSERT_TRUE(gps.Start(pty.port, 4800, &Collector::OnRecord, &c, c.Ref(), "GPS"));
    EXPECT_TRUE(gps.IsReceiving());
    EXPECT_EQ(gps.Name(), "GPS");
    pty.Write(std::string(kGga) + kRmcValid + "$GPGLL,4916.45,N,");
    ASSERT_TRUE(c.WaitForRecords(1));
    pty.Write("12311.12,W,225444,A*31\r\n");
    ASSERT_TRUE(c.WaitForRecords(2));
    EXPECT_EQ(c.Sentences(), (std::vector<std::string>{kRmcValid, kGll}));
    queue.Pump();
    EXPECT_EQ(c.fixMessages, (std::vector<int>{10}));
    gps.Stop();
    EXPECT_FALSE(gps.IsReceiving());
    EXPECT_FALSE(gps.IsPortOpen());

    // A second start on the same port works (the first released it).
    ASSERT_TRUE(gps.Start(pty.port, 9600, &Collector::OnRecord, &c, c.Ref(), "GPS"));
    pty.Write(kRmcValid);
    // Records accumulate over both starts, so the third one is the first of the new run.
    ASSERT_TRUE(c.WaitForRecords(3));
    queue.Pump();
    EXPECT_EQ(c.fixMessages, (std::vector<int>{10, 10})) << "the state starts as no fix at each start";
}

TEST(GpsReceiver, StartFailsWithoutCallbackWindowOrPort) {
    PtyMaster pty;
    MessageQueue queue;
    Collector c(&queue);
    GpsReceiver gps;
    EXPECT_FALSE(gps.Start(pty.port, 4800, nullptr, &c, c.Ref(), "GPS"));
    EXPECT_FALSE(gps.Start(pty.port, 4800, &Collector::OnRecord, &c, nullptr, "GPS"));
    EXPECT_FALSE(gps.Start(1999, 4800, &Collector::OnRecord, &c, c.Ref(), "GPS")) << "/dev/ttyUSB999";
    EXPECT_FALSE(gps.Start(pty.port, 14400, &Collector::OnRecord, &c, c.Ref(), "GPS"))
        << "rate the port refuses";
    EXPECT_FALSE(gps.IsPortOpen());
    EXPECT_FALSE(gps.IsReceiving());
}

TEST(GpsReceiver, WriteRecordSendsTheSentenceWithoutItsTerminatingZero) {
    PtyMaster pty;
    termios t{};
    tcgetattr(pty.fd, &t);
    // Raw mode turns off echo and line-end translation, which would otherwise alter the bytes
    // compared below.
    cfmakeraw(&t);
    tcsetattr(pty.fd, TCSANOW, &t);
    GpsReceiver gps;
    PS_Trc_Prim empty;
    // Succeeds before any port is open, so the empty length is handled ahead of the port check.
    EXPECT_TRUE(gps.WriteRecord(empty)) << "localLen 0 is success";
    EXPECT_FALSE(gps.WriteRecord(GpsRecord(kRmcValid))) << "no port open";

    ASSERT_TRUE(gps.OpenPort(pty.port, 4800));
    EXPECT_TRUE(gps.WriteRecord(GpsRecord(kRmcValid)));
    EXPECT_TRUE(gps.WriteRecord(GpsRecord(kGll)));
    const std::string expected = std::string(kRmcValid) + kGll;
    EXPECT_EQ(ReadBytes(pty.fd, expected.size()), expected);
    gps.ClosePort();
    EXPECT_FALSE(gps.IsPortOpen());
    EXPECT_FALSE(gps.OpenPort(-1, 4800));
}

TEST(VirtualComPort, ReplayedSentencesReachTheMapSoftwareEnd) {
    std::string first, second;
    EXPECT_EQ(VcomGetPortPair(&first, &second), 1);
    EXPECT_EQ(VcomLastError(), "Driver is not running");
    // The driver is still stopped here, yet the argument error is reported, so arguments are
    // checked first.
    EXPECT_EQ(VcomGetPortPair(nullptr, &second), 1);
    EXPECT_EQ(VcomLastError(), "Invalid Argument(s)!");
    EXPECT_TRUE(VcomIsStopped());

    std::string notice;
    ASSERT_EQ(VcomOpenPair(&notice), kVirtualComPort);
    EXPECT_TRUE(VcomIsRunning());
    EXPECT_TRUE(VcomStartedByProgram());
    ASSERT_EQ(VcomGetPortPair(&first, &second), 0);
    EXPECT_EQ(first.compare(0, 9, "/dev/pts/"), 0) << first;
    EXPECT_EQ(notice, "Please Open " + first + " to receive GPS data in your Map Software.");
    EXPECT_EQ(VcomStartDriver(), 0) << "a running pair counts as success";

    // The map software opens the terminal end as it would open a serial port.
    const int map = open(first.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(map, 0);
    GpsReceiver gps;
    ASSERT_TRUE(gps.OpenPort(kVirtualComPort, 4800));
    EXPECT_TRUE(gps.WriteRecord(GpsRecord(kRmcValid)));
    EXPECT_EQ(ReadBytes(map, std::strlen(kRmcValid)), kRmcValid) << "raw: line ends arrive unchanged";

    // A reader that does not keep up loses old positions; the replay never stalls.
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(gps.WriteRecord(GpsRecord(kGll))) << i;
    // The map end stays open but unread during the loop, so 2000 * 41 = 82000 bytes were written
    // with nobody taking them.
    close(map);
    gps.ClosePort();

    EXPECT_EQ(VcomStopDriver(), 0);
    EXPECT_FALSE(VcomStartedByProgram());
    EXPECT_EQ(VcomStopDriver(), 0) << "a stopped pair is success";
    EXPECT_FALSE(gps.OpenPort(kVirtualComPort, 4800)) << "no pair: the output port fails";
}
