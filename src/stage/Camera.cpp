// The three cameras that follow player 0. Positions are whole world pixels;
// px/py are the player's whole-pixel coordinates.

#include <stdlib.h>

#include "objects/Animation.hpp"
#include "render/Drawing.hpp"
#include "stage/Scene.hpp"

static inline int WholeX(const Player *player) { return (int16_t)(player->XPos >> 16); }
static inline int WholeY(const Player *player) { return (int16_t)(player->YPos >> 16); }

// Moves the current limits toward the requested ones without letting the
// window jump: a limit only closes in as far as the window already is.
static void EaseBoundaries(const Player *player)
{
    if (newYBoundary1 > yBoundary1) {
        yBoundary1 = yScrollOffset >= newYBoundary1 ? newYBoundary1 : yScrollOffset;
    }
    else if (newYBoundary1 < yBoundary1) {
        if (yScrollOffset <= yBoundary1)
            --yBoundary1;
        else
            yBoundary1 = newYBoundary1;
    }

    if (newYBoundary2 < yBoundary2) {
        if (yBoundary2 <= yScrollOffset + SCREEN_YSIZE || newYBoundary2 >= yScrollOffset + SCREEN_YSIZE)
            --yBoundary2;
        else
            yBoundary2 = yScrollOffset + SCREEN_YSIZE;
    }
    else if (newYBoundary2 > yBoundary2) {
        if (yScrollOffset + SCREEN_YSIZE >= yBoundary2)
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
            if (player->XVelocity < 0) {
                xBoundary1 += player->XVelocity >> 16;
                if (xBoundary1 < newXBoundary1)
                    xBoundary1 = newXBoundary1;
            }
        }
        else {
            xBoundary1 = newXBoundary1;
        }
    }

    if (newXBoundary2 < xBoundary2) {
        xBoundary2 = xBoundary2 > xScrollOffset + SCREEN_XSIZE ? newXBoundary2 : xScrollOffset + SCREEN_XSIZE;
    }
    else if (newXBoundary2 > xBoundary2) {
        if (xBoundary2 <= xScrollOffset + SCREEN_XSIZE) {
            ++xBoundary2;
            if (player->XVelocity > 0) {
                xBoundary2 += player->XVelocity >> 16;
                if (xBoundary2 > newXBoundary2)
                    xBoundary2 = newXBoundary2;
            }
        }
        else {
            xBoundary2 = newXBoundary2;
        }
    }
}

static void ScreenX(Player *player, int px)
{
    const int eX = earthquakeX;
    if (px > SCREEN_CENTERX + xScrollA) {
        xScrollOffset = px + eX - SCREEN_CENTERX;
        if (px <= xScrollB - SCREEN_CENTERX) {
            player->screenXPos = SCREEN_CENTERX - eX;
        }
        else {
            player->screenXPos = SCREEN_CENTERX + eX + px - (xScrollB - SCREEN_CENTERX);
            xScrollOffset = xScrollB - SCREEN_XSIZE - eX;
        }
    }
    else {
        player->screenXPos = px + eX - xScrollA;
        xScrollOffset = xScrollA - eX;
    }
}

static void ScreenY(Player *player, int py, int target)
{
    const int eY = earthquakeY;
    if (target > yScrollA + 104) {
        if (target < yScrollB - 135) {
            yScrollOffset = target + eY - 104;
            player->screenYPos = 104 - player->lookPos - eY - cameraAdjustY;
        }
        else {
            yScrollOffset = yScrollB - SCREEN_YSIZE - eY;
            player->screenYPos = py - (yScrollB - SCREEN_YSIZE) + eY;
        }
    }
    else {
        yScrollOffset = yScrollA + eY;
        player->screenYPos = py - yScrollA - eY;
    }
}

static void DecayShake()
{
    if (earthquakeX > 0)
        earthquakeX = -earthquakeX;
    else if (earthquakeX < 0)
        earthquakeX = -earthquakeX - 1;
    if (earthquakeY > 0)
        earthquakeY = -earthquakeY;
    else if (earthquakeY < 0)
        earthquakeY = -earthquakeY - 1;
}

