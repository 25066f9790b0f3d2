#include "render/Drawing.hpp"

#include "menu/Text.hpp"

// in progress
void DrawSprite(int, int, int, int, int, int, int) {}
void DrawBlendedSprite(int, int, int, int, int, int, int) {}
void DrawSpriteScaled(int, int, int, int, int, int, int, int, int, int, int, int) {}
void DrawScaledTintMask(int, int, int, int, int, int, int, int, int, int, int, int, int) {}
void DrawSpriteRotated(int, int, int, int, int, int, int, int, int, int, int) {}
void DrawTintRectangle(int, int, int, int, uint8_t) {}
void DrawTextMenu(TextMenu *, int, int) {}
void DrawTextMenuEntry(TextMenu *, int, int, int, int) {}
void DrawStageTextEntry(TextMenu *, int, int, int, int) {}
