#ifndef KESTAL_HOST_SCREENSHOTS_HPP
#define KESTAL_HOST_SCREENSHOTS_HPP

// Numbered screenshots in the home folder: "screenshot-NNN.png", numbered
// after the highest one already there so that no earlier picture is ever
// overwritten, whichever run or program wrote it.

#include <string>

namespace host {

// The highest number of a "screenshot-<digits>.png" in `dir`, or -1.
long HighestScreenshotNumber(const std::string &dir);

// Claims the next free name in `dir` (after *next, which it advances; start
// it at -1 to look the folder up first) by creating the file empty, and
// returns its path; empty when no name could be claimed.
std::string ClaimScreenshotPath(const std::string &dir, long *next);

} // namespace host

#endif
