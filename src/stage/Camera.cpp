// The three cameras that follow player 0. Positions are whole world pixels;
// px/py are the player's whole-pixel coordinates.
//
// Scroll offsets, boundaries, the look position and the player's screen
// position are all script-writable, so the arithmetic on them wraps at 32
// bits as the console's does (engine/Wrap.hpp).

#include "engine/Wrap.hpp"
#include "objects/Animation.hpp"
#include "render/Drawing.hpp"
#include "world/CameraState.hpp"

// The shift rounds down, not toward zero: a position of -0x8000, half a pixel before the origin,
// gives -1 and not 0.
static inline int WholeX(const Player *player) { return (int16_t)(player->XPos >> 16); }
static inline int WholeY(const Player *player) { return (int16_t)(player->YPos >> 16); }

// Moves the current limits toward the requested ones without letting the
// window jump: a limit only closes in as far as the window already is.
static void EaseBoundaries(const Player *player)
{
    // The top limit follows the window down to the requested value: with 300 requested and
    // yScrollOffset at 200 it becomes 200, and 300 only once the window is there.
    if (newYBoundary1 > yBoundary1) {
        yBoundary1 = yScrollOffset >= newYBoundary1 ? newYBoundary1 : yScrollOffset;
    }
    else if (newYBoundary1 < yBoundary1) {
        // Opening upward, a limit the window rests on gives way one pixel per call; one that the
        // window is already below takes the requested value at once.
        if (yScrollOffset <= yBoundary1)
            --yBoundary1;
        else
            yBoundary1 = newYBoundary1;
    }

    const int screenBottom = WrapAdd(yScrollOffset, SCREEN_YSIZE);
    if (newYBoundary2 < yBoundary2) {
        // With the limit at 1000 and 800 requested, a screen bottom of 700 lowers the limit by
        // one. A screen bottom of 900 brings it to 900 at once, and the next call makes it 899,
        // which draws the window up with it.
        if (yBoundary2 <= screenBottom || newYBoundary2 >= screenBottom)
            --yBoundary2;
        else
            yBoundary2 = screenBottom;
    }
    else if (newYBoundary2 > yBoundary2) {
        if (screenBottom >= yBoundary2)
            ++yBoundary2;
        else
            yBoundary2 = newYBoundary2;
    }

    if (newXBoundary1 > xBoundary1) {
        xBoundary1 = xScrollOffset > newXBoundary1 ? newXBoundary1 : xScrollOffset;
    }
    else if (newXBoundary1 < xBoundary1) {
        if (xScrollOffset <= xBoundary1) {
            --xBoundary1;
            // The limit also gives way by the player's leftward speed, so that it keeps pace with
            // a run. An XVelocity of -0x18000 shifts to -2, three pixels in all, and the requested
            // value stops it.
            if (player->XVelocity < 0) {
                xBoundary1 = WrapAdd(xBoundary1, player->XVelocity >> 16);
                if (xBoundary1 < newXBoundary1)
                    xBoundary1 = newXBoundary1;
            }
        }
        else {
            xBoundary1 = newXBoundary1;
        }
    }

    const int screenRight = WrapAdd(xScrollOffset, SCREEN_XSIZE);
    if (newXBoundary2 < xBoundary2) {
        xBoundary2 = xBoundary2 > screenRight ? newXBoundary2 : screenRight;
    }
    else if (newXBoundary2 > xBoundary2) {
        if (xBoundary2 <= screenRight) {
            ++xBoundary2;
            if (player->XVelocity > 0) {
                xBoundary2 = WrapAdd(xBoundary2, player->XVelocity >> 16);
                if (xBoundary2 > newXBoundary2)
                    xBoundary2 = newXBoundary2;
            }
        }
        else {
            xBoundary2 = newXBoundary2;
        }
    }
}

// The shake enters xScrollOffset and screenXPos with opposite signs, so it moves the view without
// shifting the player against the scenery.
static void ScreenX(Player *player, int px)
{
    const int eX = earthquakeX;
    if (px > WrapAdd(SCREEN_CENTERX, xScrollA)) {
        xScrollOffset = WrapSub(WrapAdd(px, eX), SCREEN_CENTERX);
        if (px <= WrapSub(xScrollB, SCREEN_CENTERX)) {
            player->screenXPos = WrapSub(SCREEN_CENTERX, eX);
        }
        else {
            player->screenXPos = WrapSub(WrapAdd(SCREEN_CENTERX + px, eX), WrapSub(xScrollB, SCREEN_CENTERX));
            xScrollOffset = WrapSub(WrapSub(xScrollB, SCREEN_XSIZE), eX);
        }
    }
    else {
        player->screenXPos = WrapSub(WrapAdd(px, eX), xScrollA);
        xScrollOffset = WrapSub(xScrollA, eX);
    }
}

