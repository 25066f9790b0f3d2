#ifndef KESTAL_HOST_STEP_PACER_HPP
#define KESTAL_HOST_STEP_PACER_HPP

// Fixed-rate logic steps against a monotonic clock: game time is owed one
// period per step, steps that fall behind are run back to back, and a stall
// longer than a few periods is written off instead of being raced through.
//
// Pure arithmetic on times the caller passes in, so that any host (a window,
// a browser frame callback) and the tests can drive it with their own clock.

#include <stdint.h>

namespace host {

class StepPacer
{
public:
    // Steps a shown frame may carry at most: beyond that the lag is dropped.
    static constexpr int kMaxCatchUp = 4;

    // Starts (or restarts after a pause) at `nowNs` with `rate` steps a
    // second; the first step is due at once.
    void Start(int64_t nowNs, int rate);
    bool Started() const { return started_; }
    int64_t PeriodNs() const { return periodNs_; }

    // Nanoseconds to wait before the next step may run; 0 when it is due.
    int64_t WaitNs(int64_t nowNs) const;

    // Accounts for one step run at `nowNs` (no earlier than it was due).
    // Returns the game time written off because the loop fell more than
    // kMaxCatchUp periods behind (0 normally).
    int64_t Step(int64_t nowNs);

    // After a step: whether its frame should be shown. Frames of steps that
    // are catching up are skipped, but never more than kMaxCatchUp - 1 in a
    // row.
    bool ShowFrame(int64_t nowNs);

private:
    bool started_ = false;
    int64_t periodNs_ = 0;
    int64_t dueNs_ = 0;
    int skipped_ = 0;
};

} // namespace host

#endif
