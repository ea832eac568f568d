#pragma once
// Runs a long job of the document on a thread of its own while the
// user-interface thread keeps its event loop: the document's progress window
// is painted with the job's caption and count and offers Cancel (modal, so
// the rest of the window takes no input meanwhile). Returns when the job
// ended. Called on another thread, the job runs there and nothing is shown.
#include <cstdint>
#include <functional>
#include <string>

class CLumbrixDoc;

struct DocumentWork {
    std::string caption;
    // The job, on its thread.
    std::function<void()> run;
    // How far it is (any thread): done out of total.
    std::function<int64_t()> total;
    std::function<int64_t()> done;
    // Asked on the user-interface thread when the user chose Cancel (once);
    // the job then ends as soon as it can.
    std::function<void()> cancel;
    // The main queue's messages (remote commands, the scripts' requests) wait
    // until the job ended, so none reaches the document in its middle.
    bool holdMessages = false;
};

void RunDocumentWork(CLumbrixDoc& doc, const DocumentWork& work);
