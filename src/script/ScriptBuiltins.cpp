// The built-in library functions (the BUILTIN rows of ScriptLanguage.hpp):
// thin bindings from decoded operands to the engine routines of the other
// subsystems. Operand decoding and write-back are the interpreter's.

#include <stdlib.h>

#include "3ds/Log.hpp"
#include "audio/Audio.hpp"
#include "collision/Collision.hpp"
#include "engine/GameConfig.hpp"
#include "engine/Math.hpp"
#include "engine/Wrap.hpp"
#include "gfx/SpriteSheets.hpp"
#include "gfx/Video.hpp"
#include "menu/Text.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "objects/Player.hpp"
#include "render/Drawing.hpp"
#include "render/Sprites.hpp"
#include "script/Script.hpp"
#include "script/ScriptBuiltins.hpp"
#include "world/CameraState.hpp"
#include "world/Palette.hpp"
#include "world/StageLayers.hpp"
#include "world/StageState.hpp"

// The scripts' names for the engine's own constants are the engine's values.
static_assert(ScriptAliasValue("INK_NONE") == INK_NONE && ScriptAliasValue("INK_BLEND") == INK_BLEND &&
                  ScriptAliasValue("INK_TINT") == INK_TINT,
              "ink aliases");
// Operands reach the engine calls as plain numbers with no translation at run time, so a script
// name whose value drifts from the engine's has to stop the build here.
static_assert(ScriptAliasValue("C_TOUCH") == C_TOUCH && ScriptAliasValue("C_BOX") == C_BOX &&
                  ScriptAliasValue("C_PLATFORM") == C_PLATFORM,
              "collision kind aliases");
// An entity's direction is handed straight to the draw routines, so the flip values scripts store
// must match the engine's exactly.
static_assert(ScriptAliasValue("FLIP_NONE") == FLIP_NO && ScriptAliasValue("FLIP_X") == FLIP_X &&
                  ScriptAliasValue("FLIP_Y") == FLIP_Y && ScriptAliasValue("FLIP_XY") == FLIP_XY,
              "flip aliases");
static_assert(ScriptAliasValue("PRESENTATION_STAGE") == STAGELIST_PRESENTATION &&
                  ScriptAliasValue("REGULAR_STAGE") == STAGELIST_REGULAR &&
                  ScriptAliasValue("BONUS_STAGE") == STAGELIST_BONUS &&
                  ScriptAliasValue("SPECIAL_STAGE") == STAGELIST_SPECIAL,
              "stage list aliases");
// MenuAt accepts exactly these two values as indexes.
static_assert(ScriptAliasValue("MENU_1") == 0 && ScriptAliasValue("MENU_2") == 1, "menu aliases index gameMenu");

