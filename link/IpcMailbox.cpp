/*
 * Passes one message at a time between two processes through a shared mapping. Write stores length
 * and bytes, sets written_ and waits for taken_; Read waits for written_, copies the message and
 * sets taken_. SignalStop ends either wait and stays in force until Create resets it.
 */
#include "IpcMailbox.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "ByteStream.h"
#include "DebugOutput.h"

bool IpcMailbox::Create(const std::string& name, uint32_t size) {
    Close();
    // The length word takes 4 bytes, and the upper limit keeps the capacity within an int.
    if (size <= 4 || size > (1u << 30))
        return false;
    name_ = name;
    if (map_.Create(name + "_Map", size) != NamedSharedMemory::kOk ||
        !taken_.Create(name + "_Read", AEvent::ManualReset) ||
        !written_.Create(name + "_Write", AEvent::ManualReset)) {
        Close();
        return false;
    }
    stop_.Reset();
    capacity_ = static_cast<int>(size - 4);
    return true;
}

int IpcMailbox::Write(const unsigned char* bytes, int length) {
    if (!map_.IsOpen() || length <= 0 || length > capacity_ || !bytes)
        return 0;
    // An acknowledgement left over from a message withdrawn at its time-out
    // must not confirm this one.
    taken_.Reset();
    unsigned char* view = map_.Data();
    StoreLe32(view, static_cast<uint32_t>(length));
    std::memcpy(view + 4, bytes, static_cast<size_t>(length));
    std::atomic_thread_fence(std::memory_order_release);
    written_.Set();
    if (taken_.Wait(writeTimeoutMs_.load(), &stop_) == NamedEvent::kSignalled) {
        taken_.Reset();
        return length;
    }
    // Withdraws the message, so a reader arriving later does not find it announced.
    written_.Reset();
    return 0;
}

int IpcMailbox::Read(unsigned char* dest, int capacity) {
    if (!map_.IsOpen())
        return 0;
    if (written_.Wait(kInfinite, &stop_) != NamedEvent::kSignalled)
        return 0;
    // Reset before the acknowledgement: once taken_ is set the writer may announce its next
    // message, and a later reset would erase that.
    written_.Reset();
    std::atomic_thread_fence(std::memory_order_acquire);
    const unsigned char* view = map_.Data();
    // The length is read once: the writer cannot move it after the check.
    const uint32_t length = LoadLe32(view);
    if (length == 0 || length > static_cast<uint32_t>(capacity_)) {
        char text[256];
        std::snprintf(text, sizeof text, "[LumCore] Refused a message of %u bytes in share memory: %s\n",
                      length, name_.c_str());
        OutputDebugString(text);
        return 0;
    }
    // A message longer than capacity is cut, yet acknowledged as a whole: 100 bytes read into 60
    // return 60 and the rest is lost.
    const int n =
        capacity < static_cast<int>(length) ? (capacity < 0 ? 0 : capacity) : static_cast<int>(length);
    if (n > 0 && dest)
        std::memcpy(dest, view + 4, static_cast<size_t>(n));
    taken_.Set();
    return n;
}

void IpcMailbox::Close() {
    map_.Close();
    written_.Close();
    taken_.Close();
    capacity_ = 0;
}
