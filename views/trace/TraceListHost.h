#pragma once
// What a trace list view needs of the window it sits in and of the
// document: messages and questions to the user, the result views of find
// all, the record of the current position and the log writer. The frame or
// worksheet that holds the view implements it; the Qt view has a default
// that shows message boxes and leaves the rest undone.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TraceViewTypes.h"

class TraceListHost {
public:
    virtual ~TraceListHost() = default;

    // A message box with one OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // A question with Yes and No. The answer may come later, from the event
    // loop (a window-modal box); it is given exactly once unless the view
    // goes first.
    virtual void AskYesNo(const std::string& text, std::function<void(bool yes)> answer) = 0;

    // The document opens (or retitles) the result view of a find all, and
    // brings its rows up to date when the search ends.
    virtual void ShowResultView(TraceViewKind kind, int32_t key, const std::string& title) {
        (void)kind;
        (void)key;
        (void)title;
    }
    virtual void RefreshResultView(TraceViewKind kind, int32_t key) {
        (void)kind;
        (void)key;
    }
    // The main frame's record of the current position.
    virtual void ReportPosition(const TracePosition& position) { (void)position; }
    // The view selected a row itself (go-to, find): its followers move.
    virtual void RowSelected(int64_t row) { (void)row; }
    // The user gave a column a new width (the column-width table of the
    // view kind).
    virtual void ColumnWidthChanged(int column, int width) {
        (void)column;
        (void)width;
    }
    // Save to log: the document writes the records (in list order) as a new
    // log; true when it was written.
    virtual bool SaveRecordsAsLog(TraceViewKind kind, const std::vector<int32_t>& records) {
        (void)kind;
        (void)records;
        return false;
    }
};
