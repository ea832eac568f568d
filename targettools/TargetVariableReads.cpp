/*
 * Runs blocking reads of target variables and addresses under a watchdog that aborts the engine's
 * wait, and turns each failure into message text for the caller. The worker's Run drives these
 * reads on its own thread, ending a batch at the first failure or when Stop has set the flag. Its
 * results cross threads under one mutex, and the finished flag is set last, after results and
 * failure text are in place.
 */
#include "TargetVariableReads.h"

#include <cstdio>
#include <cstdlib>

#include "LumbrixTran.h"
#include "TextFormat.h"
#include "WatchdogCall.h"

std::vector<std::string> TargetVariableReads::VariableNames() const {
    std::vector<std::string> names;
    for (const auto& entry : engine_.globalVariables)
        names.push_back(entry.first);
    return names;
}

bool TargetVariableReads::ReadGlobalVariable(const std::string& name, std::string& message) {
    const auto found = engine_.globalVariables.find(name);
    if (found == engine_.globalVariables.end()) {
        message = FormatText("Readvar error, the global variable: %s is not defined.\n", name.c_str());
        return false;
    }
    const NamedTypeDef& variable = found->second;
    // One spare byte keeps the buffer non-empty: size 4 gives 5 bytes, and zero or a negative size
    // gives 1, so data() stays valid for the engine.
    std::vector<uint8_t> buffer(size_t(variable.byteSize > 0 ? variable.byteSize : 0) + 1, 0);
    int expected = variable.byteSize;
    WatchdogCall guard(watchdogMs_, [this] { engine_.AbortWait(); });
    const bool ok = guard.Run([&] { return engine_.ReadGlobalVariable(variable, buffer.data(), &expected); });
    if (ok)
        return true;
    message = FormatText("Can't read the global variable: %s.\n\n Please see [View] -> [Lumbrix information]",
                         name.c_str());
    return false;
}

bool TargetVariableReads::ReadTargetAddress(uint32_t length, std::vector<uint8_t>& buffer, uint32_t address,
                                            std::string& message) {
    buffer.assign(length, 0);
    int out = 0;
    WatchdogCall guard(watchdogMs_, [this] { engine_.AbortWait(); });
    const bool ok = guard.Run(
        [&] { return engine_.ReadMemory(address, length, kAddressStep, buffer.data(), false, 0, false, &out); });
    // Success needs both the call's own result and a zero in out; either one alone still yields
    // the message.
    if (ok && out == 0)
        return true;
    message = FormatText("Can't read the addr: 0x%x. \n Please see [View] -> [Lumbrix information]", address);
    return false;
}

bool TargetVariableReads::ParseAddress(const std::string& text, uint32_t& address) {
    std::string digits, compact;
    for (char c : text) {
        if (c == ' ' || c == '\t')
            continue;
        // Blanks vanish even inside the number, so "0x8000 1000" is read as 0x80001000.
        compact += c;
        if (c != 'x' && c != 'X')
            digits += c;
    }
    if (digits.empty())
        return false;
    const char* start = compact.c_str();
    if (compact.size() > 2 && compact[0] == '0' && (compact[1] == 'x' || compact[1] == 'X'))
        start += 2;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(start, &end, 16);
    // strtoull saturates on overflow, so overlong input also lands above the 32-bit limit and is
    // refused; address stays untouched on failure.
    if (end == start || value > 0xFFFFFFFFull)
        return false;
    address = uint32_t(value);
    return true;
}

TargetReadWorker::TargetReadWorker(TargetVariableReads& reads, LumbrixTran& engine, Request request)
    : reads_(reads), engine_(engine), request_(std::move(request)) {}

TargetReadWorker::~TargetReadWorker() { Stop(); }

int TargetReadWorker::Run() {
    std::string message;
    bool ok = true;
    if (request_.address) {
        std::vector<uint8_t> buffer;
        ok = reads_.ReadTargetAddress(request_.length, buffer, request_.addressValue, message);
        if (ok) {
            char text[16];
            std::snprintf(text, sizeof text, "0x%x", request_.addressValue);
            std::lock_guard<std::mutex> lock(mutex_);
            read_.push_back(text);
        }
    } else {
        for (size_t i = 0; ok && i < request_.names.size() && !stop_; ++i) {
            if (request_.mayGoOn && !request_.mayGoOn())
                break;
            if (request_.onRow)
                request_.onRow(i);
            ok = reads_.ReadGlobalVariable(request_.names[i], message);
            if (ok) {
                // The lock covers just the append, so Read and Failure never wait for a slow
                // target read.
                std::lock_guard<std::mutex> lock(mutex_);
                read_.push_back(request_.names[i]);
            }
        }
    }
    // Stop makes the current read fail by aborting its wait; that failure is not reported.
    if (!ok && !stop_) {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = message;
    }
    finished_ = true;
    return ok ? 0 : 1;
}

void TargetReadWorker::Stop() {
    // The flag must be set before the wait is aborted, or Run could take the abort for a real
    // failure. Join follows even for a finished batch.
    if (!finished_ && IsStarted()) {
        stop_ = true;
        engine_.AbortWait();
    }
    Join();
}

std::string TargetReadWorker::Failure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

std::vector<std::string> TargetReadWorker::Read() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return read_;
}
