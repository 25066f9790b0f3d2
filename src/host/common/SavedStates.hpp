#ifndef KESTAL_HOST_SAVEDSTATES_HPP
#define KESTAL_HOST_SAVEDSTATES_HPP

// The player's side of saved states, shared by the desktop and the browser:
// the quick slot in <home>/states/, the steps a run saves at or goes back
// from (--save-state, --rewind), going back one step at a time, and the
// one-line message each of them leaves for the host to show.
//
// The engine keeps the states (game/SavedState, StateFile, Rewind); what is
// the host's here is its step counter, which a load or a rewind moves: a
// presented frame and a hash line always carry the step whose picture it is.

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

// How far back the rewind reaches unless a run says otherwise, and at most,
// in seconds (ten take about 9 MiB). Macros, for the texts that name them.
#define KESTAL_REWIND_SECONDS_DEFAULT 10
#define KESTAL_REWIND_SECONDS_MAX 300

namespace host {

constexpr long kRewindSecondsDefault = KESTAL_REWIND_SECONDS_DEFAULT;
constexpr long kRewindSecondsMax = KESTAL_REWIND_SECONDS_MAX;

// The host's step counter: the steps run so far, setting it, and setting it
// with the buttons of that step (the next scan's newly pressed ones are
// those not held in it).
struct StateSteps {
    long (*count)();
    void (*setCount)(long step);
    void (*resumeAt)(long step, uint32_t held, uint32_t pressed);
};
void UseStateSteps(const StateSteps &steps);

// What one run asks for: states written after given steps, and steps gone
// back from. Each rewind is done once, the first time its step ends; a
// save is done every time its step ends.
struct StateRewindAt {
    long step;
    long back;
};
struct StatePlan {
    std::map<long, std::vector<std::string>> saves; // step -> files
    std::vector<StateRewindAt> rewinds;
};
// Forgets what an earlier run did (its message, failures, rewinds done).
void SetStatePlan(const StatePlan &plan);

// Turns the rewind's recording on for `seconds` of the game's steps, once
// the engine has started (it knows its step rate then). False, said on
// stderr, when the memory cannot be had: the game plays without.
bool StartRewind(long seconds);

// Puts the state in `path` back before the first step. False with why (one
// line) in *why; nothing of the file is applied then.
bool LoadStartState(const std::string &path, std::string *why);

// After each step the host ran: the saves and rewinds planned for it. A
// rewind it starts is then gone through by StepBack. True when it wrote a
// file (which waits for the disk).
bool RunStatePlan();
// Saves and rewinds of the plan that could not be done (each said on stderr).
int StatePlanFailures();

// The quick slot, <home>/states/quick.kstate: F6 writes it (through a
// scratch file; a states/ that is a link or no folder is refused), F7
// puts it back and presents its picture. Each leaves a message.
std::string QuickStatePath();
bool SaveQuickState();
bool LoadQuickState();

// Going back: whether to go back a step now (a planned rewind has steps
// left, or the host's rewind key is held), one step back with its picture
// presented (false when nothing is left), and the end, which puts the
// music back and lets play go on from the step shown with its buttons.
bool WantStepBack(bool keyHeld);
bool StepBack();
void EndStepsBack();
// Whether a rewind is under way (the host mutes the sound and says so).
bool SteppingBack();

// The last message ("State saved", why a state was refused, ...) while it
// shows, else empty. TickStateMessage counts one pass of the loop; a
// message shows for a few seconds' passes. StateMessageSerial changes with
// every new message.
const std::string &StateMessage();
void TickStateMessage();
int StateMessageSerial();

} // namespace host

#endif
