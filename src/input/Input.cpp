// The buttons: the console's scan, and its held and newly pressed words
// mapped to the eight logical buttons.
#include "input/Input.hpp"

#include "3ds/Console.hpp"
#include "3ds/Platform.hpp"

// Turns the console's button words into the InputData flags. ProcessInput takes one scan per call;
// CheckKeyDown and CheckKeyPress then pass the held or newly pressed word to CheckAgainstP, which
// maps it through kLogicalButtonBits. While replay is on, ButtonsHeld and ButtonsPressed give the
// stored words instead, so code reading through them needs no replay case of its own.
InputData keyDown;
InputData keyPress;
InputButton inputDevice[INPUT_DEVICE_ENTRIES];

const LogicalButtonBits kLogicalButtonBits[INPUT_DEVICE_ENTRIES] = {
    { KEY_DUP, KEY_DUP | KEY_CPAD_UP },
    { KEY_DDOWN, KEY_DDOWN | KEY_CPAD_DOWN },
    { KEY_DLEFT, KEY_DLEFT | KEY_CPAD_LEFT },
    { KEY_DRIGHT, KEY_DRIGHT | KEY_CPAD_RIGHT },
    { KEY_Y, KEY_Y },
    { KEY_B, KEY_B },
    { KEY_A, KEY_A },
    { KEY_START, KEY_START },
};

static bool buttonsReplayed = false;
static uint32_t replayedHeld = 0;
static uint32_t replayedPressed = 0;

int ProcessInput()
{
    // hidKeysDown reports changes since the previous scan, so a second scan within a step would
    // lose new presses.
    hidScanInput();
    return PlatformTakeRequest();
}

void SetReplayedButtons(bool on, uint32_t held, uint32_t pressed)
{
    buttonsReplayed = on;
    replayedHeld = held;
    replayedPressed = pressed;
}

uint32_t ButtonsHeld() { return buttonsReplayed ? replayedHeld : hidKeysHeld(); }
uint32_t ButtonsPressed() { return buttonsReplayed ? replayedPressed : hidKeysDown(); }

void CheckKeyDown(InputData *input, uint8_t flags) { CheckAgainstP(input, flags, ButtonsHeld()); }

void CheckKeyPress(InputData *input, uint8_t flags) { CheckAgainstP(input, flags, ButtonsPressed()); }

void CheckAgainstP(InputData *input, uint8_t flags, uint32_t p)
{
    const LogicalButtonBits *b = kLogicalButtonBits;
    // Flag bit n selects table row n, and fields whose bit is clear keep their old value: 0x81
    // refreshes only up and start.
    if (flags & 0x01)
        input->up = (p & b[0].held) != 0;
    if (flags & 0x02)
        input->down = (p & b[1].held) != 0;
    if (flags & 0x04)
        input->left = (p & b[2].held) != 0;
    if (flags & 0x08)
        input->right = (p & b[3].held) != 0;
    if (flags & 0x10)
        input->A = (p & b[4].held) != 0;
    if (flags & 0x20)
        input->B = (p & b[5].held) != 0;
    if (flags & 0x40)
        input->C = (p & b[6].held) != 0;
    if (flags & 0x80)
        input->start = (p & b[7].held) != 0;
}
