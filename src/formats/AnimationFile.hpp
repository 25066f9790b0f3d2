// A player character's animation file, under Data/Animations/. Every number
// is one byte.
//
//   header      5 bytes, skipped
//   sheets      exactly 4 strings: sprite sheets under Data/Sprites/, empty
//               for none
//   animations  count, then per animation its frame count, speed and loop
//               frame, and per frame 8 bytes: sheet (0-3), hitbox, x, y,
//               width, height (unsigned), pivot x, pivot y (signed)
//   hitboxes    count, then per hitbox for each of 8 directions its left,
//               top, right and bottom (signed)
#ifndef KESTAL_FORMATS_ANIMATIONFILE_HPP
#define KESTAL_FORMATS_ANIMATIONFILE_HPP

#include "formats/Fields.hpp"

constexpr int kAnimationHeaderBytes = 5;
constexpr int kAnimationSheets = 4;
constexpr int kAnimationRecordBytes = 3; // frame count, speed, loop frame

enum AnimationFrameFields {
    ANIFRAME_SHEET = 0,
    ANIFRAME_HITBOX = 1,
    ANIFRAME_X = 2,
    ANIFRAME_Y = 3,
    ANIFRAME_WIDTH = 4,
    ANIFRAME_HEIGHT = 5,
    ANIFRAME_PIVOTX = 6,
    ANIFRAME_PIVOTY = 7,
    ANIFRAME_BYTES = 8,
};

constexpr int kHitboxDirections = 8;
constexpr int kHitboxSides = 4; // left, top, right, bottom
constexpr int kHitboxBytes = kHitboxDirections * kHitboxSides;

#endif
