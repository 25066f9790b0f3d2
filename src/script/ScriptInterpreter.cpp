// Script interpreter: fetch, decode, execute and write back, one compiled
// subroutine per call.
//
// The code comes only from the compiler, which guarantees that opcodes,
// operand kinds, variable numbers, index registers and jump-table slots are
// all in range. What the code cannot guarantee are the values it computes,
// so entity numbers and array indices taken from script values are checked
// where they are used.

#include <string.h>

#include "3ds/3ds_func.hpp"
#include "audio/Audio.hpp"
#include "engine/GameConfig.hpp"
#include "input/Input.hpp"
#include "menu/Text.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "objects/Player.hpp"
#include "render/Drawing.hpp"
#include "script/Script.hpp"
#include "script/ScriptBuiltins.hpp"
#include "script/ScriptInternal.hpp"
#include "stage/Scene.hpp"

namespace {

// Stands in for an entity whose number is out of range: reads see zeros,
// writes land here and are wiped before the next use.
Entity scratchEntity;
bool errorLogged = false;

void ScriptError(const char *what, int value)
{
    if (errorLogged)
        return;
    errorLogged = true;
    printLog("Script error: %s %d out of range", what, value);
}

inline Entity *EntityAt(int index)
{
    if ((unsigned)index < (unsigned)ENTITY_COUNT)
        return &objectEntityList[index];
    ScriptError("entity", index);
    memset(&scratchEntity, 0, sizeof(scratchEntity));
    return &scratchEntity;
}

// Reads the index part of a variable operand at p and returns the entity
// index; p is left on the variable number.
inline int ResolveIndex(const int *&p)
{
    int kind = *p++;
    if (kind == VARARR_NONE)
        return objectLoop;
    int source = *p++;
    int value = *p++;
    int x = value;
    if (source) {
        if ((unsigned)value > 2u) {
            ScriptError("index register", value);
            return ENTITY_COUNT;
        }
        x = scriptEng.arrayPosition[value];
    }
    if (kind == VARARR_ARRAY)
        return x;
    if (kind == VARARR_ENTNOPLUS1)
        return (int)((unsigned)objectLoop + (unsigned)x);
    return (int)((unsigned)objectLoop - (unsigned)x);
}

// Hitbox side of the player's current frame, or 0 when the animation data
// does not reach that far.
int PlayerHitboxSide(int side)
{
    Player &P = playerList[activePlayer];
    const PlayerScript &ps = playerScriptList[activePlayer];
    if (P.animation >= PLAYER_ANIMATION_COUNT)
        return 0;
    const SpriteAnimation &anim = ps.animations[P.animation];
    if (!anim.frames || P.frame >= anim.frameCount)
        return 0;
    const SpriteFrame *frame = anim.frames + P.frame;
    if (frame < animFrames || frame >= animFrames + SPRITEFRAME_COUNT || frame->hitboxID >= HITBOX_COUNT)
        return 0;
    const Hitbox &hb = hitboxList[frame->hitboxID];
    switch (side) {
        case 0: return hb.left[0];
        case 1: return hb.top[0];
        case 2: return hb.right[0];
        default: return hb.bottom[0];
    }
}

int ReadVariable(int var, int index)
{
    Player &P = playerList[activePlayer];
    switch (var) {
        case VAR_OBJECTTYPE: return EntityAt(index)->type;
        case VAR_OBJECTPROPERTYVALUE: return EntityAt(index)->propertyValue;
        case VAR_OBJECTXPOS: return EntityAt(index)->XPos;
        case VAR_OBJECTYPOS: return EntityAt(index)->YPos;
        case VAR_OBJECTIXPOS: return EntityAt(index)->XPos >> 16;
        case VAR_OBJECTIYPOS: return EntityAt(index)->YPos >> 16;
        case VAR_OBJECTSTATE: return EntityAt(index)->state;
        case VAR_OBJECTROTATION: return EntityAt(index)->rotation;
        case VAR_OBJECTSCALE: return EntityAt(index)->scale;
        case VAR_OBJECTPRIORITY: return EntityAt(index)->priority;
        case VAR_OBJECTDRAWORDER: return EntityAt(index)->drawOrder;
        case VAR_OBJECTDIRECTION: return EntityAt(index)->direction;
        case VAR_OBJECTINKEFFECT: return EntityAt(index)->inkEffect;
        case VAR_OBJECTFRAME: return EntityAt(index)->frame;
        case VAR_OBJECTVALUE0:
        case VAR_OBJECTVALUE1:
        case VAR_OBJECTVALUE2:
        case VAR_OBJECTVALUE3:
        case VAR_OBJECTVALUE4:
        case VAR_OBJECTVALUE5:
        case VAR_OBJECTVALUE6:
        case VAR_OBJECTVALUE7: return EntityAt(index)->values[var - VAR_OBJECTVALUE0];
        case VAR_TEMPVALUE0:
        case VAR_TEMPVALUE1:
        case VAR_TEMPVALUE2:
        case VAR_TEMPVALUE3:
        case VAR_TEMPVALUE4:
        case VAR_TEMPVALUE5:
        case VAR_TEMPVALUE6:
        case VAR_TEMPVALUE7: return scriptEng.tempValue[var - VAR_TEMPVALUE0];
        case VAR_CHECKRESULT: return scriptEng.checkResult;
        case VAR_ARRAYPOS0: return scriptEng.arrayPosition[0];
        case VAR_ARRAYPOS1: return scriptEng.arrayPosition[1];
        case VAR_KEYDOWNUP: return keyDown.up;
        case VAR_KEYDOWNDOWN: return keyDown.down;
        case VAR_KEYDOWNLEFT: return keyDown.left;
        case VAR_KEYDOWNRIGHT: return keyDown.right;
        case VAR_KEYDOWNBUTTONA: return keyDown.A;
        case VAR_KEYDOWNBUTTONB: return keyDown.B;
        case VAR_KEYDOWNBUTTONC: return keyDown.C;
        case VAR_KEYDOWNSTART: return keyDown.start;
        case VAR_KEYPRESSUP: return keyPress.up;
        case VAR_KEYPRESSDOWN: return keyPress.down;
        case VAR_KEYPRESSLEFT: return keyPress.left;
        case VAR_KEYPRESSRIGHT: return keyPress.right;
        case VAR_KEYPRESSBUTTONA: return keyPress.A;
        case VAR_KEYPRESSBUTTONB: return keyPress.B;
        case VAR_KEYPRESSBUTTONC: return keyPress.C;
        case VAR_KEYPRESSSTART: return keyPress.start;
        case VAR_MENU1SELECTION: return gameMenu[0].selection1;
        case VAR_MENU2SELECTION: return gameMenu[1].selection1;
        case VAR_STAGEACTIVELIST: return activeStageList;
        case VAR_STAGELISTPOS: return stageListPosition;
        case VAR_XSCROLLOFFSET: return xScrollOffset;
        case VAR_YSCROLLOFFSET: return yScrollOffset;
        case VAR_GLOBAL:
            if ((unsigned)index < (unsigned)GLOBALVAR_COUNT)
                return globalVariables[index];
            ScriptError("Global index", index);
            return 0;
        case VAR_STAGETIMEENABLED: return timeEnabled;
        case VAR_STAGEMILLISECONDS: return stageMilliseconds;
        case VAR_STAGESECONDS: return stageSeconds;
        case VAR_STAGEMINUTES: return stageMinutes;
        case VAR_STAGEACTNO: return actID;
        case VAR_OBJECTENTITYNO: return index;
        case VAR_PLAYERTYPE: return P.type;
        case VAR_PLAYERSTATE: return P.state;
        case VAR_PLAYERCONTROLMODE: return P.controlMode;
        case VAR_PLAYERCOLLISIONMODE: return P.collisionMode;
        case VAR_PLAYERCOLLISIONPLANE: return P.collisionPlane;
        case VAR_PLAYERXPOS: return P.XPos;
        case VAR_PLAYERYPOS: return P.YPos;
        case VAR_PLAYERSCREENXPOS: return P.screenXPos;
        case VAR_PLAYERSCREENYPOS: return P.screenYPos;
        case VAR_PLAYERSPEED: return P.speed;
        case VAR_PLAYERXVELOCITY: return P.XVelocity;
        case VAR_PLAYERYVELOCITY: return P.YVelocity;
        case VAR_PLAYERGRAVITY: return P.gravity;
        case VAR_PLAYERANGLE: return P.angle;
        case VAR_PLAYERROTATION: return P.rotation;
        case VAR_PLAYERDIRECTION: return P.direction;
        case VAR_PLAYERANIMATION: return P.animation;
        case VAR_PLAYERFRAME: return P.frame;
        case VAR_PLAYERSKIDDING: return P.skidding;
        case VAR_PLAYERPUSHING: return P.pushing;
        case VAR_PLAYERFRICTIONLOSS: return P.frictionLoss;
        case VAR_PLAYERWALKINGSPEED: return P.walkingSpeed;
        case VAR_PLAYERRUNNINGSPEED: return P.runningSpeed;
        case VAR_PLAYERJUMPINGSPEED: return P.jumpingSpeed;
        case VAR_PLAYERTRACKSCROLL: return P.trackScroll;
        case VAR_PLAYERUP: return P.up;
        case VAR_PLAYERDOWN: return P.down;
        case VAR_PLAYERLEFT: return P.left;
        case VAR_PLAYERRIGHT: return P.right;
        case VAR_PLAYERJUMPPRESS: return P.jumpPress;
        case VAR_PLAYERJUMPHOLD: return P.jumpHold;
        case VAR_PLAYERFOLLOWPLAYER1: return P.followPlayer1;
        case VAR_PLAYERLOOKPOS: return P.lookPos;
        case VAR_PLAYERWATER: return P.water;
        case VAR_PLAYERTOPSPEED: return P.stats.topSpeed;
        case VAR_PLAYERACCELERATION: return P.stats.acceleration;
        case VAR_PLAYERDECELERATION: return P.stats.deceleration;
        case VAR_PLAYERAIRACCELERATION: return P.stats.airAcceleration;
        case VAR_PLAYERAIRDECELERATION: return P.stats.airDeceleration;
        case VAR_PLAYERGRAVITYSTRENGTH: return P.stats.gravityStrength;
        case VAR_PLAYERJUMPSTRENGTH: return P.stats.jumpStrength;
        case VAR_PLAYERROLLINGACCELERATION: return P.stats.rollingAcceleration;
        case VAR_PLAYERROLLINGDECELERATION: return P.stats.rollingDeceleration;
        case VAR_PLAYERENTITYNO: return activePlayer;
        case VAR_PLAYERCOLLISIONLEFT: return PlayerHitboxSide(0);
        case VAR_PLAYERCOLLISIONTOP: return PlayerHitboxSide(1);
        case VAR_PLAYERCOLLISIONRIGHT: return PlayerHitboxSide(2);
        case VAR_PLAYERCOLLISIONBOTTOM: return PlayerHitboxSide(3);
        case VAR_PLAYERFLAILING:
            if ((unsigned)index < 3u)
                return P.flailing[index];
            ScriptError("Player.Flailing index", index);
            return 0;
        case VAR_STAGEPAUSEENABLED: return pauseEnabled;
        case VAR_STAGELISTSIZE:
            return (unsigned)activeStageList < (unsigned)STAGELIST_MAX ? stageListCount[activeStageList] : 0;
        case VAR_PLAYERTIMER: return P.timer;
        case VAR_PLAYERANIMATIONSPEED: return P.animationSpeed;
        case VAR_PLAYERTILECOLLISIONS: return P.tileCollisions;
        case VAR_PLAYEROBJECTINTERACTION: return P.objectInteraction;
        case VAR_STAGECAMERAENABLED: return cameraEnabled;
        case VAR_STAGECAMERASTYLE: return cameraStyle;
        case VAR_MUSICVOLUME: return masterVolume;
        case VAR_MUSICCURRENTTRACK: return trackID;
        case VAR_PLAYERVISIBLE: return P.visible;
        case VAR_STAGENEWXBOUNDARY1: return newXBoundary1;
        case VAR_STAGENEWXBOUNDARY2: return newXBoundary2;
        case VAR_STAGENEWYBOUNDARY1: return newYBoundary1;
        case VAR_STAGENEWYBOUNDARY2: return newYBoundary2;
        case VAR_STAGEXBOUNDARY1: return xBoundary1;
        case VAR_STAGEXBOUNDARY2: return xBoundary2;
        case VAR_STAGEYBOUNDARY1: return yBoundary1;
        case VAR_STAGEYBOUNDARY2: return yBoundary2;
        case VAR_OBJECTOUTOFBOUNDS: return !InActivityWindow(EntityAt(index));
        default: return 0;
    }
}

void WriteVariable(int var, int index, int value)
{
    Player &P = playerList[activePlayer];
    switch (var) {
        case VAR_OBJECTTYPE: EntityAt(index)->type = (uint8_t)value; break;
        case VAR_OBJECTPROPERTYVALUE: EntityAt(index)->propertyValue = (uint8_t)value; break;
        case VAR_OBJECTXPOS: EntityAt(index)->XPos = value; break;
        case VAR_OBJECTYPOS: EntityAt(index)->YPos = value; break;
        case VAR_OBJECTIXPOS: EntityAt(index)->XPos = (int)((unsigned)value << 16); break;
        case VAR_OBJECTIYPOS: EntityAt(index)->YPos = (int)((unsigned)value << 16); break;
        case VAR_OBJECTSTATE: EntityAt(index)->state = (uint8_t)value; break;
        case VAR_OBJECTROTATION: EntityAt(index)->rotation = value; break;
        case VAR_OBJECTSCALE: EntityAt(index)->scale = value; break;
        case VAR_OBJECTPRIORITY: EntityAt(index)->priority = (uint8_t)value; break;
        case VAR_OBJECTDRAWORDER: EntityAt(index)->drawOrder = (uint8_t)value; break;
        case VAR_OBJECTDIRECTION: EntityAt(index)->direction = (uint8_t)value; break;
        case VAR_OBJECTINKEFFECT: EntityAt(index)->inkEffect = (uint8_t)value; break;
        case VAR_OBJECTFRAME: EntityAt(index)->frame = (uint8_t)value; break;
        case VAR_OBJECTVALUE0:
        case VAR_OBJECTVALUE1:
        case VAR_OBJECTVALUE2:
        case VAR_OBJECTVALUE3:
        case VAR_OBJECTVALUE4:
        case VAR_OBJECTVALUE5:
        case VAR_OBJECTVALUE6:
        case VAR_OBJECTVALUE7: EntityAt(index)->values[var - VAR_OBJECTVALUE0] = value; break;
        case VAR_TEMPVALUE0:
        case VAR_TEMPVALUE1:
        case VAR_TEMPVALUE2:
        case VAR_TEMPVALUE3:
        case VAR_TEMPVALUE4:
        case VAR_TEMPVALUE5:
        case VAR_TEMPVALUE6:
        case VAR_TEMPVALUE7: scriptEng.tempValue[var - VAR_TEMPVALUE0] = value; break;
        case VAR_CHECKRESULT: scriptEng.checkResult = value; break;
        case VAR_ARRAYPOS0: scriptEng.arrayPosition[0] = value; break;
        case VAR_ARRAYPOS1: scriptEng.arrayPosition[1] = value; break;
        case VAR_KEYDOWNUP: keyDown.up = value != 0; break;
        case VAR_KEYDOWNDOWN: keyDown.down = value != 0; break;
        case VAR_KEYDOWNLEFT: keyDown.left = value != 0; break;
        case VAR_KEYDOWNRIGHT: keyDown.right = value != 0; break;
        case VAR_KEYDOWNBUTTONA: keyDown.A = value != 0; break;
        case VAR_KEYDOWNBUTTONB: keyDown.B = value != 0; break;
        case VAR_KEYDOWNBUTTONC: keyDown.C = value != 0; break;
        case VAR_KEYDOWNSTART: keyDown.start = value != 0; break;
        case VAR_KEYPRESSUP: keyPress.up = value != 0; break;
        case VAR_KEYPRESSDOWN: keyPress.down = value != 0; break;
        case VAR_KEYPRESSLEFT: keyPress.left = value != 0; break;
        case VAR_KEYPRESSRIGHT: keyPress.right = value != 0; break;
        case VAR_KEYPRESSBUTTONA: keyPress.A = value != 0; break;
        case VAR_KEYPRESSBUTTONB: keyPress.B = value != 0; break;
        case VAR_KEYPRESSBUTTONC: keyPress.C = value != 0; break;
        case VAR_KEYPRESSSTART: keyPress.start = value != 0; break;
        case VAR_MENU1SELECTION: gameMenu[0].selection1 = (uint8_t)value; break;
        case VAR_MENU2SELECTION: gameMenu[1].selection1 = (uint8_t)value; break;
        case VAR_STAGEACTIVELIST: activeStageList = value; break;
        case VAR_STAGELISTPOS: stageListPosition = value; break;
        case VAR_XSCROLLOFFSET:
            xScrollOffset = value;
            xScrollA = value;
            xScrollB = (int)((unsigned)value + (unsigned)SCREEN_XSIZE);
            break;
        case VAR_YSCROLLOFFSET:
            yScrollOffset = value;
            yScrollA = value;
            yScrollB = (int)((unsigned)value + (unsigned)SCREEN_YSIZE);
            break;
        case VAR_GLOBAL:
            if ((unsigned)index < (unsigned)GLOBALVAR_COUNT)
                globalVariables[index] = value;
            else
                ScriptError("Global index", index);
            break;
        case VAR_STAGETIMEENABLED: timeEnabled = value != 0; break;
        case VAR_STAGEMILLISECONDS: stageMilliseconds = value; break;
        case VAR_STAGESECONDS: stageSeconds = value; break;
        case VAR_STAGEMINUTES: stageMinutes = value; break;
        case VAR_STAGEACTNO: actID = value; break;
        case VAR_PLAYERTYPE: P.type = (uint8_t)value; break;
        case VAR_PLAYERSTATE: P.state = (uint8_t)value; break;
        case VAR_PLAYERCONTROLMODE: P.controlMode = (int8_t)(uint8_t)value; break;
        case VAR_PLAYERCOLLISIONMODE: P.collisionMode = (uint8_t)value; break;
        case VAR_PLAYERCOLLISIONPLANE: P.collisionPlane = (uint8_t)value; break;
        case VAR_PLAYERXPOS: P.XPos = value; break;
        case VAR_PLAYERYPOS: P.YPos = value; break;
        case VAR_PLAYERSCREENXPOS: P.screenXPos = value; break;
        case VAR_PLAYERSCREENYPOS: P.screenYPos = value; break;
        case VAR_PLAYERSPEED: P.speed = value; break;
        case VAR_PLAYERXVELOCITY: P.XVelocity = value; break;
        case VAR_PLAYERYVELOCITY: P.YVelocity = value; break;
        case VAR_PLAYERGRAVITY: P.gravity = (uint8_t)value; break;
        case VAR_PLAYERANGLE: P.angle = value; break;
        case VAR_PLAYERROTATION: P.rotation = value; break;
        case VAR_PLAYERDIRECTION: P.direction = (uint8_t)value; break;
        case VAR_PLAYERANIMATION: P.animation = (uint8_t)value; break;
        case VAR_PLAYERFRAME: P.frame = (uint8_t)value; break;
        case VAR_PLAYERSKIDDING: P.skidding = (uint8_t)value; break;
        case VAR_PLAYERPUSHING: P.pushing = (uint8_t)value; break;
        case VAR_PLAYERFRICTIONLOSS: P.frictionLoss = (uint8_t)value; break;
        case VAR_PLAYERWALKINGSPEED: P.walkingSpeed = (uint8_t)value; break;
        case VAR_PLAYERRUNNINGSPEED: P.runningSpeed = (uint8_t)value; break;
        case VAR_PLAYERJUMPINGSPEED: P.jumpingSpeed = (uint8_t)value; break;
        case VAR_PLAYERTRACKSCROLL: P.trackScroll = (uint8_t)value; break;
        case VAR_PLAYERUP: P.up = (uint8_t)value; break;
        case VAR_PLAYERDOWN: P.down = (uint8_t)value; break;
        case VAR_PLAYERLEFT: P.left = (uint8_t)value; break;
        case VAR_PLAYERRIGHT: P.right = (uint8_t)value; break;
        case VAR_PLAYERJUMPPRESS: P.jumpPress = (uint8_t)value; break;
        case VAR_PLAYERJUMPHOLD: P.jumpHold = (uint8_t)value; break;
        case VAR_PLAYERFOLLOWPLAYER1: P.followPlayer1 = (uint8_t)value; break;
        case VAR_PLAYERLOOKPOS: P.lookPos = value; break;
        case VAR_PLAYERWATER: P.water = (uint8_t)value; break;
        case VAR_PLAYERTOPSPEED: P.stats.topSpeed = value; break;
        case VAR_PLAYERACCELERATION: P.stats.acceleration = value; break;
        case VAR_PLAYERDECELERATION: P.stats.deceleration = value; break;
        case VAR_PLAYERAIRACCELERATION: P.stats.airAcceleration = value; break;
        case VAR_PLAYERAIRDECELERATION: P.stats.airDeceleration = value; break;
        case VAR_PLAYERGRAVITYSTRENGTH: P.stats.gravityStrength = value; break;
        case VAR_PLAYERJUMPSTRENGTH: P.stats.jumpStrength = value; break;
        case VAR_PLAYERROLLINGACCELERATION: P.stats.rollingAcceleration = value; break;
        case VAR_PLAYERROLLINGDECELERATION: P.stats.rollingDeceleration = value; break;
        case VAR_PLAYERFLAILING:
            if ((unsigned)index < 3u)
                P.flailing[index] = (uint8_t)value;
            else
                ScriptError("Player.Flailing index", index);
            break;
        case VAR_STAGEPAUSEENABLED: pauseEnabled = value != 0; break;
        case VAR_PLAYERTIMER: P.timer = value; break;
        case VAR_PLAYERANIMATIONSPEED: P.animationSpeed = (uint8_t)value; break;
        case VAR_PLAYERTILECOLLISIONS: P.tileCollisions = (uint8_t)value; break;
        case VAR_PLAYEROBJECTINTERACTION: P.objectInteraction = (uint8_t)value; break;
        case VAR_STAGECAMERAENABLED: cameraEnabled = value; break;
        case VAR_STAGECAMERASTYLE: cameraStyle = value; break;
        case VAR_MUSICVOLUME: SetMusicVolume(value); break;
        case VAR_PLAYERVISIBLE: P.visible = (uint8_t)value; break;
        case VAR_STAGENEWXBOUNDARY1: newXBoundary1 = value; break;
        case VAR_STAGENEWXBOUNDARY2: newXBoundary2 = value; break;
        case VAR_STAGENEWYBOUNDARY1: newYBoundary1 = value; break;
        case VAR_STAGENEWYBOUNDARY2: newYBoundary2 = value; break;
        case VAR_STAGEXBOUNDARY1:
            if (xBoundary1 != value)
                xBoundary1 = newXBoundary1 = value;
            break;
        case VAR_STAGEXBOUNDARY2:
            if (xBoundary2 != value)
                xBoundary2 = newXBoundary2 = value;
            break;
        case VAR_STAGEYBOUNDARY1:
            if (yBoundary1 != value)
                yBoundary1 = newYBoundary1 = value;
            break;
        case VAR_STAGEYBOUNDARY2:
            if (yBoundary2 != value)
                yBoundary2 = newYBoundary2 = value;
            break;
        // Object.EntityNo, Player.EntityNo, Player.Collision*, Stage.ListSize,
        // Music.CurrentTrack and Object.OutOfBounds are read-only.
        default: break;
    }
}

// Opcodes after which every variable operand is stored back.
bool writesBack[FUNC_MAX_CNT];

struct WriteBackTable {
    WriteBackTable()
    {
        for (int op = FUNC_EQUAL; op <= FUNC_FLIPSIGN; ++op) writesBack[op] = true;
        for (int op = FUNC_RAND; op <= FUNC_INTERPOLATEXY; ++op) writesBack[op] = op != FUNC_ATAN2;
        for (int op = FUNC_DEFAULTGROUNDMOVEMENT; op <= FUNC_DEFAULTJUMPACTION; ++op) writesBack[op] = true;
    }
} writeBackTable;

} // namespace

