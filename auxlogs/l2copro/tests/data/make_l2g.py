#!/usr/bin/env python3
"""Writes the .l2g fixtures of the reader's tests, independently of the C++
fixture writer (testing/L2gFileBuilder), which must give the same bytes:

  mixed_v2.l2g  version 2: time stamps, PDU frames (one with escape words,
                one whose length is not a multiple of 4), every error record
                type, explicit time tables
  plain_v1.l2g  version 1 (no channel bytes), empty time tables

Run it in this folder: python3 make_l2g.py
"""
import struct

ESC = 0xFF00A55A


def frame(ftype, payload, lost=0, escape_before=()):
    n = len(payload)
    check = (ftype ^ lost ^ ((n >> 8) & 0xFF) ^ (~n & 0xFF)) & 0xFF
    words = [0x00A55A | ftype << 24, n | lost << 16 | check << 24]
    padded = payload + bytes(-n % 4)
    words += [struct.unpack_from('<I', padded, i)[0] for i in range(0, len(padded), 4)]
    checksum = 0
    for i in range(2, len(words) + 1):
        if i in escape_before:
            checksum ^= ESC
        if i < len(words):
            checksum ^= words[i]
    words.append(checksum)
    out = []
    for i, w in enumerate(words):
        if i > 0 and i in escape_before:
            out.append(ESC)
        out.append(w)
    return out


def time_stamp(t):
    return [0x00A55A, t]


def error(ftype, second, skipped=()):
    return [0x00A55A | ftype << 24, second, *skipped]


def l2g(version, records, target_times, local_times):
    body = b''
    positions = []
    for channel, words in records:
        positions.append(16 + len(body))
        if version >= 2:
            body += bytes([channel])
        body += b''.join(struct.pack('<I', w) for w in words)
    out = b'L2CP' + struct.pack('<IQ', version, 16 + len(body)) + body
    out += struct.pack('<I', len(positions)) + b''.join(struct.pack('<Q', p) for p in positions)
    out += struct.pack('<I', len(target_times)) + b''.join(struct.pack('<iI', r, t) for r, t in target_times)
    out += struct.pack('<I', len(local_times)) + b''.join(struct.pack('<iIQ', r, 0, t) for r, t in local_times)
    return out


ch = 3 << 24
mixed = [
    (3, time_stamp(1000)),
    (3, frame(0x01, bytes(range(1, 7)))),
    (4, frame(0x02, bytes(range(0x10, 0x18)), escape_before=(1, 3))),
    (3, time_stamp(2000)),
    (3, error(0xE1, ch)),
    (3, error(0xE2, ch | 5)),
    (3, error(0xE3, ch | 7)),
    (3, error(0xE4, ch)),
    (3, error(0xE5, ch)),
    (3, error(0xE6, ch | 20, (0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00, 0x01020304))),
    (3, error(0xE7, ch)),
    (3, error(0xE8, ch)),
    (4, error(0xE9, 0x01 << 24 | 2 << 16)),
    (3, error(0xE0, ch)),
    (3, error(0xEA, ch)),
    (5, frame(0x33, b'\xab\xcd\xef')),
]
with open('mixed_v2.l2g', 'wb') as f:
    f.write(l2g(2, mixed, [(1, 1000), (3, 2000)],
                [(0, 0x01DA000000000000), (4, 0x01DA000000001000)]))

plain = [
    (0, frame(0x01, b'\x01\x02\x03\x04')),
    (0, time_stamp(5)),
    (0, frame(0x10, b'\xaa\xbb')),
]
with open('plain_v1.l2g', 'wb') as f:
    f.write(l2g(1, plain, [], []))
