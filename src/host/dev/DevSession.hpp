#ifndef KESTAL_HOST_DEV_SESSION_HPP
#define KESTAL_HOST_DEV_SESSION_HPP

// kestal --dev: a game source folder built into a scratch folder and
// played from there; when a source changes (or F5 is pressed) it is built
// again and the running stage reloaded in place.
//
// A build that fails leaves the game running on the last good one and says
// why, on stderr and over the picture. F1 shows the debug overlay, F2
// pauses, F3 steps one frame while paused and F4 switches player 0's free
// movement on and off.
//
// With a window, changes are looked for all the time and built in the
// background; headless, they are looked for every pollSteps logic steps
// and built while the game waits, so that a replay meets a change at the
// same step every time.

#include <string>
#include <vector>

#include "host/common/Canvas.hpp"

namespace host {

struct DevOptions {
    std::string source;   // the game source folder
    std::string tool;     // kestal-tool, run as `TOOL build SRC OUT`
    bool headless = false;
    long pollSteps = 60;  // headless only
    bool polling = false; // compare folder listings even where notifications exist
};

// Makes the scratch folder and builds the game into it; false with the
// builder's messages (or why nothing could be built) in *messages.
bool DevBegin(const DevOptions &options, std::vector<std::string> *messages);
// The folder the game plays from (its Data.bin): game folder and home.
const std::string &DevPlayFolder();
// Removes the scratch folder and stops watching.
void DevEnd();

// Between two logic steps: looks for changes, runs or finishes builds and
// reloads the stage. True when the step took long enough (a build waited
// for, a stage loaded) that frame pacing should start over.
bool DevBetweenSteps();
// F1 to F5.
void DevFunctionKey(int n);
// The window's keys, mouse and close (host/desktop/Window.hpp): Tab opens the
// level editor on the running act (pausing it) and closes it again, saving
// its edits and playing on from the same moment once they are built; while
// it is open everything goes to it. True when taken.
struct WindowInput;
bool DevInput(const WindowInput &input);
// What to lay over the picture now, or null for nothing.
const Canvas *DevOverlay(double stepMs);
// Whether the picture should be shown again though no frame was presented
// (the game is paused and the overlay or a message changed).
bool DevWantsRepresent();

// For tests: the last build's refusals (empty after a good build), and how
// many builds and stage reloads were done.
const std::vector<std::string> &DevLastRefusals();
int DevBuildCount();
int DevReloadCount();

} // namespace host

#endif
