// The script editor over a script file: one keystroke typed into the
// middle of it (the colouring of the touched line included; goal under
// 5 ms), and opening the script from its file into a page (reading, the
// colouring of every line). Two scripts: the largest script of the Tcl
// library the interpreter runs on (real code as people write it), and a
// written 20,000-line script beside it.
#include <benchmark/benchmark.h>
#include <tcl.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>

#include <cstdio>
#include <string>

#include "CTclDocument.h"
#include "CTclEditorView.h"
#include "CTclRichEdit.h"
#include "TclHighlighter.h"

namespace {
// A script of lines as people write them: assignments with hex and decimal
// numbers, comments, loops and calls.
std::string MakeScript(int lines) {
    std::string text;
    char line[160];
    for (int i = 0; i < lines; ++i) {
        switch (i % 5) {
        case 0:
            std::snprintf(line, sizeof line, "# step %d: prepare the message instance\n", i);
            break;
        case 1:
            std::snprintf(line, sizeof line, "set value_%d 0x%X   ;# mask %d\n", i, i * 7, i % 13);
            break;
        case 2:
            std::snprintf(line, sizeof line, "for {set i 0} {$i < %d} {incr i} { puts \"round $i\" }\n", i % 50);
            break;
        case 3:
            std::snprintf(line, sizeof line, "cinst msg_%d ilmessage \"{msg_id = %d; sap_id = 0x1F;}\"\n", i, i);
            break;
        default:
            std::snprintf(line, sizeof line, "waitmsg 5000 {MSG_ID_%d} ; injectmsg msg_%d\n", i, i - 1);
            break;
        }
        text += line;
    }
    return text;
}

std::string WriteScript(int lines) {
    const std::string path = "/tmp/lumbrix_bench_script_" + std::to_string(lines) + ".tcl";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        const std::string text = MakeScript(lines);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return path;
}

// "clock.tcl" of the Tcl library (the interpreter's own scripts); empty
// when the library is not found.
std::string RealTclScript() {
    static const std::string path = [] {
        Tcl_FindExecutable(nullptr);
        Tcl_Interp* interp = Tcl_CreateInterp();
        std::string found;
        if (Tcl_Init(interp) == TCL_OK)
            if (const char* library = Tcl_GetVar(interp, "tcl_library", TCL_GLOBAL_ONLY))
                found = std::string(library) + "/clock.tcl";
        Tcl_DeleteInterp(interp);
        FILE* f = found.empty() ? nullptr : std::fopen(found.c_str(), "rb");
        if (!f)
            return std::string();
        std::fclose(f);
        return found;
    }();
    return path;
}

// The script of a run: the Tcl library's (lines 0) or a written one of that
// many lines; removed again when written.
struct BenchScript {
    explicit BenchScript(int written)
        : path(written > 0 ? WriteScript(written) : RealTclScript()), owned(written > 0) {}
    ~BenchScript() {
        if (owned)
            std::remove(path.c_str());
    }
    std::string path;
    bool owned;
};

void BM_ScriptEditorKeystroke(benchmark::State& state) {
    const BenchScript script(static_cast<int>(state.range(0)));
    if (script.path.empty()) {
        state.SkipWithError("no Tcl library script");
        return;
    }
    CTclDocument doc;
    doc.messageBox = [](const std::string&) {};
    CTclEditorView view(doc);
    view.resize(900, 700);
    view.show();
    view.AddNewEditPage("script.tcl", script.path, 1, -1);
    CTclRichEdit* edit = view.ActiveEdit();
    const int lines = edit->document()->blockCount();
    QTextCursor cursor(edit->document()->findBlockByNumber(lines / 2));
    cursor.movePosition(QTextCursor::EndOfBlock);
    edit->setTextCursor(cursor);
    QApplication::processEvents();
    const int64_t before = edit->Highlighter()->BlocksColoured();
    int64_t keys = 0;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_7, Qt::NoModifier, "7");
        QApplication::sendEvent(edit, &release);
        ++keys;
    }
    state.counters["lines"] = lines;
    state.counters["blocks_coloured_per_key"] =
        static_cast<double>(edit->Highlighter()->BlocksColoured() - before) / static_cast<double>(keys);
}
BENCHMARK(BM_ScriptEditorKeystroke)->ArgName("written_lines")->Arg(0)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_ScriptEditorOpen(benchmark::State& state) {
    const BenchScript script(static_cast<int>(state.range(0)));
    if (script.path.empty()) {
        state.SkipWithError("no Tcl library script");
        return;
    }
    int lines = 0;
    for (auto _ : state) {
        CTclDocument doc;
        doc.messageBox = [](const std::string&) {};
        CTclEditorView view(doc);
        view.AddNewEditPage("script.tcl", script.path, 1, -1);
        lines = view.ActiveEdit()->document()->blockCount();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = lines;
}
BENCHMARK(BM_ScriptEditorOpen)
    ->ArgName("written_lines")
    ->Arg(0)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
