#include "ViewFactory.h"

#include <QLabel>

#include "PlaceholderTraceView.h"

FrameKind FrameKindOf(DocViewTemplate kind) {
    switch (kind) {
    case DocViewTemplate::SysTrace:
        return FrameKind::SysTrace;
    case DocViewTemplate::Information:
        return FrameKind::Information;
    case DocViewTemplate::L1Trace:
        return FrameKind::L1Trace;
    case DocViewTemplate::PsLog:
        return FrameKind::PsLog;
    case DocViewTemplate::L2Copro:
        return FrameKind::L2Copro;
    }
    // Reached for a value that none of the cases names; it is treated as an L1 trace.
    return FrameKind::L1Trace;
}

namespace {
FrameContentMaker PlaceholderList(DocViewTemplate kind) {
    return [kind](CLumbrixDoc&) {
        const DocViewContent content = MakePlaceholderViewContent(kind);
        return FrameContent{content.widget, content.view};
    };
}
// Only the pointer is captured, so text must outlive the maker, as string literals do.
FrameContentMaker Caption(const char* text) {
    return [text](CLumbrixDoc&) {
        auto* label = new QLabel(QString::fromLatin1(text));
        label->setAlignment(Qt::AlignCenter);
        return FrameContent{label, nullptr};
    };
}
} // namespace

ViewFactory::ViewFactory() {
    for (DocViewTemplate kind : {DocViewTemplate::SysTrace, DocViewTemplate::Information,
                                 DocViewTemplate::L1Trace, DocViewTemplate::PsLog, DocViewTemplate::L2Copro})
        makers_[FrameKindOf(kind)] = PlaceholderList(kind);
    makers_[FrameKind::EventView] = Caption("Evv");
    makers_[FrameKind::Msc] = Caption("Msc");
    makers_[FrameKind::Comments] = Caption("Comments");
    makers_[FrameKind::Statistics] = Caption("System Statistics");
    makers_[FrameKind::Exception] = Caption("Exception Handling");
    makers_[FrameKind::TxPower] = Caption("Tx Power");
    makers_[FrameKind::SleepMode] = Caption("Sleep Mode");
}

void ViewFactory::Register(FrameKind kind, FrameContentMaker maker) {
    makers_[kind] = std::move(maker);
}

bool ViewFactory::HasTemplate(FrameKind kind) const {
    const auto it = makers_.find(kind);
    return it != makers_.end() && it->second;
}

FrameContent ViewFactory::Make(FrameKind kind, CLumbrixDoc& doc) const {
    const auto it = makers_.find(kind);
    // The map may hold an empty std::function, and calling one would throw std::bad_function_call.
    if (it == makers_.end() || !it->second)
        return {};
    return it->second(doc);
}
