// The button latch: held words from input events, sampled once per logic
// step with every press since the last step kept (see ButtonLatch.hpp).

#include "host/common/ButtonLatch.hpp"

namespace host {

void ButtonLatch::Set(uint32_t held)
{
    pressed_ |= held & ~live_;
    released_ |= live_ & ~held;
    live_ = held;
}

void ButtonLatch::Scan(uint32_t *held, uint32_t *down)
{
    const uint32_t word = live_ | pressed_;
    *held = word;
    *down = (word & ~last_) | (pressed_ & released_);
    last_ = word;
    pressed_ = released_ = 0;
}

void ButtonLatch::Clear() { live_ = pressed_ = released_ = last_ = 0; }

} // namespace host
