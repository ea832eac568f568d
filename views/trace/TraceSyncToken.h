#pragma once
// The sync token as the trace views use it (SyncToken_Struct), where they
// send it and how they are reached with one.
//
// The views send tokens through a TraceSyncSender the program gives them
// (the application's synchronisation switch) and take tokens in their
// OnSyncToken / SyncFromToken; a window of the document's view tables that
// follows tokens is a SyncTokenReceiver.
#include "SyncToken_Struct.h"

using TraceSyncToken = SyncToken_Struct;

// Where the views send their tokens.
class TraceSyncSender {
public:
    virtual ~TraceSyncSender() = default;
    virtual void SendSyncToken(const TraceSyncToken& token) = 0;
};

// A view the main frame's distribution offers each received token. The view
// ignores a token while it is sending its own (its sync-busy flag).
class SyncTokenReceiver {
public:
    virtual ~SyncTokenReceiver() = default;
    virtual void OnSyncToken(const TraceSyncToken& token) = 0;
};
