// The collision functions scripts call: an object's floor probes, and the
// touch, box and platform tests of the players against an object's box.
#include "collision/Collision.hpp"

#include "collision/CollisionTiles.hpp"
#include "engine/Wrap.hpp"
#include "objects/Object.hpp"
#include "world/ScriptRegisters.hpp"

// Boxes, offsets and positions all come from scripts, so every sum and
// difference of them wraps as on the console.

static inline Player *ActivePlayerOrNull()
{
    // An index outside the player list gives null, and the tests then stop with checkResult still
    // 0, the value they set before asking for the player.
    if (activePlayer < 0 || activePlayer >= PLAYER_COUNT)
        return nullptr;
    return &playerList[activePlayer];
}

// Floor surface offset inside entry e at column u, or false for an empty
// column or a solidity objects do not stand on.
static inline bool ObjectFloorSurface(int e, int u, int cPath, int *offset)
{
    // cPath indexes the flags and the masks directly, so callers must already have limited it to 0
    // or 1. When the answer is false, *offset is left unset and must not be read.
    const int solidity = tiles128x128.collisionFlags[cPath][e];
    if (solidity != SOLID_ALL && solidity != SOLID_TOP)
        return false;
    const SurfaceRead r = ReadSurface(PROBE_FLOOR, e, u, cPath);
    if (!r.present)
        return false;
    *offset = r.offset;
    return true;
}

// Probes one point, the current object's position plus an offset in whole pixels, and looks only
// in the tile holding that point. The result is 1 when the object was lifted onto the surface and
// 0 otherwise, with its position then unchanged.
void ObjectFloorCollision(int xOffset, int yOffset, int cPath)
{
    scriptEng.checkResult = 0;
    if (cPath < 0 || cPath > 1)
        return;
    Entity *entity = &objectEntityList[objectLoop];
    const int x = WrapAdd(entity->XPos >> 16, xOffset);
    const int y = WrapAdd(entity->YPos >> 16, yOffset);
    if (x <= 0 || x >= stageLayouts[0].width * 128 || y <= 0 || y >= stageLayouts[0].height * 128)
        return;
    const int e = CollisionEntryAt(x, y);
    int s;
    if (e < 0 || !ObjectFloorSurface(e, x & 15, cPath, &s))
        return;
    // Only a point that has sunk below the surface inside this tile is pushed up.
    if ((y & 15) > s) {
        // With the point at y 116 the tile starts at 112 and the point is 4 rows in. A surface at
        // offset 2 puts it at 114, and taking yOffset off again turns that into the object's own
        // position, its fraction dropped.
        entity->YPos = ToFixed(WrapSub((y & ~15) + s, yOffset));
        scriptEng.checkResult = 1;
    }
}

// Unlike ObjectFloorCollision this also pulls an object down, so it can follow a slope. It
// searches the tile above the point, the point's own tile and the tile below for a surface, then
// moves the object there if it is at most 15 pixels away.
void ObjectFloorGrip(int xOffset, int yOffset, int cPath)
{
    scriptEng.checkResult = 0;
    if (cPath < 0 || cPath > 1)
        return;
    Entity *entity = &objectEntityList[objectLoop];
    const int x = WrapAdd(entity->XPos >> 16, xOffset);
    const int start = WrapAdd(entity->YPos >> 16, yOffset);
    const int width = stageLayouts[0].width * 128;
    const int height = stageLayouts[0].height * 128;

    int surface = 0;
    // Top to bottom, so the highest tile wins: a point at 116 tries 100, 116 and 132. The first
    // surface found ends the search even if the distance test below then refuses it.
    for (int i = -16; i <= 16 && !scriptEng.checkResult; i += 16) {
        const int ty = WrapAdd(start, i);
        if (x <= 0 || ty <= 0 || x >= width || ty >= height)
            continue;
        const int e = CollisionEntryAt(x, ty);
        int s;
        if (e < 0 || !ObjectFloorSurface(e, x & 15, cPath, &s))
            continue;
        surface = (ty & ~15) + s;
        scriptEng.checkResult = 1;
    }
    if (!scriptEng.checkResult)
        return;

    // Signed distance to the surface, negative when it lies above the point. From 116, a surface
    // at 114 gives -2 and is taken; one at 96 gives -20 and is refused.
    const int d = WrapSub(surface, start);
    if (d >= -15 && d <= 15) {
        entity->YPos = ToFixed(WrapSub(surface, yOffset));
    }
    else {
        // A surface out of reach still costs the object the fraction of its YPos, whereas finding
        // none at all returns earlier with the position untouched.
        entity->YPos = ToFixed(entity->YPos >> 16);
        scriptEng.checkResult = 0;
    }
}

