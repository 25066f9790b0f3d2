// Player control and movement physics: the buttons into the player's
// intents, ground, air and rolling movement, gravity, jumps, free movement.
#include "objects/Player.hpp"

#include "engine/Math.hpp"
#include "engine/Wrap.hpp"
#include "input/Input.hpp"
#include "objects/Animation.hpp"


// Bit 0 holds the newest flag and bit 15 the one from fifteen pushes before it; the cast drops
// anything older.
static inline uint16_t PushHistory(uint16_t buffer, uint8_t flag)
{
    return (uint16_t)((buffer << 1) | (flag ? 1 : 0));
}

// There is one set of buffers for all players, so two players recording in the same frame would
// push two entries and halve the delay.
static void RecordInput(const Player *player)
{
    upBuffer = PushHistory(upBuffer, player->up);
    downBuffer = PushHistory(downBuffer, player->down);
    leftBuffer = PushHistory(leftBuffer, player->left);
    rightBuffer = PushHistory(rightBuffer, player->right);
    jumpPressBuffer = PushHistory(jumpPressBuffer, player->jumpPress);
    jumpHoldBuffer = PushHistory(jumpHoldBuffer, player->jumpHold);
}

void ProcessPlayerControl(Player *player)
{
    switch (player->controlMode) {
        case -1:
            // Scripts drive the flags; we only keep the history for a follower.
            RecordInput(player);
            break;
        case 1:
            // The oldest recorded frame: a follower repeats the leader 15 frames late.
            player->up = (upBuffer >> 15) & 1;
            // Reading does not shift the buffers. They move on only when a player in another mode
            // records, so a follower handled before its leader in a frame lags by one frame more.
            player->down = (downBuffer >> 15) & 1;
            player->left = (leftBuffer >> 15) & 1;
            player->right = (rightBuffer >> 15) & 1;
            player->jumpPress = (jumpPressBuffer >> 15) & 1;
            player->jumpHold = (jumpHoldBuffer >> 15) & 1;
            break;
        default:
            player->up = keyDown.up;
            player->down = keyDown.down;
            // Opposite directions cancel here, before recording, so a follower replays the
            // cancelled result too.
            if (keyDown.left && keyDown.right) {
                player->left = 0;
                player->right = 0;
            }
            else {
                player->left = keyDown.left;
                player->right = keyDown.right;
            }
            player->jumpHold = keyDown.A || keyDown.B || keyDown.C;
            player->jumpPress = keyPress.A || keyPress.B || keyPress.C;
            RecordInput(player);
            break;
    }
}

// Speeds are 16.16 fixed point in pixels per frame: 0x60000 is 6 pixels, and at 0xC00 per call it
// takes 128 calls to reach it from rest.
void SetMovementStats(PlayerMovementStats *stats)
{
    stats->topSpeed = 0x60000;
    stats->acceleration = 0xC00;
    stats->deceleration = 0xC00;
    stats->airAcceleration = 0x1800;
    stats->airDeceleration = 0x600;
    stats->gravityStrength = 0x3800;
    stats->jumpStrength = 0x68000;
    stats->rollingDeceleration = 0x2000;
}

// The shift by 8 takes a table value of 256 as one, so a sine of 128 with strength 0x2000 gives
// 0x1000. The mask keeps any script-written angle inside the table.
static inline int SlopeShare(int angle, int strength)
{
    return WrapMul(sinVal256[angle & 0xFF], strength) >> 8;
}

// Every field here may hold whatever a script wrote, so the movement adds,
// subtracts and multiplies through the wrapping helpers.
static inline void AddSpeed(Player *player, int amount) { player->speed = WrapAdd(player->speed, amount); }

