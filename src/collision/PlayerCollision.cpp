// The player against the stage's tiles: probes traced through the air, or
// gripping the surface along the ground in one of four modes.
//
// Two ways to move. A player whose gravity is exactly 1 is in the air and is
// traced (ProcessTracedCollision): its probes advance along the velocity at
// most one pixel per step on the faster axis and stop at the first wall,
// floor or ceiling they cross. Any other gravity means it stands on a
// surface and is gripped (ProcessPathGrip): it walks along the surface's
// angle in steps of at most 4 pixels, and after every step its feet are
// seated on the surface again, so one surface can be followed up a wall,
// across a ceiling and round a loop. Landing leaves the trace for the grip
// (gravity 0, a mode from the landing angle); running off an edge or being
// too slow on a wall or ceiling leaves the grip (gravity 1, floor mode,
// angle 0, the ground speed turned into a velocity).
//
// The four modes (CollisionModes) name the face of the solid the player
// stands on, not the way it faces: CMODE_FLOOR a floor (angle near 0),
// CMODE_RWALL a solid's right face, the feet pointing left (near 64),
// CMODE_ROOF a ceiling's underside (near 128), CMODE_LWALL a solid's left
// face, the feet pointing right (near 192). Angles run 0-255, clockwise on
// the screen (y grows downward). After each grip step the mode follows the
// angle of probe 0: from floor or roof, 33-95 gives RWALL and 161-223
// LWALL; from a wall, below 32 or above 224 gives FLOOR and 97-159 ROOF.
// A hitbox holds eight boxes, two per mode: entry 2m gives mode m's edges,
// 2m + 1 how far its outer feet spread; the trace always uses entry 0.
//
// The six probes (sensors[]), numbered as every caller and the debug view
// count them:
//   traced  0, 1  the right edge, 4 below the top and 4 above the bottom:
//                 placed when XVelocity >= 0, they look for a left face;
//           2, 3  the same a pixel outside the left edge, placed when
//                 XVelocity <= 0, for right faces (at 0 both pairs are out);
//           4, 5  a pixel in from the left edge and two in from the right,
//                 on the bottom edge when falling (floors) or just above
//                 the top when rising (ceilings); neither at YVelocity 0.
//   gripped 0-2   the feet: one line across the surface under the mode's
//                 edge (left foot, centre, right foot in floor mode);
//           3     the wall ahead in the direction of speed, 4 pixels off
//                 the centre toward the surface; probed in floor and roof
//                 mode only; a hit ends the steps and stops the player;
//           4     no probe: the player's own position, which the others
//                 are placed round (SetPathGripSensors) and which the grip
//                 moves and hands back.
// A probe function is named for the face it finds, so a player moving
// right traces with LWallCollision and one moving left with RWallCollision.
//
// Traps:
// - A probe's coordinates are 16.16 while it is placed and moved, but the
//   coordinate across the surface is in whole pixels once it has found one
//   (the grip then puts it back with ToFixed); a probe that gives up holds
//   its start as 16.16 again.
// - Which solidity counts differs: floors take SOLID_ALL and SOLID_TOP on
//   both paths; the trace's walls and ceilings take SOLID_ALL and SOLID_LRB
//   (so top-only tiles are passed from below), the grip's take any solid.
// - The grip's ending is chosen by the mode it started the frame in, not by
//   the one it ended in.
// - The windows (how far from its start a probe may find a surface), the
//   floor angle test that wraps round 0/256 and the right wall's that does
//   not, and the tie rules (the grip takes the first of equal probes, except
//   that a level floor probe wins; the trace takes the later one) are the
//   game's behaviour: the frame hashes depend on every one of them.
// - sensors[] and the four collision edges are scratch shared with the
//   object collision tests and the debug view's GetPlayerSensorLayout
//   (which puts them back); nothing here is reentrant.
// - Positions and speeds are script-set and may be anything, so the sums
//   wrap (engine/Wrap.hpp); a probe outside layer 0's grid or on a negative
//   coordinate finds nothing (CollisionEntryAt).
#include "collision/Collision.hpp"

#include <string.h>

#include "3ds/Log.hpp"
#include "collision/CollisionTiles.hpp"
#include "engine/Math.hpp"
#include "objects/Animation.hpp"
#include "world/ScriptRegisters.hpp"

// The roles depend on the pass. Traced: 0 and 1 on the right side, 2 and 3 on the left, 4 and 5 at
// head or feet. Grip: 0 to 2 under the feet, 3 ahead of the motion, and 4 carries the player's
// origin along the path.
CollisionSensor sensors[6];
int collisionLeft = 0;
int collisionTop = 0;
int collisionRight = 0;
int collisionBottom = 0;

// All zero. It stands in wherever no valid hitbox can be found, so callers need no null check; it
// is shared, so nothing may write through the returned pointer.
static Hitbox emptyHitbox;

// Animation and frame come from the player passed in, but the animation list comes from
// activePlayer, so the two must name the same player.
Hitbox *GetPlayerHitbox(Player *player)
{
    if (activePlayer < 0 || activePlayer >= PLAYER_COUNT || player->animation >= PLAYER_ANIMATION_COUNT)
        return &emptyHitbox;
    const SpriteAnimation &anim = playerScriptList[activePlayer].animations[player->animation];
    if (!anim.frames)
        return &emptyHitbox;
    const SpriteFrame *frame = anim.frames + player->frame;
    // The frame number is not checked against the animation's own length, so the resulting pointer
    // is held to the bounds of the whole frame table before it is read.
    if (frame < animFrames || frame >= animFrames + SPRITEFRAME_COUNT)
        return &emptyHitbox;
    if (frame->hitboxID >= HITBOX_COUNT)
        return &emptyHitbox;
    return &hitboxList[frame->hitboxID];
}

