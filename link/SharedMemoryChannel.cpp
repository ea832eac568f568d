/*
 * Passes fixed-size blocks from one server to one client through a ring in named shared memory,
 * without copying the data. The server fills the block at the write index and publishes it by
 * moving that index; the client takes the block at the read index and frees it by moving that one,
 * so each index has a single writer once the channel is set up. Each side hands out one block at a
 * time and refuses another until the first is given back. Events only hint that the indexes may
 * have changed, so a woken reader looks at the ring again. Markers are taken before the shared
 * objects and given up after them.
 */
#include "SharedMemoryChannel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "ByteStream.h"
#include "DebugOutput.h"
#include "Time.h"

namespace {
constexpr size_t kOffBlockSize = 8;
constexpr size_t kOffBlockCount = 12;
constexpr size_t kOffReadIndex = 20;
constexpr size_t kOffWriteIndex = 28;
constexpr size_t kBlockOffNext = 4;
constexpr size_t kBlockOffPrevious = 8;
constexpr size_t kBlockOffLength = 20;
constexpr size_t kMaxMappingBytes = size_t{1} << 30;

// Gives atomic access to a header word that another process may be changing. The offset must be a
// multiple of 4. Block headers do not go through here, because their start need not be aligned: a
// block size of 10 puts block 1 at byte 32 + 34 = 66.
std::atomic_ref<uint32_t> HeaderWord(const NamedSharedMemory& view, size_t offset) {
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(view.Data() + offset));
}

// Changes only A to Z, independent of the locale, so both processes derive the same names; other
// bytes pass through unchanged.
std::string Lowered(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The comparison comes first because the unsigned subtraction would wrap to a huge wait once the
// deadline has passed.
int64_t RemainingMs(uint64_t deadline) {
    const uint64_t now = GetTickCount64();
    return now >= deadline ? 0 : static_cast<int64_t>(deadline - now);
}
} // namespace

const char* SharedMemoryError::what() const noexcept {
    switch (code_) {
    case OK:
        return "OK";
    case UnmatchedParameter:
        return "UnmatchedParameter";
    case MagicNumberIncorrect:
        return "MagicNumberIncorrect";
    case InvalidParameter:
        return "InvalidParameter";
    case OpenFailed:
        return "OpenFailed";
    case CreateFailed:
        return "CreateFailed";
    default:
        return "UnknownError";
    }
}

SharedMemoryNames DeriveSharedMemoryNames(const std::string& baseName) {
    SharedMemoryNames n;
    n.base = Lowered(baseName);
    n.mapping = n.base + "_MapV2";
    n.dataEvent = n.base + "_SignalV2";
    n.spaceEvent = n.base + "_AvailV2";
    n.mailrunSpaceEvent = n.base + "_MailrunAvailV2";
    n.serverMarker = n.base + "_V2MutexServer";
    n.clientMarker = n.base + "_V2MutexClient";
    return n;
}

// The sum is done in 64 bits, where the product of two int values cannot overflow before the limit
// is checked. For example, 4 blocks of 1000 bytes need 4 x 1024 + 32 = 4128 bytes.
size_t SharedMemoryMappingSize(int blockSize, int blockCount) {
    if (blockCount < 4 || blockSize <= 0)
        return 0;
    const uint64_t bytes = static_cast<uint64_t>(blockCount) *
                               (static_cast<uint64_t>(blockSize) + kSharedMemoryBlockHeaderSize) +
                           kSharedMemoryHeaderSize;
    return bytes > kMaxMappingBytes ? 0 : static_cast<size_t>(bytes);
}

// --- common parts ---

uint32_t SharedMemoryRing::LoadReadIndex() const {
    return HeaderWord(view_, kOffReadIndex).load(std::memory_order_acquire);
}

// The acquire pairs with the release in StoreWriteIndex: a client that sees the new index also
// sees the length and data written before it.
uint32_t SharedMemoryRing::LoadWriteIndex() const {
    return HeaderWord(view_, kOffWriteIndex).load(std::memory_order_acquire);
}