// Works only on the speed along the ground; DefaultGravityFalse turns that speed and the angle
// into XVelocity and YVelocity.
void DefaultGroundMovement(Player *player)
{
    const PlayerMovementStats &stats = player->stats;
    const int angle = player->angle;

    // While the lock counts down, the directions and the deceleration are skipped and only the
    // slope moves the player.
    if (player->frictionLoss > 0) {
        player->frictionLoss--;
        AddSpeed(player, SlopeShare(angle, 0x2000));
        return;
    }

    if (player->left || player->right) {
        // Top speed stops further acceleration but does not clamp, so speed gained on a slope is
        // kept. From just below the limit, one step may end slightly above it.
        if (player->left && player->speed > WrapNeg(stats.topSpeed)) {
            if (player->speed <= 0) {
                AddSpeed(player, WrapNeg(stats.acceleration));
                player->skidding = 0;
            }
            else {
                if (player->speed > 0x40000)
                    player->skidding = 16;
                // Braking takes half a pixel per call. Below that, speed jumps straight to half a
                // pixel the other way: 0x7000 becomes -0x8000.
                if (player->speed >= 0x8000) {
                    player->speed -= 0x8000;
                }
                else {
                    player->speed = -0x8000;
                    player->skidding = 0;
                }
            }
        }
        if (player->right && player->speed < stats.topSpeed) {
            if (player->speed >= 0) {
                AddSpeed(player, stats.acceleration);
                player->skidding = 0;
            }
            else {
                if (player->speed < -0x40000)
                    player->skidding = 16;
                if (player->speed <= -0x8000) {
                    player->speed += 0x8000;
                }
                else {
                    player->speed = 0x8000;
                    player->skidding = 0;
                }
            }
        }

        // The player keeps facing the old way while braking and turns only once the speed is zero
        // or already points the new way.
        if (player->left && player->speed <= 0)
            player->direction = 1; // FLIP_X
        if (player->right && player->speed >= 0)
            player->direction = 0; // FLIP_NO

        // Up to 6 pixels per frame, the steep parts of walls and the roof pull with 0x1400 instead
        // of 0x2000, five eighths of the usual strength.
        const bool slow = player->speed >= -0x60000 && player->speed <= 0x60000;
        switch (player->collisionMode) {
            case CMODE_FLOOR: AddSpeed(player, SlopeShare(angle, 0x2000)); break;
            case CMODE_LWALL: AddSpeed(player, SlopeShare(angle, (angle <= 175 && slow) ? 0x1400 : 0x2000)); break;
            case CMODE_ROOF: AddSpeed(player, SlopeShare(angle, slow ? 0x1400 : 0x2000)); break;
            case CMODE_RWALL: AddSpeed(player, SlopeShare(angle, (angle > 80 && slow) ? 0x1400 : 0x2000)); break;
            default: break;
        }

        // Running uphill too slowly on a steep slope locks the controls so
        // the player slides back instead of crawling up forever.
        if (angle > 192) {
            if (angle <= 225 && !player->left && player->right && player->speed >= -0x5FFFF
                && player->speed <= 0x1FFFF)
                player->frictionLoss = 30;
        }
        else if (angle >= 31 && angle <= 63 && player->left && !player->right && player->speed >= -0x1FFFF
                 && player->speed <= 0x5FFFF) {
            player->frictionLoss = 30;
        }
    }
    else {
        // Stopping at zero after a sign change keeps the player from jittering around rest: 0x800
        // less 0xC00 would be -0x400, so it becomes 0.
        if (player->speed < 0) {
            AddSpeed(player, stats.deceleration);
            if (player->speed > 0)
                player->speed = 0;
        }
        else if (player->speed > 0) {
            AddSpeed(player, WrapNeg(stats.deceleration));
            if (player->speed < 0)
                player->speed = 0;
        }

        // At 0x4000 or slower the slope adds nothing, so a player can come to rest on a gentle
        // slope.
        if (player->speed != 0 && (player->speed < -0x4000 || player->speed > 0x4000))
            AddSpeed(player, SlopeShare(angle, 0x2000));

        // Standing still counts here as well: the lock set now makes the next calls apply the
        // slope alone, which starts the slide.
        if (((angle >= 31 && angle <= 63) || (angle >= 193 && angle <= 225)) && player->speed >= -0xFFFF
            && player->speed <= 0xFFFF)
            player->frictionLoss = 30;
    }
}

void DefaultAirMovement(Player *player)
{
    const int topSpeed = player->stats.topSpeed;
    // Near the top of a rise, slower than 4 pixels per frame, each call takes off 1/32 of the
    // speed: 0x20000 loses 0x1000.
    if (player->YVelocity > -0x40000 && player->YVelocity < 0)
        player->speed -= player->speed >> 5;

    // The limit holds back only acceleration. Unlike on the ground, facing follows the held
    // direction at once, whatever the speed.
    if (player->speed > WrapNeg(topSpeed)) {
        if (player->left) {
            AddSpeed(player, WrapNeg(player->stats.airAcceleration));
            player->direction = 1;
        }
    }
    else if (player->left) {
        player->direction = 1;
    }

    if (player->speed < topSpeed) {
        if (player->right) {
            AddSpeed(player, player->stats.airAcceleration);
            player->direction = 0;
        }
    }
    else if (player->right) {
        player->direction = 0;
    }
}