// The player-level maths below runs on values scripts may set freely, so it
// wraps at 32 bits as the console does (engine/Wrap.hpp). Probe and player
// positions near the end of the 16.16 range wrap round; a wrapped probe
// lands on a negative coordinate and finds nothing.
static inline int MulShift8(int a, int b) { return WrapMul(a, b) >> 8; }

// Grip takes any solid tile for walls and roof, so a player already running on a surface stays on
// it even where the traced pass would let it through.
static inline bool AcceptedByGrip(int kind, int solidity)
{
    if (kind == PROBE_FLOOR)
        return solidity == SOLID_ALL || solidity == SOLID_TOP;
    return solidity != SOLID_NONE;
}

// Stricter than the grip: a SOLID_TOP tile stops a falling probe but lets side and head probes
// pass.
static inline bool AcceptedByTrace(int kind, int solidity)
{
    if (kind == PROBE_FLOOR)
        return solidity == SOLID_ALL || solidity == SOLID_TOP;
    return solidity == SOLID_ALL || solidity == SOLID_LRB;
}

// Angles run 0 to 255 round a circle, so the gap is also tried one turn either way. From 4 to 250
// the plain gap is 246, but 250 - 256 - 4 is -10, so the two count as near.
static inline int AngleDistanceFar(int newAngle, int entryAngle)
{
    int d0 = newAngle - entryAngle;
    int d1 = newAngle - 256 - entryAngle;
    int d2 = newAngle + 256 - entryAngle;
    return (d0 > 32 || d0 < -32) && (d1 > 32 || d1 < -32) && (d2 > 32 || d2 < -32);
}

// Seats a grip probe on the surface of its kind within three tiles of start.
static void GripProbe(int kind, Player *player, CollisionSensor *sensor, int start)
{
    // A higher plane leaves the sensor as it came: still 16.16 and not collided.
    const int plane = player->collisionPlane;
    if (plane > 1)
        return;
    const bool vertical = kind == PROBE_FLOOR || kind == PROBE_ROOF;
    // Forward kinds meet solid ground at growing coordinates and so search upwards from the tile
    // before the probe; the other two search downwards from the tile after it. Either way the tile
    // on the player's side is tried first.
    const bool forward = kind == PROBE_FLOOR || kind == PROBE_LWALL;
    const int entryAngle = sensor->angle;
    // How far, in pixels, the surface may lie from start and still be followed.
    int windowLo = -8, windowHi = 8;
    if (kind == PROBE_ROOF) {
        windowLo = -15;
        windowHi = 15;
    }

    // Visits three tiles 16 pixels apart, with the probe's own tile second. The position is read
    // afresh on each turn, which works because a refused hit is put back in 16.16 first.
    for (int i = 0; i < 48; i += 16) {
        if (sensor->collided)
            break;
        const int c = (vertical ? sensor->YPos : sensor->XPos) >> 16;
        const int other = (vertical ? sensor->XPos : sensor->YPos) >> 16;
        const int pos = forward ? c + i - 16 : c + 16 - i;
        const int x = vertical ? other : pos;
        const int y = vertical ? pos : other;
        const int e = CollisionEntryAt(x, y);
        if (e < 0 || !AcceptedByGrip(kind, tiles128x128.collisionFlags[plane][e]))
            continue;
        const SurfaceRead r = ReadSurface(kind, e, (vertical ? x : y) & 15, plane);
        if (!r.present)
            continue;

        // Whole pixels from here on. A probe at 120 with an offset of 3 gives 112 + 3 = 115.
        const int found = (pos & ~15) + r.offset;
        if (vertical)
            sensor->YPos = found;
        else
            sensor->XPos = found;
        sensor->collided = true;
        sensor->angle = r.angle;

        // A sudden change of slope is not followed, so a player does not snap from a floor onto a
        // steep neighbour. The floor measures round the circle, the right wall takes the plain
        // difference, and the left wall and roof have no such limit.
        bool reject = false;
        if (kind == PROBE_FLOOR)
            reject = AngleDistanceFar(r.angle, entryAngle);
        else if (kind == PROBE_RWALL)
            reject = r.angle - entryAngle > 32 || r.angle - entryAngle < -32;
        // A refused angle ends the whole search, unlike a surface out of range, after which the
        // next tile is still tried.
        if (reject) {
            if (vertical)
                sensor->YPos = ToFixed(start);
            else
                sensor->XPos = ToFixed(start);
            sensor->collided = false;
            sensor->angle = entryAngle;
            return;
        }

        const int d = found - start;
        if (d < windowLo || d > windowHi) {
            sensor->collided = false;
            if (vertical)
                sensor->YPos = ToFixed(start);
            else
                sensor->XPos = ToFixed(start);
        }
    }
}

// The sensor comes in as 16.16, but the start value is in whole pixels on the probed axis: y for
// floor and roof, x for walls.
void FindFloorPosition(Player *player, CollisionSensor *sensor, int startY) { GripProbe(PROBE_FLOOR, player, sensor, startY); }
void FindLWallPosition(Player *player, CollisionSensor *sensor, int startX) { GripProbe(PROBE_LWALL, player, sensor, startX); }
void FindRoofPosition(Player *player, CollisionSensor *sensor, int startY) { GripProbe(PROBE_ROOF, player, sensor, startY); }
void FindRWallPosition(Player *player, CollisionSensor *sensor, int startX) { GripProbe(PROBE_RWALL, player, sensor, startX); }