int ScriptDivide(int a, int b)
{
    if (b == 0)
        return a > 0 ? 0x7FFFFFFF : a < 0 ? (int)0x80000000 : 0;
    if (b == -1)
        return (int)(0u - (unsigned)a);
    return a / b;
}

// Decodes the operands of the instruction whose operands start at ip into
// scriptEng.operands; returns the position after them.
static const int *DecodeOperands(const int *ip, int operandCount)
{
    int *const operands = scriptEng.operands;
    for (int i = 0; i < operandCount; ++i) {
        switch (*ip++) {
            case SCRIPTVAR_VAR: {
                int index = ResolveIndex(ip);
                operands[i] = ReadVariable(*ip++, index);
                break;
            }
            case SCRIPTVAR_INTCONST: operands[i] = *ip++; break;
            case SCRIPTVAR_STRCONST: {
                int length = *ip++;
                for (int c = 0; c < length; ++c)
                    scriptText[c] = (char)((unsigned)ip[c >> 2] >> (24 - 8 * (c & 3)));
                scriptText[length] = 0;
                ip += (length >> 2) + 1;
                break;
            }
            default: break;
        }
    }
    return ip;
}

static void WriteBack(const int *p, int operandCount)
{
    for (int i = 0; i < operandCount; ++i) {
        switch (*p++) {
            case SCRIPTVAR_VAR: {
                int index = ResolveIndex(p);
                WriteVariable(*p++, index, scriptEng.operands[i]);
                break;
            }
            case SCRIPTVAR_INTCONST: ++p; break;
            case SCRIPTVAR_STRCONST: p += (*p >> 2) + 2; break;
            default: break;
        }
    }
}

