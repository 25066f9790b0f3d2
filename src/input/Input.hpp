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

// The logical buttons in InputData's order (the order of the settings' keys
// and of a host's bindings): the console button a press of each is, and
// every console button that reads as it held (the d-pad or the circle pad).
// CheckAgainstP reads the console's words by the same table.
struct LogicalButtonBits {
    uint32_t press;
    uint32_t held;
};
extern const LogicalButtonBits kLogicalButtonBits[INPUT_DEVICE_ENTRIES];

extern InputData keyDown;
extern InputData keyPress;
extern InputButton inputDevice[INPUT_DEVICE_ENTRIES];

// Scans the console's buttons once; returns what the scan was asked beyond
// the buttons (a PlatformRequests value of 3ds/Platform.hpp), for the main
// loop to act on.
int ProcessInput();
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