// Moves the three grip sensors one step along the surface and finds the
// surface under each again.
static void StepGripSensors(int kind, Player *player, CollisionSensor *sensors, int cosStep, int sinStep)
{
    const bool vertical = kind == PROBE_FLOOR || kind == PROBE_ROOF;
    for (int i = 0; i < 3; ++i) {
        sensors[i].XPos = WrapAdd(sensors[i].XPos, cosStep);
        sensors[i].YPos = WrapAdd(sensors[i].YPos, sinStep);
        // start is taken after the move, so the allowed distance counts from the new place and not
        // from the last surface.
        GripProbe(kind, player, &sensors[i], (vertical ? sensors[i].YPos : sensors[i].XPos) >> 16);
    }
}

// The grip sensor that found the surface furthest along the axis (greatest
// or least position), the first of equals; -1 when none found it.
static int PickSensor(const CollisionSensor *sensors, bool vertical, bool greatest)
{
    int picked = -1;
    for (int i = 0; i < 3; ++i) {
        if (!sensors[i].collided)
            continue;
        if (picked < 0) {
            picked = i;
            continue;
        }
        const int p = vertical ? sensors[i].YPos : sensors[i].XPos;
        const int q = vertical ? sensors[picked].YPos : sensors[picked].XPos;
        if (greatest ? p > q : p < q)
            picked = i;
    }
    return picked;
}

// Puts all three grip sensors on the chosen surface position and angle.
static void SnapSensors(CollisionSensor *sensors, bool vertical, int pos, int angle)
{
    // pos is 16.16, which also brings the probes that hit back from whole pixels before the next
    // step adds to them.
    for (int i = 0; i < 3; ++i) {
        if (vertical)
            sensors[i].YPos = pos;
        else
            sensors[i].XPos = pos;
        sensors[i].angle = angle;
    }
}


// Stops a moving probe at the first surface of its kind it has crossed.
static void TraceProbe(int kind, Player *player, CollisionSensor *sensor)
{
    // Unlike GripProbe this needs the probe to have passed the surface, and it does not compare
    // angles.
    const int plane = player->collisionPlane;
    if (plane > 1)
        return;
    const bool vertical = kind == PROBE_FLOOR || kind == PROBE_ROOF;
    const bool forward = kind == PROBE_FLOOR || kind == PROBE_LWALL;
    const int start = (vertical ? sensor->YPos : sensor->XPos) >> 16;
    // Allowed pixels from start to the surface. The floor reaches further back, so a falling probe
    // can be lifted up to 17.
    int windowLo = -15, windowHi = 15;
    if (kind == PROBE_FLOOR) {
        windowLo = -17;
        windowHi = 14;
    }
    else if (kind == PROBE_ROOF) {
        windowLo = -14;
        windowHi = 14;
    }

    for (int i = 0; i < 48; i += 16) {
        if (sensor->collided)
            break;
        const int c = (vertical ? sensor->YPos : sensor->XPos) >> 16;
        const int other = (vertical ? sensor->XPos : sensor->YPos) >> 16;
        const int pos = forward ? c + i - 16 : c + 16 - i;
        const int x = vertical ? other : pos;
        const int y = vertical ? pos : other;
        const int e = CollisionEntryAt(x, y);
        if (e < 0 || !AcceptedByTrace(kind, tiles128x128.collisionFlags[plane][e]))
            continue;
        const SurfaceRead r = ReadSurface(kind, e, (vertical ? x : y) & 15, plane);
        if (!r.present)
            continue;

        // t is the probe's place within its own tile and s the surface's place within the tile
        // being tried.
        const int t = c & 15;
        const int s = r.offset;
        bool hit;
        if (forward) {
            // The same as asking that the probe be at least one pixel past the surface. In its own
            // tile i is 16, so t 6 hits s 5, as 6 >= 5 + 16 - 15, and misses s 6.
            hit = t >= s + i - 15;
            // On plain and mirrored tiles a surface on the last row is left
            // to the tile below, whose top row then stops the probe.
            if (kind == PROBE_FLOOR && (tiles128x128.direction[e] & 2) == 0 && r.mask > 14)
                hit = false;
        }
        else {
            // The mirrored test: in the probe's own tile this is t < s, so t 6 hits s 7 but not s
            // 6.
            hit = t < s + 16 - i;
        }
        if (!hit)
            continue;

        const int found = (pos & ~15) + s;
        if (vertical)
            sensor->YPos = found;
        else
            sensor->XPos = found;
        sensor->collided = true;
        // Side probes keep the angle they came with, as a wall hit stops the player and does not
        // turn it.
        if (vertical)
            sensor->angle = r.angle;

        // A probe at 118 has t 6. A surface at row 12 of the tile above lies at 108, ten pixels
        // back, and is kept; one at row 0 lies at 96, twenty-two back, and is refused.
        const int d = found - start;
        if (d < windowLo || d > windowHi) {
            sensor->collided = false;
            if (vertical)
                sensor->YPos = ToFixed(start);
            else
                sensor->XPos = ToFixed(start);
        }
    }
}

void LWallCollision(Player *player, CollisionSensor *sensor) { TraceProbe(PROBE_LWALL, player, sensor); }
void RWallCollision(Player *player, CollisionSensor *sensor) { TraceProbe(PROBE_RWALL, player, sensor); }

// Moves the pair of sensors that have not hit yet one step on and probes
// them; true once either of the pair has hit.
static inline bool StepSensorPair(int probe, Player *player, CollisionSensor *pair, int xStep, int yStep)
{
    // A sensor that has hit holds whole pixels, so adding a 16.16 step to it would spoil its
    // position. Both are probed even if the first hits, so the caller can choose the nearer one.
    for (int i = 0; i < 2; ++i) {
        if (!pair[i].collided) {
            pair[i].XPos = WrapAdd(pair[i].XPos, xStep);
            pair[i].YPos = WrapAdd(pair[i].YPos, yStep);
            TraceProbe(probe, player, &pair[i]);
        }
    }
    return pair[0].collided || pair[1].collided;
}


