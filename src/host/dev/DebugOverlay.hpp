#ifndef KESTAL_HOST_DEBUG_OVERLAY_HPP
#define KESTAL_HOST_DEBUG_OVERLAY_HPP

// kestal --dev's debug overlay: what the running stage keeps invisible,
// drawn from the engine's state onto a canvas the window lays over the
// presented picture.
//
// It never reaches the engine's frame, so no hash, screenshot or recording
// sees it.

#include <string>

#include "host/common/Canvas.hpp"

namespace host {

// The stage as it stands after the last logic step, in screen pixels:
// player 0's hitbox and collision probes, every object's position and the
// boxes it tested the players against, the camera's window, dead zone and
// boundaries, the collision of the tile under the player's feet, and a line
// of numbers. stepMs is the time the last logic step took.
void DrawDebugOverlay(Canvas *canvas, double stepMs);

// The numbers line alone (also what the overlay writes at the top).
std::string DebugNumbersLine(double stepMs);

} // namespace host

#endif
