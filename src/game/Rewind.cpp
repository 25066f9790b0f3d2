// The rewind ring: a state every REWIND_KEYFRAME_STEPS steps and the buttons
// of every step; going back restores the kept state before the step wanted
// and runs the recorded steps forward, keeping the states of that stretch
// while the picture walks back through it.
#include "game/Rewind.hpp"

#include <stdlib.h>
#include <string.h>

#include "game/SavedState.hpp"
#include "input/Input.hpp"
#include "render/Drawing.hpp"

namespace {

struct Buffer {
    uint8_t *data = nullptr;
    uint32_t size = 0;
    uint32_t capacity = 0;
    long index = -1; // the step the state ends; -1: empty
};

struct Buttons {
    uint32_t held;
    uint32_t pressed;
};

int rewindSteps = 0;
// Kept states, a ring: keyHead is the newest, keyCount how many are kept.
Buffer *keys = nullptr;
int keyCap = 0, keyHead = -1, keyCount = 0;
// The buttons of step i at inputs[i % inputCap].
Buttons *inputs = nullptr;
long inputCap = 0;
// The states of one stretch, from the step after cacheKey up to cacheTop.
Buffer cache[REWIND_KEYFRAME_STEPS];
long cacheKey = -1, cacheTop = -1;
// The step the game is at, counted from the first recorded; the state last
// restored while rewinding (null while playing).
long pos = 0;
const Buffer *shown = nullptr;
// The newest step recorded: a rewind reaches rewindSteps back from it.
long newest = 0;

bool Fill(Buffer &b, long index)
{
    const uint32_t need = StateSizeNow();
    if (need > b.capacity) {
        uint8_t *grown = (uint8_t *)realloc(b.data, need);
        if (!grown)
            return false;
        b.data = grown;
        b.capacity = need;
    }
    b.size = CaptureState(b.data, b.capacity);
    b.index = b.size ? index : -1;
    return b.size != 0;
}

void FreeAll()
{
    for (int i = 0; i < keyCap; ++i) free(keys[i].data);
    free(keys);
    keys = nullptr;
    free(inputs);
    inputs = nullptr;
    for (Buffer &b : cache) {
        free(b.data);
        b = Buffer();
    }
    keyCap = 0;
    inputCap = 0;
}

Buffer &Key(int back) { return keys[(keyHead - back + keyCap) % keyCap]; }

// The newest kept state at or before step t, or null.
const Buffer *KeyAtOrBefore(long t)
{
    for (int back = 0; back < keyCount; ++back) {
        const Buffer &k = Key(back);
        if (k.index <= t)
            return &k;
    }
    return nullptr;
}

long Oldest() { return keyCount ? Key(keyCount - 1).index : pos; }

// Forgets what lies after step t: kept states, and cached ones.
void DropAfter(long t)
{
    while (keyCount > 0 && Key(0).index > t) {
        Key(0).index = -1;
        keyHead = (keyHead - 1 + keyCap) % keyCap;
        --keyCount;
    }
    if (cacheTop > t)
        cacheTop = t;
    if (cacheKey > t)
        cacheKey = cacheTop = -1;
}

} // namespace

bool SetRewindSteps(int steps)
{
    FreeAll();
    rewindSteps = 0;
    ClearRewind();
    if (steps <= 0)
        return true;
    keyCap = steps / REWIND_KEYFRAME_STEPS + 2;
    keys = (Buffer *)calloc((size_t)keyCap, sizeof(Buffer));
    inputCap = (long)keyCap * REWIND_KEYFRAME_STEPS + 1;
    inputs = (Buttons *)calloc((size_t)inputCap, sizeof(Buttons));
    if (!keys || !inputs) {
        FreeAll();
        return false;
    }
    for (int i = 0; i < keyCap; ++i) keys[i] = Buffer();
    rewindSteps = steps;
    return true;
}

int RewindSteps() { return rewindSteps; }

void ClearRewind()
{
    for (int i = 0; i < keyCap; ++i) keys[i].index = -1;
    keyHead = -1;
    keyCount = 0;
    cacheKey = cacheTop = -1;
    pos = newest = 0;
    shown = nullptr;
}

void RecordRewindStep()
{
    if (!rewindSteps)
        return;
    shown = nullptr;
    if (cacheTop > pos)
        cacheTop = pos;
    ++pos;
    newest = pos;
    inputs[pos % inputCap] = { ButtonsHeld(), ButtonsPressed() };
    if (keyCount && pos - Key(0).index < REWIND_KEYFRAME_STEPS)
        return;
    const int next = (keyHead + 1) % keyCap;
    if (!Fill(keys[next], pos))
        return;
    keyHead = next;
    if (keyCount < keyCap)
        ++keyCount;
}

int RewindAvailable()
{
    if (!rewindSteps || !keyCount)
        return 0;
    long reach = newest - rewindSteps;
    if (reach < Oldest())
        reach = Oldest();
    return pos > reach ? (int)(pos - reach) : 0;
}

bool RewindOneStep(uint32_t *held, uint32_t *pressed)
{
    if (RewindAvailable() <= 0)
        return false;
    const long t = pos - 1;
    const Buffer *key = KeyAtOrBefore(t);
    if (!key)
        return false;
    const Buffer *state = key;
    if (key->index != t) {
        const long k = key->index;
        if (cacheKey != k || cacheTop < t) {
            // Run the stretch from its kept state, keeping each step's state.
            if (RestoreState(key->data, key->size, 0))
                return false;
            for (long s = k + 1; s <= t; ++s) {
                const Buttons &b = inputs[s % inputCap];
                RunStepWithButtons(b.held, b.pressed);
                if (!Fill(cache[s - k - 1], s)) {
                    EndStepsWithButtons();
                    cacheKey = cacheTop = -1;
                    return false;
                }
            }
            EndStepsWithButtons();
            cacheKey = k;
            cacheTop = t;
        }
        state = &cache[t - k - 1];
    }
    if (RestoreState(state->data, state->size, 0))
        return false;
    FlipScreen();
    pos = t;
    DropAfter(t);
    shown = state;
    StateButtons(state->data, held, pressed);
    return true;
}

void EndRewind()
{
    if (shown)
        RestoreState(shown->data, shown->size, RESTORE_MUSIC);
    shown = nullptr;
}

long long RewindMemory()
{
    long long total = (long long)inputCap * (long long)sizeof(Buttons);
    for (int i = 0; i < keyCap; ++i) total += keys[i].capacity;
    for (const Buffer &b : cache) total += b.capacity;
    return total;
}
