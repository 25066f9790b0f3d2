// Player characters: loading an animation file (sheets, animations,
// frames, hitboxes), advancing a player's animation and drawing its frame.
#include "objects/Animation.hpp"

#include "3ds/Log.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "engine/Wrap.hpp"
#include "formats/DataFolders.hpp"
#include "gfx/SpriteSheets.hpp"
#include "render/Drawing.hpp"
#include "render/Sprites.hpp"

// Loads player animation files into shared tables and plays them back. LoadPlayerFromList finds a
// character in the game configuration and has LoadPlayerAnimation fill that player's script,
// frames and hitboxes. ProcessPlayerAnimation then advances the timer and frame number,
// GetPlayerFrame turns that number into a table entry, and DrawPlayer draws it. Playback looks
// scripts up by the player's type, and playback speeds are written into the script itself, so
// players of the same type share them.
PlayerScript playerScriptList[PLAYER_COUNT];
// Each player slot owns a block of PLAYER_FRAME_COUNT entries, and the scripts' animations point
// into it.
SpriteFrame animFrames[SPRITEFRAME_COUNT];
Hitbox hitboxList[HITBOX_COUNT];
SpriteFrame scriptFrames[SPRITEFRAME_COUNT];
int scriptFrameCount = 0;
uint8_t playerCharacter[PLAYER_COUNT];

struct PlayerListRead {
    uint8_t characterID;
    uint8_t playerID;
};

// Every listed character's script path goes to the slot of its own number;
// the chosen character's animation file is loaded into the asked slot.
static void ReadListedPlayer(void *user, int index, const ConfigString strings[3])
{
    const PlayerListRead *r = (const PlayerListRead *)user;
    if (index < PLAYER_COUNT)
        StrCopyCut(playerScriptList[index].scriptPath, strings[1].text, (int)sizeof(playerScriptList[index].scriptPath));
    if (index == r->characterID) {
        // The configuration is still being read when this callback runs. Its file state is saved
        // and restored around the animation load, so the reader can continue with the next player.
        FileInfo saved;
        GetFileInfo(&saved);
        CloseFile();
        LoadPlayerAnimation(strings[0].text, r->playerID);
        SetFileInfo(&saved);
    }
}

void LoadPlayerFromList(uint8_t characterID, uint8_t playerID)
{
    // Recorded before the list is read, so the choice is kept even when no listed player has that
    // number.
    if (playerID < PLAYER_COUNT)
        playerCharacter[playerID] = characterID;
    PlayerListRead read = { characterID, playerID };
    GameConfigReader reader = {};
    reader.user = &read;
    reader.lastSection = GAMECONFIG_PLAYERS;
    reader.player = ReadListedPlayer;
    ReadGameConfig(kGameConfigPath, reader);
}

// Byte reader that notices a file ending early: missing bytes read as 0.
struct AnimReader {
    // Stays set once the end is hit, so callers can read a whole record and test it afterwards.
    bool truncated;
    byte Read()
    {
        if (ReachedEndOfFile()) {
            truncated = true;
            return 0;
        }
        byte b = 0;
        FileRead(&b, 1);
        return b;
    }
};

