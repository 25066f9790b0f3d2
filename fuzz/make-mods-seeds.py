#!/usr/bin/env python3
"""Writes the seed corpus of the mod list's fuzz target (fuzz/corpus/mods/):
mods folders described one entry per line, as fuzz/fuzz_mods.cpp reads them.
Run from the repository root."""
import os

SEEDS = {
    "good.txt": [
        r"f Good/mod.ini [Mod]\nName=Good\nDescription=Replaces two files\nAuthor=Ada\nVersion=1.0",
        "f Good/Data/Game/GameConfig.bin config",
        "f Good/Data/sprites/DEMO/Title.GIF GIF89a",
        r"f modconfig.ini [Mods]\nGood=true\nGone=false",
    ],
    "links.txt": [
        r"f Good/mod.ini [Mod]\nName=Links",
        "f Good/art/Logo.gif logo",
        "l Good/Data/Sprites/Logo.gif ../../art/Logo.gif",
        "l Good/Data/Game/Out.bin /etc/hostname",
        "l Good/Data/Loop ..",
        "l Good/Data/Nowhere.bin missing.bin",
        "l Linked Good",
        "l modconfig.ini /dev/zero",
    ],
    "bad.txt": [
        "f NoName/mod.ini [Mod]\\nAuthor=x",
        "f NoName/Data/x.bin x",
        "h Huge/mod.ini 20000",
        "f Huge/Data/x.bin x",
        "f NoData/mod.ini [Mod]\\nName=NoData",
        r"f Good/mod.ini [Mod]\nName=Good",
        "f Good/Data/Empty.bin ",
        "p Good/Data/Pipe.ogg",
        "f Good/Data/1/2/3/4/5/6/7/8/9/deep.bin deep",
        "f Good/Data/A.bin upper",
        "f Good/Data/a.bin lower",
        r"f My\sMod/mod.ini [Mod]\nName=Spaced",
        "f [x]/mod.ini [Mod]\\nName=Bracket",
        "f Mod.zip PK",
        "h modconfig.ini 70000",
    ],
}

os.makedirs("fuzz/corpus/mods", exist_ok=True)
for name, lines in SEEDS.items():
    with open(os.path.join("fuzz/corpus/mods", name), "w") as f:
        f.write("\n".join(lines) + "\n")