// The release keeps the client's reads of a block ahead of the moment the server can see that
// block as free.
void SharedMemoryRing::StoreReadIndex(uint32_t v) {
    HeaderWord(view_, kOffReadIndex).store(v, std::memory_order_release);
}

void SharedMemoryRing::StoreWriteIndex(uint32_t v) {
    HeaderWord(view_, kOffWriteIndex).store(v, std::memory_order_release);
}

void SharedMemoryRing::SetSpaceEvents() {
    spaceEvent_.Set();
    mailrunSpaceEvent_.Set();
}

// Zeroing the sizes goes with closing the view; the other methods test the view before they
// compute a block address. The markers belong to the derived classes, which close them after this
// call.
void SharedMemoryRing::CloseObjects() {
    view_.Close();
    dataEvent_.Close();
    spaceEvent_.Close();
    mailrunSpaceEvent_.Close();
    blockSize_ = 0;
    blockCount_ = 0;
    stride_ = 0;
}

// --- server ---

SharedMemoryServer::~SharedMemoryServer() {
    Close();
}

// The old channel is closed before the new sizes are checked, so a call with bad sizes also ends a
// channel that was running.
void SharedMemoryServer::Create(const std::string& baseName, int blockSize, int blockCount) {
    Close();
    names_ = DeriveSharedMemoryNames(baseName);
    const size_t bytes = SharedMemoryMappingSize(blockSize, blockCount);
    if (bytes == 0)
        throw SharedMemoryError(SharedMemoryError::InvalidParameter);
    // The marker comes before the mapping is touched, since the steps below clear and rebuild it:
    // a second server must be turned away before it can wipe a ring in use.
    const NamedMarker::Status marker = serverMarker_.Create(names_.serverMarker);
    if (marker != NamedMarker::kCreated)
        throw SharedMemoryError(marker == NamedMarker::kExists ? SharedMemoryError::OpenFailed
                                                               : SharedMemoryError::CreateFailed);
    // Always throws, so the code after a call to it runs only when the step succeeded.
    auto fail = [this](int code) {
        Close();
        throw SharedMemoryError(code);
    };
    if (!dataEvent_.Create(names_.dataEvent, AEvent::AutoReset) ||
        !spaceEvent_.Create(names_.spaceEvent, AEvent::AutoReset) ||
        !mailrunSpaceEvent_.Create(names_.mailrunSpaceEvent, AEvent::AutoReset))
        fail(SharedMemoryError::CreateFailed);
    bool created = false;
    const NamedSharedMemory::Status status = view_.Create(names_.mapping, bytes, &created);
    if (status == NamedSharedMemory::kMapFailed || status == NamedSharedMemory::kTooSmall)
        fail(SharedMemoryError::UnknownError);
    if (status != NamedSharedMemory::kOk)
        fail(SharedMemoryError::CreateFailed);

    // Block() multiplies by the stride, so these must be set before the loop that lays out the
    // blocks.
    blockSize_ = static_cast<uint32_t>(blockSize);
    blockCount_ = static_cast<uint32_t>(blockCount);
    stride_ = blockSize_ + kSharedMemoryBlockHeaderSize;
    unsigned char* base = view_.Data();
    // A new mapping is zero already; one a client still holds is cleared.
    if (!created)
        std::memset(base, 0, bytes);
    // Links the blocks in a circle. With 4 blocks, block 0 gets next 1 and previous 3, and block 3
    // gets next 0. Adding the count before subtracting 1 keeps the unsigned value from wrapping at
    // block 0.
    for (uint32_t i = 0; i < blockCount_; ++i) {
        unsigned char* b = Block(i);
        StoreLe32(b, blockSize_);
        StoreLe32(b + kBlockOffNext, (i + 1) % blockCount_);
        StoreLe32(b + kBlockOffPrevious, (i + blockCount_ - 1) % blockCount_);
    }
    StoreLe32(base + kOffBlockSize, blockSize_);
    StoreLe32(base + kOffBlockCount, blockCount_);
    // The magic goes in last: a client that sees it sees the whole layout.
    HeaderWord(view_, 0).store(kSharedMemoryMagic, std::memory_order_release);
}