void LoadPlayerAnimation(const char *filePath, int playerID)
{
    // The slot number indexes every table below, so it is checked before the file is opened.
    if (playerID < 0 || playerID >= PLAYER_COUNT)
        return;
    char path[0x140];
    const int prefix = TextLength(kDataAnimations);
    StrCopy(path, kDataAnimations);
    StrCopyCut(path + prefix, filePath, (int)sizeof(path) - prefix);

    FileInfo info;
    if (!LoadFile(path, &info))
        return;

    AnimReader in = { false };
    for (int i = 0; i < kAnimationHeaderBytes; ++i)
        in.Read();

    // Maps the file's own sheet numbers to surface slots; a sheet without a name, or cut off by
    // the file's end, stays at 0.
    byte sheetSlots[PLAYER_SHEET_COUNT];
    for (int s = 0; s < PLAYER_SHEET_COUNT; ++s) {
        const int len = in.Read();
        char name[kStringBufferSize];
        for (int c = 0; c < len; ++c)
            name[c] = (char)in.Read();
        name[len] = 0;
        sheetSlots[s] = 0;
        if (len == 0 || in.truncated)
            continue;

        // Each player has its own run of slots: sheet 2 of player 1 goes to PLAYER_SHEET_START +
        // PLAYER_SHEET_COUNT + 2.
        const byte slot = (byte)(PLAYER_SHEET_START + playerID * PLAYER_SHEET_COUNT + s);
        char sheetPath[TextLength(kDataSprites) + kStringBufferSize];
        StrCopy(sheetPath, kDataSprites);
        StrAdd(sheetPath, name);
        // Loading a sheet opens another file, so the place in the animation file is kept and
        // restored afterwards.
        FileInfo saved;
        GetFileInfo(&saved);
        CloseFile();
        RemoveGraphicsFile("", slot);
        // The last letter of the name picks the loader, lower case only: "a.gif" ends in 'f'.
        // Other endings load nothing, though the slot is still recorded.
        switch (name[len - 1]) {
            case 'p': LoadBMPFile(sheetPath, slot); break;
            case 'x': LoadGFXFile(sheetPath, slot); break;
            case 'f': LoadGIFFile(sheetPath, slot); break;
            default: break;
        }
        sheetSlots[s] = slot;
        SetFileInfo(&saved);
    }

    PlayerScript *script = &playerScriptList[playerID];
    // Frames of successive animations are packed into this player's block; endFrame stops one
    // player's file from running into the next player's frames.
    SpriteFrame *const firstFrame = &animFrames[playerID * PLAYER_FRAME_COUNT];
    SpriteFrame *const endFrame = firstFrame + PLAYER_FRAME_COUNT;
    SpriteFrame *nextFrame = firstFrame;
    bool cutAnimations = false, cutFrames = false, cutHitboxes = false, badRefs = false;

    const int animCount = in.Read();
    for (int a = 0; a < animCount && !in.truncated; ++a) {
        const byte frameCount = in.Read();
        const byte speed = in.Read();
        const byte loopPoint = in.Read();
        SpriteAnimation *anim = nullptr;
        if (a < PLAYER_ANIMATION_COUNT) {
            anim = &script->animations[a];
            // Counts only the frames really stored, so an animation cut by a full block does not
            // claim entries beyond it.
            anim->frameCount = 0;
            anim->speed = speed;
            anim->loopPoint = loopPoint;
            anim->frames = nextFrame;
        }
        else {
            cutAnimations = true;
        }

        for (int f = 0; f < frameCount; ++f) {
            byte raw[ANIFRAME_BYTES];
            for (int b = 0; b < ANIFRAME_BYTES; ++b)
                raw[b] = in.Read();
            // The frame's bytes have been consumed already: skipping it without reading would
            // leave the following animations and the hitboxes misaligned.
            if (!anim)
                continue;
            if (nextFrame >= endFrame) {
                cutFrames = true;
                continue;
            }
            SpriteFrame *frame = nextFrame++;
            if (raw[ANIFRAME_SHEET] < kAnimationSheets) {
                frame->sheetID = sheetSlots[raw[ANIFRAME_SHEET]];
            }
            else {
                frame->sheetID = 0;
                badRefs = true;
            }
            if (raw[ANIFRAME_HITBOX] < HITBOX_COUNT) {
                frame->hitboxID = raw[ANIFRAME_HITBOX];
            }
            else {
                frame->hitboxID = 0;
                badRefs = true;
            }
            frame->sprX = raw[ANIFRAME_X];
            frame->sprY = raw[ANIFRAME_Y];
            frame->width = raw[ANIFRAME_WIDTH];
            frame->height = raw[ANIFRAME_HEIGHT];
            // Pivots are signed, so a raw byte of 240 means -16.
            frame->pivotX = (int8_t)raw[ANIFRAME_PIVOTX];
            frame->pivotY = (int8_t)raw[ANIFRAME_PIVOTY];
            anim->frameCount++;
        }
    }

    const int hitboxCount = in.Read();
    for (int h = 0; h < hitboxCount && !in.truncated; ++h) {
        int8_t raw[kHitboxBytes];
        for (int b = 0; b < kHitboxBytes; ++b)
            raw[b] = (int8_t)in.Read();
        // Surplus hitboxes are read and dropped, so the log can report the cut.
        if (h >= PLAYER_HITBOX_COUNT) {
            cutHitboxes = true;
            continue;
        }
        Hitbox *hitbox = &hitboxList[playerID * PLAYER_HITBOX_COUNT + h];
        for (int d = 0; d < kHitboxDirections; ++d) {
            // Each direction takes kHitboxSides consecutive bytes, in the order left, top, right,
            // bottom.
            hitbox->left[d] = raw[d * kHitboxSides + 0];
            hitbox->top[d] = raw[d * kHitboxSides + 1];
            hitbox->right[d] = raw[d * kHitboxSides + 2];
            hitbox->bottom[d] = raw[d * kHitboxSides + 3];
        }
    }

    // The 20 and 48 taken off are the base speeds ProcessPlayerAnimation adds back for walking and
    // jumping. This has to follow the animation loop, which sets the speeds read here.
    script->startWalkSpeed = (uint8_t)(script->animations[ANI_WALKING].speed - 20);
    script->startRunSpeed = script->animations[ANI_RUNNING].speed;
    script->startJumpSpeed = (uint8_t)(script->animations[ANI_JUMPING].speed - 48);
    CloseFile();

    if (in.truncated)
        printLog("Animation file '%s' ends early; the rest was left empty", path);
    if (cutAnimations || cutFrames || cutHitboxes)
        printLog("Animation file '%s' exceeds the player tables (%d animations, %d frames, %d hitboxes); cut", path,
                 PLAYER_ANIMATION_COUNT, PLAYER_FRAME_COUNT, PLAYER_HITBOX_COUNT);
    if (badRefs)
        printLog("Animation file '%s' names sheets or hitboxes out of range; they were set to 0", path);
}

