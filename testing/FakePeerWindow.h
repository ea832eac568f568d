#pragma once
// A window of an outside program as PeerWindows.h describes it: a peer
// listening on the socket "<class>@<title>" of the runtime folder that takes
// every record, keeps it and answers it with a fixed result.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class PeerListener;

class FakePeerWindow {
public:
    FakePeerWindow(const std::string& windowClass, const std::string& title, uint32_t answer = 0);
    ~FakePeerWindow();
    FakePeerWindow(const FakePeerWindow&) = delete;
    FakePeerWindow& operator=(const FakePeerWindow&) = delete;

    // The records taken so far, each as the sender wrote it (header and
    // payload), in order; "" when none came. A record is kept before it is
    // answered, so everything a finished send delivered is here.
    std::string Received();

private:
    std::mutex mutex_;
    std::string received_;
    std::unique_ptr<PeerListener> listener_;
};
