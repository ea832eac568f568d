// The outside programs beside this one: the updater, the relay and the
// simulator windows.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "AppWindows.h"
#include "CLumbrixApp.h"
#include "IniFile.h"
#include "LumbrixDoc.h"
#include "OutsidePrograms.h"
#include "PeerTransport.h"
#include "PeerWindows.h"
#include "ProgramOptionFiles.h"
#include "TextFormat.h"

namespace {
constexpr char kFailedToExecute[] = "Failed to execute: %s\n";

std::string FailedToExecute(const std::string& what) {
    return FillFirstString(kFailedToExecute, what);
}

// The relay window of that title.
bool FindRelayWindow(const std::string& title, PeerWindow& out) {
    for (PeerWindow& peer : EnumPeerWindows()) {
        // Class and title must both match exactly; the first such window wins, and out stays
        // untouched when none does.
        if (peer.windowClass == CLumbrixApp::kRelayClass && peer.title == title) {
            out = std::move(peer);
            return true;
        }
    }
    return false;
}

std::vector<std::string> Titles(const std::map<int, std::string>& windows) {
    std::vector<std::string> titles;
    for (const auto& entry : windows)
        titles.push_back(entry.second);
    return titles;
}
} // namespace

// The token is not put on the command line: UpdaterArguments gets only the number of the pipe's
// read end. The result tells whether the updater was started, not how the update went.
bool CLumbrixApp::LaunchUpdater(bool verbose) {
    const std::string updater = FindHelperProgram(kUpdaterProgram);
    if (updater.empty()) {
        ShowMessage(FailedToExecute(kUpdaterProgram));
        return false;
    }
    std::error_code error;
    // With an error_code, an unreadable link yields an empty path instead of an exception.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", error).string();
    const std::string serverConfig = GetPrivateProfileString("UPDATE_CONFIG", "server_config", "", UpliftSettingsPath());
    std::string token;
    ReadUpdaterToken(token);
    // The token goes through a pipe the updater inherits; it fits the pipe,
    // so the write never waits for the reader.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        ShowMessage(FailedToExecute(updater));
        return false;
    }
    size_t done = 0;
    while (done < token.size()) {
        // A write may take only part of the token: after 40 of 100 bytes, done is 40 and the next
        // call offers the remaining 60.
        const ssize_t n = ::write(pipeFds[1], token.data() + done, token.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(pipeFds[1]);
    std::string reason;
    // The write end is closed before the start, so the reader meets end of file after the last
    // token byte instead of waiting for more. The read end has to stay open until this call has
    // returned.
    const bool started =
        StartDetachedProgram(UpdaterArguments(updater, serverConfig, pipeFds[0], program, verbose), pipeFds[0], reason);
    ::close(pipeFds[0]);
    if (!started)
        ShowMessage(FailedToExecute(updater));
    return started;
}

bool CLumbrixApp::SendRelayCommand(int command) {
    // A negative command would become an enormous size in the cast below.
    if (command < 0)
        return false;
    PeerWindow relay;
    const char* title = ConnectionKindSetting() == kConnRelayModem1 ? "Relayon - Modem 1" : "Relayon - Modem 2";
    // The title for the configured modem is tried first, then the plain program title; a relay
    // found either way is used without starting another.
    if (!FindRelayWindow(title, relay) && !FindRelayWindow(kRelayProgram, relay)) {
        const std::string program = FindHelperProgram(kRelayProgram);
        std::string reason;
        if (program.empty() || !StartDetachedProgram({program}, -1, reason)) {
            ShowMessage(FailedToExecute(program.empty() ? std::string(kRelayProgram) : program));
            return false;
        }
        bool found = false;
        // The wait comes before each look because a relay just started has no window yet; the loop
        // ends early once one is found.
        for (int i = 0; i < kRelayPolls && !found; ++i) {
            if (windows_)
                windows_->WaitKeepingUiAlive(kRelayPollMs);
            found = FindRelayWindow(kRelayProgram, relay);
        }
        if (!found)
            return false;
        // Reached only for a relay started here; one that was already running is not recorded.
        m_relayWindows.push_back(relay.socketPath);
    }
    // The size field carries the command: as many data bytes (zeros).
    CopyDataMessage message;
    message.dwData = m_bRelayVariant ? 3 : 0;
    // Command 5 is sent as five zero bytes, command 0 as an empty block.
    message.data.assign(static_cast<size_t>(command), 0);
    return SendCopyData(relay, {message}, m_nPeerTimeoutMs);
}

// One simulator is taken without asking and several need a choice. With none, the earlier name is
// kept and the result is still true.
bool CLumbrixApp::FindSimulatorWindow() {
    FindSimulatorWindows(EnumPeerWindows(), m_simulatorWindows, m_networkSimulatorWindows);
    if (m_simulatorWindows.size() == 1) {
        m_strSimulatorName = m_simulatorWindows.begin()->second;
    } else if (m_simulatorWindows.size() > 1) {
        // The dialog works on a copy, so a cancelled choice leaves the current name alone.
        std::string chosen = m_strSimulatorName;
        if (!windows_ || !windows_->ChooseSimulator(Titles(m_simulatorWindows), Titles(m_networkSimulatorWindows), chosen))
            return false;
        m_strSimulatorName = chosen;
    }
    if (m_pCurrentDoc && !m_strSimulatorName.empty() && windows_)
        windows_->SetMainWindowText("Lumbrix (" + m_strSimulatorName + ") - " + m_pCurrentDoc->TitlePath());
    return true;
}

void CLumbrixApp::OnMultipleSimulators() {
    FindSimulatorWindows(EnumPeerWindows(), m_simulatorWindows, m_networkSimulatorWindows);
    // Unlike FindSimulatorWindow, this asks whatever the number of simulators found.
    std::string chosen = m_strSimulatorName;
    if (windows_ && windows_->ChooseSimulator(Titles(m_simulatorWindows), Titles(m_networkSimulatorWindows), chosen))
        m_strSimulatorName = chosen;
}