// A plain overlap test in whole world pixels that never moves the player. The comparisons are
// strict, so boxes that merely share an edge do not touch. It leaves the collision edges as world
// positions, while StartBoxTest leaves them as offsets from the player.
void TouchCollision(int left, int top, int right, int bottom)
{
    scriptEng.checkResult = 0;
    Player *player = ActivePlayerOrNull();
    if (!player)
        return;
    const Hitbox *h = GetPlayerHitbox(player);
    const int px = player->XPos >> 16;
    const int py = player->YPos >> 16;
    collisionLeft = px + h->left[0];
    collisionTop = py + h->top[0];
    collisionRight = px + h->right[0];
    collisionBottom = py + h->bottom[0];
    if (collisionRight > left && collisionLeft < right && collisionBottom > top && collisionTop < bottom)
        scriptEng.checkResult = 1;
}

// Clears the result and loads the active player's collision box (the
// collision* globals) from its current frame; null without a player.
static Player *StartBoxTest()
{
    scriptEng.checkResult = 0;
    Player *player = ActivePlayerOrNull();
    if (!player)
        return nullptr;
    const Hitbox *h = GetPlayerHitbox(player);
    // Entry 0 is used whatever mode the player is in. The edges stay whole-pixel offsets from the
    // player's position, so the tests below pass them through ToFixed before adding them to it.
    collisionLeft = h->left[0];
    collisionTop = h->top[0];
    collisionRight = h->right[0];
    collisionBottom = h->bottom[0];
    return player;
}

// Seats the player's feet on a box top: top is 16.16, hb the bottom edge in whole pixels.
static inline void LandOnTop(Player *player, int top, int hb)
{
    // Speed gripped to a wall ran along that wall, so it is not carried onto the level top. This
    // has to be tested before gravity is cleared below.
    if (player->gravity == 0 && (player->collisionMode == CMODE_LWALL || player->collisionMode == CMODE_RWALL)) {
        player->XVelocity = 0;
        player->speed = 0;
    }
    player->YPos = WrapSub(top, ToFixed(hb));
    player->gravity = 0;
    player->YVelocity = 0;
    player->angle = 0;
    player->rotation = 0;
}

// Solid from above only: a rising player passes through, and sides and underside are not tested.
// Any of three feet inside the box while the player is not rising puts it on top, however deep the
// foot is.
void PlatformCollision(int left, int top, int right, int bottom)
{
    Player *player = StartBoxTest();
    if (!player)
        return;
    const int X = player->XPos, Y = player->YPos;

    sensors[0].XPos = WrapAdd(X, ToFixed(collisionLeft + 1));
    sensors[1].XPos = X;
    sensors[2].XPos = WrapAdd(X, ToFixed(collisionRight));
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        sensors[i].collided = false;
        sensors[i].YPos = WrapAdd(Y, ToFixed(collisionBottom));
        const CollisionSensor &s = sensors[i];
        // top - 1 is one fixed-point unit: a foot resting exactly on the top
        // still counts, one pixel above does not.
        if (s.XPos > left && s.XPos < right && s.YPos >= WrapSub(top, 1) && s.YPos < bottom && player->YVelocity >= 0) {
            sensors[i].collided = true;
            // Marks this foot as supported; the player's tile pass clears the three flags when it
            // starts.
            player->flailing[i] = 1;
            any = true;
        }
    }
    if (any) {
        LandOnTop(player, top, collisionBottom);
        scriptEng.checkResult = 1;
    }
}