int ReadScriptOperand(const int *p)
{
    if (*p == SCRIPTVAR_INTCONST)
        return p[1];
    ++p;
    int index = ResolveIndex(p);
    return ReadVariable(*p, index);
}

int scriptCallBudget = SCRIPT_CALL_BUDGET;
int scriptBudgetLeft = SCRIPT_CALL_BUDGET;
bool scriptBudgetExhausted = false;

// Subroutine kinds already logged as over budget, one bit per kind, by
// object type.
static uint8_t budgetLogged[OBJECTSCRIPT_COUNT];

void ClearScriptBudgetLog() { memset(budgetLogged, 0, sizeof(budgetLogged)); }

void EndScriptOverBudget(uint8_t scriptSub)
{
    scriptBudgetExhausted = true;
    jumpTableStackPos = 0;
    static const char *const subNames[] = { "ObjectMain", "ObjectPlayerInteraction", "ObjectDraw",
                                            "ObjectStartup", "PlayerMain", "PlayerState" };
    const int type = (unsigned)objectLoop < (unsigned)ENTITY_COUNT ? objectEntityList[objectLoop].type : 0;
    const int kind = scriptSub <= SUB_PLAYERSTATE ? (int)scriptSub : (int)SUB_MAIN;
    if (budgetLogged[type] & (1 << kind))
        return;
    budgetLogged[type] |= (uint8_t)(1 << kind);
    printLog("Script: sub %s of object type %d ended, still looping after %d words", subNames[kind], type,
             scriptCallBudget);
}