// Bit i is set when sensors[i] ended the pass collided: hits on 0 and 2 give 5.
uint8_t lastSensorHits[PLAYER_COUNT];

// Runs one movement step for a player. GetPlayerHitbox reads activePlayer, so that must be set to
// this player first.
void ProcessPlayerTileCollisions(Player *player)
{
    // Cleared before either pass, since the airborne one does not write them and the old support
    // marks would linger.
    player->flailing[0] = 0;
    player->flailing[1] = 0;
    player->flailing[2] = 0;
    scriptEng.checkResult = 0;
    if (player->gravity == 1)
        ProcessTracedCollision(player);
    else
        ProcessPathGrip(player);
    const long slot = player - playerList;
    // A player outside playerList has no slot to record into.
    if (slot >= 0 && slot < PLAYER_COUNT) {
        uint8_t hits = 0;
        for (int i = 0; i < 6; ++i)
            hits |= (uint8_t)(sensors[i].collided ? 1 << i : 0);
        lastSensorHits[slot] = hits;
    }
}

// The traced pass's start: the side probes ahead of the motion, the two
// vertical probes across the box. Returns the probes placed, one bit each.
static int PlaceTracedSensors(const Player *player, int L, int T, int R, int B)
{
    const int X = player->XPos, Y = player->YPos;
    const int XV = player->XVelocity, YV = player->YVelocity;
    int placed = 0;
    // With no horizontal velocity both sides are placed, so a player moving straight up or down is
    // still stopped by walls on either side.
    if (XV >= 0) {
        sensors[0].XPos = WrapAdd(X, ToFixed(R));
        // The side probes sit 4 pixels in from head and feet, which keeps them off the floor and
        // ceiling the vertical pair handles.
        sensors[0].YPos = WrapAdd(Y, ToFixed(T + 4));
        sensors[1].XPos = WrapAdd(X, ToFixed(R));
        sensors[1].YPos = WrapAdd(Y, ToFixed(B - 4));
        placed |= 0x03;
    }
    if (XV <= 0) {
        // One pixel outside the left edge; ProcessTracedCollision adds that pixel back when it
        // seats the player.
        sensors[2].XPos = WrapAdd(X, ToFixed(L - 1));
        sensors[2].YPos = WrapAdd(Y, ToFixed(T + 4));
        sensors[3].XPos = WrapAdd(X, ToFixed(L - 1));
        sensors[3].YPos = WrapAdd(Y, ToFixed(B - 4));
        placed |= 0x0C;
    }
    sensors[4].XPos = WrapAdd(X, ToFixed(L + 1));
    sensors[5].XPos = WrapAdd(X, ToFixed(R - 2));
    // Clears the unplaced probes too, or a hit from an earlier pass would make TraceProbe skip
    // them and would show in the recorded bits.
    for (int i = 0; i < 6; ++i)
        sensors[i].collided = false;
    if (YV < 0) {
        sensors[4].YPos = WrapAdd(Y, ToFixed(T - 1));
        sensors[5].YPos = WrapAdd(Y, ToFixed(T - 1));
        placed |= 0x30;
    }
    else if (YV > 0) {
        sensors[4].YPos = WrapAdd(Y, ToFixed(B));
        sensors[5].YPos = WrapAdd(Y, ToFixed(B));
        placed |= 0x30;
    }
    // With no vertical velocity, sensors 4 and 5 keep their old YPos and their bits stay clear, so
    // callers must go by the bits.
    return placed;
}

// Shows where the probes would start without disturbing a pass: the placing code writes to the
// shared globals, so these are saved, used, copied to out and put back. Entries whose bit is clear
// in the result hold leftovers or, for a grounded player's entry 4, the origin.
int GetPlayerSensorLayout(Player *player, CollisionSensor out[6])
{
    CollisionSensor savedSensors[6];
    memcpy(savedSensors, sensors, sizeof(sensors));
    const int savedEdges[4] = { collisionLeft, collisionTop, collisionRight, collisionBottom };
    const int savedActive = activePlayer;
    const long slot = player - playerList;
    // GetPlayerHitbox looks up animations through activePlayer, so it points at this player for
    // the time being.
    if (slot >= 0 && slot < PLAYER_COUNT)
        activePlayer = (int)slot;

    int placed = 0;
    if (player->gravity == 1) {
        const Hitbox *h = GetPlayerHitbox(player);
        placed = PlaceTracedSensors(player, h->left[0], h->top[0], h->right[0], h->bottom[0]);
    }
    else {
        // SetPathGripSensors measures from sensor 4, so the origin has to be there before the
        // call.
        sensors[4].XPos = player->XPos;
        sensors[4].YPos = player->YPos;
        SetPathGripSensors(player);
        placed = player->collisionMode <= CMODE_RWALL ? 0x0F : 0;
    }
    // Must come before the restore below, which overwrites the computed sensors.
    memcpy(out, sensors, sizeof(sensors));

    memcpy(sensors, savedSensors, sizeof(sensors));
    collisionLeft = savedEdges[0];
    collisionTop = savedEdges[1];
    collisionRight = savedEdges[2];
    collisionBottom = savedEdges[3];
    activePlayer = savedActive;
    return placed;
}