static void ScreenY(Player *player, int py, int target)
{
    const int eY = earthquakeY;
    if (target > WrapAdd(yScrollA, 104)) {
        // This case needs a window taller than the screen: with yScrollB at yScrollA + 240, no
        // whole target lies both above yScrollA + 104 and below yScrollA + 105.
        if (target < WrapSub(yScrollB, 135)) {
            yScrollOffset = WrapSub(WrapAdd(target, eY), 104);
            player->screenYPos = WrapSub(WrapSub(WrapSub(104, player->lookPos), eY), cameraAdjustY);
        }
        else {
            yScrollOffset = WrapSub(WrapSub(yScrollB, SCREEN_YSIZE), eY);
            player->screenYPos = WrapAdd(WrapSub(py, WrapSub(yScrollB, SCREEN_YSIZE)), eY);
        }
    }
    else {
        yScrollOffset = WrapAdd(yScrollA, eY);
        player->screenYPos = WrapSub(WrapSub(py, yScrollA), eY);
    }
}

static void DecayShake()
{
    // A value swings to its negative and comes back one smaller: 3, -3, 2, -2, 1, -1, 0. It runs
    // after ScreenX and ScreenY so that both axes use the same frame's shake.
    if (earthquakeX > 0)
        earthquakeX = -earthquakeX;
    else if (earthquakeX < 0)
        earthquakeX = WrapNeg(earthquakeX) - 1;
    if (earthquakeY > 0)
        earthquakeY = -earthquakeY;
    else if (earthquakeY < 0)
        earthquakeY = WrapNeg(earthquakeY) - 1;
}

// Vertical part shared by both moving cameras; lookWindow says whether this
// frame uses the look-window rule.
static void FollowVertically(Player *player, bool lookWindow)
{
    const int py = WholeY(player);
    const int target = WrapAdd(WrapAdd(py, cameraAdjustY), player->lookPos);
    const int d = WrapSub(target, WrapAdd(yScrollA, 104));

    if (lookWindow) {
        // 32 doubles as the mark that the look window is in use: the branch further down tests for
        // it, and so does the first frame without the window.
        yScrollMove = 32;
    }
    else {
        if (yScrollMove == 32) {
            // On leaving the look window the offset starts from where the player stood on screen
            // in the last call, to avoid a jump: screenYPos 90 with lookPos 0 gives 14.
            yScrollMove = WrapSub(WrapSub(104, player->screenYPos), player->lookPos) & ~1;
            if (yScrollMove < -32)
                yScrollMove = -32;
            if (yScrollMove > 32)
                yScrollMove = 32;
        }
        // A clamped 32 drops to 26 here, so it cannot pass for the look-window mark below.
        if (yScrollMove > 0)
            yScrollMove -= 6;
        if (yScrollMove < 0)
            yScrollMove += 6;
    }

    // In the look window this threshold is 48. With yScrollA at 1000, a target of 1200 (d = 96)
    // moves the window 16 pixels to 1016; one of 1150 (d = 46) goes on to the window rule, which
    // gives 1150 - 136 = 1014.
    if (WrapAbs(d) > WrapAdd(WrapAbs(yScrollMove), 16)) {
        yScrollA = WrapAdd(yScrollA, d > 0 ? 16 : -16);
        yScrollB = WrapAdd(yScrollA, SCREEN_YSIZE);
    }
    else if (yScrollMove == 32) {
        if (target > WrapAdd(yScrollA, 136)) {
            yScrollA = WrapSub(target, 136);
            yScrollB = WrapAdd(target, 104);
        }
        if (target < WrapAdd(yScrollA, 72)) {
            yScrollA = WrapSub(target, 72);
            yScrollB = WrapAdd(target, 168);
        }
    }
    else {
        yScrollA = WrapSub(WrapAdd(target, yScrollMove), 104);
        yScrollB = WrapAdd(WrapAdd(target, yScrollMove), 136);
    }

    // The bottom limit is applied last, so it wins where the limits are less than a screen apart.
    if (yScrollA < yBoundary1) {
        yScrollA = yBoundary1;
        yScrollB = WrapAdd(yBoundary1, SCREEN_YSIZE);
    }
    if (yScrollB > yBoundary2) {
        yScrollB = yBoundary2;
        yScrollA = WrapSub(yBoundary2, SCREEN_YSIZE);
    }

    ScreenY(player, py, target);
    DecayShake();
}