// Lands the player if a foot has reached the top and its position one velocity step ago was above
// it. With top 200, position 185, bottom edge 20 and velocity 6, the feet are at 205 and the
// earlier position is 179, so the player is set to 180.
static bool BoxTop(Player *player, int left, int top, int right)
{
    const int X = player->XPos, Y = player->YPos, YV = player->YVelocity;
    if (YV < 0)
        return false;
    sensors[0].XPos = WrapAdd(X, ToFixed(collisionLeft + 2));
    sensors[1].XPos = X;
    sensors[2].XPos = WrapAdd(X, ToFixed(collisionRight - 2));
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        sensors[i].YPos = WrapAdd(Y, ToFixed(collisionBottom));
        sensors[i].collided = sensors[i].XPos > left && sensors[i].XPos < right && sensors[i].YPos >= top
                              && WrapSub(Y, YV) < top;
        if (sensors[i].collided) {
            player->flailing[i] = 1;
            any = true;
        }
    }
    if (!any)
        return false;
    LandOnTop(player, top, collisionBottom);
    scriptEng.checkResult = 1;
    return true;
}

// The head against the underside, with the earlier position required to be below it.
static bool BoxBottom(Player *player, int left, int right, int bottom)
{
    const int X = player->XPos, Y = player->YPos, YV = player->YVelocity;
    sensors[0].XPos = WrapAdd(X, ToFixed(collisionLeft + 2));
    sensors[1].XPos = WrapAdd(X, ToFixed(collisionRight - 2));
    bool any = false;
    for (int i = 0; i < 2; ++i) {
        sensors[i].YPos = WrapAdd(Y, ToFixed(collisionTop));
        sensors[i].collided = sensors[i].XPos > left && sensors[i].XPos < right && sensors[i].YPos <= bottom
                              && WrapSub(Y, YV) > bottom;
        any = any || sensors[i].collided;
    }
    if (!any)
        return false;
    // Only an airborne player is moved down; one on a surface stays put, though the result is
    // still 4.
    if (player->gravity == 1)
        player->YPos = WrapSub(bottom, ToFixed(collisionTop));
    if (YV <= 0)
        player->YVelocity = 0;
    scriptEng.checkResult = 4;
    return true;
}

// The side faces use a fixed band around the player's position, not its hitbox height. For a box
// from 100 to 132, positions strictly between 92 and 134 count as beside it, so a player standing
// well above the top is not pushed sideways.
static inline bool InBoxBand(const Player *player, int top, int bottom)
{
    return WrapSub(player->YPos, ToFixed(2)) < bottom && WrapAdd(player->YPos, ToFixed(8)) > top;
}

// Blocks the player's right edge at the box's left face, provided its position one velocity step
// ago was left of that face.
static bool BoxLeftFace(Player *player, int left, int top, int bottom)
{
    const int X = player->XPos, XV = player->XVelocity;
    if (!(WrapAdd(X, ToFixed(collisionRight)) >= left && InBoxBand(player, top, bottom) && WrapSub(X, XV) < left))
        return false;
    player->XPos = WrapSub(left, ToFixed(collisionRight));
    // The player is pushed out in either case, but loses its speed only when moving into the face.
    // If it stands still or moves away, its velocity is kept.
    if (XV > 0) {
        if (player->direction == 0)
            player->pushing = 2;
        player->XVelocity = 0;
        player->speed = 0;
    }
    scriptEng.checkResult = 2;
    return true;
}

