#pragma once
// The read-only text window of the default record comparison: the unified
// diffs of one compare command, each headed by its two record numbers. The
// diffs run on a worker (CompareDiffRun); the window shows "Comparing ..."
// until their text arrives. Closing the window stops a running diff.
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "CompareDiffRun.h"

class QPlainTextEdit;

class CompareDiffWindow : public QWidget {
public:
    static constexpr const char* kWaitingText = "Comparing ...";

    CompareDiffWindow(std::vector<RecordComparePair> pairs, int timeoutMs, QWidget* parent = nullptr);
    ~CompareDiffWindow() override;

    QPlainTextEdit* TextView() const { return text_; }
    CompareDiffRun& Run() const { return *run_; }
    // The diff text arrived (the view shows it).
    bool Shown() const { return shown_; }

private:
    QPlainTextEdit* text_;
    bool shown_ = false;
    std::unique_ptr<CompareDiffRun> run_;
};
