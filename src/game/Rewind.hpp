#ifndef KESTAL_REWIND_HPP
#define KESTAL_REWIND_HPP

// The rewind: the last steps of play kept as a state every
// REWIND_KEYFRAME_STEPS steps plus the buttons of every step, so that any
// of them can be had again by restoring the state before it and running the
// recorded steps forward. Going back one step at a time runs each stretch
// between two kept states once and keeps its states while the picture walks
// back through it.

#include <stdint.h>

// Steps between two kept states. The ring for N steps holds N / this + 2
// states, and going back through a stretch holds this many more.
#define REWIND_KEYFRAME_STEPS 30

// How many steps back the rewind reaches (0: off, and its memory freed).
// Forgets what was recorded. False when the memory cannot be had (the
// rewind is then off).
bool SetRewindSteps(int steps);
int RewindSteps();
// Forgets what was recorded (a state loaded from a file starts afresh).
void ClearRewind();

// Records the step just run; the main loop calls it after every step it
// dispatched. Cheap: the buttons, and a state every REWIND_KEYFRAME_STEPS.
void RecordRewindStep();

// Steps the rewind can go back from where it stands.
int RewindAvailable();

// Goes back one step: the game as it was one step before the one shown
// last, its picture presented, the music left as it was. The buttons of
// that step come back in held/pressed for the host's next scan. False when
// nothing is left to go back to.
bool RewindOneStep(uint32_t *held, uint32_t *pressed);
// Play goes on from the step shown: its music is put back, and recording
// continues from there.
void EndRewind();

// Bytes the ring holds now, for the benchmark.
long long RewindMemory();

#endif