// Mirror of BoxLeftFace, with direction 1 as the one that pushes and 3 as the result.
static bool BoxRightFace(Player *player, int right, int top, int bottom)
{
    const int X = player->XPos, XV = player->XVelocity;
    if (!(WrapAdd(X, ToFixed(collisionLeft)) <= right && InBoxBand(player, top, bottom) && WrapSub(X, XV) > right))
        return false;
    player->XPos = WrapSub(right, ToFixed(collisionLeft));
    if (XV < 0) {
        if (player->direction == 1)
            player->pushing = 2;
        player->XVelocity = 0;
        player->speed = 0;
    }
    scriptEng.checkResult = 3;
    return true;
}

// Tests a box solid on all four sides and stops at the first one hit. checkResult names it: 1 top,
// 2 left, 3 right, 4 underside, 0 none.
void BoxCollision(int left, int top, int right, int bottom)
{
    Player *player = StartBoxTest();
    if (!player)
        return;

    // Held in 64 bits so that negating the lowest 32-bit value cannot overflow.
    const int64_t XV = player->XVelocity;
    const int64_t YV = player->YVelocity;
    int64_t spd = XV < 0 ? -XV : XV;
    // On a floor or ceiling with no XVelocity, the ground speed stands in for the horizontal
    // motion.
    if (XV == 0 && (player->collisionMode == CMODE_FLOOR || player->collisionMode == CMODE_ROOF))
        spd = player->speed < 0 ? -(int64_t)player->speed : player->speed;
    const int64_t absYV = YV < 0 ? -YV : YV;

    // The faster axis goes first, because near a corner both a side and the top can match and the
    // first match moves the player. At 4 across and 2 down the sides are tried first; equal speeds
    // try top and underside first.
    if (absYV < spd) {
        if (BoxLeftFace(player, left, top, bottom) || BoxRightFace(player, right, top, bottom))
            return;
        if (BoxTop(player, left, top, right) || BoxBottom(player, left, right, bottom))
            return;
    }
    else {
        if (BoxTop(player, left, top, right) || BoxBottom(player, left, right, bottom))
            return;
        if (BoxLeftFace(player, left, top, bottom) || BoxRightFace(player, right, top, bottom))
            return;
    }
}

ObjectHitbox objectHitboxes[OBJECT_HITBOX_LOG_SIZE];
int objectHitboxCount = 0;

void PlayerObjectCollision(int kind, int left, int top, int right, int bottom)
{
    const Entity *entity = &objectEntityList[objectLoop];
    const int x = entity->XPos >> 16;
    const int y = entity->YPos >> 16;
    // Listed before the test runs, so boxes that miss the player appear too. The unsigned sums
    // wrap where signed ones would overflow.
    if (objectHitboxCount >= 0 && objectHitboxCount < OBJECT_HITBOX_LOG_SIZE)
        objectHitboxes[objectHitboxCount++] = { objectLoop, kind, (int)((unsigned)x + (unsigned)left),
                                                (int)((unsigned)y + (unsigned)top), (int)((unsigned)x + (unsigned)right),
                                                (int)((unsigned)y + (unsigned)bottom) };
    // Touch boxes are passed in whole pixels, the other two in 16.16 with the object's fraction
    // kept. An unknown kind runs no test and leaves checkResult as it was.
    switch (kind) {
        case C_TOUCH: TouchCollision(WrapAdd(x, left), WrapAdd(y, top), WrapAdd(x, right), WrapAdd(y, bottom)); break;
        case C_BOX:
            BoxCollision(WrapAdd(entity->XPos, ToFixed(left)), WrapAdd(entity->YPos, ToFixed(top)),
                         WrapAdd(entity->XPos, ToFixed(right)), WrapAdd(entity->YPos, ToFixed(bottom)));
            break;
        case C_PLATFORM:
            PlatformCollision(WrapAdd(entity->XPos, ToFixed(left)), WrapAdd(entity->YPos, ToFixed(top)),
                              WrapAdd(entity->XPos, ToFixed(right)), WrapAdd(entity->YPos, ToFixed(bottom)));
            break;
        default: break;
    }
}