SharedMemoryBlock* SharedMemoryServer::AcquireBlock() {
    if (!view_.IsOpen())
        return nullptr;
    int expected = 0;
    // Claims the single writer slot. It stays claimed after a successful return, until CommitBlock
    // succeeds or Close runs.
    if (!writerBusy_.compare_exchange_strong(expected, 1))
        return nullptr;
    const uint32_t n = blockCount_;
    const uint32_t w = LoadWriteIndex();
    const uint32_t r = LoadReadIndex();
    // The read index is the client's: one outside the ring is never followed.
    if (w >= n || r >= n || (w + 1) % n == r) {
        writerBusy_.store(0);
        return nullptr;
    }
    // The length starts at 0, so a caller that commits without setting it publishes an empty
    // block. The data pointer leads into the mapping and is dead after Close.
    held_.index = w;
    held_.data = Block(w) + kSharedMemoryBlockHeaderSize;
    held_.length = 0;
    return &held_;
}

bool SharedMemoryServer::CommitBlock(SharedMemoryBlock* block) {
    if (!view_.IsOpen() || block != &held_ || writerBusy_.load() == 0 || block->length > blockSize_)
        return false;
    const uint32_t n = blockCount_;
    const uint32_t w = held_.index;
    // The length must be in place before the write index moves, because from then on the client
    // may read the block.
    StoreLe32(Block(w) + kBlockOffLength, block->length);
    const uint32_t next = (w + 1) % n;
    StoreWriteIndex(next);
    // With 4 blocks and read index 0, filling block 0 finds w == r, so the ring was empty; filling
    // block 2 makes next 3, and (3 + 1) % 4 == 0 means it is now full. Commits in between set no
    // event.
    const uint32_t r = LoadReadIndex();
    // Wake the client at the two transitions it may be sleeping through.
    if ((next + 1) % n == r || w == r)
        dataEvent_.Set();
    writerBusy_.store(0);
    return true;
}

void SharedMemoryServer::Close() {
    CloseObjects();
    serverMarker_.Close();
    writerBusy_.store(0);
}

// --- client ---

