#pragma once
// The host of the layer-1 and system trace views made by the factories: the
// program's message boxes (questions in a window-modal box answered from the
// event loop), and the result views, position reports and log saves handed
// to the services and the document.
#include <QPointer>
#include <QWidget>

#include "TraceListHost.h"
#include "TraceViewContext.h"

class TraceViewHost : public TraceListHost {
public:
    TraceViewHost(QWidget* owner, const TraceViewContext& context) : owner_(owner), context_(context) {}

    void ShowMessage(const std::string& text) override;
    void AskYesNo(const std::string& text, std::function<void(bool yes)> answer) override;
    void ShowResultView(TraceViewKind kind, int32_t key, const std::string& title) override;
    void RefreshResultView(TraceViewKind kind, int32_t key) override;
    void ReportPosition(const TracePosition& position) override;
    void ColumnWidthChanged(int column, int width) override;
    bool SaveRecordsAsLog(TraceViewKind kind, const std::vector<int32_t>& records) override;
    void SetOwner(QWidget* owner) { owner_ = owner; }

private:
    QPointer<QWidget> owner_;
    const TraceViewContext& context_;
};
