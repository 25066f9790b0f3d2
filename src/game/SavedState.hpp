#ifndef KESTAL_SAVEDSTATE_HPP
#define KESTAL_SAVEDSTATE_HPP

// Saved states: the whole running game at the end of a logic step, as bytes
// (capture), and those bytes put back (restore), so that the steps after a
// restore give the frames the saving run gave. What a state holds is the
// table in SavedState.cpp; the data the game loaded (sheets' pixels, stage
// files, compiled scripts) is named there, not copied, and reloaded on
// restore when the engine does not hold it. The file around the bytes is
// game/StateFile's, the rewind ring game/Rewind's.

#include <stdint.h>

// The fixed part of every state (the areas of the table), and the most a
// state can take with the pixels of the sheets it carries (videos).
uint32_t StateFixedSize();
uint32_t StateMaxSize();
// What a capture of the game as it is now takes.
uint32_t StateSizeNow();
// A digest of the table's names and sizes: states of another layout are
// another engine's.
uint32_t StateLayout();

// Writes the running game into out (capacity bytes, StateMaxSize() always
// fits) and returns the bytes used, or 0 when it does not fit. The buttons
// of the step (held and newly pressed) go with it.
uint32_t CaptureState(uint8_t *out, uint32_t capacity);

// The name of the area that byte `offset` of a state lies in (for tests
// that say where two states differ).
const char *StateAreaAt(uint32_t offset);

// Whether the bytes are a state this engine can put back: its size, and
// every value that indexes a table within that table. Null when they are;
// else why not, in a few words.
const char *CheckState(const uint8_t *state, uint32_t size);

enum RestoreFlags {
    // Music: the state's track, from its position. Without it (rewinding)
    // the music stands as it is.
    RESTORE_MUSIC = 1,
};

// Puts a state back (CheckState first: nothing is changed when it refuses).
// When the state's stage, player characters or sheets are not the ones in
// memory, they are loaded from the game's files first. Sound effects that
// play stop. Returns null, or why the state was refused.
const char *RestoreState(const uint8_t *state, uint32_t size, int flags);

// The button words of the state's step, for the host's scan: the next step's
// newly pressed buttons are those not held in this one.
void StateButtons(const uint8_t *state, uint32_t *held, uint32_t *pressed);

// One logic step as the main loop runs it, with these buttons instead of the
// console's scan and without presenting the frame: for running recorded
// steps again (rewinding), which must change nothing outside the game.
// The buttons stay those given (a capture after the step records them) until
// EndStepsWithButtons.
void RunStepWithButtons(uint32_t held, uint32_t pressed);
void EndStepsWithButtons();

// ---- The game's identity -------------------------------------------------

#define STATE_IDENTITY_SIZE 16
// A digest of the game the engine runs: its configuration as the reader
// gives it, every byte of its data pack or of its Data/ tree, and the files
// of the active mods. Worked out anew on each call (a dev session's rebuild
// changes it).
void GameIdentity(uint8_t out[STATE_IDENTITY_SIZE]);

#endif
