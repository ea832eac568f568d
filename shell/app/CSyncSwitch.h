#pragma once
// The application's one synchronisation switch: a view's sync token becomes
// a "SYNC" record, which the main frame distributes to every open view at
// once (UM_SYNC_RECORD) and which, while the application is registered with
// the synchronisation hub, also goes to the hub for the other programs.
// Records from the hub come back through the main window's remote-control
// socket (dwData 103) to OnHubData.
//
// "SYNC" record, little-endian, at most the 1024 bytes of the buffer:
//   0  u32 magic 0x434E5953 ("SYNC")     4  i32 version (the token's header)
//   8  u8  item count (low 8 bits)        9  the items in ascending type order,
//   each u8 L (bytes that follow), i32 type, then u32 value, or for types 5
//   and 9 the u64 value (low word first): L is 8 or 12. Types outside 1..12
//   are not written; the count still counts them.
//
// The hub is a peer of this user in the runtime folder found by its class
// "MeridianClassName" (PeerTransport.h), spoken to with copy-data records:
//   101 register (the 512-byte block holding the name), 102 unregister (no
//   payload), 103 a record. The hub knows the sender by the connection's
//   peer credentials: this program's titled remote-control socket is named
//   after its process id ("LumbrixClassName@<pid>"), where the hub answers.
// A hub of another user is refused before a byte is written.
//
// User-interface thread only.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "TraceSyncToken.h"

// The main frame as the switch reaches it (the owner window).
class SyncRecordOwner {
public:
    // UM_SYNC_RECORD: runs the distribution to completion; 0 without a document.
    virtual int OnSyncRecord(size_t length, const uint8_t* record) = 0;

protected:
    ~SyncRecordOwner() = default;
};

class CSyncSwitch : public TraceSyncSender {
public:
    static constexpr uint32_t UM_SYNC_RECORD = 1027;
    static constexpr const char* kHubClassName = "MeridianClassName";
    static constexpr uint32_t kHubRegister = 101;
    static constexpr uint32_t kHubUnregister = 102;
    static constexpr uint32_t kHubRecord = 103;
    static constexpr uint32_t kMagic = 0x434E5953;
    static constexpr int32_t kVersion = 1;
    static constexpr size_t kBufferBytes = 1024;
    static constexpr size_t kHeaderBytes = 9;
    static constexpr size_t kNameBlockBytes = 512;
    static constexpr const char* kWrongHeaderText = "Got a sync structure with wrong header.";
    static constexpr const char* kNewerVersionText = "Got a sync structure with newer version.";
    static constexpr const char* kRegisterFailedText = "Failed to register.";
    static constexpr const char* kUnregisterFailedText = "Failed to deregister.";

    // How the hub is reached; the defaults serve the program.
    struct HubOptions {
        std::string folder;  // where peers are looked up ("" the runtime folder)
        int timeoutMs = 1000; // one record and its answer
        std::function<bool(int fd, uint32_t* uid)> peerUid; // SO_PEERCRED when empty
        // The notices of OnHubData (none when empty). The hub's peer waits
        // for the answer meanwhile: this returns at once and shows one notice
        // at a time (SingleNotice).
        std::function<void(const std::string& text)> showMessage;
    };

    CSyncSwitch();
    ~CSyncSwitch() override;
    CSyncSwitch(const CSyncSwitch&) = delete;
    CSyncSwitch& operator=(const CSyncSwitch&) = delete;

    void SetHubOptions(HubOptions options) { hubOptions_ = std::move(options); }
    // The frame or null (local records then go nowhere).
    void SetOwner(SyncRecordOwner* owner) { m_hWndOwner = owner; }
    // Registers under name (at most 511 bytes kept); false when no hub runs
    // or it does not take the record.
    bool Register(const std::string& name);
    // False when no hub is known; otherwise the hub is told, then forgotten.
    bool Unregister();
    bool IsRegistered() const { return m_bRegistered; }
    const std::string& HubSocket() const { return m_hWndHub; }

    // Writes the record of token into buffer (kBufferBytes) and its length.
    static void BuildBuffer(const SyncToken_Struct& token, size_t& length, uint8_t* buffer);
    // Fills token from a received record, on a private copy, never reading
    // past length nor the buffer's size: a wrong magic or a record shorter
    // than the header gives an empty token (header 0).
    static void ParseBuffer(SyncToken_Struct& token, size_t length, const uint8_t* buffer);

    int SendLocal(size_t length, const uint8_t* buffer);
    // 0 while no hub is known or it cannot be reached; else the hub's answer.
    uint32_t SendToHub(size_t length, const uint8_t* buffer);
    // The record to the frame, then (registered) to the hub: the hub's
    // answer when registered, else the frame's.
    int64_t Send(const SyncToken_Struct& token);
    // A record from the hub: a bad header is shown and dropped, a good record
    // goes to the frame unchanged.
    int OnHubData(size_t length, const uint8_t* buffer);

    // TraceSyncSender: a view's token.
    void SendSyncToken(const TraceSyncToken& token) override { Send(token); }

    // The fields, in the order the view libraries read them.
    std::string m_hWndHub;                 // the hub's socket, "" until found
    SyncRecordOwner* m_hWndOwner = nullptr; // the main frame
    std::unique_ptr<uint8_t[]> m_pBuffer;  // kBufferBytes, reused by every send
    bool m_bRegistered = false;

private:
    bool SendHubRecord(uint32_t dwData, const uint8_t* data, size_t size, uint32_t* result);
    void Show(const char* text) const;

    HubOptions hubOptions_;
};

// The name the hub option registers under: the local time as
// "hh:mm:ss yyyy/mm/dd".
std::string HubRegistrationName(const std::tm& localTime);
