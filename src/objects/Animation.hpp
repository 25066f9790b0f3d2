#ifndef KESTAL_ANIMATION_HPP
#define KESTAL_ANIMATION_HPP

// Player characters' animation data (sheets, animations, frames,
// hitboxes), the scripts' own sprite frames, and the player's animation.

#include <stdint.h>

#include "formats/AnimationFile.hpp"
#include "objects/Player.hpp"

#define SPRITEFRAME_COUNT 0x1000
#define PLAYER_ANIMATION_COUNT 64
#define PLAYER_FRAME_COUNT 1024
#define PLAYER_HITBOX_COUNT 8
#define HITBOX_COUNT (PLAYER_COUNT * 0x10)
#define PLAYER_SHEET_START 16
// Sprite sheets an animation file names; player p's take the slots from
// PLAYER_SHEET_START + p * PLAYER_SHEET_COUNT.
#define PLAYER_SHEET_COUNT kAnimationSheets

enum PlayerAni {
    ANI_STOPPED = 0,
    ANI_WAITING = 1,
    ANI_BORED = 2,
    ANI_LOOKINGUP = 3,
    ANI_LOOKINGDOWN = 4,
    ANI_WALKING = 5,
    ANI_RUNNING = 6,
    ANI_SKIDDING = 7,
    ANI_DASHRUN = 8,
    ANI_CHARGEROLL = 9,
    ANI_JUMPING = 10,
    ANI_BOUNCING = 11,
    ANI_HURT = 12,
    ANI_DYING = 13,
    ANI_DROWNING = 14,
    ANI_LIFEICON = 15,
    ANI_FANROTATE = 16,
    ANI_BREATHING = 17,
    ANI_PUSHING = 18,
    ANI_FLAILINGLEFT = 19,
    ANI_FLAILINGRIGHT = 20,
    ANI_SLIDING = 21,
    ANI_FINISHPOSE = 23,
    ANI_CORKSCREW = 34,
    ANI_HANGING = 43,
};

struct SpriteFrame {
    int sprX;
    int sprY;
    int width;
    int height;
    int pivotX;
    int pivotY;
    uint8_t sheetID;
    uint8_t hitboxID;
};

struct SpriteAnimation {
    uint8_t frameCount;
    uint8_t speed;
    uint8_t loopPoint;
    uint8_t rotationFlag;
    SpriteFrame *frames;
};

struct Hitbox {
    int8_t left[kHitboxDirections];
    int8_t top[kHitboxDirections];
    int8_t right[kHitboxDirections];
    int8_t bottom[kHitboxDirections];
};

struct PlayerScript {
    char scriptPath[64];
    int scriptCodePtr_PlayerMain;
    int jumpTablePtr_PlayerMain;
    int scriptCodePtr_PlayerState[256];
    int jumpTablePtr_PlayerState[256];
    SpriteAnimation animations[PLAYER_ANIMATION_COUNT];
    uint8_t startWalkSpeed;
    uint8_t startRunSpeed;
    uint8_t startJumpSpeed;
};

extern PlayerScript playerScriptList[PLAYER_COUNT];
extern SpriteFrame animFrames[SPRITEFRAME_COUNT];
// 32 entries although players use only 16: hitboxID in a frame indexes the
// whole table directly.
extern Hitbox hitboxList[HITBOX_COUNT];
extern SpriteFrame scriptFrames[SPRITEFRAME_COUNT];
extern int scriptFrameCount;
// The character each player slot was last loaded as (LoadPlayerFromList).
extern uint8_t playerCharacter[PLAYER_COUNT];

void LoadPlayerFromList(uint8_t characterID, uint8_t playerID);
void LoadPlayerAnimation(const char *filePath, int playerID);
void ClearAnimationData();
void ProcessPlayerAnimation(Player *player);
void ProcessPlayerAnimationChange(Player *player);
void DrawPlayer(Player *player, SpriteFrame *frame);

// The frame a player shows now (playerScriptList[player->type]), or null when
// its character, animation or frame number lies outside the tables.
SpriteFrame *GetPlayerFrame(Player *player);

// The 512-step rotation DrawPlayer draws with: the player's rotation snapped
// to eighths of a turn for the running animations, 0 for the others.
int PlayerDrawRotation(const Player *player);

// Engine side of the DrawLifeIcon built-in.
void DrawLifeIcon(int XPos, int YPos);

#endif
