#pragma once
// Builds software-trace (RARU) files for tests, benchmarks, fuzz seeds and
// the sample tool: version 639 (the capture's download: header with the
// capture settings, 12-byte samples with an 18-bit tick and a 14-bit idle
// counter) and version 640 (the logging side file: the 1,032-byte prefix
// header with the target's header block, then sample and lost packets).
//
//   RaruFileBuilder b;
//   b.SamplingPeriod(10).StartTimes(100, 0);
//   b.Sample(0, 0, "TSK1", 0x1000).Sample(20, 1, "TSK1", 0x1004);
//   WriteWholeFile(path, b.Version639());
//
//   RaruFileBuilder t;
//   t.SamplingPeriod(1).StartTimes(5, 0).TimeScale(4615000);
//   t.Lost(24).Record(4615, "TSK1", 0x1000).Flush().Record(9230, "TSK2", 0x2000);
//   WriteWholeFile(path, t.Version640());
#include <cstdint>
#include <string>
#include <vector>

class RaruFileBuilder {
public:
    // ------------------------------------------------------------ header
    // The sampling period (version 639: the trace time scale at offset 8).
    RaruFileBuilder& SamplingPeriod(uint32_t period);
    RaruFileBuilder& StartTimes(uint32_t startTime1, uint32_t startTime2);
    RaruFileBuilder& TimeScale(uint32_t countsPerSecond);
    // Version 639: the flag bytes and the data addresses.
    RaruFileBuilder& Flags(uint8_t traceRegister, uint8_t traceCallStack, uint32_t stackSize, uint8_t traceData);
    RaruFileBuilder& DataAddresses(std::vector<uint32_t> addresses);
    // Version 640: the field kinds of the header block (record layout); the
    // records below are laid out accordingly (kinds 0 address, 1 name,
    // 11 time; default: address, name, time at 0, 4, 8).
    RaruFileBuilder& Fields(std::vector<uint32_t> kinds);
    // Version 640: the header block given as its raw 1,024 bytes instead.
    RaruFileBuilder& RawBlock(const std::string& block);

    // ------------------------------------------------------------ samples
    // Version 639: a sample (tick below 2^18, idle counter below 2^14).
    RaruFileBuilder& Sample(uint32_t tick, uint32_t idleCounter, const std::string& task, uint32_t address);
    // Version 640: a record into the current sample packet.
    RaruFileBuilder& Record(uint32_t time, const std::string& task, uint32_t address);
    // Ends the current sample packet (the next record starts a new one).
    RaruFileBuilder& Flush();
    // Version 640: a lost-data packet (ends the current sample packet).
    RaruFileBuilder& Lost(uint32_t bytes);
    // Version 640: a packet as given (type, length field, payload).
    RaruFileBuilder& Packet(uint8_t type, uint32_t length, const std::string& payload);

    // ------------------------------------------------------------ files
    std::string Version639() const;
    // The 1,024-byte header block.
    std::string HeaderBlock() const;
    std::string Version640() const;

private:
    static std::string Name4(const std::string& task);
    void FlushRecords();

    uint32_t samplingPeriod_ = 1;
    uint32_t startTime1_ = 0;
    uint32_t startTime2_ = 0;
    uint32_t timeScale_ = 0;
    uint8_t traceRegister_ = 0;
    uint8_t traceCallStack_ = 0;
    uint32_t stackSize_ = 0;
    uint8_t traceData_ = 0;
    std::vector<uint32_t> dataAddresses_;
    std::vector<uint32_t> kinds_;
    std::string rawBlock_;
    std::string samples639_;
    std::string pending_; // records of the open sample packet
    std::string packets_;
};
