"""Synthesises the demo's sound effects and music with sox (and oggenc).

    gen_audio.py OUTDIR

Effects are short mono WAVs; the two music tracks are written note by note
from the scores below, mixed from a lead, a bass and a drum voice, and encoded
as Ogg Vorbis so they loop seamlessly from their first sample.
"""

import os
import shutil
import subprocess
import sys
import tempfile

RATE = 22050
# Effects are decoded whole when the game starts: at the mixer's own rate
# (44,100 Hz) they need no resampling, which would cost more than every
# other start-up step together. Music streams, so its rate costs nothing then.
EFFECT_RATE = 44100


def sox(*args):
    subprocess.run(['sox', '-q', '-V1', '-R'] + [str(a) for a in args], check=True)


def effect(out, name, *synth, post=()):
    sox('-n', '-r', EFFECT_RATE, '-c', 1, '-b', 16, os.path.join(out, name), 'synth', *synth, *post)


def effects(out):
    # jump: a quick rising square chirp
    effect(out, 'Jump.wav', 0.16, 'square', '300-900', post=('fade', 'q', 0.005, 0.16, 0.06, 'vol', 0.35))
    # collect: two bright blips a fifth apart
    tmp = tempfile.mkdtemp()
    a, b = os.path.join(tmp, 'a.wav'), os.path.join(tmp, 'b.wav')
    effect(tmp, 'a.wav', 0.06, 'square', 1318.5, post=('vol', 0.3))
    effect(tmp, 'b.wav', 0.18, 'square', 1975.5, post=('fade', 'q', 0, 0.18, 0.14, 'vol', 0.3))
    sox(a, b, os.path.join(out, 'Collect.wav'))
    # spring: a wobbling sine sweep
    effect(out, 'Spring.wav', 0.4, 'sine', '180-720', 'sine', 'amod', 18, 60,
           post=('fade', 'q', 0, 0.4, 0.2, 'vol', 0.6))
    # hurt: a falling buzz over a noise burst
    effect(tmp, 'h1.wav', 0.35, 'sawtooth', '660-110', post=('vol', 0.3))
    effect(tmp, 'h2.wav', 0.35, 'brownnoise', post=('fade', 'q', 0, 0.35, 0.3, 'vol', 0.5))
    sox('-m', os.path.join(tmp, 'h1.wav'), os.path.join(tmp, 'h2.wav'), os.path.join(out, 'Hurt.wav'),
        'fade', 'q', 0, 0.35, 0.1)
    # defeat: a noise pop with a low thump
    effect(tmp, 'd1.wav', 0.3, 'whitenoise', post=('lowpass', 2500, 'fade', 'q', 0, 0.3, 0.28, 'vol', 0.45))
    effect(tmp, 'd2.wav', 0.3, 'sine', '160-40', post=('fade', 'q', 0, 0.3, 0.25, 'vol', 0.7))
    sox('-m', os.path.join(tmp, 'd1.wav'), os.path.join(tmp, 'd2.wav'), os.path.join(out, 'Defeat.wav'))
    # menu: a short tick for moving the cursor
    effect(out, 'Menu.wav', 0.05, 'square', 880, post=('fade', 'q', 0, 0.05, 0.03, 'vol', 0.25))
    # checkpoint: a rising arpeggio
    parts = []
    for i, f in enumerate((523.25, 659.25, 783.99, 1046.5)):
        p = os.path.join(tmp, 'c%d.wav' % i)
        effect(tmp, 'c%d.wav' % i, 0.07, 'triangle', f, post=('vol', 0.5))
        parts.append(p)
    sox(*parts, os.path.join(out, 'Checkpoint.wav'), 'fade', 'q', 0, 0.28, 0.08)
    shutil.rmtree(tmp)


# ---- music --------------------------------------------------------------------

NOTE = {'C': 0, 'D': 2, 'E': 4, 'F': 5, 'G': 7, 'A': 9, 'B': 11}


def freq(n):
    """'C4', 'F#3', 'Bb4' -> Hz."""
    name, rest = n[0], n[1:]
    semis = NOTE[name]
    while rest and rest[0] in '#b':
        semis += 1 if rest[0] == '#' else -1
        rest = rest[1:]
    midi = 12 * (int(rest) + 1) + semis
    return 440.0 * 2 ** ((midi - 69) / 12)


def voice(tmp, tag, notes, beat, wave, vol, decay):
    """Writes one voice: notes is a list of (note or '-', beats)."""
    files = []
    for i, (n, beats) in enumerate(notes):
        d = beats * beat
        p = os.path.join(tmp, '%s%03d.wav' % (tag, i))
        if n == '-':
            sox('-n', '-r', RATE, '-c', 1, '-b', 16, p, 'trim', 0, '%.5f' % d)
        elif n == 'K':  # kick
            sox('-n', '-r', RATE, '-c', 1, '-b', 16, p, 'synth', '%.5f' % d, 'sine', '120-40',
                'fade', 'q', 0, '%.5f' % d, '%.5f' % (d * 0.9), 'vol', vol)
        elif n == 'H':  # hat
            sox('-n', '-r', RATE, '-c', 1, '-b', 16, p, 'synth', '%.5f' % d, 'whitenoise', 'vol', 0.3, 'highpass', 6000,
                'fade', 'q', 0, '%.5f' % d, '%.5f' % (d * 0.95), 'vol', vol * 0.5)
        elif n == 'S':  # snare
            sox('-n', '-r', RATE, '-c', 1, '-b', 16, p, 'synth', '%.5f' % d, 'whitenoise', 'bandpass', 1800, 800,
                'fade', 'q', 0, '%.5f' % d, '%.5f' % (d * 0.9), 'vol', vol)
        else:
            sox('-n', '-r', RATE, '-c', 1, '-b', 16, p, 'synth', '%.5f' % d, wave, '%.3f' % freq(n),
                'fade', 'q', 0.004, '%.5f' % d, '%.5f' % (d * decay), 'vol', vol)
        files.append(p)
    out = os.path.join(tmp, tag + '.wav')
    sox(*files, out)
    return out


