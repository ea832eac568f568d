// External commands of the document: the command lines of the chosen
// command, with the log's path in them, run by a worker so that waiting for
// a program never blocks the user interface.
#include "ExternalCommand.h"
#include "ExternalCommandRunner.h"
#include "LiveLogCopy.h"
#include "LumbrixDoc.h"
#include "MainFrameMessages.h"
#include "ProgramFolder.h"

// The copy is started and waited for on the calling thread, so the call comes back only when Wait
// does.
void LumbrixDocHost::RunLiveCopy(LiveLogCopy& copy) {
    copy.Start();
    copy.Wait();
}

void LumbrixDocHost::ShowMessageFromWorker(const std::string& text) {
    PostMessageTo(MainWindowReceiver(), UM_WORKER_TEXT, 0, 0, OwnedPayload::Own(new std::string(text)));
}

// Defined here, where the header of the runner is included, because delete needs the complete type
// to run its destructor.
void CLumbrixDoc::ExternalRunnerDeleter::operator()(ExternalCommandRunner* runner) const {
    delete runner;
}

bool CLumbrixDoc::GetLogDirectory(std::string& folder) const {
    folder = LogPathFolder(GetLogPath());
    return !folder.empty();
}

bool CLumbrixDoc::GetLogFileTitle(std::string& name) const {
    name = LogPathFileName(GetLogPath());
    return !name.empty();
}

void CLumbrixDoc::OnExternalCommand(unsigned id) {
    const std::vector<CExternalCommand>& commands = ExternalCommandTable();
    // An id below the first one wraps to a huge value in this unsigned subtraction, so the next
    // test also checks id itself.
    const size_t index = id - kFirstExternalCommandId;
    if (id < kFirstExternalCommandId || index >= commands.size()) {
        host_.ShowMessage(kNoSuchExternalCommandText);
        return;
    }
    const CExternalCommand& command = commands[index];
    const std::string logPath = GetLogPath();
    const std::string executableFolder = GetExecutableFolder();
    std::vector<ExternalCommandRunner::Line> lines;
    // Empty command lines are skipped, but i still counts them, so each wait flag stays with its
    // own line. A line without a flag is waited for.
    for (size_t i = 0; i < command.commandLines.size(); ++i) {
        if (command.commandLines[i].empty())
            continue;
        const bool wait = i < command.waitFlags.size() ? command.waitFlags[i] : true;
        std::vector<std::string> argv = ExternalCommandArgv(command.commandLines[i], logPath, executableFolder);
        // The text is the words joined by single spaces, built before argv is moved away. A word
        // that contains a space looks like two words in it, so it can't be split back into argv.
        std::string text;
        for (const std::string& word : argv)
            text += (text.empty() ? "" : " ") + word;
        lines.push_back({std::move(argv), std::move(text), wait});
    }
    // The runner is made by the first command and kept for later ones. Its callback holds the
    // address of host_, not the document, so the host must outlive the runner.
    if (!externalRunner_) {
        externalRunner_.reset(new ExternalCommandRunner(
            [host = &host_](const std::string& text) { host->ShowMessageFromWorker(text); }));
    }
    externalRunner_->Run(std::move(lines));
}

// Without a runner no command was ever started, which counts as idle.
bool CLumbrixDoc::WaitExternalCommandsIdle(int timeoutMs) {
    return !externalRunner_ || externalRunner_->WaitIdle(timeoutMs);
}
