#ifndef KESTAL_TOOLS_RENDER_HPP
#define KESTAL_TOOLS_RENDER_HPP

// kestal-tool render: one whole act of a built game as a single picture,
// drawn by the engine's own stage loader, tile renderer and frame
// conversion over a sweep of camera positions, with optional marks for the
// collision and the placed objects.

#include <string>
#include <vector>

#include "host/common/Canvas.hpp"

namespace tool {

struct RenderOptions {
    bool collision = false; // tint solid tiles by plane and solidity, draw surface angles
    bool objects = false;   // mark every placed object with its type name and slot
};

// The camera positions the sweep shows, along one axis: from 0 in steps of
// one screen, the last one against the far edge. Every pixel of an act
// `size` pixels long is in at least one screen of `screen` pixels.
std::vector<int> SweepPositions(int size, int screen);

// Renders act `act` of stage folder `folder` of the built game in `game`
// (its Data.bin when there is one, else its Data/ tree) into `out`, the
// layout's full size. False with one line in *error when the game, the
// stage or the act cannot be had.
bool RenderAct(const std::string &game, const std::string &folder, const std::string &act,
               const RenderOptions &options, host::Canvas *out, std::string *error);

// render GAME STAGEFOLDER ACT OUT.png [--collision] [--objects]
int RenderCommand(const std::vector<std::string> &args);

} // namespace tool

#endif