SharedMemoryClientImpl::SharedMemoryClientImpl(const std::string& baseName, int blockSize, int blockCount) {
    OutputDebugString("Logging SharedMemoryClientImpl starts...");
    if (blockCount < 4 || blockSize <= 0) {
        OutputDebugString("if(queueSize < 4 || blockSize <= 0)...");
        throw SharedMemoryError(SharedMemoryError::InvalidParameter);
    }
    // Catches what the test above lets through: sizes that are valid one by one but give a mapping
    // over the limit.
    const size_t bytes = SharedMemoryMappingSize(blockSize, blockCount);
    if (bytes == 0)
        throw SharedMemoryError(SharedMemoryError::InvalidParameter);
    names_ = DeriveSharedMemoryNames(baseName);
    char text[512];
    const NamedMarker::Status marker = clientMarker_.Create(names_.clientMarker);
    if (marker == NamedMarker::kExists) {
        std::snprintf(text, sizeof text, "The MUTEX exists %s...(SharedMemoryError::OpenFailed)",
                      names_.clientMarker.c_str());
        OutputDebugString(text);
    }
    if (marker != NamedMarker::kCreated)
        throw SharedMemoryError(SharedMemoryError::OpenFailed);
    // From here on failures go through Fail, because the destructor does not run when a
    // constructor throws.
    if (!dataEvent_.Create(names_.dataEvent, AEvent::AutoReset) ||
        !spaceEvent_.Create(names_.spaceEvent, AEvent::AutoReset) ||
        !mailrunSpaceEvent_.Create(names_.mailrunSpaceEvent, AEvent::AutoReset))
        Fail(SharedMemoryError::OpenFailed);
    NamedSharedMemory::Status status = view_.Open(names_.mapping, bytes);
    // A mapping smaller than this layout: its header tells whether it is
    // another layout, and the whole of it is never mapped.
    const bool tooSmall = status == NamedSharedMemory::kTooSmall;
    // Mapping just the header lets the checks below give the more exact error, wrong magic or
    // different sizes, before the size failure itself is reported.
    if (tooSmall)
        status = view_.Open(names_.mapping, kSharedMemoryHeaderSize);
    if (status == NamedSharedMemory::kTooSmall || status == NamedSharedMemory::kMapFailed) {
        std::snprintf(text, sizeof text, "MapViewOfFile fails... %d", view_.LastError());
        OutputDebugString(text);
        Fail(SharedMemoryError::UnknownError);
    }
    if (status != NamedSharedMemory::kOk) {
        std::snprintf(text, sizeof text, "OpenFileMappingA fails... %d",
                      status == NamedSharedMemory::kNotFound ? ENOENT : view_.LastError());
        OutputDebugString(text);
        Fail(SharedMemoryError::OpenFailed);
    }
    const unsigned char* base = view_.Data();
    // The magic is read before the sizes: the acquire guarantees that the layout written before it
    // is visible too.
    if (HeaderWord(view_, 0).load(std::memory_order_acquire) != kSharedMemoryMagic)
        Fail(SharedMemoryError::MagicNumberIncorrect);
    if (LoadLe32(base + kOffBlockCount) != static_cast<uint32_t>(blockCount) ||
        LoadLe32(base + kOffBlockSize) != static_cast<uint32_t>(blockSize))
        Fail(SharedMemoryError::UnmatchedParameter);
    // The header matches the requested layout but the mapping cannot hold it, so no block may be
    // addressed.
    if (tooSmall) {
        OutputDebugString("MapViewOfFile fails... 22");
        Fail(SharedMemoryError::UnknownError);
    }
    blockSize_ = static_cast<uint32_t>(blockSize);
    blockCount_ = static_cast<uint32_t>(blockCount);
    stride_ = blockSize_ + kSharedMemoryBlockHeaderSize;
    // Rewrites only the size word of each block. The links stay as the server wrote them, and Read
    // checks them before taking a block.
    for (uint32_t i = 0; i < blockCount_; ++i)
        StoreLe32(Block(i), blockSize_);
}

SharedMemoryClientImpl::~SharedMemoryClientImpl() {
    Close();
}

void SharedMemoryClientImpl::Fail(int code) {
    CloseObjects();
    clientMarker_.Close();
    throw SharedMemoryError(code);
}

// The index must already be known to lie inside the ring, since the block address is computed from
// it unchecked.
bool SharedMemoryClientImpl::ValidBlockLinks(uint32_t i) const {
    const unsigned char* b = Block(i);
    const uint32_t n = blockCount_;
    return LoadLe32(b + kBlockOffNext) == (i + 1) % n && LoadLe32(b + kBlockOffPrevious) == (i + n - 1) % n;
}

// Moves past a block, whether it was consumed or skipped. With 4 blocks, leaving block 2 while the
// write index is 3 empties the ring; leaving block 0 while it is 3 frees the first slot of a full
// ring. Both cases set the space events.
void SharedMemoryClientImpl::Advance(uint32_t index) {
    const uint32_t n = blockCount_;
    const uint32_t next = (index + 1) % n;
    const uint32_t previous = (index + n - 1) % n;
    StoreReadIndex(next);
    const uint32_t w = LoadWriteIndex();
    // Tell the server at the transitions it may be waiting for.
    if (next == w)
        SetSpaceEvents();
    if (w == previous)
        SetSpaceEvents();
}

