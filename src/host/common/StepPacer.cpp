// The accumulator behind the window's frame pacing: the time each step is
// due, lag written off past a few steps, frames skipped while catching up.

#include "host/common/StepPacer.hpp"

namespace host {

void StepPacer::Start(int64_t nowNs, int rate)
{
    if (rate < 1)
        rate = 60;
    started_ = true;
    periodNs_ = (1000000000 + rate / 2) / rate;
    dueNs_ = nowNs;
    skipped_ = 0;
}

int64_t StepPacer::WaitNs(int64_t nowNs) const
{
    if (!started_ || nowNs >= dueNs_)
        return 0;
    return dueNs_ - nowNs;
}

int64_t StepPacer::Step(int64_t nowNs)
{
    int64_t dropped = 0;
    const int64_t limit = (int64_t)kMaxCatchUp * periodNs_;
    if (nowNs - dueNs_ > limit) {
        dropped = nowNs - dueNs_ - limit;
        dueNs_ += dropped;
    }
    dueNs_ += periodNs_;
    return dropped;
}

bool StepPacer::ShowFrame(int64_t nowNs)
{
    if (nowNs < dueNs_ || skipped_ >= kMaxCatchUp - 1) {
        skipped_ = 0;
        return true;
    }
    ++skipped_;
    return false;
}

} // namespace host
