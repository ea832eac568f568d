#pragma once
// A window of an outside program as PeerWindows.h describes it: a listening
// local socket "<class>@<title>" in the runtime folder.
#include <string>

class FakePeerWindow {
public:
    FakePeerWindow(const std::string& windowClass, const std::string& title);
    ~FakePeerWindow();
    FakePeerWindow(const FakePeerWindow&) = delete;
    FakePeerWindow& operator=(const FakePeerWindow&) = delete;

    // Everything the first waiting connection delivered; "" when nobody connected.
    std::string Received();

private:
    std::string path_;
    int fd_ = -1;
};
