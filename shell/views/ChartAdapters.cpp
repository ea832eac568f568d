#include "ChartAdapters.h"

#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "ACriticalSection.h"
#include "CMscView.h"
#include "CTraceListView.h"
#include "DocViewWindow.h"
#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "MscDocRowSource.h"
#include "SyncToken_Struct.h"
#include "TraceViewAdapters.h"
#include "ViewFactory.h"

// The content of the Msc frame: the chart and the rows it reads.
struct MscViewHandle : public QWidget {
    MscViewHandle(CLumbrixDoc& document, RegData& settings) : doc(document), rows(document) {
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        view = new CMscView(rows, &settings, this);
        box->addWidget(view);
    }
    CLumbrixDoc& doc;
    MscDocRowSource rows;
    CMscView* view = nullptr;
    std::function<void()> destroyed;
    ~MscViewHandle() override {
        // The chart (and a search it runs) goes before the rows it reads.
        delete view;
        if (destroyed)
            destroyed();
    }
};

ChartAdapters::ChartAdapters(RegData& settings, std::function<void(int id)> runCommand)
    : settings_(settings), runCommand_(std::move(runCommand)) {}

ChartAdapters::~ChartAdapters() {
    for (auto& [doc, view] : views_) {
        view->destroyed = nullptr;
        view->view->syncPsView = nullptr;
    }
}

void ChartAdapters::RegisterMakers(ViewFactory& factory) {
    factory.Register(FrameKind::Msc, [this](CLumbrixDoc& doc) {
        MscViewHandle* view = CreateMscView(doc);
        return FrameContent{view, nullptr};
    });
}

MscViewHandle* ChartAdapters::CreateMscView(CLumbrixDoc& doc) {
    auto* handle = new MscViewHandle(doc, settings_);
    CLumbrixDoc* owner = &doc;
    handle->view->syncPsView = [this, owner](int32_t record) { SyncPsView(*owner, record); };
    handle->destroyed = [this, handle] { Forget(handle); };
    views_[&doc] = handle;
    return handle;
}

void ChartAdapters::Forget(MscViewHandle* view) {
    for (auto it = views_.begin(); it != views_.end(); ++it) {
        if (it->second == view) {
            views_.erase(it);
            return;
        }
    }
}

void ChartAdapters::DestroyView(MscViewHandle* view) {
    if (!view)
        return;
    Forget(view);
    view->destroyed = nullptr;
    delete view;
}

MscViewHandle* ChartAdapters::MscViewOf(const CLumbrixDoc& doc) const {
    const auto it = views_.find(&doc);
    return it == views_.end() ? nullptr : it->second;
}

bool ChartAdapters::IsMscViewVisible(const MscViewHandle* view) const {
    return view && view->isVisible();
}

void ChartAdapters::SyncTo(MscViewHandle* view, const SyncToken_Struct& token) {
    uint32_t low = 0;
    uint32_t high = 0;
    if (view && token.GetItem(1, low, high))
        view->view->GoToRecord(static_cast<int32_t>(low));
}

void ChartAdapters::Reload(MscViewHandle* view) {
    if (view)
        view->view->Reload();
}

void ChartAdapters::SyncPsView(CLumbrixDoc& doc, int32_t record) {
    PSModuleTable& modules = doc.PsModules();
    int32_t row = -1;
    {
        // A capture's decoding thread files records into the lists under
        // the record lock.
        ALockGuard lock(doc.RecordLock());
        row = modules.GetMessageRow(PSModuleTable::kIntegratedKey, record);
    }
    if (row < 0)
        return;
    if (!modules.IsShown(PSModuleTable::kIntegratedKey) && runCommand_)
        runCommand_(kCmdPsIntegratedView);
    auto* window = dynamic_cast<DocViewWindow*>(modules.FindWindow(PSModuleTable::kIntegratedKey));
    if (!window)
        return;
    auto* adapter = dynamic_cast<TraceViewAdapter*>(window->Widget());
    if (CTraceListView* list = adapter ? adapter->List() : nullptr)
        list->SelectRow(row);
}
