/*
 * Keeps what a listener receives as one byte string: its callback encodes each record with
 * AppendPeerRecord, appends it under the mutex and returns the fixed answer. Received copies the
 * string under the same mutex, so it may run while records still arrive.
 */
#include "FakePeerWindow.h"

#include <vector>

#include "PeerListener.h"
#include "PeerTransport.h"

FakePeerWindow::FakePeerWindow(const std::string& windowClass, const std::string& title, uint32_t answer) {
    // A path too long for a socket address is never bound: nothing is received.
    listener_ = std::make_unique<PeerListener>(
        windowClass, title, [this, answer](uint32_t dwData, const std::vector<uint8_t>& data) {
            std::vector<uint8_t> bytes;
            AppendPeerRecord(&bytes, dwData, data.data(), data.size());
            std::lock_guard<std::mutex> lock(mutex_);
            received_.append(bytes.begin(), bytes.end());
            return answer;
        });
}

FakePeerWindow::~FakePeerWindow() = default;

std::string FakePeerWindow::Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}
