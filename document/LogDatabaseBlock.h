#pragma once
// The target-database block at the start of a log, and the database files
// that share its form ("LUMD", version, sub-version, then the content plain
// below version 5 or stored length, packed bytes and plain length from 5).
// The block itself is built, packed, written and parsed by the engine
// (LumbrixTran::BuildDatabaseBlock / WriteDatabaseBlock / LoadDatabaseBlock,
// ReadDatabaseSection); this file moves it between the engine and stdio files
// without ever reading past the bytes a file holds.
#include <cstdint>
#include <cstdio>
#include <string>

class LumbrixTran;

// Largest plain content of a block below version 5 that a reader looks
// through (such blocks carry no length of their own).
inline constexpr int64_t kMaxPlainDatabaseBlockSize = int64_t{1} << 29;

// Reads the block at f's current position into the engine's master part
// (content, filter set, reverse tables; the block version becomes the one in
// force). On success f stands right after the block and true is returned;
// otherwise false, f's position is unspecified and error (when given)
// receives the reason.
bool ReadDatabaseBlock(FILE* f, LumbrixTran& engine, std::string* error = nullptr);

// Writes the engine's block (building it when none is cached) at f's current
// position. False when the block cannot be built or a write comes up short.
bool WriteDatabaseBlock(FILE* f, LumbrixTran& engine);

// Loads a database file (a bare block) into the engine's master part. False
// with the reason in error when the file cannot be opened or read.
bool LoadDatabaseFile(const std::string& path, LumbrixTran& engine, std::string* error = nullptr);

// The slave database (second processor of a DNT capture): parts 1 to 4 of
// the block in the file at path go into the engine's slave part. False with
// "Failed to open slave database." or "Failed to read slave database." in
// error.
inline constexpr const char* kSlaveDatabaseOpenError = "Failed to open slave database.";
inline constexpr const char* kSlaveDatabaseReadError = "Failed to read slave database.";
bool LoadSlaveDatabase(const std::string& path, LumbrixTran& engine, std::string* error = nullptr);
