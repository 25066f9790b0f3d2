#ifndef KESTAL_SPRITES_HPP
#define KESTAL_SPRITES_HPP

// The sprite drawing primitives (plain, blended, scaled, tinted, rotated),
// into the frame buffer of render/Drawing. Loading sheets is
// gfx/SpriteSheets'; text menus are drawn by menu/Text with these; the stage's
// frame is composed in stage/StageFrame.

#include <stdint.h>

void DrawSprite(int XPos, int YPos, int width, int height, int sprX, int sprY, int sheetID);
void DrawBlendedSprite(int XPos, int YPos, int width, int height, int sprX, int sprY, int sheetID);
void DrawSpriteScaled(int direction, int XPos, int YPos, int pivotX, int pivotY, int scaleX, int scaleY, int width,
                      int height, int sprX, int sprY, int sheetID);
void DrawScaledTintMask(int direction, int XPos, int YPos, int pivotX, int pivotY, int scaleX, int scaleY, int width,
                        int height, int sprX, int sprY, int tintID, int sheetID);
void DrawSpriteRotated(int direction, int XPos, int YPos, int pivotX, int pivotY, int sprX, int sprY, int width,
                       int height, int rotation, int sheetID);
// At angle 0 DrawSpriteRotated copies the sprite unturned, to the pixels its
// walk would give; set, it walks every angle (for tests that hold the two to
// the same pixels).
extern bool spritesAlwaysRotate;
void DrawTintRectangle(int XPos, int YPos, int width, int height, uint8_t tintID);

#endif