namespace {

// Operands, frame fields and positions are whatever the script wrote, so
// every sum, difference and product of them wraps as on the console.
inline int Interpolate(int from, int to, int t)
{
    // t counts in 256ths: 0 gives from and 256 gives to. From 100 to 200 at t = 64 is (100 * 192 +
    // 200 * 64) >> 8 = 125. The products are summed before the shift, so the fraction is dropped
    // once.
    return WrapAdd(WrapMul(from, WrapSub(256, t)), WrapMul(to, t)) >> 8;
}

// Shifts a single product, so a sum of two parts drops a fraction twice: 1 and 1 at t = 128 give 0
// + 0 here, where Interpolate gives 256 >> 8 = 1. Swapping one for the other changes results by a
// unit.
inline int ScaledPart(int value, int t) { return WrapMul(value, t) >> 8; }

// Frame n of object type T, or null when n points outside the shared frame
// table (a script asking for a frame it never defined).
const SpriteFrame *TypeFrame(int type, int n)
{
    // n counts from the type's first frame, but the limit is the whole shared table, so an n
    // beyond the type's own frames reaches those of other types.
    const SpriteFrame *start = objectScriptList[type].frameStartPtr;
    // The start must lie inside scriptFrames before it is subtracted below, since a pointer
    // difference is only defined within one array.
    if (!start || start < scriptFrames || start >= scriptFrames + SPRITEFRAME_COUNT)
        return nullptr;
    // Summed in 64 bits, because n comes from the script and could overflow an int and slip past
    // the range test.
    long long index = (long long)(start - scriptFrames) + n;
    if (index < 0 || index >= SPRITEFRAME_COUNT)
        return nullptr;
    return &scriptFrames[index];
}

// The pivot is a signed offset added to the position: a frame with pivotX -16 drawn at x = 100
// goes to DrawSprite at 84. Direction and scale play no part on this path.
inline void DrawFrameAt(const SpriteFrame *f, int x, int y, int sheet)
{
    DrawSprite(WrapAdd(x, f->pivotX), WrapAdd(y, f->pivotY), f->width, f->height, f->sprX, f->sprY, sheet);
}

// A world position in 16.16 to the screen.
inline int ScreenX(int worldX) { return WrapSub(worldX >> 16, xScrollOffset); }
// The shift drops the 16 fraction bits, rounding down for negative positions too. A worldY of
// 6553600 is pixel 100, which lands on screen row 60 when yScrollOffset is 40.
inline int ScreenY(int worldY) { return WrapSub(worldY >> 16, yScrollOffset); }

// Gives a pointer into gameMenu, or null after logging when the script's index is neither 0 nor 1.
// Callers test for null and skip the whole instruction.
TextMenu *MenuAt(int index)
{
    if (index == 0 || index == 1)
        return &gameMenu[index];
    printLog("Script: menu %d does not exist", index);
    return nullptr;
}

// Takes the frame in op[0], the effect in op[1] and the position in op[2] and op[3], which are
// pixels when screen is true and 16.16 world coordinates otherwise. Scale, rotation, direction and
// ink come from the entity being processed, not from the operands.
void DrawSpriteEffect(int type, bool screen, const int *op)
{
    const SpriteFrame *f = TypeFrame(type, op[0]);
    if (!f)
        return;
    const Entity &E = objectEntityList[objectLoop];
    const int sheet = objectScriptList[type].spriteSheetID;
    const int X = screen ? op[2] : ScreenX(op[2]);
    const int Y = screen ? op[3] : ScreenY(op[3]);
    // The scaling, rotating and tinting routines are passed the pivot with its sign flipped, while
    // the plain and blended draws add it unflipped. Keep the two conventions apart when adding an
    // effect.
    const int pivotX = WrapNeg(f->pivotX), pivotY = WrapNeg(f->pivotY);
    switch (op[1]) {
        case ScriptAliasValue("FX_SCALE"):
            DrawSpriteScaled(E.direction, X, Y, pivotX, pivotY, E.scale, E.scale, f->width, f->height, f->sprX,
                             f->sprY, sheet);
            break;
        // DrawSpriteRotated takes the sheet position before the size, the reverse of the scaled
        // call above; swapping the pairs would still compile.
        case ScriptAliasValue("FX_ROTATE"):
            DrawSpriteRotated(E.direction, X, Y, pivotX, pivotY, f->sprX, f->sprY, f->width, f->height, E.rotation,
                              sheet);
            break;
        // Only INK_NONE and INK_BLEND draw here; with another ink value the sprite is left out.
        case ScriptAliasValue("FX_INK"):
            if (E.inkEffect == INK_NONE)
                DrawFrameAt(f, X, Y, sheet);
            else if (E.inkEffect == INK_BLEND)
                DrawBlendedSprite(WrapAdd(X, f->pivotX), WrapAdd(Y, f->pivotY), f->width, f->height, f->sprX,
                                  f->sprY, sheet);
            break;
        // Without INK_TINT on the entity this is the same draw as FX_SCALE.
        case ScriptAliasValue("FX_TINT"):
            if (E.inkEffect == INK_TINT)
                DrawScaledTintMask(E.direction, X, Y, pivotX, pivotY, E.scale, E.scale, f->width, f->height, f->sprX,
                                   f->sprY, 0, sheet);
            else
                DrawSpriteScaled(E.direction, X, Y, pivotX, pivotY, E.scale, E.scale, f->width, f->height, f->sprX,
                                 f->sprY, sheet);
            break;
        default: break;
    }
}

// Beyond this many digits every further one is a leading zero far off the
// screen; a larger count would only keep the frame busy.
const int DRAWNUMBERS_MAX_DIGITS = 32;

// Draws from the units digit leftwards: x is where the units go, and each step moves left by
// spacing. The frame operand is digit 0, with 1 to 9 in the frames after it.
void DrawNumbers(int type, const int *op)
{
    const int frame = op[0];
    int x = op[1];
    const int y = op[2];
    // Held in 64 bits because the digit test multiplies it by ten, which would overflow an int for
    // large values.
    const long long value = op[3];
    int digits = op[4];
    const int spacing = op[5];
    const bool allDigits = op[6] != 0;
    if (digits > DRAWNUMBERS_MAX_DIGITS) {
        printLog("Script: DrawNumbers with %d digits cut to %d", digits, DRAWNUMBERS_MAX_DIGITS);
        digits = DRAWNUMBERS_MAX_DIGITS;
    }
    const int sheet = objectScriptList[type].spriteSheetID;
    // The divisor overflows 32 bits past ten digits; in 64 bits it wraps
    // instead of trapping, and past nineteen it stays at its last value.
    long long divisor = 10;
    while (digits > 0) {
        // A place is drawn when the number reaches it, or regardless when allDigits asks for
        // leading zeros. For 47, 470 >= 10 draws 47 % 10 = 7, then 470 >= 100 draws 47 / 10 = 4,
        // and 470 < 1000 leaves the next place out. Zero counts as 10 so that its single 0 still
        // shows.
        if (allDigits || (value == 0 ? 10 : value * 10) >= divisor) {
            long long d = (value % divisor) / (divisor / 10);
            if (const SpriteFrame *g = TypeFrame(type, (int)(frame + d)))
                DrawFrameAt(g, x, y, sheet);
        }
        // Moves on even when nothing was drawn, so the remaining places keep their columns.
        x = WrapSub(x, spacing);
        --digits;
        // Stops the divisor at 10^18, the largest power of ten that fits in 64 bits. A 32-bit
        // value has no digits that far up, so the places beyond just yield 0.
        if (divisor <= 100000000000000000LL)
            divisor *= 10;
    }
}

// Draws one word of the title card text from left to right: word 1 runs up to the first '-', word
// 2 from titleCardWord2 to the end, and another value draws nothing. Letters 'A' to 'Z' use the 26
// frames from base, digits the ten after them.
void DrawActName(int type, const int *op)
{
    const int frame = op[0];
    int x = op[1];
    const int y = op[2];
    const int word = op[3];
    const int capital = op[4];
    const int gap = op[5];
    const int spacing = op[6];
    const int sheet = objectScriptList[type].spriteSheetID;
    const int length = StrLength(titleCardText);

    int start = 0;
    int stop = length;
    if (word == 1) {
        // Without a '-' in the text, stop keeps the full length and word 1 is the whole title.
        for (int i = 0; i < length; ++i) {
            if (titleCardText[i] == '-') {
                stop = i;
                break;
            }
        }
    }
    else if (word == 2) {
        start = titleCardWord2;
    }
    else {
        return;
    }

    int base = frame;
    for (int i = start; i < stop; ++i) {
        // Read as unsigned, so that bytes above 127 do not turn into negative offsets.
        const int c = (uint8_t)titleCardText[i];
        int offset = 0;
        bool glyph = true;
        if (c == ' ' || c == '-')
            offset = 0;
        else if (c >= '0' && c <= '9')
            offset = c - 22;
        else if (c >= 58 && c <= 64)
            glyph = false;
        else if (c >= 65 && c <= 101)
            offset = c - 65;
        else
            offset = c;
        // The characters from ':' to '@' have no frame; they only leave a space of gap + spacing.
        if (!glyph) {
            x = WrapAdd(x, WrapAdd(gap, spacing));
        }
        else if (const SpriteFrame *g = TypeFrame(type, WrapAdd(base, offset))) {
            DrawFrameAt(g, x, y, sheet);
            // Advances by the width of the frame just drawn, so letters are spaced proportionally.
            // A missing frame leaves x where it was.
            x = WrapAdd(x, WrapAdd(g->width, spacing));
        }
        // Once the first character is placed, the rest use a second set of letters 26 frames on.
        // With capital 1, "AB" draws frame + 0 and then frame + 26 + 1. This has to follow the
        // draw, or the first letter would change set as well.
        if (i == start && capital == 1)
            base = WrapAdd(frame, 26);
    }
}

} // namespace

