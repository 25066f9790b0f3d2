// A bare-metal program, run under qemu-arm through semihosting: the
// trigonometry tables as newlib's sinf and cosf make them on the console,
// against the correctly rounded values that every platform must match.

#include <stdio.h>

#include "engine/Math.hpp"
#include "support/TrigReference.hpp"

int main()
{
    CalculateTrigAngles();
    int wrong = 0, checked = 0;
    for (int i = 1; i < 512; ++i) {
        if (i % 128 == 0)
            continue; // the quarter points are set exactly
        ++checked;
        if (sinVal512[i] != ReferenceSin512(i) || cosVal512[i] != ReferenceCos512(i)) {
            printf("entry %d: sin %d cos %d, should be %d %d\n", i, sinVal512[i], cosVal512[i], ReferenceSin512(i),
                   ReferenceCos512(i));
            ++wrong;
        }
    }
    printf("trigonometry tables: %d of %d entries wrong\n", wrong, checked);
    return wrong == 0 ? 0 : 1;
}