void ClearAnimationData()
{
    // Only the script frames are blanked; the loaded players' frames and hitboxes stay.
    for (int f = 0; f < SPRITEFRAME_COUNT; ++f) {
        SpriteFrame blank = {};
        scriptFrames[f] = blank;
    }
    scriptFrameCount = 0;
}

SpriteFrame *GetPlayerFrame(Player *player)
{
    if (player->type >= PLAYER_COUNT || player->animation >= PLAYER_ANIMATION_COUNT)
        return nullptr;
    // Null until an animation file has filled this entry, in which case there is nothing to draw.
    SpriteFrame *frames = playerScriptList[player->type].animations[player->animation].frames;
    if (!frames)
        return nullptr;
    SpriteFrame *frame = frames + player->frame;
    // The check covers the whole table, not the animation's own length, so a large frame number
    // can still land on another animation's frame.
    if (frame < animFrames || frame >= animFrames + SPRITEFRAME_COUNT)
        return nullptr;
    return frame;
}

// Keeps the player's feet where they were when the jump hitbox is shorter.
static void ApplyAnimationChange(Player *player)
{
    // Positions carry 16 fraction bits. If the standing box ends at 20 and the jump box at 15, the
    // shift is 5 * 0x10000, added on entering the jump and subtracted on leaving it.
    const int shift = (hitboxList[0].bottom[0] - hitboxList[1].bottom[0]) * 0x10000;
    if (player->animation == ANI_JUMPING)
        player->YPos = WrapAdd(player->YPos, shift);
    if (player->prevAnimation == ANI_JUMPING)
        player->YPos = WrapSub(player->YPos, shift);
    // Must follow the test above, which needs the animation being left; the new one then starts
    // from its first frame.
    player->prevAnimation = player->animation;
    player->frame = 0;
    player->animationTimer = 0;
}

