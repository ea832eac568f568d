#pragma once
// The frames a window set opened on its document. Their views read the
// document, so they go with the set that owns it: a closed frame lives on
// until its deferred delete, and a frame a newer one replaced is no longer the
// one the set remembers, yet either would outlive the set inside the MDI area.
// Their destroyed handlers reach the set, so they run only while it lives.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

class DocumentFrames {
public:
    DocumentFrames() = default;
    // Deletes the frames still alive (their handlers run).
    ~DocumentFrames() { DeleteAll(); }
    DocumentFrames(const DocumentFrames&) = delete;
    DocumentFrames& operator=(const DocumentFrames&) = delete;

    // Remembers frame; onDestroyed runs when it goes while this object lives.
    template <class Handler>
    void Add(QWidget* frame, Handler onDestroyed) {
        std::erase_if(frames_, [](const QPointer<QWidget>& kept) { return kept.isNull(); });
        frames_.emplace_back(frame);
        QObject::connect(frame, &QObject::destroyed, &handlerContext_, std::move(onDestroyed));
    }
    void DeleteAll() {
        std::vector<QPointer<QWidget>> frames = std::move(frames_);
        frames_.clear();
        for (const QPointer<QWidget>& frame : frames)
            delete frame.data();
    }

private:
    std::vector<QPointer<QWidget>> frames_;
    // The handlers' context: it goes with this object, and the handlers with it.
    QObject handlerContext_;
};
