#ifndef KESTAL_HOST_BUTTON_LATCH_HPP
#define KESTAL_HOST_BUTTON_LATCH_HPP

// Button words between input events and logic steps. Events arrive at any
// time, steps sample the buttons once each: a press that is released again
// before the next step must still reach that step, or quick taps are lost.

#include <stdint.h>

namespace host {

class ButtonLatch
{
public:
    // The buttons held now, after an input event changed them.
    void Set(uint32_t held);
    // The buttons as they stand.
    uint32_t Live() const { return live_; }

    // One logic step's snapshot: every button held now or pressed since the
    // previous scan (`held`), and those that count as newly pressed (`down`):
    // not held at the previous scan, or released and pressed again since.
    void Scan(uint32_t *held, uint32_t *down);

    void Clear();

private:
    uint32_t live_ = 0;
    uint32_t pressed_ = 0;
    uint32_t released_ = 0;
    uint32_t last_ = 0;
};

} // namespace host

#endif
