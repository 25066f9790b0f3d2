// The player's side of saved states, for every host: the quick slot, the
// run's planned saves and rewinds, going back a step at a time with the
// host's step counter following, and the messages they leave.

#include "host/common/SavedStates.hpp"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "3ds/Log.hpp"
#include "3ds/Platform.hpp"
#include "engine/KestalEngine.hpp"
#include "formats/SavedStateFile.hpp"
#include "game/Rewind.hpp"
#include "game/SavedState.hpp"
#include "game/StateFile.hpp"
#include "render/Drawing.hpp"

namespace host {
namespace {

long NoCount() { return 0; }
void NoSetCount(long) {}
void NoResume(long, uint32_t, uint32_t) {}

StateSteps steps = { NoCount, NoSetCount, NoResume };
StatePlan plan;
std::vector<bool> rewindDone;
int failures = 0;
// The step the plan last looked at: a load or a rewind moves it, so that
// only a step run afterwards counts as ended.
long lastSeen = 0;

// A rewind under way: planned steps still to go back, whether any step was
// gone back, and the buttons of the step shown.
long backLeft = 0;
bool steppedBack = false;
bool sawNothingLeft = false;
uint32_t backHeld = 0, backPressed = 0;

// A message shows for this many passes of the loop (about three seconds).
const long kMessagePasses = 180;
std::string message;
long messageLeft = 0;
int messageSerial = 0;

void Say(const std::string &text)
{
    message = text;
    messageLeft = kMessagePasses;
    ++messageSerial;
}

// <home>/states/, made when it is not there. A link or anything but a
// folder in its place is refused: a state is never written elsewhere.
bool StateFolder(std::string *folder, std::string *why)
{
    *folder = std::string(basePath) + STATE_FOLDER;
    struct stat st;
    if (lstat(folder->c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            *why = "the home folder's " STATE_FOLDER "/ is a link, and states are written only into a folder";
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            *why = "the home folder's " STATE_FOLDER " is not a folder";
            return false;
        }
        return true;
    }
    if (mkdir(folder->c_str(), 0777) != 0) {
        *why = std::string("cannot make the folder ") + *folder + " (" + strerror(errno) + ")";
        return false;
    }
    return true;
}

// After a state is put back: the rewind starts afresh from it, and the
// host's steps go on from its step.
void ResumeFromLoaded(const LoadedState &loaded)
{
    ClearRewind();
    backLeft = 0;
    steppedBack = false;
    const long step = (long)loaded.step;
    steps.resumeAt(step, loaded.held, loaded.pressed);
    lastSeen = step;
}

} // namespace

void UseStateSteps(const StateSteps &s) { steps = s; }

void SetStatePlan(const StatePlan &p)
{
    plan = p;
    rewindDone.assign(plan.rewinds.size(), false);
    failures = 0;
    lastSeen = steps.count();
    backLeft = 0;
    steppedBack = sawNothingLeft = false;
    message.clear();
    messageLeft = 0;
}

bool StartRewind(long seconds)
{
    if (seconds < 0)
        seconds = 0;
    if (seconds > kRewindSecondsMax)
        seconds = kRewindSecondsMax;
    const long rate = Engine.refreshRate > 0 ? Engine.refreshRate : 60;
    if (SetRewindSteps((int)(seconds * rate)))
        return true;
    fprintf(stderr, "kestal: no memory for %ld seconds of rewind; playing without it\n", seconds);
    return false;
}

bool LoadStartState(const std::string &path, std::string *why)
{
    LoadedState loaded;
    if (const char *refused = LoadStateFile(path.c_str(), RESTORE_MUSIC, &loaded)) {
        *why = refused;
        return false;
    }
    ResumeFromLoaded(loaded);
    return true;
}

bool RunStatePlan()
{
    const long step = steps.count();
    if (step == lastSeen)
        return false;
    lastSeen = step;
    auto saves = plan.saves.find(step);
    const bool wrote = saves != plan.saves.end();
    if (wrote) {
        for (const std::string &file : saves->second) {
            if (const char *why = SaveStateFile(file.c_str(), (uint64_t)step)) {
                fprintf(stderr, "kestal: cannot write the saved state '%s': %s\n", file.c_str(), why);
                ++failures;
            }
        }
    }
    for (size_t i = 0; i < plan.rewinds.size() && backLeft == 0; ++i) {
        const StateRewindAt &r = plan.rewinds[i];
        if (rewindDone[i] || r.step != step)
            continue;
        rewindDone[i] = true;
        const long available = RewindAvailable();
        if (available < r.back) {
            fprintf(stderr, "kestal: --rewind %ld:%ld: only %ld steps back can be reached after step %ld\n", r.step,
                    r.back, available, step);
            ++failures;
            continue;
        }
        backLeft = r.back;
    }
    return wrote;
}

int StatePlanFailures() { return failures; }

std::string QuickStatePath() { return std::string(basePath) + STATE_FOLDER "/" STATE_QUICK_NAME; }

bool SaveQuickState()
{
    std::string folder, why;
    if (!StateFolder(&folder, &why)) {
        fprintf(stderr, "kestal: the state was not saved: %s\n", why.c_str());
        Say("State not saved: " + why);
        return false;
    }
    const std::string path = QuickStatePath();
    const long step = steps.count();
    if (const char *refused = SaveStateFile(path.c_str(), (uint64_t)step)) {
        fprintf(stderr, "kestal: the state was not saved to %s: %s\n", path.c_str(), refused);
        Say(std::string("State not saved: ") + refused);
        return false;
    }
    fprintf(stderr, "kestal: state saved to %s (step %ld)\n", path.c_str(), step);
    Say("State saved");
    return true;
}

bool LoadQuickState()
{
    const std::string path = QuickStatePath();
    LoadedState loaded;
    if (const char *why = LoadStateFile(path.c_str(), RESTORE_MUSIC, &loaded)) {
        if (why == kNoStateFile) {
            Say("No state saved yet (F6 saves one)");
            return false;
        }
        fprintf(stderr, "kestal: the state in %s was not loaded: %s\n", path.c_str(), why);
        Say(std::string("State not loaded: ") + why);
        return false;
    }
    ResumeFromLoaded(loaded);
    // The saved picture at once, with its step's number: a paused game
    // would show none until it goes on.
    FlipScreen();
    fprintf(stderr, "kestal: state loaded from %s (step %lld)\n", path.c_str(), (long long)loaded.step);
    Say("State loaded");
    return true;
}

bool WantStepBack(bool keyHeld) { return backLeft > 0 || keyHeld; }

bool StepBack()
{
    if (RewindSteps() <= 0) {
        if (!sawNothingLeft)
            Say("The rewind is off");
        sawNothingLeft = true;
        backLeft = 0;
        return false;
    }
    const long step = steps.count();
    // The picture going back carries the step it shows.
    steps.setCount(step - 1);
    uint32_t held = 0, pressed = 0;
    if (!RewindOneStep(&held, &pressed)) {
        steps.setCount(step);
        if (backLeft > 0) {
            fprintf(stderr, "kestal: the rewind could go back no further than step %ld\n", step);
            ++failures;
        }
        else if (!sawNothingLeft) {
            Say("No further back");
        }
        sawNothingLeft = true;
        backLeft = 0;
        return false;
    }
    backHeld = held;
    backPressed = pressed;
    steppedBack = true;
    lastSeen = step - 1;
    if (backLeft > 0)
        --backLeft;
    return true;
}

void EndStepsBack()
{
    sawNothingLeft = false;
    if (!steppedBack)
        return;
    steppedBack = false;
    EndRewind();
    steps.resumeAt(steps.count(), backHeld, backPressed);
}

// Held at the end of what the rewind reaches, the message says so instead.
bool SteppingBack() { return (steppedBack && !sawNothingLeft) || backLeft > 0; }

const std::string &StateMessage()
{
    static const std::string none;
    return messageLeft > 0 ? message : none;
}

void TickStateMessage()
{
    if (messageLeft > 0)
        --messageLeft;
}

int StateMessageSerial() { return messageSerial; }

} // namespace host
