#include "objects/Animation.hpp"

PlayerScript playerScriptList[PLAYER_COUNT];
SpriteFrame animFrames[SPRITEFRAME_COUNT];
Hitbox hitboxList[HITBOX_COUNT];
SpriteFrame scriptFrames[SPRITEFRAME_COUNT];
int scriptFrameCount = 0;

void LoadPlayerFromList(uint8_t characterID, uint8_t playerID) {} // in progress
void LoadPlayerAnimation(const char *filePath, int playerID) {}
void ClearAnimationData() {}
void ProcessPlayerAnimation(Player *player) {}
void ProcessPlayerAnimationChange(Player *player) {}
void DrawPlayer(Player *player, SpriteFrame *frame) {}
void DrawLifeIcon(int XPos, int YPos) {}