// Walks the probes along the velocity in steps of at most one pixel per axis, so a fast player
// cannot jump over a thin surface, then seats the player against whatever was hit. Axes without a
// hit take the full velocity.
void ProcessTracedCollision(Player *player)
{
    const Hitbox *hitbox = GetPlayerHitbox(player);
    collisionLeft = hitbox->left[0];
    collisionTop = hitbox->top[0];
    collisionRight = hitbox->right[0];
    collisionBottom = hitbox->bottom[0];
    const int L = collisionLeft, T = collisionTop, R = collisionRight, B = collisionBottom;
    const int X = player->XPos, Y = player->YPos;
    const int XV = player->XVelocity, YV = player->YVelocity;

    bool movingRight = XV >= 0;
    bool movingLeft = XV <= 0;
    const bool movingDown = YV > 0;
    const bool movingUp = YV < 0;
    PlaceTracedSensors(player, L, T, R, B);

    // Counts pixel boundaries crossed, not distance: from 10.75 a velocity of 0.5 reaches 11.25,
    // so dx is 1. The sum is 64-bit so that it cannot overflow.
    const int dx = ((int)(((int64_t)X + XV) >> 16)) - (X >> 16);
    const int dy = ((int)(((int64_t)Y + YV) >> 16)) - (Y >> 16);
    const int adx = dx < 0 ? -dx : dx;
    const int ady = dy < 0 ? -dy : dy;
    int steps, xStep, yStep;
    // The move stays within one pixel, so a single step of the velocity itself is enough, and the
    // divisions below never see zero.
    if (dx == 0 && dy == 0) {
        steps = 1;
        xStep = XV;
        yStep = YV;
    }
    else if (adx > ady) {
        steps = adx;
        xStep = dx >= 0 ? 0x10000 : -0x10000;
        yStep = (int)(((int64_t)dy * 65536) / adx);
    }
    else {
        steps = ady;
        yStep = dy < 0 ? -0x10000 : 0x10000;
        xStep = (int)(((int64_t)dx * 65536) / ady);
    }

    bool rightHit = false, leftHit = false, landed = false, bumped = false;
    for (int step = 0; step < steps; ++step) {
        bool lastStep = false;
        if (movingRight) {
            if (StepSensorPair(PROBE_LWALL, player, sensors + 0, xStep, yStep)) {
                rightHit = true;
                movingRight = false;
                // The vertical pair still gets its probe in this step, but no longer moves
                // sideways into the wall; then the walk ends. Without that last probe a player
                // hitting a corner would miss the floor.
                xStep = 0;
                lastStep = true;
            }
        }
        if (movingLeft) {
            if (StepSensorPair(PROBE_RWALL, player, sensors + 2, xStep, yStep)) {
                leftHit = true;
                movingLeft = false;
                xStep = 0;
                lastStep = true;
            }
        }
        if (movingDown) {
            if (StepSensorPair(PROBE_FLOOR, player, sensors + 4, xStep, yStep)) {
                landed = true;
                break;
            }
        }
        else if (movingUp) {
            if (StepSensorPair(PROBE_ROOF, player, sensors + 4, xStep, yStep)) {
                bumped = true;
                break;
            }
        }
        if (lastStep)
            break;
    }

    if (rightHit) {
        player->XVelocity = 0;
        player->speed = 0;
        int x;
        // The lesser x is the wall that sticks out furthest towards the player. When one probe
        // missed, its XPos is still 16.16 and must not be compared, so the one that hit is used
        // alone.
        if (sensors[0].collided && sensors[1].collided)
            x = sensors[1].XPos <= sensors[0].XPos ? sensors[1].XPos : sensors[0].XPos;
        else
            x = sensors[0].collided ? sensors[0].XPos : sensors[1].XPos;
        player->XPos = ToFixed(x - R);
    }
    if (leftHit) {
        player->XVelocity = 0;
        player->speed = 0;
        int x;
        if (sensors[2].collided && sensors[3].collided)
            x = sensors[3].XPos >= sensors[2].XPos ? sensors[3].XPos : sensors[2].XPos;
        else
            x = sensors[2].collided ? sensors[2].XPos : sensors[3].XPos;
        // The extra pixel undoes the L - 1 at which the probe was placed: a hit at 50 with L at
        // -10 seats the player at 61, and 61 - 11 is 50 again.
        player->XPos = ToFixed(x - L + 1);
    }
    // Uses the velocity and not the probes' steps, so no fraction is lost to the rounding of
    // xStep.
    if (!rightHit && !leftHit)
        player->XPos = WrapAdd(player->XPos, XV);

    if (landed) {
        player->gravity = 0;
        const CollisionSensor *s;
        // The lesser y is the higher ground, and on a tie sensor 5 gives the angle.
        if (sensors[4].collided && sensors[5].collided)
            s = sensors[5].YPos <= sensors[4].YPos ? &sensors[5] : &sensors[4];
        else
            s = sensors[4].collided ? &sensors[4] : &sensors[5];
        player->YPos = ToFixed(s->YPos - B);
        player->angle = s->angle;
        // Steep ground puts the player straight into a wall mode, so the next grip pass probes
        // sideways. Other angles leave the mode alone.
        if (player->angle >= 161 && player->angle <= 223)
            player->collisionMode = CMODE_LWALL;
        else if (player->angle >= 33 && player->angle <= 95)
            player->collisionMode = CMODE_RWALL;
        player->rotation = player->angle;
        // Part of the fall becomes ground speed, according to the slope. The shift takes out the
        // table's scale of 256, so a table value of 128 adds half of YV.
        player->speed = WrapAdd(player->speed, MulShift8(sinVal256[player->angle & 0xFF], YV));
        player->YVelocity = 0;
    }
    else if (bumped) {
        player->YVelocity = 0;
        const CollisionSensor *s;
        // Under a ceiling the greater y is the lower surface, the one reached first; XVelocity and
        // speed are kept.
        if (sensors[4].collided && sensors[5].collided)
            s = sensors[5].YPos >= sensors[4].YPos ? &sensors[5] : &sensors[4];
        else
            s = sensors[4].collided ? &sensors[4] : &sensors[5];
        // Adds back the pixel by which the head probes were placed above the box.
        player->YPos = ToFixed(s->YPos - T + 1);
    }
    else {
        player->YPos = WrapAdd(player->YPos, YV);
    }
}

