#ifndef KESTAL_HOST_REPLAY_HPP
#define KESTAL_HOST_REPLAY_HPP

// Input replay files and frame hashes, as the command-line interface defines
// them: "<count> <buttons>" lines, and FNV-1a 64 over the RGB565 frame.

#include <stdint.h>

#include <string>
#include <vector>

namespace host {

// Console button words for the logical buttons, as the console's own buttons
// would set them (A, B, C are the console's Y, B, A).
uint32_t LogicalButtonBits(const std::string &name, bool *ok);
// The logical buttons in the replay format's order (UP DOWN LEFT RIGHT A B C
// START): their number, and the name and console bits of button `index`
// (nullptr and 0 past the end).
int LogicalButtonCount();
const char *LogicalButtonName(int index);
uint32_t LogicalButtonBitsAt(int index);

// One replay entry: a held word for count logic steps.
struct ReplayRun {
    long count;
    uint32_t held;
    bool operator==(const ReplayRun &o) const { return count == o.count && held == o.held; }
};

// The largest replay file read: a million lines and more.
constexpr long long kReplayFileMax = 16 << 20;

// Parses replay text; on success fills the runs, neighbours with the same
// buttons merged. Every line is checked, but only the first keepSteps steps
// are kept (0: all), so a run costs memory by the steps it plays, not by the
// counts the file names. On failure returns false with "NAME:LINE: message"
// in *error.
bool ParseReplayText(const std::string &text, const std::string &name, std::vector<ReplayRun> *runs,
                     std::string *error, long keepSteps = 0);
// Reads only a regular file of at most kReplayFileMax bytes.
bool LoadReplayFile(const std::string &path, std::vector<ReplayRun> *runs, std::string *error, long keepSteps = 0);

// The held word of logic step `step` (from 1); after the last run none.
// Steps are usually asked in order, which costs nothing to find.
class ReplayPlayer
{
public:
    void Set(std::vector<ReplayRun> runs);
    uint32_t HeldAt(long step);

private:
    std::vector<ReplayRun> runs_;
    size_t index_ = 0;
    long first_ = 1; // first step of runs_[index_]
};

// The logical buttons of a console button word, "-" or "UP+A" style.
std::string ButtonsText(uint32_t held);

// Collects one held word per step and writes them run-length encoded.
class ReplayRecorder
{
public:
    void Add(uint32_t held);
    std::string Text() const;
    // Replaces path with the recording in one step (a link there is
    // replaced, not followed); false with *why when it cannot.
    bool WriteTo(const std::string &path, std::string *why) const;

private:
    std::vector<std::pair<long, std::string>> runs;
};

// FNV-1a 64 of the frame's RGB565 values, each low byte first.
const uint64_t kFrameHashBasis = 0xcbf29ce484222325ull;
inline uint64_t FrameHashStep(uint64_t h, uint16_t pixel)
{
    h = (h ^ (uint8_t)(pixel & 0xFF)) * 0x100000001b3ull;
    return (h ^ (uint8_t)(pixel >> 8)) * 0x100000001b3ull;
}
uint64_t FrameHash(const uint16_t *pixels, size_t count);
std::string HashText(uint64_t hash);

// A hash line without its line break: "<step> <hash>".
std::string HashLineText(long step, uint64_t hash);

// A trace line without its line break: the logic step, then the fields the
// engine hands over for each stage step.
std::string TraceLineText(long step, const char *fields);

} // namespace host

#endif