void BeginScriptCall()
{
    scriptBudgetLeft = scriptCallBudget;
    scriptBudgetExhausted = false;
    jumpTableStackPos = 0;
    errorLogged = false;
}

const int *RunPlainInstruction(const int *ip, uint8_t scriptSub)
{
    const int opcode = *ip++;
    const int operandCount = functions[opcode].opcodeSize;
    const int *const operandStart = ip;
    ip = DecodeOperands(ip, operandCount);
    int *const operands = scriptEng.operands;
    const int a = operands[0];
    const int b = operands[1];
    switch (opcode) {
        case FUNC_EQUAL: operands[0] = b; break;
        case FUNC_ADD: operands[0] = (int)((unsigned)a + (unsigned)b); break;
        case FUNC_SUB: operands[0] = (int)((unsigned)a - (unsigned)b); break;
        case FUNC_INC: operands[0] = (int)((unsigned)a + 1u); break;
        case FUNC_DEC: operands[0] = (int)((unsigned)a - 1u); break;
        case FUNC_MUL: operands[0] = (int)((unsigned)a * (unsigned)b); break;
        case FUNC_DIV: operands[0] = ScriptDivide(a, b); break;
        // Shift counts are taken modulo 32, as the hardware does.
        case FUNC_SHR: operands[0] = a >> (b & 31); break;
        case FUNC_SHL: operands[0] = (int)((unsigned)a << (b & 31)); break;
        case FUNC_AND: operands[0] = a & b; break;
        case FUNC_OR: operands[0] = a | b; break;
        case FUNC_XOR: operands[0] = a ^ b; break;
        case FUNC_NOT: operands[0] = ~a; break;
        case FUNC_FLIPSIGN: operands[0] = (int)(0u - (unsigned)a); break;
        case FUNC_CHECKEQUAL: scriptEng.checkResult = a == b; break;
        case FUNC_CHECKGREATER: scriptEng.checkResult = a > b; break;
        case FUNC_CHECKLOWER: scriptEng.checkResult = a < b; break;
        case FUNC_CHECKNOTEQUAL: scriptEng.checkResult = a != b; break;
        default: ExecuteBuiltin(opcode, scriptSub); break;
    }
    if (writesBack[opcode])
        WriteBack(operandStart, operandCount);
    return ip;
}

