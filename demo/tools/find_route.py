"""Finds a button sequence that plays the demo from the title screen through
act 1 and act 2 by holding right and adding jumps where the run fails, then
writes it as a replay file. Used to (re)make demo/replays/acts.txt when the
levels change:

    find_route.py KESTAL GAMEDIR OUT.txt

A run fails where the player is hurt, dies, or stops making progress; a jump
is tried a little before each failure until the run gets past it.
"""

import os
import shutil
import subprocess
import sys
import tempfile

TITLE = [('-', 40), ('START', 1), ('-', 5), ('START', 1), ('-', 40)]
TITLE_STEPS = sum(n for _, n in TITLE)


def write_input(path, presses, total, extra_holds=()):
    """presses: list of (step, hold) for the A button; RIGHT is held from
    the end of the title sequence on. extra_holds: (step, count, buttons)
    replacing RIGHT (for example DOWN to charge a dash)."""
    per = ['-'] * (total + 1)
    s = 1
    for b, n in TITLE:
        for i in range(n):
            per[s] = b
            s += 1
    for i in range(s, total + 1):
        per[i] = 'RIGHT'
    for start, count, buttons in extra_holds:
        for i in range(start, min(total + 1, start + count)):
            per[i] = buttons
    for start, hold in presses:
        for i in range(start, min(total + 1, start + hold)):
            per[i] = per[i] + '+A' if per[i] != '-' else 'A'
    lines = []
    cur, n = per[1], 0
    for i in range(1, total + 1):
        if per[i] == cur:
            n += 1
        else:
            lines.append('%d %s' % (n, cur))
            cur, n = per[i], 1
    lines.append('%d %s' % (n, cur))
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')


def run(kestal, game, presses, total, extra=()):
    tmp = tempfile.mkdtemp()
    inp = os.path.join(tmp, 'in.txt')
    tr = os.path.join(tmp, 'trace.txt')
    write_input(inp, presses, total, extra)
    subprocess.run([kestal, '--game', game, '--headless', '--frames', str(total), '--input', inp, '--trace', tr],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    rows = []
    with open(tr) as f:
        for line in f:
            d = dict(kv.split('=') for kv in line.split())
            rows.append({k: int(v) for k, v in d.items()})
    shutil.rmtree(tmp)
    return rows


def first_failure(rows, goal):
    """Returns (step, reason) of the first failure, or (None, 'done') when the
    run reached the goal (list, pos) or (None, 'time') when it ran out."""
    best_x, best_step = -1, 0
    key = None
    played = False
    for r in rows:
        if (r['list'], r['pos']) == goal and played:
            return None, 'done'
        if r['list'] == 0:
            continue
        played = True
        k = (r['list'], r['pos'])
        if k != key:
            key = k
            best_x, best_step = -1, r['step']
        if r['state'] in (6, 7):
            return r['step'], 'hurt'
        if r['state'] == 8:
            best_step = r['step']
            continue
        x = r['x'] >> 16
        if x > best_x + 4:
            best_x, best_step = x, r['step']
        elif r['step'] - best_step > 90:
            return best_step, 'stuck'
    return None, 'time'


def main():
    kestal, game, out = sys.argv[1], sys.argv[2], sys.argv[3]
    # by default the whole game: both acts, the bonus stage and back to the title
    goal = (int(os.environ.get('GOAL_LIST', 0)), int(os.environ.get('GOAL_POS', 0)))
    total = int(os.environ.get('ROUTE_STEPS', 9000))
    presses = []
    # an earlier replay to continue from: its jumps are kept
    seed = os.environ.get('ROUTE_SEED')
    if seed:
        step = 1
        for line in open(seed):
            parts = line.split()
            if len(parts) != 2 or not parts[0].isdigit():
                continue
            if '+A' in parts[1]:
                presses.append((step, int(parts[0])))
            step += int(parts[0])
    fails = 0
    while True:
        rows = run(kestal, game, presses, total)
        step, why = first_failure(rows, goal)
        at = [r for r in rows if r['step'] == step]
        where = 'x=%d y=%d list=%d pos=%d' % (at[0]['x'] >> 16, at[0]['y'] >> 16, at[0]['list'], at[0]['pos']) if at else ''
        print('presses %d: %s at %s %s' % (len(presses), why, step, where), flush=True)
        write_input(out + '.partial', presses, total)
        if step is None:
            break
        best = None
        for d in (6, 12, -4, 18, 24, -12, 32, 40, 50, 60, 75, 90):
            s = step - d
            if s <= TITLE_STEPS:
                continue
            if any(abs(s - p) < 12 for p, _ in presses):
                continue
            for hold in (16, 8):
                cand = sorted(presses + [(s, hold)])
                r2 = run(kestal, game, cand, total)
                s2, w2 = first_failure(r2, goal)
                score = 10 ** 9 if s2 is None and w2 == 'done' else (s2 or 0)
                if best is None or score > best[0]:
                    best = (score, cand)
                if score > step + 60:
                    break
            if best and best[0] > step + 60:
                break
        if best is None or best[0] <= step:
            fails += 1
            print('giving up at step %d' % step)
            break
            continue
        presses = best[1]
    # end the replay a second after the last stage change
    rows = run(kestal, game, presses, total)
    last = 0
    for a, b in zip(rows, rows[1:]):
        if (a['list'], a['pos']) != (b['list'], b['pos']):
            last = b['step']
    if last:
        total = last + 60
    write_input(out, presses, total)
    with open(out) as f:
        body = f.read()
    with open(out, 'w') as f:
        f.write('# The demo from the title screen through act 1, act 2 and the bonus stage\n'
                '# back to the title, made by demo/tools/find_route.py (hold right, jump\n'
                '# where a run fails).\n')
        f.write(body)


if __name__ == '__main__':
    main()
