#!/bin/sh
# Regenerates the audio fixtures of tests/audio_*_test.cpp with Debian's sox
# and oggenc (vorbis-tools). Steady sine tones, so a test can tell signal
# from silence and one side from the other.
set -e
cd "$(dirname "$0")"
# 0.25 s, 440 Hz, mono, 16-bit, 22050 Hz: a short effect (the mixer converts it).
sox -n -r 22050 -b 16 -c 1 Beep.wav synth 0.25 sine 440 vol 0.5
# The same kind of effect as Ogg Vorbis.
sox -n -r 22050 -b 16 -c 1 tone-src.wav synth 0.25 sine 660 vol 0.5
oggenc -Q -q 0 --serial 1 -o Chime.ogg tone-src.wav
# 0.5 s, 330 Hz, stereo, 44100 Hz: a music track that ends quickly.
sox -n -r 44100 -b 16 -c 2 music-src.wav synth 0.5 sine 330 vol 0.5
oggenc -Q -q 0 --serial 2 -o Tune.ogg music-src.wav
rm -f tone-src.wav music-src.wav