void ProcessPlayerAnimation(Player *player)
{
    if (player->type >= PLAYER_COUNT || player->animation >= PLAYER_ANIMATION_COUNT)
        return;
    PlayerScript *script = &playerScriptList[player->type];
    SpriteAnimation *anims = script->animations;
    // Only while gravity is 0 are the animation speeds derived from the player's speed; otherwise
    // the last ones written stay in force.
    if (!player->gravity) {
        // 64 bits keep both the negation of the lowest int and the products below from
        // overflowing.
        const int64_t s = player->speed < 0 ? -(int64_t)player->speed : player->speed;
        int64_t jump = s * player->jumpingSpeed / 0x60000 + 48;
        // At speed 0x60000 with jumpingSpeed 80 this gives 80 + 48 = 128. The cap of 240 is one
        // frame per step.
        anims[ANI_JUMPING].speed = (uint8_t)(jump > 240 ? 240 : jump);
        switch (player->animation) {
            case ANI_WALKING: anims[ANI_WALKING].speed = (uint8_t)(s * player->walkingSpeed / 0x60000 + 20); break;
            case ANI_RUNNING:
            case ANI_DASHRUN: {
                int64_t run = s * player->runningSpeed / 0x60000;
                anims[player->animation].speed = (uint8_t)(run > 240 ? 240 : run);
                break;
            }
            default: break;
        }
    }

    // A nonzero animationSpeed on the player overrides the animation's own speed.
    if (player->animationSpeed)
        player->animationTimer += player->animationSpeed;
    else
        player->animationTimer += anims[player->animation].speed;

    // A change of animation resets the timer, discarding what was just added, so the new first
    // frame gets its full time.
    if (player->animation != player->prevAnimation) {
        ApplyAnimationChange(player);
    }
    else if (player->animationTimer > 239) {
        // The remainder carries over, keeping the average rate exact: 230 + 40 = 270 moves on one
        // frame and leaves 30.
        player->animationTimer -= 240;
        player->frame++;
    }

    // Compared for equality, right after the frame moved by at most one; the loop point need not
    // be the first frame.
    if (player->frame == anims[player->animation].frameCount)
        player->frame = anims[player->animation].loopPoint;
}

void ProcessPlayerAnimationChange(Player *player)
{
    // Applies a pending change without advancing the timer, for callers that must not play the
    // animation on.
    if (player->animation != player->prevAnimation)
        ApplyAnimationChange(player);
}

int PlayerDrawRotation(const Player *player)
{
    switch (player->animation) {
        case ANI_WALKING:
        case ANI_RUNNING:
        case ANI_DASHRUN:
        case ANI_CORKSCREW: {
            // Snapped to eighths of a turn so slopes do not shimmer. A
            // script may have left any value here.
            const int r = player->rotation;
            // 256 rotation units become 512 drawing units, in steps of 64. A rotation of 40 gives
            // 50 >> 5 = 1, so 64; 200 gives 66 >> 5 = 2, so 512 - 128 = 384.
            if (r > 127)
                return WrapSub(512, WrapMul(WrapSub(266, r) >> 5, 64));
            return WrapMul(WrapAdd(r, 10) >> 5, 64);
        }
        default: return 0;
    }
}

void DrawPlayer(Player *player, SpriteFrame *frame)
{
    // The pivots are negated for the rotated draw, whereas DrawLifeIcon adds them to the position
    // directly.
    DrawSpriteRotated(player->direction, player->screenXPos, player->screenYPos, -frame->pivotX, -frame->pivotY,
                      frame->sprX, frame->sprY, frame->width, frame->height, PlayerDrawRotation(player),
                      frame->sheetID);
}

void DrawLifeIcon(int XPos, int YPos)
{
    Player *player = &playerList[0];
    if (player->type >= PLAYER_COUNT)
        return;
    // The icon is the first frame of the first player's ANI_LIFEICON animation, null while no file
    // has supplied it.
    const SpriteFrame *g = playerScriptList[player->type].animations[ANI_LIFEICON].frames;
    if (!g)
        return;
    DrawSprite(WrapAdd(XPos, g->pivotX), WrapAdd(YPos, g->pivotY), g->width, g->height, g->sprX, g->sprY, g->sheetID);
}
