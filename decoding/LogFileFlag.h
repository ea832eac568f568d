#pragma once
// The engine's log-format flag, process-wide: set while the open log stores
// each record's raw frame (re-decoded when read back), clear while it stores
// each record's stored form. The engine sets it together with its own copy
// and its decoders' when a log is created or opened; the record stores read
// it at every store and read. Clear until set.
bool RawFrameLogFlag();
void SetRawFrameLogFlag(bool rawFrames);
