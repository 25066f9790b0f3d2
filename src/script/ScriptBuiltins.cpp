// Built-in functions 37-93: thin bindings from decoded operands to the
// engine routines of the other subsystems.

#include <stdlib.h>

#include "audio/Audio.hpp"
#include "collision/Collision.hpp"
#include "engine/Math.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "objects/Player.hpp"
#include "render/Drawing.hpp"
#include "render/Palette.hpp"
#include "script/Script.hpp"
#include "script/ScriptBuiltins.hpp"
#include "stage/Scene.hpp"

namespace {

inline int Interpolate(int from, int to, int t)
{
    return (int)((unsigned)from * (unsigned)(256 - t) + (unsigned)to * (unsigned)t) >> 8;
}

inline int ScaledPart(int value, int t) { return (int)((unsigned)value * (unsigned)t) >> 8; }

} // namespace

void ExecuteBuiltin(int opcode, uint8_t scriptSub)
{
    int *op = scriptEng.operands;
    Player *player = &playerList[activePlayer];

    switch (opcode) {
        case FUNC_RAND: {
            int n = op[1];
            op[0] = n ? rand() % n : 0;
            break;
        }
        case FUNC_SIN: op[0] = sin512(op[1]); break;
        case FUNC_COS: op[0] = cos512(op[1]); break;
        case FUNC_SIN256: op[0] = sin256(op[1]); break;
        case FUNC_COS256: op[0] = cos256(op[1]); break;
        case FUNC_SINCHANGE:
            op[0] = (int)((unsigned)op[3] + (unsigned)(sin512(op[1]) >> (op[2] & 31)) - (unsigned)op[4]);
            break;
        case FUNC_COSCHANGE:
            op[0] = (int)((unsigned)op[3] + (unsigned)(cos512(op[1]) >> (op[2] & 31)) - (unsigned)op[4]);
            break;
        case FUNC_ATAN2: break;
        case FUNC_INTERPOLATE: op[0] = Interpolate(op[1], op[2], op[3]); break;
        case FUNC_INTERPOLATEXY: {
            int t = op[6];
            op[0] = (int)((unsigned)ScaledPart(op[3], 256 - t) + (unsigned)ScaledPart(op[2], t));
            op[1] = (int)((unsigned)ScaledPart(op[5], 256 - t) + (unsigned)ScaledPart(op[4], t));
            break;
        }

        case FUNC_SPRITEFRAME:
            if (scriptSub == SUB_SETUP && scriptFrameCount < SPRITEFRAME_COUNT) {
                SpriteFrame &frame = scriptFrames[scriptFrameCount++];
                frame.pivotX = op[0];
                frame.pivotY = op[1];
                frame.width = op[2];
                frame.height = op[3];
                frame.sprX = op[4];
                frame.sprY = op[5];
            }
            break;

        case FUNC_LOADPALETTE: LoadPalette(scriptText, op[1], op[2]); break;
        case FUNC_ROTATEPALETTE: RotatePalette((uint8_t)op[0], (uint8_t)op[1], op[2] != 0); break;
        case FUNC_SETFADE:
            SetFade((uint8_t)op[0], (uint8_t)op[1], (uint8_t)op[2], (uint16_t)op[3], op[4], op[5]);
            break;
        case FUNC_SETBLENDTABLE: SetBlendTable((uint16_t)op[0], (uint8_t)op[1], (uint8_t)op[2], (uint8_t)op[3]); break;
        case FUNC_SETTINTTABLE:
            SetTintTable((int16_t)op[0], (int16_t)op[1], (uint8_t)op[2], (uint8_t)op[3], (uint8_t)op[4],
                         (uint8_t)op[5]);
            break;
        case FUNC_CLEARSCREEN: ClearScreen((uint8_t)op[0]); break;
        case FUNC_SETDEBUGICON:
        case FUNC_SETWATERCOLOR:
        case FUNC_DRAWSPRITE3D: break;

        case FUNC_LOADSTAGE: stageMode = STAGEMODE_LOAD; break;
        case FUNC_RESETOBJECTENTITY: ResetObjectEntity(op[0], op[1], op[2], op[3], op[4]); break;
        case FUNC_CREATETEMPOBJECT: CreateTempObject(op[0], op[1], op[2], op[3]); break;
        case FUNC_PLAYEROBJECTCOLLISION: PlayerObjectCollision(op[0], op[1], op[2], op[3], op[4]); break;
        case FUNC_DEFAULTGROUNDMOVEMENT: DefaultGroundMovement(player); break;
        case FUNC_DEFAULTAIRMOVEMENT: DefaultAirMovement(player); break;
        case FUNC_DEFAULTROLLINGMOVEMENT: DefaultRollingMovement(player); break;
        case FUNC_DEFAULTGRAVITYTRUE: DefaultGravityTrue(player); break;
        case FUNC_DEFAULTGRAVITYFALSE: DefaultGravityFalse(player); break;
        case FUNC_DEFAULTJUMPACTION: DefaultJumpAction(player); break;
        case FUNC_OBJECTTILECOLLISION:
            if (op[0] == 0)
                ObjectFloorCollision(op[1], op[2], op[3]);
            break;
        case FUNC_OBJECTTILEGRIP:
            if (op[0] == 0)
                ObjectFloorGrip(op[1], op[2], op[3]);
            break;
        case FUNC_DRAWLIFEICON: DrawLifeIcon(op[0], op[1]); break;

        case FUNC_SETMUSICTRACK: SetMusicTrack(scriptText, (uint8_t)op[1], op[2] != 0); break;
        case FUNC_PLAYMUSIC: PlayMusic(op[0]); break;
        case FUNC_STOPMUSIC: StopMusic(); break;
        case FUNC_PLAYSFX: PlaySfx(op[0], op[1] != 0); break;
        case FUNC_STOPSFX: StopSfx(op[0]); break;
        case FUNC_SETSFXATTRIBUTES: SetSfxAttributes(op[0], op[1], (int8_t)op[2]); break;
        case FUNC_PLAYSTAGESFX: PlaySfx((int)((unsigned)op[0] + (unsigned)globalSFXCount), op[1] != 0); break;
        case FUNC_STOPSTAGESFX: StopSfx((int)((unsigned)op[0] + (unsigned)globalSFXCount)); break;

        // Sprite sheets, sprite drawing, text menus and video are bound
        // when the sheet store and the drawing primitives exist.
        default: break;
    }
}
