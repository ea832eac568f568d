/*
 * Checks shared memory, markers and events that are reached by name, within one process and
 * between a parent and a child process. A fixture puts the process id into the scope of the names,
 * so two runs at the same time do not meet in the same objects. Objects are looked at from two
 * sides: through their classes, and through raw shm_open on the encoded name, which shows what the
 * system itself still holds. A child tells its outcome by its exit code, where 0 is success and
 * another number marks the step that failed.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "AEvent.h"
#include "NamedEvent.h"
#include "NamedSharedMemory.h"
#include "PeerProcess.h"

namespace {
class SharedObjects : public ::testing::Test {
protected:
    void SetUp() override { SetSharedObjectScope("t" + std::to_string(getpid())); }
    // Going back to the empty scope lets a test change the scope itself without passing it on to
    // the next one.
    void TearDown() override { SetSharedObjectScope(""); }
};

// Asks the system directly, so an object whose maker has ended still counts as present here,
// although Open would call it not found. There is no O_CREAT, so the check cannot make what it
// looks for. A failure for another reason also gives false.
bool PosixObjectExists(const std::string& name) {
    const int fd = shm_open(SharedObjectName(name).c_str(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}
} // namespace

TEST_F(SharedObjects, NamesArePerUserScopedAndEncoded) {
    const std::string uid = std::to_string(geteuid());
    // Drops the fixture's scope, because the scope adds a part of its own to the name, as the
    // "s1-" further down shows.
    SetSharedObjectScope("");
    EXPECT_EQ(SharedObjectName("LUMBRIX_UT_Map"), "/lumbrix-" + uid + "-LUMBRIX_UT_Map");
    // Space, slash, backslash and percent turn into % and their hex code. The slash has to go
    // because a portable POSIX object name has just the leading one, and encoding the percent
    // itself keeps "a b" and "a%20b" apart.
    EXPECT_EQ(SharedObjectName("a b/c\\d%"), "/lumbrix-" + uid + "-a%20b%2Fc%5Cd%25");
    SetSharedObjectScope("s1");
    EXPECT_EQ(SharedObjectName("x"), "/lumbrix-" + uid + "-s1-x");
    // An empty result marks a name that cannot be used: an empty one, or one of 300 characters,
    // more than the 255 Linux allows in a file name.
    EXPECT_EQ(SharedObjectName(""), "");
    EXPECT_EQ(SharedObjectName(std::string(300, 'a')), "");
}

TEST_F(SharedObjects, CreateOpenShareBytesAndTheLastHolderRemovesTheObject) {
    NamedSharedMemory a;
    bool created = false;
    ASSERT_EQ(a.Create("Box_Map", 4096, &created), NamedSharedMemory::kOk);
    EXPECT_TRUE(created);
    EXPECT_EQ(a.Data()[0], 0);
    std::memcpy(a.Data(), "hello", 5);

    // Private to the user.
    struct stat st {};
    const int fd = shm_open(SharedObjectName("Box_Map").c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fstat(fd, &st), 0);
    close(fd);
    // The mask takes off the file type bits and leaves the permissions: read and write for the
    // owner, nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    NamedSharedMemory b;
    // Create on a name in use joins the object: it still returns kOk but sets created to false,
    // and the bytes written through a are intact.
    ASSERT_EQ(b.Create("Box_Map", 4096, &created), NamedSharedMemory::kOk);
    EXPECT_FALSE(created);
    EXPECT_EQ(std::memcmp(b.Data(), "hello", 5), 0);
    NamedSharedMemory c;
    // The size asked for is a minimum. 100 of 4096 bytes is fine, while 8192 is more than the
    // object has and gives kTooSmall from Open and Create alike.
    ASSERT_EQ(c.Open("Box_Map", 100), NamedSharedMemory::kOk);
    EXPECT_EQ(std::memcmp(c.Data(), "hello", 5), 0);

    NamedSharedMemory big;
    EXPECT_EQ(big.Open("Box_Map", 8192), NamedSharedMemory::kTooSmall);
    EXPECT_EQ(big.Create("Box_Map", 8192), NamedSharedMemory::kTooSmall);
    NamedSharedMemory other;
    EXPECT_EQ(other.Open("box_map", 100), NamedSharedMemory::kNotFound) << "names are exact";

    // The creator leaves first, which shows that it has no special role: c alone keeps the name in
    // the system.
    a.Close();
    b.Close();
    EXPECT_TRUE(PosixObjectExists("Box_Map"));
    c.Close();
    // A second Close has nothing left to release and must not disturb anything.
    c.Close();
    EXPECT_FALSE(PosixObjectExists("Box_Map"));
    EXPECT_EQ(c.Open("Box_Map", 100), NamedSharedMemory::kNotFound);
}

TEST_F(SharedObjects, ObjectsOfAnEndedProcessAreStaleAndStartAfresh) {
    PeerProcess peer;
    ASSERT_TRUE(peer.Start([](PeerReport& report) {
        auto* m = new NamedSharedMemory; // never closed: the process just ends
        if (m->Create("Stale_Map", 4096) != NamedSharedMemory::kOk)
            return 1;
        // A non-zero byte, so that reading 0 after the later Create proves the old contents are
        // gone.
        m->Data()[0] = 0x5A;
        NamedMarker* marker = new NamedMarker;
        if (marker->Create("Stale_Marker") != NamedMarker::kCreated)
            return 2;
        report.Line("ready");
        return 0;
    }));
    // The child must have ended before its objects are judged, since they become stale through its
    // death.
    ASSERT_EQ(peer.Wait(10000), 0);
    EXPECT_TRUE(PosixObjectExists("Stale_Map"));

    NamedSharedMemory m;
    // Open both reports the leftover as not found and removes it, as the raw check after it shows.
    EXPECT_EQ(m.Open("Stale_Map", 4096), NamedSharedMemory::kNotFound);
    EXPECT_FALSE(PosixObjectExists("Stale_Map"));
    bool created = false;
    ASSERT_EQ(m.Create("Stale_Map", 4096, &created), NamedSharedMemory::kOk);
    EXPECT_TRUE(created);
    EXPECT_EQ(m.Data()[0], 0);

    EXPECT_FALSE(NamedMarker::Exists("Stale_Marker"));
    NamedMarker marker;
    EXPECT_EQ(marker.Create("Stale_Marker"), NamedMarker::kCreated);
}

TEST_F(SharedObjects, AnObjectOthersMayReachIsRefused) {
    NamedSharedMemory a;
    ASSERT_EQ(a.Create("Open_Map", 4096), NamedSharedMemory::kOk);
    const int fd = shm_open(SharedObjectName("Open_Map").c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    // Loosens the mode from 0600 to 0666 behind the back of a, which still holds the object.
    ASSERT_EQ(fchmod(fd, 0666), 0);
    close(fd);
    NamedSharedMemory b;
    // Neither call repairs the mode or replaces the object; both refuse, and b stays closed.
    EXPECT_EQ(b.Open("Open_Map", 4096), NamedSharedMemory::kRefused);
    EXPECT_EQ(b.Create("Open_Map", 4096), NamedSharedMemory::kRefused);
    EXPECT_FALSE(b.IsOpen());
}

TEST_F(SharedObjects, ScopesSeparateNamespaces) {
    NamedSharedMemory a;
    ASSERT_EQ(a.Create("Scoped", 64), NamedSharedMemory::kOk);
    // The same short name now leads to another system name, so the object that a still holds is
    // out of reach.
    SetSharedObjectScope("elsewhere" + std::to_string(getpid()));
    NamedSharedMemory b;
    EXPECT_EQ(b.Open("Scoped", 64), NamedSharedMemory::kNotFound);
    EXPECT_FALSE(NamedMarker::Exists("Scoped"));
}

TEST_F(SharedObjects, MarkerExistsWhileHeldAcrossObjectsAndProcesses) {
    NamedMarker first;
    ASSERT_EQ(first.Create("Chan_V2MutexClient"), NamedMarker::kCreated);
    EXPECT_TRUE(NamedMarker::Exists("Chan_V2MutexClient"));
    NamedMarker second;
    EXPECT_EQ(second.Create("Chan_V2MutexClient"), NamedMarker::kExists);
    // A marker that was turned away holds nothing, so closing first is enough to free the name
    // further down.
    EXPECT_FALSE(second.IsHeld());

    PeerProcess peer;
    // Gives 0 only when the child both sees the marker and fails to create it. The parent keeps
    // first held until the child has ended.
    ASSERT_TRUE(peer.Start([](PeerReport&) {
        NamedMarker m;
        return NamedMarker::Exists("Chan_V2MutexClient") &&
                       m.Create("Chan_V2MutexClient") == NamedMarker::kExists
                   ? 0
                   : 1;
    }));
    EXPECT_EQ(peer.Wait(10000), 0);

    first.Close();
    EXPECT_FALSE(NamedMarker::Exists("Chan_V2MutexClient"));
    EXPECT_EQ(second.Create("Chan_V2MutexClient"), NamedMarker::kCreated);
}

TEST_F(SharedObjects, EventStateManualAndAutoReset) {
    NamedEvent manual;
    ASSERT_TRUE(manual.Create("Ev_Manual", AEvent::ManualReset));
    EXPECT_FALSE(manual.IsSet()) << "a new event is not signalled";
    EXPECT_EQ(manual.Wait(0), NamedEvent::kTimedOut);
    manual.Set();
    EXPECT_EQ(manual.Wait(0), NamedEvent::kSignalled);
    EXPECT_EQ(manual.Wait(10), NamedEvent::kSignalled) << "a manual-reset wait leaves it set";
    // A second object on the same name shares one state with the first: it sees the earlier Set,
    // and then the Reset made through manual.
    NamedEvent again;
    ASSERT_TRUE(again.Create("Ev_Manual", AEvent::ManualReset));
    EXPECT_TRUE(again.IsSet()) << "opening keeps the state";
    manual.Reset();
    EXPECT_FALSE(again.IsSet());

    NamedEvent autoEvent;
    ASSERT_TRUE(autoEvent.Create("Ev_Auto", AEvent::AutoReset));
    autoEvent.Set();
    EXPECT_EQ(autoEvent.Wait(0), NamedEvent::kSignalled);
    EXPECT_EQ(autoEvent.Wait(0), NamedEvent::kTimedOut) << "an auto-reset wait takes it";
    // Unlike Create, Open does not make a missing event.
    EXPECT_FALSE(NamedEvent().Open("Ev_Missing", AEvent::AutoReset));
}

TEST_F(SharedObjects, StopSignalEndsAWaitAndTheEventWinsWhenBothAreSet) {
    NamedEvent ev;
    ASSERT_TRUE(ev.Create("Ev_Stop", AEvent::ManualReset));
    StopSignal stop;
    // Starts with a value the stopped wait must not give, so the check fails unless the thread has
    // written its own result. The join makes that write visible here.
    NamedEvent::WaitResult result = NamedEvent::kSignalled;
    // The stop may come before or after the thread begins to wait; as it stays set, both orders
    // must end in kStopped.
    std::thread waiter([&] { result = ev.Wait(kInfinite, &stop); });
    stop.Set();
    waiter.join();
    EXPECT_EQ(result, NamedEvent::kStopped);
    EXPECT_TRUE(stop.IsSet()) << "manual-reset stop stays set";
    ev.Set();
    EXPECT_EQ(ev.Wait(kInfinite, &stop), NamedEvent::kSignalled);

    StopSignal autoStop(AEvent::AutoReset);
    NamedEvent other;
    ASSERT_TRUE(other.Create("Ev_Stop2", AEvent::AutoReset));
    autoStop.Set();
    EXPECT_EQ(other.Wait(kInfinite, &autoStop), NamedEvent::kStopped);
    EXPECT_EQ(other.Wait(0, &autoStop), NamedEvent::kTimedOut) << "an auto-reset stop is taken";
}

TEST_F(SharedObjects, EventWakesAWaiterInAnotherProcess) {
    PeerProcess peer;
    ASSERT_TRUE(peer.Start([](PeerReport& report) {
        NamedEvent go;
        NamedEvent back;
        // Both events exist before "ready" is reported, which is what allows the parent to use
        // Open.
        if (!go.Create("Ev_Go", AEvent::AutoReset) || !back.Create("Ev_Back", AEvent::AutoReset))
            return 1;
        report.Line("ready");
        for (int i = 0; i < 100; ++i) {
            if (go.Wait(kInfinite) != NamedEvent::kSignalled)
                return 2;
            back.Set();
        }
        return 0;
    }));
    ASSERT_TRUE(peer.WaitForReport("ready", 10000));
    NamedEvent go;
    NamedEvent back;
    ASSERT_TRUE(go.Open("Ev_Go", AEvent::AutoReset));
    ASSERT_TRUE(back.Open("Ev_Back", AEvent::AutoReset));
    // Strict turns: neither side sets its event again until the other has answered, so no two Sets
    // fall together into one signal of an auto-reset event.
    for (int i = 0; i < 100; ++i) {
        go.Set();
        ASSERT_EQ(back.Wait(10000), NamedEvent::kSignalled) << i;
    }
    EXPECT_EQ(peer.Wait(10000), 0);
}
