/*
 * Checks the byte format of sync records and the switch that passes them between a frame and a
 * hub. Record tests write a token with BuildBuffer, compare the bytes and read them back with
 * ParseBuffer. Switch tests attach a recording owner, which receives what Send and OnHubData let
 * through. Hub tests start a PeerListener in a temporary folder and hand that folder to the switch
 * through SetHubOptions before Register. Send reaches the hub only between Register and
 * Unregister, while the owner gets the record in either state.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "CSyncSwitch.h"
#include "PeerListener.h"
#include "PeerTransport.h"
#include "TempDir.h"

namespace {

std::vector<uint8_t> Hex(std::initializer_list<int> bytes) {
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> Build(const SyncToken_Struct& token) {
    // The 0xEE filling makes a byte that BuildBuffer counts but does not write show up in a
    // comparison, where zeros could pass for data.
    std::vector<uint8_t> buffer(CSyncSwitch::kBufferBytes, 0xEE);
    size_t length = 0;
    CSyncSwitch::BuildBuffer(token, length, buffer.data());
    buffer.resize(length);
    return buffer;
}

SyncToken_Struct Parse(const std::vector<uint8_t>& record) {
    SyncToken_Struct token;
    CSyncSwitch::ParseBuffer(token, record.size(), record.data());
    return token;
}

// Insert keeps the first value of a type, so a type listed twice counts once. The header defaults
// to 1, the version that stands in bytes 4 to 7 of a record.
SyncToken_Struct Token(std::initializer_list<std::pair<int32_t, uint64_t>> items, int32_t header = 1) {
    SyncToken_Struct token;
    token.header = header;
    for (const auto& [type, value] : items)
        token.Insert(type, value);
    return token;
}

TEST(SyncRecord, TokenOfItems256SerialisesToTheFortyBytes) {
    // Items go in as 6, 2, 5 and come out as 2, 5, 6, because the token keeps them in a map
    // ordered by type. The byte before an item counts the 4 type bytes plus the value: 4 + 4 = 8
    // for types 2 and 6, 4 + 8 = 12 for type 5. Numbers are little-endian. The total is 9 + 9 + 13
    // + 9 = 40 bytes.
    const SyncToken_Struct token = Token({{6, 0x000003E8}, {2, 0x11223344}, {5, 0x0123456789ABCDEFull}});
    const std::vector<uint8_t> expected = Hex({
        0x53, 0x59, 0x4E, 0x43, 0x01, 0x00, 0x00, 0x00, 0x03,             // "SYNC", version 1, count 3
        0x08, 0x02, 0x00, 0x00, 0x00, 0x44, 0x33, 0x22, 0x11,             // index
        0x0C, 0x05, 0x00, 0x00, 0x00, 0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01, // local time
        0x08, 0x06, 0x00, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00,             // stamp
    });
    const std::vector<uint8_t> record = Build(token);
    EXPECT_EQ(record, expected);
    EXPECT_EQ(Parse(record), token);
}

TEST(SyncRecord, FirstValueKeptAndUnwrittenTypesStillCounted) {
    SyncToken_Struct token = Token({{2, 7}});
    token.Insert(2, 9); // the first value stays
    token.Insert(0, 1);
    token.Insert(13, 1);
    token.Insert(9, 0xAABBCCDD00112233ull);
    const std::vector<uint8_t> record = Build(token);
    // Header with count, then type 2 with a 4-byte value and type 9 with an 8-byte one. Types 0
    // and 13 take no bytes, yet the count below includes them, so a reader cannot expect as many
    // items as the count says.
    EXPECT_EQ(record.size(), 9u + 9u + 13u);
    EXPECT_EQ(record[8], 4); // every item of the token
    EXPECT_EQ(Parse(record), Token({{2, 7}, {9, 0xAABBCCDD00112233ull}}));
}

TEST(SyncRecord, NothingWrittenPastTheBuffer) {
    SyncToken_Struct token;
    for (int i = 0; i < 300; ++i)
        token.Insert(1 + i % 12, 1);     // few types: the map keeps 12 items
    // Sixteen guard bytes lie behind the size BuildBuffer may use; a write past the limit would
    // change their 0xEE.
    std::vector<uint8_t> buffer(CSyncSwitch::kBufferBytes + 16, 0xEE);
    size_t length = 0;
    CSyncSwitch::BuildBuffer(token, length, buffer.data());
    EXPECT_LE(length, CSyncSwitch::kBufferBytes);
    for (size_t i = CSyncSwitch::kBufferBytes; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 0xEE);
}

// The header and items are what the parser should leave in the token. A record it rejects leaves
// header 0 and no items.
struct ParseCase {
    const char* name;
    std::vector<uint8_t> record;
    int32_t header;
    std::vector<std::pair<int32_t, uint64_t>> items;
};

// The length byte L leads from one item to the next, so an item with an unusable L or type can be
// stepped over. In the "L = 2" case the bytes 2, 9, 9 are passed and reading resumes at the 8. An
// item that does not fit in the record ends the parse, and the items read before it stay in the
// token.
TEST(SyncRecord, HostileAndTruncatedRecords) {
    const std::vector<uint8_t> head = Hex({0x53, 0x59, 0x4E, 0x43, 0x01, 0, 0, 0});
    // The count is set apart from the items, so a case can claim more of them than its bytes hold.
    const auto with = [&](int count, std::initializer_list<int> items) {
        std::vector<uint8_t> r = head;
        r.push_back(static_cast<uint8_t>(count));
        r.insert(r.end(), items.begin(), items.end());
        return r;
    };
    const std::vector<ParseCase> cases = {
        {"wrong magic", Hex({0x53, 0x59, 0x4E, 0x44, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0, 1, 0, 0, 0}), 0, {}},
        {"version 2 parses, the hub check refuses it", Hex({0x53, 0x59, 0x4E, 0x43, 2, 0, 0, 0, 0}), 2, {}},
        {"8-byte record", head, 0, {}},
        {"empty record", {}, 0, {}},
        {"count 200 with two items", with(200, {8, 2, 0, 0, 0, 5, 0, 0, 0, 8, 3, 0, 0, 0, 6, 0, 0, 0}), 1,
         {{2, 5}, {3, 6}}},
        {"L = 2 skipped", with(2, {2, 9, 9, 8, 2, 0, 0, 0, 5, 0, 0, 0}), 1, {{2, 5}}},
        {"L = 200 runs past the end", with(2, {8, 2, 0, 0, 0, 5, 0, 0, 0, 200, 3, 0, 0, 0}), 1, {{2, 5}}},
        {"type 0 and 17 skipped", with(3, {8, 0, 0, 0, 0, 1, 0, 0, 0, 8, 17, 0, 0, 0, 1, 0, 0, 0, 8, 16, 0, 0, 0, 4, 0, 0, 0}),
         1, {{16, 4}}},
        {"item crossing the end", with(2, {8, 2, 0, 0, 0, 5, 0, 0, 0, 12, 5, 0, 0, 0, 1, 2, 3}), 1, {{2, 5}}},
        {"L = 4 carries no value", with(1, {4, 3, 0, 0, 0}), 1, {{3, 0}}},
        {"a value beyond 8 bytes is cut", with(1, {14, 5, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9}), 1,
         {{5, 0x0807060504030201ull}}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SyncToken_Struct token = Parse(c.record);
        EXPECT_EQ(token.header, c.header);
        EXPECT_EQ(token.items, (std::map<int32_t, uint64_t>(c.items.begin(), c.items.end())));
    }
}

TEST(SyncRecord, NothingReadBeyondTheBufferSize) {
    // Four long items of type 7 fill the record up to byte 1018; the item
    // after them crosses byte 1024 and is not taken, however long the record.
    std::vector<uint8_t> record = Hex({0x53, 0x59, 0x4E, 0x43, 1, 0, 0, 0, 6});
    // Each pass adds 1 + L bytes, and the 4 type bytes are part of L, hence the "- 4" in the
    // resize. That makes 9 + 3 * 256 + 241 = 1018. The next item would fill bytes 1018 to 1026 and
    // so cross 1024.
    for (int l : {255, 255, 255, 240}) {
        record.push_back(static_cast<uint8_t>(l));
        const std::vector<uint8_t> type = Hex({7, 0, 0, 0});
        record.insert(record.end(), type.begin(), type.end());
        record.resize(record.size() + static_cast<size_t>(l) - 4, 0);
    }
    ASSERT_EQ(record.size(), 1018u);
    const std::vector<uint8_t> item = Hex({8, 3, 0, 0, 0, 1, 0, 0, 0});
    record.insert(record.end(), item.begin(), item.end());
    record.resize(2000, 0);
    const SyncToken_Struct token = Parse(record);
    EXPECT_TRUE(token.Has(7));
    EXPECT_FALSE(token.Has(3));
}

// ------------------------------------------------------------------ switch

struct RecordingOwner : SyncRecordOwner {
    std::vector<std::vector<uint8_t>> records;
    int answer = 1;
    std::function<void(const std::vector<uint8_t>&)> onRecord;
    int OnSyncRecord(size_t length, const uint8_t* record) override {
        records.emplace_back(record, record + length);
        if (onRecord)
            onRecord(records.back());
        return answer;
    }
};

// OnHubData is stricter than ParseBuffer: version 2 parses, but is refused here. A refused record
// gives 0, one message and no call to the owner. An accepted one reaches the owner byte for byte,
// and the owner's answer is returned.
TEST(SyncSwitch, OnHubDataChecksTheHeader) {
    struct Case {
        const char* name;
        std::vector<uint8_t> record;
        const char* message; // null: delivered
    };
    const std::vector<uint8_t> good = Build(Token({{1, 4}}));
    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 'X';
    std::vector<uint8_t> newer = good;
    newer[4] = 2;
    const std::vector<Case> cases = {
        {"good", good, nullptr},
        {"wrong magic", badMagic, CSyncSwitch::kWrongHeaderText},
        {"newer version", newer, CSyncSwitch::kNewerVersionText},
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 8),
         CSyncSwitch::kWrongHeaderText},
        {"empty", {}, CSyncSwitch::kWrongHeaderText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSyncSwitch sync;
        RecordingOwner owner;
        std::vector<std::string> shown;
        CSyncSwitch::HubOptions options;
        options.showMessage = [&](const std::string& text) { shown.push_back(text); };
        sync.SetHubOptions(options);
        sync.SetOwner(&owner);
        const int result = sync.OnHubData(c.record.size(), c.record.data());
        if (c.message) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(owner.records.empty());
            EXPECT_EQ(shown, std::vector<std::string>{c.message});
        } else {
            EXPECT_EQ(result, 1);
            ASSERT_EQ(owner.records.size(), 1u);
            EXPECT_EQ(owner.records[0], c.record); // unchanged
            EXPECT_TRUE(shown.empty());
        }
    }
}

TEST(SyncSwitch, SendWithoutHubGoesToTheFrameOnly) {
    CSyncSwitch sync;
    EXPECT_EQ(sync.Send(Token({{2, 1}})), 0); // no owner yet: nowhere
    RecordingOwner owner;
    // A 7 cannot be mistaken for a fixed success value, so the check below proves that Send
    // returns the owner's own answer.
    owner.answer = 7;
    sync.SetOwner(&owner);
    EXPECT_EQ(sync.Send(Token({{2, 1}})), 7);
    ASSERT_EQ(owner.records.size(), 1u);
    EXPECT_EQ(Parse(owner.records[0]), Token({{2, 1}}));
    // Without a registration, sending to the hub directly reports 0 and there is nothing to
    // unregister.
    EXPECT_EQ(sync.SendToHub(owner.records[0].size(), owner.records[0].data()), 0u);
    EXPECT_FALSE(sync.Unregister());
}

// A stand-in hub: a peer "MeridianClassName" in a private runtime folder.
struct TestHub {
    explicit TestHub(const std::string& folder, std::function<bool(int, uint32_t*)> uid = {}) {
        PeerListenerOptions options;
        options.folder = folder;
        options.peerUid = std::move(uid);
        // The listener is created after the members its callback uses. As the last member it is
        // also destroyed first, while the mutex, the records and forward still exist. Keep it
        // last.
        listener = std::make_unique<PeerListener>(
            CSyncSwitch::kHubClassName,
            [this](uint32_t dwData, const std::vector<uint8_t>& data) {
                // The lock is held while forward runs, so forward must not call Records():
                // std::mutex is not recursive and the call would deadlock.
                std::lock_guard<std::mutex> lock(mutex);
                records.push_back(PeerRecord{dwData, data});
                // Registrations and unregistrations are recorded but not passed on, since their
                // dwData differs from kHubRecord.
                if (forward && dwData == CSyncSwitch::kHubRecord)
                    forward(data);
                return 1u;
            },
            options);
    }
    // Returns a copy made under the lock, so a test can walk through it while the listener goes on
    // adding records.
    std::vector<PeerRecord> Records() {
        std::lock_guard<std::mutex> lock(mutex);
        return records;
    }
    std::mutex mutex;
    std::vector<PeerRecord> records;
    std::function<void(const std::vector<uint8_t>&)> forward;
    std::unique_ptr<PeerListener> listener;
};

TEST(SyncHub, RegisterSendAndUnregister) {
    TempDir folder;
    TestHub hub(folder.Path());
    ASSERT_TRUE(hub.listener->IsListening()) << hub.listener->Error();
    CSyncSwitch sync;
    CSyncSwitch::HubOptions options;
    options.folder = folder.Path();
    sync.SetHubOptions(options);
    RecordingOwner owner;
    sync.SetOwner(&owner);

    std::tm t{};
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    // std::tm counts years from 1900 and months from 0, so tm_mon 2 is March. Single digits are
    // padded in the name: 9:5:7 becomes 09:05:07.
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 1;
    const std::string name = HubRegistrationName(t);
    EXPECT_EQ(name, "09:05:07 2024/03/01");
    ASSERT_TRUE(sync.Register(name));
    EXPECT_TRUE(sync.IsRegistered());
    EXPECT_EQ(sync.Send(Token({{3, 12}})), 1); // the hub's answer
    ASSERT_TRUE(sync.Unregister());
    EXPECT_FALSE(sync.IsRegistered());
    EXPECT_EQ(sync.Send(Token({{3, 13}})), 1); // the frame's answer, nothing to the hub

    const std::vector<PeerRecord> got = hub.Records();
    // The hub sees a registration (101), one record (103) and an unregistration (102), in that
    // order. The second Send adds nothing here because it comes after Unregister.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].dwData, 101u);
    ASSERT_EQ(got[0].data.size(), 512u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got[0].data.data())), name);
    // The registration is a block of fixed size. The name takes 19 of the 512 bytes and the other
    // 493 must be zero, which also ends the string read above.
    EXPECT_TRUE(std::all_of(got[0].data.begin() + static_cast<long>(name.size()), got[0].data.end(),
                            [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(got[1].dwData, 103u);
    EXPECT_EQ(got[1].data, owner.records[0]);
    EXPECT_EQ(got[2].dwData, 102u);
    EXPECT_TRUE(got[2].data.empty());
    // The owner got both tokens, the one sent while registered as well as the one after.
    EXPECT_EQ(owner.records.size(), 2u);
}

TEST(SyncHub, RegisterFailsWithoutHub) {
    TempDir folder;
    CSyncSwitch sync;
    CSyncSwitch::HubOptions options;
    options.folder = folder.Path();
    sync.SetHubOptions(options);
    // No listener runs in this fresh folder, so Register finds no hub. The switch stays
    // unregistered and names no socket.
    EXPECT_FALSE(sync.Register("x"));
    EXPECT_FALSE(sync.IsRegistered());
    EXPECT_TRUE(sync.HubSocket().empty());
}

TEST(SyncHub, HubOfAnotherUserIsRefused) {
    TempDir folder;
    TestHub hub(folder.Path());
    ASSERT_TRUE(hub.listener->IsListening());
    CSyncSwitch sync;
    CSyncSwitch::HubOptions options;
    options.folder = folder.Path();
    options.peerUid = [](int, uint32_t* uid) {
        *uid = static_cast<uint32_t>(geteuid()) + 1;
        return true;
    };
    sync.SetHubOptions(options);
    EXPECT_FALSE(sync.Register("x"));
    // The user is checked before anything is sent, so the hub has not even seen the registration.
    EXPECT_TRUE(hub.Records().empty());
}

// Two programs on one hub: a record of A reaches B's views once; B's views
// moving by it send nothing back, so nothing goes round.
TEST(SyncHub, NoLoopBetweenTwoPrograms) {
    TempDir folder;
    TestHub hub(folder.Path());
    CSyncSwitch a;
    CSyncSwitch b;
    CSyncSwitch::HubOptions options;
    options.folder = folder.Path();
    a.SetHubOptions(options);
    b.SetHubOptions(options);

    // Each program's views: a receiver that, as the views do, sends its own
    // token only for a move the user made, never while following one.
    struct Program : SyncRecordOwner {
        CSyncSwitch* sync = nullptr;
        bool following = false;
        int moves = 0;
        int OnSyncRecord(size_t length, const uint8_t* record) override {
            SyncToken_Struct token;
            CSyncSwitch::ParseBuffer(token, length, record);
            // A record that comes in while the program is following is answered with 1 but not
            // counted as a move.
            if (following)
                return 1;
            following = true;
            ++moves;
            following = false;
            return 1;
        }
    } programA, programB;
    programA.sync = &a;
    programB.sync = &b;
    a.SetOwner(&programA);
    b.SetOwner(&programB);
    // The hub forwards a record to the other program (its remote-control
    // socket delivers dwData 103 to OnHubData).
    std::mutex bMutex;
    // Must be set before the programs register, as the hub's callback reads it. The lock covers
    // B's handling of the record, and the test takes the same lock before it reads programB.moves.
    hub.forward = [&](const std::vector<uint8_t>& data) {
        std::lock_guard<std::mutex> lock(bMutex);
        b.OnHubData(data.size(), data.data());
    };
    ASSERT_TRUE(a.Register("A"));
    ASSERT_TRUE(b.Register("B"));
    programA.following = true; // A's own view sends: its own record does not move it
    a.Send(Token({{1, 99}}));
    programA.following = false;
    const std::vector<PeerRecord> got = hub.Records();
    int sync = 0;
    // Adds 1 for a record with dwData 103 and 0 for the two registrations. A total of 1 means that
    // B sent no record of its own after following A's.
    for (const PeerRecord& r : got)
        sync += r.dwData == 103;
    EXPECT_EQ(sync, 1);
    EXPECT_EQ(programA.moves, 0);
    std::lock_guard<std::mutex> lock(bMutex);
    EXPECT_EQ(programB.moves, 1);
}

} // namespace