const SharedMemoryBlock* SharedMemoryClientImpl::Read(int64_t timeoutMs) {
    if (closing_.load() || !view_.IsOpen())
        return nullptr;
    int expected = 0;
    // A successful return leaves this flag set, which keeps a second Read out until Release has
    // moved the read index.
    if (!readerBusy_.compare_exchange_strong(expected, 1))
        return nullptr;
    // Counted before closing_ is tested in the loop, so Close either sees this reader and waits,
    // or the reader sees closing_ and leaves the view alone.
    insideRead_.fetch_add(1);
    const uint64_t deadline = timeoutMs < 0 ? 0 : GetTickCount64() + static_cast<uint64_t>(timeoutMs);
    const uint32_t n = blockCount_;
    while (!closing_.load()) {
        const uint32_t r = LoadReadIndex();
        const uint32_t w = LoadWriteIndex();
        // Indexes outside the ring or a block with broken links: nothing to take.
        if (r < n && w < n && r != w && ValidBlockLinks(r)) {
            const uint32_t length = LoadLe32(Block(r) + kBlockOffLength);
            if (length <= blockSize_) {
                held_.index = r;
                held_.data = Block(r) + kSharedMemoryBlockHeaderSize;
                held_.length = length;
                insideRead_.fetch_sub(1);
                return &held_;
            }
            char text[256];
            std::snprintf(text, sizeof text,
                          "[LumCore] Shared memory %s: block %u skipped, data length %u above %u\n",
                          names_.base.c_str(), r, length, blockSize_);
            OutputDebugString(text);
            Advance(r);
            continue;
        }
        // The ring is examined before any wait, so a block that is ready is returned even with a
        // time-out of 0. A signal may belong to blocks already taken, hence the fresh look after
        // each one. The remaining time is recomputed, so repeated signals do not extend the total
        // wait.
        const NamedEvent::WaitResult result =
            dataEvent_.Wait(timeoutMs < 0 ? kInfinite : RemainingMs(deadline), &stop_);
        if (result == NamedEvent::kSignalled)
            continue;
        if (result == NamedEvent::kTimedOut)
            SetSpaceEvents();
        break;
    }
    insideRead_.fetch_sub(1);
    readerBusy_.store(0);
    return nullptr;
}

void SharedMemoryClientImpl::Release(const SharedMemoryBlock* block) {
    if (!view_.IsOpen() || block != &held_ || readerBusy_.load() == 0)
        return;
    // The index moves before the flag is cleared; otherwise another Read could take the same block
    // again.
    Advance(held_.index);
    readerBusy_.store(0);
}

void SharedMemoryClientImpl::Close() {
    // Set before the stop signal, so a woken reader finds it true. It is never reset: a closed
    // client stays closed, and Open on the owner builds a new one. A block already handed out is
    // not waited for, so its data must not be used once this is called.
    closing_.store(true);
    stop_.Set();
    // A Read that is waiting leaves promptly; the view goes only after it has.
    while (insideRead_.load() > 0)
        std::this_thread::yield();
    CloseObjects();
    clientMarker_.Close();
}

// --- owner of one client ---

SharedMemoryClient::~SharedMemoryClient() {
    Close();
}

int SharedMemoryClient::Open(const std::string& baseName, int blockSize, int blockCount) {
    held_ = nullptr;
    // The old client must be gone first, because its marker would make the new one fail when the
    // base name is the same. If the constructor throws, impl_ simply stays null.
    impl_.reset();
    impl_ = std::make_unique<SharedMemoryClientImpl>(baseName, blockSize, blockCount);
    return 0;
}

// Refuses while a block is held, so the pointer returned earlier stays valid until Release or
// Close. The length pointer may be null.
const unsigned char* SharedMemoryClient::Read(int64_t timeoutMs, uint32_t* length) {
    if (!impl_ || held_)
        return nullptr;
    const SharedMemoryBlock* block = impl_->Read(timeoutMs);
    if (!block)
        return nullptr;
    held_ = block;
    if (length)
        *length = block->length;
    return block->data;
}

// Does nothing when no block is held, so it can be called after a Read that returned null.
void SharedMemoryClient::Release() {
    if (held_ && impl_)
        impl_->Release(held_);
    held_ = nullptr;
}

void SharedMemoryClient::Interrupt() {
    if (impl_)
        impl_->Interrupt();
}

// Closes the client without destroying it, so a Read waiting in another thread can still return
// from a living object, and later Reads return null.
void SharedMemoryClient::Close() {
    if (impl_)
        impl_->Close();
    held_ = nullptr;
}
