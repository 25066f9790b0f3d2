#!/usr/bin/env python3
"""Writes the seed corpora of the pack, game configuration and settings fuzz
targets (fuzz/corpus/{pack,gameconfig}/). Run from the repository root."""
import os
import struct


def s(text):
    b = text.encode()
    return bytes([len(b)]) + b


def gameconfig(globals_=(), lists=((), (), (), ())):
    out = s("Seed Game") + s("") + s("Seed description")
    out += bytes([2]) + s("Global/A.txt") + s("Global/B.txt")
    out += bytes([len(globals_)])
    for name, value in globals_:
        out += s(name) + struct.pack(">i", value)
    out += bytes([1]) + s("Jump.wav")
    out += bytes([1]) + s("Hero.ani") + s("Hero.txt") + s("HERO")
    for lst in lists:
        out += bytes([len(lst)])
        for folder, ident, name, hl in lst:
            out += s(folder) + s(ident) + s(name) + bytes([hl])
    return out


def pack(dirs):
    lists = []
    for _, files in dirs:
        body = b""
        for name, data in files:
            body += s(name) + struct.pack("<I", len(data)) + bytes(255 - c for c in data)
        lists.append(body)
    header = 5 + sum(1 + len(d) + 4 for d, _ in dirs)
    out = struct.pack("<I", header) + bytes([len(dirs)])
    off = 0
    for (d, _), body in zip(dirs, lists):
        out += s(d) + struct.pack("<I", off)
        off += len(body)
    return out + b"".join(lists)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


cfg = gameconfig([("Lives", 3), ("Score", -2)],
                 ((("Title", "1", "TITLE", 0),), (("Zone1", "1", "ZONE 1", 1), ("Zone1", "2", "ZONE 2", 0)), (), ()))
write("fuzz/corpus/gameconfig/full.bin", cfg)
write("fuzz/corpus/gameconfig/empty-lists.bin", gameconfig())
write("fuzz/corpus/pack/two-dirs.bin", pack([("Data/Game/", [("GameConfig.bin", cfg)]),
                                             ("Data/Scripts/", [("A.txt", b"sub ObjectMain\nendsub\n"),
                                                                ("Empty.txt", b"")])]))
write("fuzz/corpus/pack/one-file.bin", pack([("Data/Game/", [("x.bin", b"abc")])]))
