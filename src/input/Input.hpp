#ifndef KESTAL_INPUT_HPP
#define KESTAL_INPUT_HPP

// The eight logical buttons, held (keyDown) and newly pressed (keyPress),
// from the console's button words.

#include <stdint.h>

struct InputData {
    bool up;
    bool down;
    bool left;
    bool right;
    bool A;
    bool B;
    bool C;
    bool start;
};

struct InputButton {
    bool press;
    bool hold;
    int keyMappings;
    int contMappings;
};

enum InputButtons {
    INPUT_UP = 0,
    INPUT_DOWN = 1,
    INPUT_LEFT = 2,
    INPUT_RIGHT = 3,
    INPUT_BUTTONA = 4,
    INPUT_BUTTONB = 5,
    INPUT_BUTTONC = 6,
    INPUT_START = 7,
    INPUT_ANY = 8,
    INPUT_MAX = 9,
};

extern InputData keyDown;
extern InputData keyPress;
extern InputButton inputDevice[INPUT_MAX];

void ProcessInput();
// While on, the held and newly pressed words are these instead of the
// console's scan (a rewind running recorded steps again).
void SetReplayedButtons(bool on, uint32_t held, uint32_t pressed);
// The words the engine reads now: the replayed ones or the scan's.
uint32_t ButtonsHeld();
uint32_t ButtonsPressed();
void CheckKeyDown(InputData *input, uint8_t flags);
void CheckKeyPress(InputData *input, uint8_t flags);
void CheckAgainstP(InputData *input, uint8_t flags, uint32_t p);

#endif
