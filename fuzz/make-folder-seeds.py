#!/usr/bin/env python3
"""Writes the seeds of the whole-folder build fuzz target
(fuzz/corpus/build_folders/): the builder's test game as records (format in
fuzz/fuzz_build_folders.cpp), plain and with links out of the folder, pipes,
hidden files and odd names. Run from the repository root."""
import os
import struct

SOURCE = "tests/data/buildgame"
OUT = "fuzz/corpus/build_folders"


def file_record(name, data):
    n = name.encode()
    return bytes([0, len(n)]) + n + struct.pack("<H", len(data)) + data


def link_record(name, target):
    n, t = name.encode(), target.encode()
    return bytes([1, len(n)]) + n + bytes([len(t)]) + t


def plain_record(kind, name):
    n = name.encode()
    return bytes([kind, len(n)]) + n


def game(skip=()):
    out = b""
    for folder, _, files in sorted(os.walk(SOURCE)):
        for f in sorted(files):
            path = os.path.join(folder, f)
            rel = os.path.relpath(path, SOURCE)
            if rel.endswith(".py") or rel in skip:
                continue
            out += file_record(rel, open(path, "rb").read())
    return out


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        "game": game(),
        "script-linked-outside": game(skip=("scripts/Global/Marker.txt",))
        + link_record("scripts/Global/Marker.txt", "../../../outside/Secret.txt"),
        "sound-linked-outside": game() + link_record("sounds/Global/Extra.wav", "../../../outside/Secret.wav"),
        "stage-description-linked-outside": game(skip=("stages/Plain/stage.json",))
        + link_record("stages/Plain/stage.json", "../../../outside/stage.json"),
        "picture-linked-inside": game(skip=("sprites/Plain/Lamp.png",))
        + file_record("Lamp.png", open(os.path.join(SOURCE, "sprites/Plain/Lamp.png"), "rb").read())
        + link_record("sprites/Plain/Lamp.png", "../../Lamp.png"),
        "odd-entries": game()
        + plain_record(3, "scripts/Pipe.txt")
        + plain_record(2, "sprites/.hidden")
        + link_record("sprites/Again", "Plain")
        + link_record("music/Zero.ogg", "/dev/zero")
        + file_record("sprites/sp ace/\u00e9t\u00e9.gif", b"GIF89a")
        + file_record("sounds/\x1b[2J.wav", b"RIFF"),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
