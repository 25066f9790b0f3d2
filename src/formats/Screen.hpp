// The picture every game is drawn for: the console's top screen, which the
// frame buffer, the camera, the object window, the builder's checks and the
// tools' pictures all measure by.
#ifndef KESTAL_FORMATS_SCREEN_HPP
#define KESTAL_FORMATS_SCREEN_HPP

#include "3ds/Console.hpp"

// The frame's height, fixed, and its widest width (the settings may ask for
// a narrower one, never a wider).
#define SCREEN_YSIZE TOP_SCREEN_HEIGHT
#define SCREEN_XSIZE_MAX TOP_SCREEN_WIDTH

#endif