void SetPlayerScreenPosition(Player *player)
{
    // Must come first: it compares the limits with the scroll offsets of the last call, which are
    // overwritten below.
    EaseBoundaries(player);

    const int px = WholeX(player);
    const int dx = WrapSub(px, WrapAdd(SCREEN_CENTERX, xScrollA));
    // More than 24 pixels off centre, the window catches up by 16 per call instead of cutting to
    // the player.
    if (WrapAbs(dx) > 24) {
        xScrollA = WrapAdd(xScrollA, dx > 0 ? 16 : -16);
    }
    else {
        if (px > WrapAdd(xScrollA, SCREEN_SCROLL_RIGHT))
            xScrollA = px - SCREEN_SCROLL_RIGHT;
        if (px < WrapAdd(xScrollA, SCREEN_SCROLL_LEFT))
            xScrollA = px - SCREEN_SCROLL_LEFT;
    }
    xScrollB = WrapAdd(xScrollA, SCREEN_XSIZE);

    if (xScrollA < xBoundary1) {
        xScrollA = xBoundary1;
        xScrollB = WrapAdd(xBoundary1, SCREEN_XSIZE);
    }
    if (xScrollB > xBoundary2) {
        xScrollB = xBoundary2;
        xScrollA = WrapSub(xBoundary2, SCREEN_XSIZE);
    }

    ScreenX(player, px);
    FollowVertically(player, player->trackScroll != 0);
}

void SetPlayerScreenPositionCentred(Player *player)
{
    EaseBoundaries(player);

    // cameraLag is held while gravity is nonzero. In direction 0 it falls by 2 per call to -64,
    // which puts the player left of centre and shows more of what lies ahead; the other direction
    // mirrors this up to 64.
    if (!player->gravity) {
        const bool dashing = player->animation == ANI_DASHRUN || player->animation == ANI_CHARGEROLL;
        bool lead;
        if (player->direction == 0) {
            lead = dashing || player->speed > 0x5F5C2;
            if (lead && cameraLag >= -63)
                cameraLag -= 2;
        }
        else {
            lead = dashing || player->speed < -0x5F5C2;
            if (lead && cameraLag <= 63)
                cameraLag += 2;
        }
        if (!lead) {
            if (cameraLag < 0)
                cameraLag += 2;
            if (cameraLag > 0)
                cameraLag -= 2;
        }
    }

    const int px = WholeX(player);
    const int eX = earthquakeX;
    if (WrapAdd(SCREEN_CENTERX + cameraLag, xBoundary1) >= px) {
        player->screenXPos = WrapSub(WrapAdd(px, eX), xBoundary1);
        xScrollOffset = WrapSub(xBoundary1, eX);
    }
    else {
        xScrollOffset = WrapSub(WrapAdd(px, eX), SCREEN_CENTERX + cameraLag);
        player->screenXPos = WrapSub(SCREEN_CENTERX + cameraLag, eX);
        if (px - cameraLag > WrapSub(xBoundary2, SCREEN_CENTERX)) {
            player->screenXPos = WrapSub(WrapAdd(SCREEN_CENTERX + px, eX), WrapSub(xBoundary2, SCREEN_CENTERX));
            xScrollOffset = WrapSub(WrapSub(xBoundary2, SCREEN_XSIZE), eX);
        }
    }
    // The window is taken back from the offset, shake included, so the lagging camera carries on
    // from this view if it is called next.
    xScrollA = xScrollOffset;
    xScrollB = WrapAdd(xScrollOffset, SCREEN_XSIZE);

    FollowVertically(player, player->trackScroll == 1);
}

void SetPlayerLockedScreenPosition(Player *player)
{
    // The window and its limits are left as they stand; only the offsets and the player's screen
    // position are worked out from them.
    const int px = WholeX(player);
    const int py = WholeY(player);
    ScreenX(player, px);
    ScreenY(player, py, WrapAdd(WrapAdd(py, cameraAdjustY), player->lookPos));
    DecayShake();
}
