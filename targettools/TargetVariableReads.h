#pragma once
// Reading global variables and address ranges of the running target
// (CDlgReadVar's requests, without its window). Each read runs under a
// watchdog that ends the engine's wait; the dialog runs them on
// TargetReadWorker so that it stays responsive and "R&ead All" can stop.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "AThread.h"

class LumbrixTran;

class TargetVariableReads {
public:
    static constexpr int64_t kWatchdogMs = 10000;
    static constexpr uint32_t kMinLength = 1;
    static constexpr uint32_t kMaxLength = 1024;
    static constexpr uint32_t kAddressStep = 1024;

    explicit TargetVariableReads(LumbrixTran& engine, int64_t watchdogMs = kWatchdogMs)
        : engine_(engine), watchdogMs_(watchdogMs) {}

    // The names of the engine's global variables, in name order.
    std::vector<std::string> VariableNames() const;
    // CDlgReadVar::ReadGlobalVariable: false with the message box text.
    bool ReadGlobalVariable(const std::string& name, std::string& message);
    // ReadTargetAddress: length bytes at address into buffer.
    bool ReadTargetAddress(uint32_t length, std::vector<uint8_t>& buffer, uint32_t address, std::string& message);
    // The address text without its blanks and "x"/"X" must not be empty; then
    // it is read as hexadecimal (a leading "0x" allowed). False: nothing to send.
    static bool ParseAddress(const std::string& text, uint32_t& address);

private:
    LumbrixTran& engine_;
    int64_t watchdogMs_;
};

// One batch of reads on a thread of its own: variable names, or one address.
// Stop ends the batch after the current read (whose wait it ends) and joins.
class TargetReadWorker : public AThread {
public:
    struct Request {
        std::vector<std::string> names; // read in order; the first failure ends the batch
        bool address = false;
        uint32_t addressValue = 0;
        uint32_t length = 4;
        // Checked before each read (R&ead All: still connected).
        std::function<bool()> mayGoOn;
        // The row about to be read (the list scrolls it to the top); any thread.
        std::function<void(size_t)> onRow;
    };
    TargetReadWorker(TargetVariableReads& reads, LumbrixTran& engine, Request request);
    ~TargetReadWorker() override;
    int Run() override;
    void Stop() override;
    bool Finished() const { return finished_.load(); }
    // The failure's message (empty: every read succeeded or the batch stopped).
    std::string Failure() const;
    // What was read (the variables' names, or the address as "0x%x"), in
    // order; read after Finished.
    std::vector<std::string> Read() const;

private:
    TargetVariableReads& reads_;
    LumbrixTran& engine_;
    Request request_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    mutable std::mutex mutex_;
    std::string failure_;
    std::vector<std::string> read_;
};