void DefaultGravityTrue(Player *player)
{
    player->trackScroll = 1;
    player->YVelocity = WrapAdd(player->YVelocity, player->stats.gravityStrength);

    // A non-zero timer, set by DefaultJumpAction, marks a jump that can still be cut short. Once
    // the rise is slower than 4 pixels per frame, that chance is over.
    if (player->YVelocity >= -0x40000) {
        player->timer = 0;
    }
    else if (!player->jumpHold && player->timer > 0) {
        // Releasing the button early cuts the jump short.
        player->timer = 0;
        player->YVelocity = -0x3C800;
        player->speed -= player->speed >> 5;
    }

    // In the air, speed is the horizontal velocity, so this copy has to follow the jump cut that
    // may reduce it.
    player->XVelocity = player->speed;

    // Turns the player upright the shorter way round, two steps of a 256-step turn per call, and
    // stops at exactly 0.
    if (player->rotation >= 1 && player->rotation <= 127) {
        player->rotation -= 2;
        if (player->rotation < 0)
            player->rotation = 0;
    }
    else if (player->rotation >= 128 && player->rotation <= 255) {
        player->rotation += 2;
        if (player->rotation > 255)
            player->rotation = 0;
    }
}

// Splits the speed along the ground into screen axes by the ground angle.
void DefaultGravityFalse(Player *player)
{
    player->trackScroll = 0;
    player->XVelocity = WrapMul(cosVal256[player->angle & 0xFF], player->speed) >> 8;
    player->YVelocity = WrapMul(sinVal256[player->angle & 0xFF], player->speed) >> 8;
}

// Adds a push of jumpStrength at right angles to the ground to the running velocity. With a sine
// of 0 and a cosine of 256, XVelocity is the speed and YVelocity is -jumpStrength.
void DefaultJumpAction(Player *player)
{
    const int angle = player->angle & 0xFF;
    player->frictionLoss = 0;
    player->gravity = 1;
    const int jump = player->stats.jumpStrength;
    player->XVelocity = WrapAdd(WrapMul(cosVal256[angle], player->speed), WrapMul(sinVal256[angle], jump)) >> 8;
    player->YVelocity = WrapSub(WrapMul(sinVal256[angle], player->speed), WrapMul(cosVal256[angle], jump)) >> 8;
    // The air code reads speed as horizontal, and DefaultGravityTrue copies it back into
    // XVelocity, so the ground speed must be replaced here.
    player->speed = player->XVelocity;
    player->trackScroll = 1;
    player->animation = ANI_JUMPING;
    player->angle = 0;
    player->collisionMode = CMODE_FLOOR;
    // Arms the early-release cut in DefaultGravityTrue.
    player->timer = 1;
}

// Held directions only brake a roll and never speed it up; airDeceleration serves as the rolling
// friction.
void DefaultRollingMovement(Player *player)
{
    const PlayerMovementStats &stats = player->stats;
    if (player->right && player->speed < 0)
        AddSpeed(player, stats.rollingDeceleration);
    if (player->left && player->speed > 0)
        AddSpeed(player, WrapNeg(stats.rollingDeceleration));

    if (player->speed < 0) {
        AddSpeed(player, stats.airDeceleration);
        if (player->speed > 0)
            player->speed = 0;
    }
    else if (player->speed > 0) {
        AddSpeed(player, WrapNeg(stats.airDeceleration));
        if (player->speed < 0)
            player->speed = 0;
    }

    // A roll ends only on nearly flat ground, angles 0 to 11 or 245 to 255. On steeper ground a
    // stopped roll goes on, and the slope below sets it moving again.
    if (player->speed == 0 && (player->angle < 12 || player->angle > 244))
        player->state = 0;

    const int s = sinVal256[player->angle & 0xFF];
    // A sine with the sign of the speed means downhill, which pulls with 0x5000; uphill uses
    // rollingDeceleration, 0x2000 by default, so rolling gains more going down than it loses going
    // up.
    if (player->speed > 0) {
        if (s > 0)
            AddSpeed(player, (s * 0x5000) >> 8);
        else
            AddSpeed(player, WrapMul(stats.rollingDeceleration, s) >> 8);
    }
    else {
        if (s < 0)
            AddSpeed(player, (s * 0x5000) >> 8);
        else
            AddSpeed(player, WrapMul(stats.rollingDeceleration, s) >> 8);
    }

    if (player->speed > 0x180000)
        player->speed = 0x180000;
}

// Moves the position directly and leaves the velocities alone. Speed is a magnitude here, shared
// by both axes, so a diagonal moves the full amount on each.
void ProcessDebugMode(Player *player)
{
    if (player->left || player->right || player->up || player->down) {
        // Builds up to 16 pixels per frame, which takes 342 calls from rest; letting go of every
        // direction drops it to zero at once.
        if (player->speed < 0x100000) {
            player->speed += 0xC00;
            if (player->speed > 0x100000)
                player->speed = 0x100000;
        }
    }
    else {
        player->speed = 0;
    }

    if (keyDown.left)
        player->XPos = WrapSub(player->XPos, player->speed);
    if (keyDown.right)
        player->XPos = WrapAdd(player->XPos, player->speed);
    if (keyDown.up)
        player->YPos = WrapSub(player->YPos, player->speed);
    if (keyDown.down)
        player->YPos = WrapAdd(player->YPos, player->speed);
}
