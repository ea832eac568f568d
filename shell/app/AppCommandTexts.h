#pragma once
// Texts and limits the application's command handlers share (capture,
// connection and file commands).

inline constexpr char kMessageThreadFailedText[] = "Failed to start the message thread.";
inline constexpr char kDumpFilter[] = "Dump file (*.dmp)|*.dmp||";
inline constexpr char kPtdFilter[] = "PTD file (*.ptd)|*.ptd||";
// Free room a capture needs on the disk of its folder.
inline constexpr int kRequiredDiskMegabytes = 200;
// The flow-control setting of a port that uses RTS/CTS.
inline constexpr int kHardwareFlowControl = 1;
