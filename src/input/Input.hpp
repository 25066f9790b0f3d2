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

// A button's keyboard and controller codes, as the settings file's
// [Keyboard 1] and [Controller 1] store them. Nothing on the console sets
// them; the settings writer writes them out (zero).
struct InputButton {
    int keyMappings;
    int contMappings;
};

// The eight buttons' codes, in InputData's order.
#define INPUT_DEVICE_ENTRIES 8

extern InputData keyDown;
extern InputData keyPress;
extern InputButton inputDevice[INPUT_DEVICE_ENTRIES];

// Scans the console's buttons once; returns what the scan was asked beyond
// the buttons (a PlatformRequests value of 3ds/Platform.hpp), for the main
// loop to act on.
int ProcessInput();
void CheckKeyDown(InputData *input, uint8_t flags);
void CheckKeyPress(InputData *input, uint8_t flags);
void CheckAgainstP(InputData *input, uint8_t flags, uint32_t p);

#endif
