// The buttons: the console's scan, and its held and newly pressed words
// mapped to the eight logical buttons.
#include "input/Input.hpp"

#include "3ds/Console.hpp"
#include "3ds/Platform.hpp"

InputData keyDown;
InputData keyPress;
InputButton inputDevice[INPUT_DEVICE_ENTRIES];

int ProcessInput()
{
    hidScanInput();
    return PlatformTakeRequest();
}

void CheckKeyDown(InputData *input, uint8_t flags) { CheckAgainstP(input, flags, hidKeysHeld()); }

void CheckKeyPress(InputData *input, uint8_t flags) { CheckAgainstP(input, flags, hidKeysDown()); }

void CheckAgainstP(InputData *input, uint8_t flags, uint32_t p)
{
    if (flags & 0x01)
        input->up = (p & (KEY_DUP | KEY_CPAD_UP)) != 0;
    if (flags & 0x02)
        input->down = (p & (KEY_DDOWN | KEY_CPAD_DOWN)) != 0;
    if (flags & 0x04)
        input->left = (p & (KEY_DLEFT | KEY_CPAD_LEFT)) != 0;
    if (flags & 0x08)
        input->right = (p & (KEY_DRIGHT | KEY_CPAD_RIGHT)) != 0;
    if (flags & 0x10)
        input->A = (p & KEY_Y) != 0;
    if (flags & 0x20)
        input->B = (p & KEY_B) != 0;
    if (flags & 0x40)
        input->C = (p & KEY_A) != 0;
    if (flags & 0x80)
        input->start = (p & KEY_START) != 0;
}
