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

// Scans the console's buttons once; returns what the scan was asked beyond
// the buttons (a PlatformRequests value of 3ds/Platform.hpp), for the main
// loop to act on.
int ProcessInput();
void CheckKeyDown(InputData *input, uint8_t flags);
void CheckKeyPress(InputData *input, uint8_t flags);
void CheckAgainstP(InputData *input, uint8_t flags, uint32_t p);

#endif
