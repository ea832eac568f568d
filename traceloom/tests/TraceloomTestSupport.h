#pragma once
// What the software-trace tests share: the texts the reader showed and sent
// to the debugger output while an object of Recorded lives, and a job list
// read from bytes written into a temporary file.
#include <string>
#include <vector>

#include "DebugOutput.h"
#include "RARUJobList.h"
#include "TempDir.h"

class RecordedTexts {
public:
    RecordedTexts() {
        Boxes().clear();
        RARUJobList::SetMessageBox([](const std::string& text) { Boxes().push_back(text); });
        SetDebugOutputSink([this](std::string_view text) { debug.emplace_back(text); });
    }
    ~RecordedTexts() {
        RARUJobList::SetMessageBox(nullptr);
        SetDebugOutputSink({});
    }
    static std::vector<std::string>& Boxes() {
        static std::vector<std::string> boxes;
        return boxes;
    }
    std::vector<std::string> debug;
};

// Reads bytes as a bin file (symbols from symbols when given, a ".sym" text).
inline void ReadBytes(RARUJobList& list, const std::string& bytes, const std::string& symbols = "") {
    TempDir dir;
    WriteWholeFile(dir.File("trace.bin"), bytes);
    if (symbols.empty()) {
        list.Clear();
        list.ReadBinFile(dir.File("trace.bin"));
    } else {
        WriteWholeFile(dir.File("functions.sym"), symbols);
        list.ReadFile(dir.File("functions.sym"), dir.File("trace.bin"));
    }
}

// "task:function:start:units" of every job, separated by blanks.
inline std::string JobsText(const RARUJobList& list) {
    std::string text;
    for (const RARUJob& job : list) {
        if (!text.empty())
            text += ' ';
        text += job.taskName + ":" + list.FunctionNameOf(job) + ":" + std::to_string(job.start) + ":" +
                std::to_string(job.executionUnit);
    }
    return text;
}