// The plain interpreter over the bytecode itself; the fast path falls back
// to it for subroutines it does not translate.
void ProcessScriptReference(int scriptCodePtr, int jumpTablePtr, uint8_t scriptSub)
{
    BeginScriptCall();
    const int *const code = &scriptData[scriptCodePtr];
    const int *const jumpTable = &jumpTableData[jumpTablePtr];
    const int *ip = code;

    for (;;) {
        const int opcode = *ip;
        if (opcode > FUNC_ENDSWITCH || (opcode >= FUNC_EQUAL && opcode <= FUNC_CHECKNOTEQUAL)) {
            ip = RunPlainInstruction(ip, scriptSub);
            continue;
        }
        const int *const here = ip++;
        ip = DecodeOperands(ip, functions[opcode].opcodeSize);
        const int a = scriptEng.operands[0];
        const int b = scriptEng.operands[1];
        const int c = scriptEng.operands[2];
        const int *target = nullptr;
        switch (opcode) {
            case FUNC_END: return;
            case FUNC_IFEQUAL:
                if (b != c)
                    target = code + jumpTable[a];
                jumpTableStack[++jumpTableStackPos] = a;
                break;
            case FUNC_IFGREATER:
                if (!(b > c))
                    target = code + jumpTable[a];
                jumpTableStack[++jumpTableStackPos] = a;
                break;
            case FUNC_IFGREATEROREQUAL:
                if (!(b >= c))
                    target = code + jumpTable[a];
                jumpTableStack[++jumpTableStackPos] = a;
                break;
            case FUNC_IFLOWER:
                if (!(b < c))
                    target = code + jumpTable[a];
                jumpTableStack[++jumpTableStackPos] = a;
                break;
            case FUNC_IFLOWEROREQUAL:
                if (!(b <= c))
                    target = code + jumpTable[a];
                jumpTableStack[++jumpTableStackPos] = a;
                break;
            case FUNC_IFNOTEQUAL:
                if (!(b != c))
                    target = code + jumpTable[a];
                jumpTableStack[++jumpTableStackPos] = a;
                break;
            case FUNC_ELSE: target = code + jumpTable[jumpTableStack[jumpTableStackPos--] + 1]; break;
            case FUNC_ENDIF: --jumpTableStackPos; break;
            case FUNC_WEQUAL:
                if (b == c)
                    jumpTableStack[++jumpTableStackPos] = a;
                else
                    target = code + jumpTable[a + 1];
                break;
            case FUNC_WGREATER:
                if (b > c)
                    jumpTableStack[++jumpTableStackPos] = a;
                else
                    target = code + jumpTable[a + 1];
                break;
            case FUNC_WGREATEROREQUAL:
                if (b >= c)
                    jumpTableStack[++jumpTableStackPos] = a;
                else
                    target = code + jumpTable[a + 1];
                break;
            case FUNC_WLOWER:
                if (b < c)
                    jumpTableStack[++jumpTableStackPos] = a;
                else
                    target = code + jumpTable[a + 1];
                break;
            case FUNC_WLOWEROREQUAL:
                if (b <= c)
                    jumpTableStack[++jumpTableStackPos] = a;
                else
                    target = code + jumpTable[a + 1];
                break;
            case FUNC_WNOTEQUAL:
                if (b != c)
                    jumpTableStack[++jumpTableStackPos] = a;
                else
                    target = code + jumpTable[a + 1];
                break;
            case FUNC_LOOP: target = code + jumpTable[jumpTableStack[jumpTableStackPos--]]; break;
            case FUNC_SWITCH:
                jumpTableStack[++jumpTableStackPos] = a;
                if (b < jumpTable[a] || b > jumpTable[a + 1])
                    target = code + jumpTable[a + 2];
                else
                    target = code + jumpTable[a + 4 + (b - jumpTable[a])];
                break;
            case FUNC_BREAK: target = code + jumpTable[jumpTableStack[jumpTableStackPos--] + 3]; break;
            case FUNC_ENDSWITCH: --jumpTableStackPos; break;
            default: break;
        }
        if (target) {
            if (target <= here) {
                scriptBudgetLeft -= (int)(here - target) + 1;
                if (scriptBudgetLeft < 0) {
                    EndScriptOverBudget(scriptSub);
                    return;
                }
            }
            ip = target;
        }
    }
}
