// A probe of the ThreadSanitizer setup (scripts/tsan.supp): a std::thread
// worker writes a plain int that a Qt slot then reads, handed over in one of
// four ways given as the only argument:
//   race            a relaxed flag polled by a QTimer slot: no ordering, a
//                   race the sanitizer must report though the read runs
//                   under Qt's event dispatch;
//   queued-unmarked a queued call TSan cannot see Qt synchronise: reported
//                   too (why queued hand-overs are marked);
//   atomic          a release/acquire flag polled by the slot: clean;
//   queued          a queued call marked with HandedOver: clean.
// Prints "read <value>" and exits 0 when the slot read 42.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "ThreadHandOver.h"

namespace {

class WorkerSlotProbe : public QObject {
public:
    enum class Mode { Race, QueuedUnmarked, Atomic, Queued };
    explicit WorkerSlotProbe(Mode mode) : mode_(mode) {}

    // The value the slot read.
    int Run() {
        QTimer poll;
        if (mode_ == Mode::Race || mode_ == Mode::Atomic) {
            connect(&poll, &QTimer::timeout, this, [this] {
                const bool written = mode_ == Mode::Race ? written_.load(std::memory_order_relaxed)
                                                         : written_.load(std::memory_order_acquire);
                if (written)
                    Take();
            });
            poll.start(1);
        }
        std::thread worker([this] { Work(); });
        loop_.exec();
        worker.join();
        return seen_;
    }

private:
    void Work() {
        value_ = 42;
        switch (mode_) {
        case Mode::Race:
            written_.store(true, std::memory_order_relaxed);
            break;
        case Mode::Atomic:
            written_.store(true, std::memory_order_release);
            break;
        case Mode::QueuedUnmarked:
            QMetaObject::invokeMethod(this, [this] { Take(); }, Qt::QueuedConnection);
            break;
        case Mode::Queued:
            QMetaObject::invokeMethod(this, HandedOver([this] { Take(); }), Qt::QueuedConnection);
            break;
        }
    }
    // The slot's side: reads the worker's plain int.
    void Take() {
        if (seen_ != 0)
            return;
        seen_ = value_;
        loop_.quit();
    }

    const Mode mode_;
    int value_ = 0; // written by the worker, read by the slot
    std::atomic<bool> written_{false};
    int seen_ = 0;
    QEventLoop loop_;
};

} // namespace

int main(int argc, char** argv) {
    struct Named {
        const char* name;
        WorkerSlotProbe::Mode mode;
    };
    const Named modes[] = {{"race", WorkerSlotProbe::Mode::Race},
                           {"queued-unmarked", WorkerSlotProbe::Mode::QueuedUnmarked},
                           {"atomic", WorkerSlotProbe::Mode::Atomic},
                           {"queued", WorkerSlotProbe::Mode::Queued}};
    const Named* chosen = nullptr;
    for (const Named& m : modes)
        if (argc == 2 && std::strcmp(argv[1], m.name) == 0)
            chosen = &m;
    if (!chosen) {
        std::fprintf(stderr, "usage: %s race|queued-unmarked|atomic|queued\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    WorkerSlotProbe probe(chosen->mode);
    const int seen = probe.Run();
    std::printf("read %d\n", seen);
    return seen == 42 ? 0 : 1;
}