// Runs one library call on the decoded operands in scriptEng.operands. Calls that give a result
// overwrite op[0], and InterpolateXY op[1] too, for the interpreter to write back. An opcode
// without a case does nothing.
void ExecuteBuiltin(int opcode, uint8_t scriptSub)
{
    int *op = scriptEng.operands;
    Player *player = &playerList[activePlayer];
    // The type as it was when the instruction started.
    const int type = objectEntityList[objectLoop].type;

    switch (opcode) {
        case FUNC_RAND: {
            int n = op[1];
            // A range of 0 gives 0, since a remainder by zero is undefined.
            op[0] = n ? NextRandom() % n : 0;
            break;
        }
#define KESTAL_SCRIPT_TRIG_BUILTIN(ID, table)                                                                         \
    case FUNC_##ID: op[0] = ScriptTrig<FUNC_##ID>(op[1]); break;
        // Expands to one case for each row of the trig list, each reading its angle from op[1].
        KESTAL_SCRIPT_TRIG(KESTAL_SCRIPT_TRIG_BUILTIN)
#undef KESTAL_SCRIPT_TRIG_BUILTIN
        // SinChange and CosChange read the tables of Sin and Cos.
        case FUNC_SINCHANGE:
            // The change from op[4] to a new position, op[3] plus the shifted sine. With a table
            // value of 256, shift 4, base 1000 and op[4] = 900 it is 1000 + 16 - 900 = 116. The
            // mask keeps the script's shift within 0 to 31, as other counts are undefined for an
            // int.
            op[0] = WrapSub(WrapAdd(op[3], ScriptTrig<FUNC_SIN>(op[1]) >> (op[2] & 31)), op[4]);
            break;
        case FUNC_COSCHANGE:
            op[0] = WrapSub(WrapAdd(op[3], ScriptTrig<FUNC_COS>(op[1]) >> (op[2] & 31)), op[4]);
            break;
        case FUNC_ATAN2: break;
        case FUNC_INTERPOLATE: op[0] = Interpolate(op[1], op[2], op[3]); break;
        case FUNC_INTERPOLATEXY: {
            const int t = op[6];
            // The pairs run opposite to Interpolate: t = 0 gives op[3] and op[5], t = 256 gives
            // op[2] and op[4]. The results go to op[0] and op[1], which are not inputs, so the
            // first write cannot disturb the second sum.
            op[0] = WrapAdd(ScaledPart(op[3], WrapSub(256, t)), ScaledPart(op[2], t));
            op[1] = WrapAdd(ScaledPart(op[5], WrapSub(256, t)), ScaledPart(op[4], t));
            break;
        }

        case FUNC_SPRITEFRAME:
            // Frames are appended to the table all types share, and only from the setup sub;
            // elsewhere, or once the table is full, the call is ignored.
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

        // A string operand arrives in scriptText rather than in op, but the operands after it keep
        // their positions, so the numbers start at op[1].
        case FUNC_LOADPALETTE: LoadPalette(scriptText, op[1], op[2]); break;
        // The casts here and in the calls below keep only the low bits of what the script wrote:
        // 260 becomes 4 in a uint8_t.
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

        // Only the mode changes here; no loading happens inside the script call.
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
        // Stage sounds are numbered after the global ones: with 40 global sounds, stage sound 2
        // plays as 42.
        case FUNC_PLAYSTAGESFX: PlaySfx(WrapAdd(op[0], globalSFXCount), op[1] != 0); break;
        case FUNC_STOPSTAGESFX: StopSfx(WrapAdd(op[0], globalSFXCount)); break;

        case FUNC_LOADSPRITESHEET:
        // The sheet belongs to the type, not to the entity, so all objects of this type draw from
        // it afterwards.
        case FUNC_LOADVIDEO: objectScriptList[type].spriteSheetID = (uint8_t)AddGraphicsFile(scriptText); break;
        case FUNC_REMOVESPRITESHEET: RemoveGraphicsFile(scriptText, -1); break;
        case FUNC_NEXTVIDEOFRAME: UpdateVideoFrame(); break;
        case FUNC_DRAWSPRITE:
            if (const SpriteFrame *f = TypeFrame(type, op[0])) {
                const Entity &E = objectEntityList[objectLoop];
                DrawFrameAt(f, ScreenX(E.XPos), ScreenY(E.YPos), objectScriptList[type].spriteSheetID);
            }
            break;
        case FUNC_DRAWSPRITEXY:
            if (const SpriteFrame *f = TypeFrame(type, op[0]))
                DrawFrameAt(f, ScreenX(op[1]), ScreenY(op[2]), objectScriptList[type].spriteSheetID);
            break;
        case FUNC_DRAWSPRITESCREENXY:
            if (const SpriteFrame *f = TypeFrame(type, op[0]))
                DrawFrameAt(f, op[1], op[2], objectScriptList[type].spriteSheetID);
            break;
        case FUNC_DRAWSPRITEFX: DrawSpriteEffect(type, false, op); break;
        case FUNC_DRAWSPRITESCREENFX: DrawSpriteEffect(type, true, op); break;
        case FUNC_DRAWNUMBERS: DrawNumbers(type, op); break;
        case FUNC_DRAWACTNAME: DrawActName(type, op); break;
        case FUNC_DRAWTINTRECT: DrawTintRectangle(op[0], op[1], op[2], op[3], (uint8_t)op[4]); break;

        case FUNC_DRAWMENU:
            if (TextMenu *menu = MenuAt(op[0])) {
                // The surface number is shared by all menu drawing, so it is set from this type's
                // sheet before each draw.
                textMenuSurfaceNo = objectScriptList[type].spriteSheetID;
                DrawTextMenu(menu, op[1], op[2]);
            }
            break;
        case FUNC_SETUPMENU:
            if (TextMenu *menu = MenuAt(op[0])) {
                SetupTextMenu(menu, op[1]);
                // Written after SetupTextMenu so that nothing the setup does can undo the script's
                // choices.
                menu->selectionCount = (uint8_t)op[2];
                menu->alignment = (uint8_t)op[3];
            }
            break;
        case FUNC_ADDMENUENTRY:
            if (TextMenu *menu = MenuAt(op[0])) {
                // rowCount is the index of the row about to be added, so the highlight is stored
                // before the entry goes in. The test keeps a full menu from writing past the
                // array.
                if (menu->rowCount < TEXTENTRY_MAX)
                    menu->entryHighlight[menu->rowCount] = (uint8_t)op[2];
                AddTextMenuEntry(menu, scriptText);
            }
            break;
        case FUNC_EDITMENUENTRY:
            if (TextMenu *menu = MenuAt(op[0])) {
                EditTextMenuEntry(menu, scriptText, op[2]);
                // The unsigned comparison rejects negative rows as well: -1 becomes 4294967295,
                // far above the limit.
                if ((unsigned)op[2] < (unsigned)TEXTENTRY_MAX)
                    menu->entryHighlight[op[2]] = (uint8_t)op[3];
            }
            break;

        default: break;
    }
}