// Places the grip probes around the origin held in sensor 4, for the current collisionMode. The
// even hitbox entry (0, 2, 4, 6) gives the edges and the line of the feet, and the odd one after
// it how far apart the outer feet stand. Angles and collided flags are left alone, which
// ProcessPathGrip depends on after its loop.
void SetPathGripSensors(Player *player)
{
    const Hitbox *h = GetPlayerHitbox(player);
    const int Px = sensors[4].XPos;
    const int Py = sensors[4].YPos;
    switch (player->collisionMode) {
        case CMODE_FLOOR:
            collisionLeft = h->left[0];
            collisionTop = h->top[0];
            collisionRight = h->right[0];
            collisionBottom = h->bottom[0];
            sensors[0].YPos = sensors[1].YPos = sensors[2].YPos = WrapAdd(Py, ToFixed(h->bottom[0]));
            sensors[0].XPos = WrapAdd(Px, ToFixed(h->left[1] - 1));
            sensors[1].XPos = Px;
            sensors[2].XPos = WrapAdd(Px, ToFixed(h->right[1]));
            sensors[3].YPos = WrapAdd(Py, 4 << 16);
            // The probe goes on the side the player moves towards; at zero speed it goes on the
            // left, but is not traced then.
            sensors[3].XPos = player->speed > 0 ? WrapAdd(Px, ToFixed(h->right[0] + 1)) : WrapAdd(Px, ToFixed(h->left[0] - 1));
            break;
        // The surface is to the player's right, so the feet line up on the right edge and spread
        // along y.
        case CMODE_LWALL:
            collisionLeft = h->left[2];
            collisionTop = h->top[2];
            collisionRight = h->right[2];
            collisionBottom = h->bottom[2];
            sensors[0].XPos = sensors[1].XPos = sensors[2].XPos = WrapAdd(Px, ToFixed(h->right[2]));
            sensors[0].YPos = WrapAdd(Py, ToFixed(h->top[3] - 1));
            sensors[1].YPos = Py;
            sensors[2].YPos = WrapAdd(Py, ToFixed(h->bottom[3]));
            sensors[3].XPos = WrapAdd(Px, 4 << 16);
            sensors[3].YPos = player->speed > 0 ? WrapAdd(Py, ToFixed(h->top[2])) : WrapAdd(Py, ToFixed(h->bottom[2] - 1));
            break;
        case CMODE_ROOF:
            collisionLeft = h->left[4];
            collisionTop = h->top[4];
            collisionRight = h->right[4];
            collisionBottom = h->bottom[4];
            // One pixel beyond the top edge, which ProcessPathGrip undoes by subtracting
            // collisionTop - 1.
            sensors[0].YPos = sensors[1].YPos = sensors[2].YPos = WrapAdd(Py, ToFixed(h->top[4] - 1));
            sensors[0].XPos = WrapAdd(Px, ToFixed(h->left[5] - 1));
            sensors[1].XPos = Px;
            sensors[2].XPos = WrapAdd(Px, ToFixed(h->right[5]));
            sensors[3].YPos = WrapAdd(Py, -(4 << 16));
            // Upside down, a negative speed runs to the right, so the test is the reverse of the
            // floor's.
            sensors[3].XPos = player->speed < 0 ? WrapAdd(Px, ToFixed(h->right[4] + 1)) : WrapAdd(Px, ToFixed(h->left[4] - 1));
            break;
        // The surface is to the player's left; the foot line is one pixel outside the left edge.
        case CMODE_RWALL:
            collisionLeft = h->left[6];
            collisionTop = h->top[6];
            collisionRight = h->right[6];
            collisionBottom = h->bottom[6];
            sensors[0].XPos = sensors[1].XPos = sensors[2].XPos = WrapAdd(Px, ToFixed(h->left[6] - 1));
            sensors[0].YPos = WrapAdd(Py, ToFixed(h->top[7] - 1));
            sensors[1].YPos = Py;
            sensors[2].YPos = WrapAdd(Py, ToFixed(h->bottom[7]));
            sensors[3].XPos = WrapAdd(Px, -(4 << 16));
            sensors[3].YPos = player->speed > 0 ? WrapAdd(Py, ToFixed(h->bottom[6])) : WrapAdd(Py, ToFixed(h->top[6] - 1));
            break;
        // Any other mode leaves sensors and edges as they were.
        default: break;
    }
}

// Used from floor and roof. The angles 32, 96, 160 and 224 are left out both here and in
// ModeFromWallAngle, so a surface at exactly one of them keeps whichever mode the player has and
// cannot flip it back and forth.
static inline void ModeFromFloorAngle(Player *player, int A)
{
    if (A >= 161 && A <= 223)
        player->collisionMode = CMODE_LWALL;
    else if (A >= 33 && A <= 95)
        player->collisionMode = CMODE_RWALL;
}

// The way back from a wall: 20 or 240 returns to the floor, 128 goes to the roof, and 64 stays on
// the wall.
static inline void ModeFromWallAngle(Player *player, int A)
{
    if (A < 32 || A > 224)
        player->collisionMode = CMODE_FLOOR;
    else if (A >= 97 && A <= 159)
        player->collisionMode = CMODE_ROOF;
}

// Leaving the surface: the ground speed becomes an air velocity.
static inline void LaunchFromSurface(Player *player)
{
    player->gravity = 1;
    player->collisionMode = CMODE_FLOOR;
    // Both velocities need the old angle and the old speed, so they come before the two lines that
    // overwrite those.
    player->XVelocity = MulShift8(cosVal256[player->angle & 0xFF], player->speed);
    player->YVelocity = MulShift8(sinVal256[player->angle & 0xFF], player->speed);
    player->speed = player->XVelocity;
    player->angle = 0;
}