def parse(score):
    """'C4:1 E4:0.5 -:0.5' -> [('C4', 1.0), ...]"""
    out = []
    for tok in score.split():
        n, b = tok.split(':')
        out.append((n, float(b)))
    return out


def track(out, name, bpm, lead, bass, drums):
    tmp = tempfile.mkdtemp()
    beat = 60.0 / bpm
    v1 = voice(tmp, 'lead', parse(lead), beat, 'square', 0.22, 0.35)
    v2 = voice(tmp, 'bass', parse(bass), beat, 'triangle', 0.55, 0.2)
    v3 = voice(tmp, 'drum', parse(drums), beat, 'square', 0.5, 0.9)
    mix = os.path.join(tmp, 'mix.wav')
    sox('-m', v1, v2, v3, '-c', 2, mix, 'remix', '1', '1', 'norm', -3)
    subprocess.run(['oggenc', '-Q', '-q', '2', '-s', '1', '-o', os.path.join(out, name), mix], check=True)
    shutil.rmtree(tmp)


TITLE_LEAD = ' '.join([
    'E5:0.5 G5:0.5 C6:1 B5:0.5 G5:0.5 A5:1',
    'F5:0.5 A5:0.5 D6:1 C6:0.5 A5:0.5 B5:1',
    'E5:0.5 G5:0.5 C6:1 D6:0.5 E6:0.5 F6:1',
    'E6:0.5 D6:0.5 C6:0.5 B5:0.5 C6:2',
])
TITLE_BASS = ' '.join([
    'C3:1 G3:1 A2:1 E3:1',
    'F2:1 C3:1 G2:1 D3:1',
    'C3:1 G3:1 F2:1 A2:1',
    'G2:1 G2:1 C3:2',
])
TITLE_DRUMS = ' '.join(['K:0.5 H:0.5 S:0.5 H:0.5'] * 8)

AREA_LEAD = ' '.join([
    'G4:0.5 A4:0.5 C5:0.5 D5:0.5 E5:1 D5:0.5 C5:0.5',
    'D5:0.5 E5:0.5 G5:1 E5:1 -:1',
    'A4:0.5 C5:0.5 D5:0.5 E5:0.5 G5:1 A5:0.5 G5:0.5',
    'E5:0.5 D5:0.5 C5:1 D5:2',
    'G4:0.5 A4:0.5 C5:0.5 D5:0.5 E5:1 D5:0.5 C5:0.5',
    'D5:0.5 E5:0.5 G5:1 A5:1 C6:1',
    'B5:0.5 A5:0.5 G5:0.5 E5:0.5 D5:1 E5:0.5 D5:0.5',
    'C5:3 -:1',
])
AREA_BASS = ' '.join([
    'C3:0.5 C3:0.5 G3:0.5 C3:0.5 C3:0.5 G3:0.5 C4:0.5 G3:0.5',
    'F2:0.5 F2:0.5 C3:0.5 F2:0.5 F2:0.5 C3:0.5 F3:0.5 C3:0.5',
    'A2:0.5 A2:0.5 E3:0.5 A2:0.5 A2:0.5 E3:0.5 A3:0.5 E3:0.5',
    'G2:0.5 G2:0.5 D3:0.5 G2:0.5 G2:0.5 D3:0.5 G3:0.5 D3:0.5',
    'C3:0.5 C3:0.5 G3:0.5 C3:0.5 C3:0.5 G3:0.5 C4:0.5 G3:0.5',
    'F2:0.5 F2:0.5 C3:0.5 F2:0.5 A2:0.5 A2:0.5 E3:0.5 A2:0.5',
    'G2:0.5 G2:0.5 D3:0.5 G2:0.5 G2:0.5 D3:0.5 G3:0.5 B2:0.5',
    'C3:0.5 G2:0.5 C3:0.5 G2:0.5 C3:2',
])
AREA_DRUMS = ' '.join(['K:0.5 H:0.5 S:0.5 H:0.5 K:0.5 K:0.5 S:0.5 H:0.5'] * 8)


def music(out):
    track(out, 'Title.ogg', 112, TITLE_LEAD, TITLE_BASS, TITLE_DRUMS)
    track(out, 'Meadow.ogg', 140, AREA_LEAD, AREA_BASS, AREA_DRUMS)


def generate(out):
    os.makedirs(out, exist_ok=True)
    effects(out)
    music(out)


def main():
    generate(sys.argv[1])


if __name__ == '__main__':
    main()