// Vertical part shared by both moving cameras; lookWindow says whether this
// frame uses the look-window rule.
static void FollowVertically(Player *player, bool lookWindow)
{
    const int py = WholeY(player);
    const int target = py + cameraAdjustY + player->lookPos;
    const int d = target - (yScrollA + 104);

    if (lookWindow) {
        yScrollMove = 32;
    }
    else {
        if (yScrollMove == 32) {
            yScrollMove = (104 - player->screenYPos - player->lookPos) & ~1;
            if (yScrollMove < -32)
                yScrollMove = -32;
            if (yScrollMove > 32)
                yScrollMove = 32;
        }
        if (yScrollMove > 0)
            yScrollMove -= 6;
        if (yScrollMove < 0)
            yScrollMove += 6;
    }

    if (abs(d) > abs(yScrollMove) + 16) {
        yScrollA += d > 0 ? 16 : -16;
        yScrollB = yScrollA + SCREEN_YSIZE;
    }
    else if (yScrollMove == 32) {
        if (target > yScrollA + 136) {
            yScrollA = target - 136;
            yScrollB = target + 104;
        }
        if (target < yScrollA + 72) {
            yScrollA = target - 72;
            yScrollB = target + 168;
        }
    }
    else {
        yScrollA = target + yScrollMove - 104;
        yScrollB = target + yScrollMove + 136;
    }

    if (yScrollA < yBoundary1) {
        yScrollA = yBoundary1;
        yScrollB = yBoundary1 + SCREEN_YSIZE;
    }
    if (yScrollB > yBoundary2) {
        yScrollB = yBoundary2;
        yScrollA = yBoundary2 - SCREEN_YSIZE;
    }

    ScreenY(player, py, target);
    DecayShake();
}

void SetPlayerScreenPosition(Player *player)
{
    EaseBoundaries(player);

    const int px = WholeX(player);
    const int dx = px - (SCREEN_CENTERX + xScrollA);
    if (abs(dx) > 24) {
        xScrollA += dx > 0 ? 16 : -16;
    }
    else {
        if (px > xScrollA + SCREEN_SCROLL_RIGHT)
            xScrollA = px - SCREEN_SCROLL_RIGHT;
        if (px < xScrollA + SCREEN_SCROLL_LEFT)
            xScrollA = px - SCREEN_SCROLL_LEFT;
    }
    xScrollB = xScrollA + SCREEN_XSIZE;

    if (xScrollA < xBoundary1) {
        xScrollA = xBoundary1;
        xScrollB = xBoundary1 + SCREEN_XSIZE;
    }
    if (xScrollB > xBoundary2) {
        xScrollB = xBoundary2;
        xScrollA = xBoundary2 - SCREEN_XSIZE;
    }

    ScreenX(player, px);
    FollowVertically(player, player->trackScroll != 0);
}

void SetPlayerScreenPositionCentred(Player *player)
{
    EaseBoundaries(player);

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
    if (SCREEN_CENTERX + cameraLag + xBoundary1 >= px) {
        player->screenXPos = px + eX - xBoundary1;
        xScrollOffset = xBoundary1 - eX;
    }
    else {
        xScrollOffset = px + eX - SCREEN_CENTERX - cameraLag;
        player->screenXPos = SCREEN_CENTERX + cameraLag - eX;
        if (px - cameraLag > xBoundary2 - SCREEN_CENTERX) {
            player->screenXPos = SCREEN_CENTERX + eX + px - (xBoundary2 - SCREEN_CENTERX);
            xScrollOffset = xBoundary2 - SCREEN_XSIZE - eX;
        }
    }
    xScrollA = xScrollOffset;
    xScrollB = xScrollOffset + SCREEN_XSIZE;

    FollowVertically(player, player->trackScroll == 1);
}

void SetPlayerLockedScreenPosition(Player *player)
{
    const int px = WholeX(player);
    const int py = WholeY(player);
    ScreenX(player, px);
    ScreenY(player, py, py + cameraAdjustY + player->lookPos);
    DecayShake();
}