// Used when the player is too slow to hold on. Unlike LaunchFromSurface it keeps the velocities as
// they are and takes speed from XVelocity.
static inline void FallOff(Player *player)
{
    player->gravity = 1;
    player->collisionMode = CMODE_FLOOR;
    player->angle = 0;
    player->speed = player->XVelocity;
}

// Follows the ground in steps of up to 4 pixels. Each step moves the probes along the current
// angle, seats the feet on the best surface found, puts the origin back at its distance from it,
// and takes over that surface's angle and mode for the next step. The outcome is then applied
// according to the mode the player started in.
void ProcessPathGrip(Player *player)
{
    sensors[4].XPos = player->XPos;
    sensors[4].YPos = player->YPos;
    for (int i = 0; i < 6; ++i) {
        // GripProbe compares a new surface with this angle, so the first step needs the player's
        // own.
        sensors[i].angle = player->angle;
        sensors[i].collided = false;
    }
    SetPathGripSensors(player);

    const int64_t speed64 = player->speed;
    const int64_t absSpeed = speed64 < 0 ? -speed64 : speed64;
    // One full step is 4 pixels, 0x40000. A speed of 0xA0000, 10 pixels, gives 2 full steps and a
    // rest of 0x20000, 2 pixels.
    int steps = (int)(absSpeed >> 18);
    const int rest = (int)(absSpeed & 0x3FFFF);
    const int startMode = player->collisionMode;

    // The rest is walked last and sets steps to -1, so the body runs at least once even at zero
    // speed and a standing player still has its ground checked.
    while (steps > -1) {
        const int angle = player->angle & 0xFF;
        int cosStep, sinStep;
        if (steps > 0) {
            // The table's scale of 256 times 1024 is 0x40000, the 4 pixels of a full step.
            cosStep = cosVal256[angle] * 1024;
            sinStep = sinVal256[angle] * 1024;
            steps--;
        }
        else {
            cosStep = (rest * cosVal256[angle]) >> 8;
            sinStep = (rest * sinVal256[angle]) >> 8;
            steps = -1;
        }
        if (player->speed < 0) {
            cosStep = -cosStep;
            sinStep = -sinStep;
        }

        // GripProbe skips a sensor that is still marked, so the last step's hits have to go.
        sensors[0].collided = false;
        sensors[1].collided = false;
        sensors[2].collided = false;
        sensors[4].XPos = WrapAdd(sensors[4].XPos, cosStep);
        sensors[4].YPos = WrapAdd(sensors[4].YPos, sinStep);

        int picked = -1;
        // The four modes are one grip mirrored (floor and roof on y, the walls on x), spelt out per mode on purpose.
        switch (player->collisionMode) {
            case CMODE_FLOOR: {
                StepGripSensors(PROBE_FLOOR, player, sensors, cosStep, sinStep);
                for (int i = 0; i < 3; ++i) {
                    if (!sensors[i].collided)
                        continue;
                    // The least y is the highest ground, so the player stands on top of a step and
                    // does not sink into it.
                    if (picked < 0 || sensors[i].YPos < sensors[picked].YPos) {
                        picked = i;
                    }
                    else if (sensors[i].YPos == sensors[picked].YPos
                             && (sensors[i].angle <= 7 || sensors[i].angle >= 249)) {
                        // On level ground the flattest probe wins a tie.
                        picked = i;
                    }
                }
                if (picked >= 0) {
                    // The probe hit in whole pixels; this brings it back to 16.16 for snapping and
                    // further steps.
                    const int y = ToFixed(sensors[picked].YPos);
                    const int a = sensors[picked].angle;
                    SnapSensors(sensors, true, y, a);
                    // Keeps the probe ahead 4 pixels above the ground just found, so it rises and
                    // falls with the slope.
                    sensors[3].YPos = WrapAdd(y, -(4 << 16));
                    sensors[3].angle = a;
                    // Needs the snapped sensors: x follows the middle foot, and y is the surface
                    // less the distance to the feet.
                    sensors[4].XPos = sensors[1].XPos;
                    sensors[4].YPos = WrapAdd(sensors[0].YPos, -ToFixed(collisionBottom));
                }
                else {
                    // No ground under any foot ends the walk after this step, and the code after
                    // the loop launches the player.
                    steps = -1;
                }
                sensors[3].XPos = WrapAdd(sensors[3].XPos, cosStep);
                // Moving right meets the left face of a wall, moving left its right face.
                if (player->speed > 0)
                    LWallCollision(player, &sensors[3]);
                else if (player->speed < 0)
                    RWallCollision(player, &sensors[3]);
                // The new mode first takes effect when SetPathGripSensors places the probes anew
                // at the end of this step.
                ModeFromFloorAngle(player, sensors[0].angle);
                break;
            }
            case CMODE_LWALL: {
                StepGripSensors(PROBE_LWALL, player, sensors, cosStep, sinStep);
                // The wall is on the right, so the least x is the surface nearest the player.
                picked = PickSensor(sensors, false, false);
                if (picked >= 0) {
                    const int x = ToFixed(sensors[picked].XPos);
                    const int a = sensors[picked].angle;
                    SnapSensors(sensors, false, x, a);
                    sensors[4].YPos = sensors[1].YPos;
                    sensors[4].XPos = WrapAdd(sensors[0].XPos, -ToFixed(collisionRight));
                }
                else {
                    steps = -1;
                }
                ModeFromWallAngle(player, sensors[0].angle);
                break;
            }
            case CMODE_ROOF: {
                StepGripSensors(PROBE_ROOF, player, sensors, cosStep, sinStep);
                // Under a roof the greatest y is nearest.
                picked = PickSensor(sensors, true, true);
                if (picked >= 0) {
                    const int y = ToFixed(sensors[picked].YPos);
                    const int a = sensors[picked].angle;
                    SnapSensors(sensors, true, y, a);
                    sensors[3].YPos = WrapAdd(y, 4 << 16);
                    sensors[3].angle = a;
                    sensors[4].XPos = sensors[1].XPos;
                    sensors[4].YPos = WrapAdd(sensors[0].YPos, -ToFixed(collisionTop - 1));
                }
                else {
                    steps = -1;
                }
                sensors[3].XPos = WrapAdd(sensors[3].XPos, cosStep);
                // Here a positive speed runs left, so the two wall probes swap places compared
                // with the floor.
                if (player->speed > 0)
                    RWallCollision(player, &sensors[3]);
                else if (player->speed < 0)
                    LWallCollision(player, &sensors[3]);
                ModeFromFloorAngle(player, sensors[0].angle);
                break;
            }
            case CMODE_RWALL: {
                StepGripSensors(PROBE_RWALL, player, sensors, cosStep, sinStep);
                // The wall is on the left, so the greatest x is nearest.
                picked = PickSensor(sensors, false, true);
                if (picked >= 0) {
                    const int x = ToFixed(sensors[picked].XPos);
                    const int a = sensors[picked].angle;
                    SnapSensors(sensors, false, x, a);
                    sensors[4].YPos = sensors[1].YPos;
                    sensors[4].XPos = WrapAdd(sensors[0].XPos, -ToFixed(collisionLeft - 1));
                }
                else {
                    steps = -1;
                }
                ModeFromWallAngle(player, sensors[0].angle);
                break;
            }
            default: break;
        }

        // The next step is taken along the new slope, which is what bends the path round curves.
        if (picked >= 0)
            player->angle = sensors[0].angle;

        // Leaves before the sensors are placed anew, since the code below needs the whole-pixel
        // XPos of the hit in sensor 3.
        if (sensors[3].collided)
            break;
        SetPathGripSensors(player);
    }

    const bool found = sensors[0].collided || sensors[1].collided || sensors[2].collided;
    // Goes by the mode at the start of the pass, as the loop may have changed collisionMode on the
    // way.
    switch (startMode) {
        case CMODE_FLOOR:
            if (found) {
                player->flailing[0] = sensors[0].collided;
                player->flailing[1] = sensors[1].collided;
                player->flailing[2] = sensors[2].collided;
                player->angle = sensors[0].angle;
                player->rotation = player->angle;
                if (!sensors[3].collided) {
                    player->pushing = 0;
                    player->XPos = sensors[4].XPos;
                }
                else {
                    if (player->speed > 0)
                        player->XPos = ToFixed(sensors[3].XPos - collisionRight);
                    else if (player->speed < 0)
                        player->XPos = ToFixed(sensors[3].XPos - collisionLeft + 1);
                    // Cleared after its sign has chosen the side above.
                    player->speed = 0;
                    // Holding a direction against the wall counts up to 2 over successive passes,
                    // and a pass without a wall resets it.
                    if ((player->left || player->right) && player->pushing < 2)
                        player->pushing++;
                }
                player->YPos = sensors[4].YPos;
            }
            else {
                // From here on speed is the horizontal air velocity, and the player moves by the
                // new velocities from its old position, not by sensor 4.
                LaunchFromSurface(player);
                if (!sensors[3].collided) {
                    player->pushing = 0;
                    player->XPos = WrapAdd(player->XPos, player->XVelocity);
                }
                else {
                    if (player->speed > 0)
                        player->XPos = ToFixed(sensors[3].XPos - collisionRight);
                    else if (player->speed < 0)
                        player->XPos = ToFixed(sensors[3].XPos - collisionLeft + 1);
                    player->speed = 0;
                    if ((player->left || player->right) && player->pushing < 2)
                        player->pushing++;
                }
                player->YPos = WrapAdd(player->YPos, player->YVelocity);
            }
            break;
        case CMODE_LWALL:
        case CMODE_RWALL:
            if (found) {
                // Standing still or climbing at under 2 pixels a step loses the wall, while
                // running down does not. Up is a positive speed on one wall and a negative one on
                // the other, hence the mirrored ranges: on CMODE_LWALL 0x1FFFF falls, 0x20000
                // holds.
                const bool tooSlow = startMode == CMODE_LWALL ? (player->speed >= 0 && player->speed < 0x20000)
                                                              : (player->speed > -0x20000 && player->speed <= 0);
                if (tooSlow) {
                    FallOff(player);
                }
                else {
                    player->angle = sensors[0].angle;
                    player->rotation = player->angle;
                }
            }
            else {
                LaunchFromSurface(player);
            }
            // Even a player who falls off first takes the place reached along the wall.
            player->XPos = sensors[4].XPos;
            player->YPos = sensors[4].YPos;
            break;
        case CMODE_ROOF:
            if (found) {
                // A roof needs at least 2 pixels of speed in either direction.
                if (player->speed > -0x20000 && player->speed < 0x20000) {
                    FallOff(player);
                }
                else {
                    player->angle = sensors[0].angle;
                    player->rotation = player->angle;
                }
            }
            else {
                LaunchFromSurface(player);
            }
            if (sensors[3].collided) {
                if (player->speed > 0)
                    player->XPos = ToFixed(sensors[3].XPos - collisionRight);
                else if (player->speed < 0)
                    player->XPos = ToFixed(sensors[3].XPos - collisionLeft + 1);
                player->speed = 0;
                // The wall fixes x, but y still follows the path walked so far.
                player->YPos = sensors[4].YPos;
            }
            else {
                player->XPos = sensors[4].XPos;
                player->YPos = sensors[4].YPos;
            }
            break;
        default: break;
    }
}
