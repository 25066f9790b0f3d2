#include "collision/Collision.hpp"

void ObjectFloorCollision(int xOffset, int yOffset, int cPath) {} // in progress
void ObjectFloorGrip(int xOffset, int yOffset, int cPath) {}
void TouchCollision(int left, int top, int right, int bottom) {}
void BoxCollision(int left, int top, int right, int bottom) {}
void PlatformCollision(int left, int top, int right, int bottom) {}
void PlayerObjectCollision(int kind, int left, int top, int right, int bottom) {}
