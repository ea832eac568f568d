#pragma once
// The time panel's view of the open log: the current document's GSM and
// UMTS SIM counts and its layer-1 records, looked up at every call so that
// the panel never holds on to a document that was closed.
//
//   CurrentDocTimePanelSource source([&app] { return app.CurrentDocument(); });
//   panel->SetDocument(&source);
#include <functional>
#include <utility>

#include "TimePanelTracker.h"

class CLumbrixDoc;

class CurrentDocTimePanelSource : public TimePanelDocument {
public:
    explicit CurrentDocTimePanelSource(std::function<CLumbrixDoc*()> current) : current_(std::move(current)) {}

    int GsmInstanceCount() const override;
    int UmtsInstanceCount() const override;
    bool GetL1Record(int64_t index, L1_Trace& out) override;

private:
    std::function<CLumbrixDoc*()> current_;
};
