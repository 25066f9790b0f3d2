#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include <string>
#include <vector>

#include "3ds/Log.hpp"
#include "audio/Audio.hpp"
#include "engine/GameConfig.hpp"
#include "engine/Math.hpp"
#include "input/Input.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "objects/Player.hpp"
#include "render/Drawing.hpp"
#include "script/Script.hpp"
#include "script/ScriptInternal.hpp"
#include "support/ScriptSupport.hpp"
#include "world/CameraState.hpp"

namespace {

class ScriptInterpreterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        memset(objectEntityList, 0, sizeof(objectEntityList));
        memset(&scriptEng, 0, sizeof(scriptEng));
        memset(playerList, 0, sizeof(playerList));
        memset(globalVariables, 0, sizeof(globalVariables));
        memset(&keyDown, 0, sizeof(keyDown));
        globalVariablesCount = 0;
        objectLoop = 32;
        activePlayer = 0;
        xScrollOffset = yScrollOffset = 0;
        CalculateTrigAngles();
    }

    void Run(const std::string &body, uint8_t sub = SUB_MAIN)
    {
        kt::CompileFresh("sub ObjectMain\n" + body + "\nendsub\n");
        const ScriptPtr &main = objectScriptList[2].subMain;
        ASSERT_EQ(main.scriptCodePtr, 0);
        ProcessScript(main.scriptCodePtr, main.jumpTablePtr, sub);
        EXPECT_EQ(jumpTableStackPos, 0) << "block stack unbalanced";
    }

    int *temp = scriptEng.tempValue;
};

TEST_F(ScriptInterpreterTest, WriteBackStoresEveryVariableOperandInOrder)
{
    Run("TempValue0=3\nTempValue0+=TempValue0");
    EXPECT_EQ(temp[0], 3);

    Run("TempValue0=128\nSin(TempValue0,TempValue0)\nSin(TempValue1,TempValue0)");
    EXPECT_EQ(temp[0], 128);
    EXPECT_EQ(temp[1], 512);

    // The second operand's entity is recomputed after ArrayPos0 changed.
    objectEntityList[40].values[0] = 2;
    Run("ArrayPos0=40\nAdd(ArrayPos0,Object.Value0[ArrayPos0])");
    EXPECT_EQ(scriptEng.arrayPosition[0], 42);
    EXPECT_EQ(objectEntityList[42].values[0], 2);
}

TEST_F(ScriptInterpreterTest, IndexedEntityOperands)
{
    scriptEng.arrayPosition[2] = 1056;
    Run("Object.Value0[+1]=5\nArrayPos0=40\nObject.Value0[ArrayPos0]=6\nObject.Value0[-2]=7\n"
        "Object.Value1[TempObjectPos]=8\nObject.Value2[3]=9\nTempValue0=Object.EntityNo[+3]\n"
        "TempValue1=Object.Value0[ArrayPos0]");
    EXPECT_EQ(objectEntityList[33].values[0], 5);
    EXPECT_EQ(objectEntityList[40].values[0], 6);
    EXPECT_EQ(objectEntityList[30].values[0], 7);
    EXPECT_EQ(objectEntityList[1056].values[1], 8);
    EXPECT_EQ(objectEntityList[3].values[2], 9);
    EXPECT_EQ(temp[0], 35);
    EXPECT_EQ(temp[1], 6);
}

TEST_F(ScriptInterpreterTest, FieldConversions)
{
    playerList[0].controlMode = -1;
    Run("Object.iXPos=70000\nTempValue0=Object.iXPos\n"
        "Object.iYPos=-3\nTempValue1=Object.YPos\n"
        "KeyDown.Up=2\nTempValue2=KeyDown.Up\n"
        "TempValue3=Player.ControlMode\n"
        "Object.State=257\nPlayer.Gravity=258\n"
        "Player.ControlMode=200");
    EXPECT_EQ(objectEntityList[32].XPos, (int)(70000u << 16));
    EXPECT_EQ(temp[0], (int)(70000u << 16) >> 16);
    EXPECT_EQ(temp[1], -3 * 65536);
    EXPECT_TRUE(keyDown.up);
    EXPECT_EQ(temp[2], 1);
    EXPECT_EQ(temp[3], -1);
    EXPECT_EQ(objectEntityList[32].state, 1);
    EXPECT_EQ(playerList[0].gravity, 2);
    EXPECT_EQ(playerList[0].controlMode, -56);
}

TEST_F(ScriptInterpreterTest, ArithmeticWrapsAndDivisionByZeroSaturates)
{
    struct Case {
        const char *op;
        int a, b, result;
    };
    const Case cases[] = {
        { "Div", -7, 2, -3 },
        { "Div", 5, 0, INT_MAX },
        { "Div", -5, 0, INT_MIN },
        { "Div", 0, 0, 0 },
        { "Div", INT_MIN, -1, INT_MIN },
        { "Add", INT_MAX, 1, INT_MIN },
        { "Sub", INT_MIN, 1, INT_MAX },
        { "Mul", 0x10000, 0x10000, 0 },
        { "ShL", 1, 33, 2 },
        { "ShL", -1, 4, -16 },
        { "ShR", -8, 1, -4 },
        { "ShR", 256, 36, 16 },
        { "And", 12, 10, 8 },
        { "Or", 12, 10, 14 },
        { "Xor", 12, 10, 6 },
    };
    for (const Case &c : cases) {
        temp[0] = c.a;
        temp[1] = c.b;
        Run(std::string(c.op) + "(TempValue0,TempValue1)");
        EXPECT_EQ(temp[0], c.result) << c.op << " " << c.a << " " << c.b;
    }
    temp[0] = INT_MIN;
    Run("FlipSign(TempValue0)");
    EXPECT_EQ(temp[0], INT_MIN);
    Run("TempValue0=5\nNot(TempValue0)\nTempValue1=9\nDec(TempValue1)");
    EXPECT_EQ(temp[0], ~5);
    EXPECT_EQ(temp[1], 8);
}

// Player.* variables and the whole-pixel positions are never translated: the
// fast path hands them to the plain instruction routine. Each case runs on
// both entry points (the translated one and the plain interpreter) and ends
// with its result in TempValue0. Negative values and ties are where a
// reversed operand, a >= for a > or a division for a shift shows.
TEST_F(ScriptInterpreterTest, PlainPathArithmeticComparisonsAndConversions)
{
    struct Case {
        const char *script;
        int result;
    };
    const Case cases[] = {
        { "Player.XPos=7\nPlayer.XPos-=10\nTempValue0=Player.XPos", -3 },
        { "Player.XPos=-7\nPlayer.YPos=2\nPlayer.XPos-=Player.YPos\nTempValue0=Player.XPos", -9 },
        { "Player.XPos=-7\nPlayer.XPos*=-3\nTempValue0=Player.XPos", 21 },
        { "Player.XPos=0x40000\nPlayer.XPos*=0x40000\nTempValue0=Player.XPos", 0 }, // 2^36 wraps to 0
        { "Player.XPos=-7\nPlayer.XPos/=2\nTempValue0=Player.XPos", -3 },
        { "Player.XPos=-8\nPlayer.XPos>>=17\nTempValue0=Player.XPos", -1 }, // sign fills all 32 bits
        { "Player.XPos=0x40000000\nPlayer.XPos>>=20\nTempValue0=Player.XPos", 1024 },
        { "Player.XPos=3\nPlayer.XPos<<=20\nTempValue0=Player.XPos", 3 << 20 },
        { "Player.Speed=5\nNot(Player.Speed)\nTempValue0=Player.Speed", -6 },
        { "Player.Speed=5\nFlipSign(Player.Speed)\nTempValue0=Player.Speed", -5 },
        { "Player.XPos=-1\nPlayer.YPos=-2\nCheckGreater(Player.XPos,Player.YPos)\nTempValue0=CheckResult", 1 },
        { "Player.XPos=-2\nPlayer.YPos=-2\nCheckGreater(Player.XPos,Player.YPos)\nTempValue0=CheckResult", 0 },
        { "Player.XPos=-3\nPlayer.YPos=-2\nCheckGreater(Player.XPos,Player.YPos)\nTempValue0=CheckResult", 0 },
        { "Player.XPos=-2\nPlayer.YPos=-2\nCheckLower(Player.XPos,Player.YPos)\nTempValue0=CheckResult", 0 },
        { "Player.XPos=-3\nPlayer.YPos=-2\nCheckLower(Player.XPos,Player.YPos)\nTempValue0=CheckResult", 1 },
        { "Player.XPos=-2\nCheckEqual(Player.XPos,-2)\nTempValue0=CheckResult", 1 },
        { "Player.XPos=-2\nCheckNotEqual(Player.XPos,-2)\nTempValue0=CheckResult", 0 },
        // -1.5 pixels is pixel -2 (the shift floors), not -1.
        { "Object.XPos=-0x18000\nTempValue0=Object.iXPos", -2 },
        { "Object.YPos=-1\nTempValue0=Object.iYPos", -1 },
        { "Object.YPos=0x2FFFF\nTempValue0=Object.iYPos", 2 },
        { "Object.iXPos=-3\nTempValue0=Object.XPos", -3 * 65536 },
        { "Object.XPos=0x12345\nObject.iXPos+=1\nTempValue0=Object.XPos", 2 * 65536 }, // fraction cleared
        { "Player.XPos=-2\nPlayer.YPos=-2\nif Player.XPos>=Player.YPos\nTempValue0=1\nendif", 1 },
        { "Player.XPos=-2\nPlayer.YPos=-2\nif Player.XPos>Player.YPos\nTempValue0=1\nendif", 0 },
        { "Player.XPos=-2\nPlayer.YPos=-2\nif Player.XPos<=Player.YPos\nTempValue0=1\nendif", 1 },
        { "Player.XPos=-2\nPlayer.YPos=-2\nif Player.XPos<Player.YPos\nTempValue0=1\nendif", 0 },
        { "Player.XPos=-3\nwhile Player.XPos<0\nPlayer.XPos++\nTempValue0++\nloop", 3 },
        { "Player.XPos=-3\nwhile Player.XPos<=0\nPlayer.XPos++\nTempValue0++\nloop", 4 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        for (int path = 0; path < 2; ++path) {
            SCOPED_TRACE(path ? "plain interpreter" : "translated");
            memset(&scriptEng, 0, sizeof(scriptEng));
            memset(playerList, 0, sizeof(playerList));
            memset(&objectEntityList[32], 0, sizeof(Entity));
            kt::CompileFresh("sub ObjectMain\n" + std::string(c.script) + "\nendsub\n");
            const ScriptPtr &main = objectScriptList[2].subMain;
            if (path)
                ProcessScriptPlain(main.scriptCodePtr, main.jumpTablePtr, SUB_MAIN);
            else
                ProcessScript(main.scriptCodePtr, main.jumpTablePtr, SUB_MAIN);
            EXPECT_EQ(temp[0], c.result);
        }
    }
}

// Shift counts are taken modulo 32: counts 16-31 are where a count cut to
// four bits would differ, on the translated path's direct stores.
TEST_F(ScriptInterpreterTest, FastPathShiftCountsUpToThirtyOne)
{
    struct Case {
        const char *op;
        int a, b, result;
    };
    const Case cases[] = {
        { "ShL", 1, 16, 0x10000 },       { "ShL", 1, 31, INT_MIN },     { "ShL", 3, 20, 0x300000 },
        { "ShL", 0x10000, 16, 0 },       { "ShR", INT_MIN, 16, -32768 }, { "ShR", INT_MIN, 31, -1 },
        { "ShR", 0x40000000, 20, 1024 }, { "ShR", 0x7FFFFFFF, 31, 0 },  { "ShR", -0x20000, 17, -1 },
    };
    for (const Case &c : cases) {
        // Both a register and an entity field as the destination.
        temp[0] = c.a;
        temp[1] = c.b;
        Run(std::string(c.op) + "(TempValue0,TempValue1)");
        EXPECT_EQ(temp[0], c.result) << c.op << " " << c.a << " " << c.b;
        objectEntityList[32].values[0] = c.a;
        Run(std::string(c.op) + "(Object.Value0," + std::to_string(c.b) + ")");
        EXPECT_EQ(objectEntityList[32].values[0], c.result) << c.op << " " << c.a << " " << c.b;
    }
}

TEST_F(ScriptInterpreterTest, ComparisonsSetCheckResultOnly)
{
    Run("CheckGreater(3,2)\nTempValue0=CheckResult\nCheckLower(3,2)\nTempValue1=CheckResult\n"
        "CheckEqual(-1,-1)\nTempValue2=CheckResult\nCheckNotEqual(4,4)");
    EXPECT_EQ(temp[0], 1);
    EXPECT_EQ(temp[1], 0);
    EXPECT_EQ(temp[2], 1);
    EXPECT_EQ(scriptEng.checkResult, 0);
}

TEST_F(ScriptInterpreterTest, ControlFlowKeepsTheBlockStackBalanced)
{
    const char *body = "switch TempValue0\n"
                       "case 0\n"
                       "  while TempValue1<3\n"
                       "    if(TempValue1==1)\n"
                       "      TempValue2+=10\n"
                       "    else\n"
                       "      TempValue2++\n"
                       "    endif\n"
                       "    TempValue1++\n"
                       "  loop\n"
                       "  break\n"
                       "case 2\n"
                       "  TempValue2=100\n"
                       "endswitch\n"
                       "if(TempValue2>=12)\n"
                       "  TempValue3=1\n"
                       "endif\n"
                       "TempValue4=5";
    struct Case {
        int selector, t2, t3;
    };
    // 1 falls into the unlisted-value default (endswitch); 3, one past the
    // last case, 7 and -3 are out of range.
    const Case cases[] = { { 0, 12, 1 }, { 1, 0, 0 }, { 2, 100, 1 }, { 3, 0, 0 }, { 7, 0, 0 }, { -3, 0, 0 } };
    for (const Case &c : cases) {
        memset(&scriptEng, 0, sizeof(scriptEng));
        temp[0] = c.selector;
        Run(body);
        EXPECT_EQ(temp[2], c.t2) << c.selector;
        EXPECT_EQ(temp[3], c.t3) << c.selector;
        EXPECT_EQ(temp[4], 5) << c.selector << ": the subroutine ran to its end";
    }
    // The same on the plain interpreter, which keeps its own switch: the
    // highest case (2) is a case, not the default.
    for (const Case &c : cases) {
        memset(&scriptEng, 0, sizeof(scriptEng));
        temp[0] = c.selector;
        const ScriptPtr &main = objectScriptList[2].subMain;
        ProcessScriptPlain(main.scriptCodePtr, main.jumpTablePtr, SUB_MAIN);
        EXPECT_EQ(jumpTableStackPos, 0) << c.selector << ": block stack unbalanced on the plain path";
        EXPECT_EQ(temp[2], c.t2) << c.selector << " on the plain path";
        EXPECT_EQ(temp[3], c.t3) << c.selector << " on the plain path";
        EXPECT_EQ(temp[4], 5) << c.selector << ": the plain path ran to the end";
    }
}

TEST_F(ScriptInterpreterTest, StageAndScreenVariables)
{
    xBoundary1 = 100;
    newXBoundary1 = 50;
    Run("Stage.XBoundary1=100");
    EXPECT_EQ(newXBoundary1, 50);
    Run("Stage.XBoundary1=200");
    EXPECT_EQ(xBoundary1, 200);
    EXPECT_EQ(newXBoundary1, 200);

    Run("XScrollOffset=30\nYScrollOffset=-4");
    EXPECT_EQ(xScrollA, 30);
    EXPECT_EQ(xScrollB, 30 + SCREEN_XSIZE);
    EXPECT_EQ(yScrollB, -4 + 240);

    xScrollOffset = yScrollOffset = 0;
    objectEntityList[33].XPos = -128 * 65536;
    objectEntityList[34].XPos = 10 << 16;
    Run("TempValue0=Object.OutOfBounds[+1]\nTempValue1=Object.OutOfBounds[+2]");
    EXPECT_EQ(temp[0], 1);
    EXPECT_EQ(temp[1], 0);
}

TEST_F(ScriptInterpreterTest, MusicVolumeIsSetThroughTheAudioRoutine)
{
    masterVolume = 100;
    Run("Music.Volume=150");
    EXPECT_EQ(masterVolume, 100);
    Run("Music.Volume=-5\nTempValue0=Music.Volume");
    EXPECT_EQ(masterVolume, 0);
    EXPECT_EQ(temp[0], 0);
    // Read as a second operand, the volume is written back too: 40 is
    // stored back clamped, whatever the first operand does.
    masterVolume = 40;
    Run("TempValue1=Music.Volume");
    EXPECT_EQ(temp[1], 40);
    EXPECT_EQ(masterVolume, 40);
}

TEST_F(ScriptInterpreterTest, OutOfRangeIndicesReadZeroAndDropWrites)
{
    globalVariables[5] = 77;
    std::vector<Entity> before(objectEntityList, objectEntityList + ENTITY_COUNT);
    objectLoop = 1000;
    Run("Object.Value0[1184]=5\nObject.Value0[+200]=5\nTempValue0=Object.Value0[-1001]\n"
        "Global=9\nTempValue1=Global[5]\nTempValue2=Global[300]\n"
        "Player.Flailing[2]=1\nPlayer.Flailing[3]=1\nPlayer.Flailing=1\n"
        "TempValue3=Player.CollisionLeft\nPlayer.Animation=250\nTempValue4=Player.CollisionBottom");
    EXPECT_EQ(0, memcmp(before.data(), objectEntityList, sizeof(objectEntityList)));
    EXPECT_EQ(temp[0], 0);
    EXPECT_EQ(temp[1], 77);
    EXPECT_EQ(temp[2], 0);
    EXPECT_EQ(playerList[0].flailing[2], 1);
    EXPECT_EQ(playerList[0].flailing[0], 0);
    EXPECT_EQ(playerList[0].flailing[1], 0);
    EXPECT_EQ(temp[3], 0);
    EXPECT_EQ(temp[4], 0);
}

TEST_F(ScriptInterpreterTest, PlayerCollisionBoxComesFromTheCurrentFrame)
{
    SpriteFrame *frames = &animFrames[0];
    memset(frames, 0, sizeof(SpriteFrame) * 2);
    frames[1].hitboxID = 3;
    hitboxList[3].left[0] = -10;
    hitboxList[3].bottom[0] = 20;
    playerScriptList[0].animations[5].frames = frames;
    playerScriptList[0].animations[5].frameCount = 2;
    playerList[0].animation = 5;
    playerList[0].frame = 1;
    Run("TempValue0=Player.CollisionLeft\nTempValue1=Player.CollisionBottom\nPlayer.Frame=2\n"
        "TempValue2=Player.CollisionLeft");
    EXPECT_EQ(temp[0], -10);
    EXPECT_EQ(temp[1], 20);
    EXPECT_EQ(temp[2], 0);
    playerScriptList[0].animations[5].frames = nullptr;
    playerScriptList[0].animations[5].frameCount = 0;
}

TEST_F(ScriptInterpreterTest, BuiltinOperandsDecodeToTheRightLength)
{
    // No-op built-ins with every operand kind in every position; the
    // statement after them runs only if each length was right.
    Run("SetDebugIcon(\"a b c d e\",Object.Value0[+ArrayPos1],1,TempValue0,\"x\",Object.Value1[2])\n"
        "ATan2(\"abcdefgh\",-5,Object.Value3[-TempObjectPos])\n"
        "SetWaterColor(1,2,3,\"4\")\n"
        "DrawSprite3D(\"hello world\")\n"
        "TempValue7=7");
    EXPECT_EQ(temp[7], 7);
    EXPECT_STREQ(scriptText, "hello world");
}

TEST_F(ScriptInterpreterTest, MathBuiltins)
{
    Run("Sin(TempValue0,-128)\nCos256(TempValue1,0)\nInterpolate(TempValue2,0,256,128)\n"
        "InterpolateXY(TempValue3,TempValue4,10,20,30,40,256)\n"
        "SinChange(TempValue5,128,1,3,1)\nRand(TempValue6,0)");
    EXPECT_EQ(temp[0], 512);
    EXPECT_EQ(temp[1], 256);
    EXPECT_EQ(temp[2], 128);
    EXPECT_EQ(temp[3], 10);
    EXPECT_EQ(temp[4], 30);
    EXPECT_EQ(temp[5], 3 + 256 - 1);
    EXPECT_EQ(temp[6], 0);

    // A quarter of the way: (100 * 192 + 300 * 64) / 256 = 150; for the pair
    // each product is cut on its own: 20 * 192 / 256 + 10 * 64 / 256 = 15 + 2,
    // 40 * 192 / 256 + 30 * 64 / 256 = 30 + 7.
    Run("Interpolate(TempValue0,100,300,64)\nInterpolateXY(TempValue1,TempValue2,10,20,30,40,64)\n"
        "CosChange(TempValue3,256,2,10,1)");
    EXPECT_EQ(temp[0], 150);
    EXPECT_EQ(temp[1], 17);
    EXPECT_EQ(temp[2], 37);
    EXPECT_EQ(temp[3], -119); // 10 + (cos 256 = -512) / 4 - 1

    // The draws are the generator's sequence (script_builtins_test.cpp works
    // out its first values: 904416237, 1678772126, 1090134002, 1491797664,
    // 1514249079, 268301012), each reduced mod 16, not merely in range.
    ResetRandom();
    const int sequence[] = { 13, 14, 2, 0, 7, 4 };
    for (int i = 0; i < 50; ++i) {
        Run("Rand(TempValue0,16)");
        EXPECT_GE(temp[0], 0);
        EXPECT_LT(temp[0], 16);
        if (i < 6) {
            EXPECT_EQ(temp[0], sequence[i]) << "draw " << i;
        }
    }
}

TEST_F(ScriptInterpreterTest, SpriteFrameOnlyInStartup)
{
    scriptFrameCount = 0;
    Run("SpriteFrame(-8,-9,16,18,32,48)", SUB_MAIN);
    EXPECT_EQ(scriptFrameCount, 0);
    Run("SpriteFrame(-8,-9,16,18,32,48)", SUB_SETUP);
    ASSERT_EQ(scriptFrameCount, 1);
    EXPECT_EQ(scriptFrames[0].pivotX, -8);
    EXPECT_EQ(scriptFrames[0].pivotY, -9);
    EXPECT_EQ(scriptFrames[0].width, 16);
    EXPECT_EQ(scriptFrames[0].height, 18);
    EXPECT_EQ(scriptFrames[0].sprX, 32);
    EXPECT_EQ(scriptFrames[0].sprY, 48);
    scriptFrameCount = 0;
}

TEST_F(ScriptInterpreterTest, PlayerStateSubroutinesUseAbsoluteJumpIndices)
{
    ClearScriptData();
    kt::CompileScriptText("sub ObjectMain\nif(TempValue0==0)\nendif\nendsub\n"
                          "sub PlayerState 3\nwhile TempValue0<4\nTempValue0++\nloop\nendsub\n",
                          0);
    const PlayerScript &ps = playerScriptList[0];
    ASSERT_NE(ps.scriptCodePtr_PlayerState[3], SCRIPTCODE_EMPTY);
    EXPECT_EQ(ps.jumpTablePtr_PlayerState[3], 0);
    EXPECT_EQ(jumpTableData[2], 0); // the while's test, relative to its code
    ProcessScript(ps.scriptCodePtr_PlayerState[3], ps.jumpTablePtr_PlayerState[3], SUB_PLAYERSTATE);
    EXPECT_EQ(temp[0], 4);
}

} // namespace

namespace {

// Built-ins write back every variable operand in order, like any instruction;
// a table of small scripts and the temporary value each one leaves.
TEST_F(ScriptInterpreterTest, BuiltinWriteBackFollowsOperandOrder)
{
    struct Case {
        const char *script;
        int temp;
        int expected;
    } cases[] = {
        // The sine is written first, then the unchanged angle over it.
        { "TempValue0=128\nSin(TempValue0,TempValue0)", 0, 128 },
        { "TempValue1=128\nSin(TempValue0,TempValue1)", 0, 512 },
        { "TempValue1=-128\nSin(TempValue0,TempValue1)", 0, 512 },
        { "TempValue1=64\nCos256(TempValue0,TempValue1)", 0, 0 },
        { "TempValue0=7\nInterpolate(TempValue0,0,256,TempValue0)", 0, 7 },
        { "Interpolate(TempValue0,0,256,TempValue0)", 0, 0 },
        { "TempValue2=3\nSinChange(TempValue0,128,TempValue2,10,0)", 0, 10 + (512 >> 3) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        memset(&scriptEng, 0, sizeof(scriptEng));
        Run(c.script);
        EXPECT_EQ(temp[c.temp], c.expected);
    }
}

// Built-ins and checks on every kind of operand give the same state on the
// translated path as on the plain interpreter: entity fields whole or cut to
// a byte or a pixel, the player's fields, indexed operands whose index an
// earlier store in the same call changes, the same place named twice, and
// routines that change memory themselves. Each case starts from the same
// state on both paths, with the random generator reset.
TEST_F(ScriptInterpreterTest, BuiltinsAndChecksAgreeOnBothPaths)
{
    const char *const cases[] = {
        "Rand(TempValue0,100)\nRand(TempValue1,TempValue0)\nRand(Object.Value0,7)\nRand(TempValue2,TempValue2)",
        "Sin(Object.Value0,Object.Value1)\nCos(Object.Value2,Object.Value0)\nSin256(TempValue3,-300)",
        "Cos256(Object.Direction,Object.Frame)\nSin(Object.State,Object.State)\nSin(Object.Frame,128)",
        "Sin(Object.iXPos,128)\nCos(TempValue0,Object.iYPos)\nSin(Object.iYPos,Object.iYPos)",
        // Storing an unchanged whole-pixel operand back drops the fraction.
        "Interpolate(TempValue0,Object.iXPos,0,0)\nInterpolate(Object.Value3,Object.XPos,Object.YPos,Object.Value1)",
        "Sin(Player.XVelocity,Player.Speed)\nInterpolateXY(Player.XPos,Player.YPos,1,2,3,4,Player.Speed)",
        // The second store's entity is the one ArrayPos0 names after the first.
        "ArrayPos0=33\nInterpolateXY(ArrayPos0,Object.Value1[ArrayPos0],40,0,0,0,256)",
        "ArrayPos1=1\nSinChange(Object.Value0[+ArrayPos1],Object.Value1[-1],2,Object.Value2,TempValue1)\n"
        "CosChange(Object.Value4[33],256,1,0,0)",
        // Stores nothing back: the routine's own changes to the type and the
        // property value stay.
        "ResetObjectEntity(32,Object.PropertyValue,Object.Type,Object.XPos,Object.YPos)\nTempValue0=Object.Type",
        "CreateTempObject(2,5,Object.XPos,Object.YPos)\nCreateTempObject(2,6,0,0)",
        "CheckGreater(Player.XPos,Object.iXPos)\nTempValue0=CheckResult\nCheckEqual(3,3)\nTempValue1=CheckResult\n"
        "CheckLower(Object.Value0[+1],TempValue2)\nTempValue2=CheckResult\nCheckNotEqual(Object.Frame,TempValue4)",
    };
    struct State {
        std::vector<Entity> entities;
        Player player;
        int temps[8], arrayPos[3], check;
    };
    auto seed = [&] {
        memset(&scriptEng, 0, sizeof(scriptEng));
        memset(playerList, 0, sizeof(playerList));
        memset(objectEntityList, 0, sizeof(objectEntityList));
        for (int i = 30; i < 42; ++i) {
            Entity &e = objectEntityList[i];
            e.type = 2;
            e.XPos = 0x12345 * i;
            e.YPos = -0x2468A * i;
            e.frame = (uint8_t)(100 + i);
            e.state = (uint8_t)i;
            e.propertyValue = (uint8_t)(i + 1);
            for (int v = 0; v < 8; ++v) e.values[v] = 9 + 17 * v - i;
        }
        playerList[0].XPos = 0x48000;
        playerList[0].YPos = -0x30000;
        playerList[0].speed = 96;
        for (int t = 0; t < 8; ++t) scriptEng.tempValue[t] = 3 * t - 5;
        ResetRandom();
    };
    auto snapshot = [&] {
        State s;
        s.entities.assign(objectEntityList, objectEntityList + ENTITY_COUNT);
        s.player = playerList[0];
        memcpy(s.temps, scriptEng.tempValue, sizeof(s.temps));
        memcpy(s.arrayPos, scriptEng.arrayPosition, sizeof(s.arrayPos));
        s.check = scriptEng.checkResult;
        return s;
    };
    for (const char *body : cases) {
        SCOPED_TRACE(body);
        kt::CompileFresh("sub ObjectMain\n" + std::string(body) + "\nendsub\n");
        const ScriptPtr &main = objectScriptList[2].subMain;
        ASSERT_EQ(main.scriptCodePtr, 0) << "does not compile";
        seed();
        ProcessScript(main.scriptCodePtr, main.jumpTablePtr, SUB_MAIN);
        const State fast = snapshot();
        seed();
        ProcessScriptPlain(main.scriptCodePtr, main.jumpTablePtr, SUB_MAIN);
        const State plain = snapshot();
        for (int t = 0; t < 8; ++t) EXPECT_EQ(fast.temps[t], plain.temps[t]) << "TempValue" << t;
        for (int a = 0; a < 3; ++a) EXPECT_EQ(fast.arrayPos[a], plain.arrayPos[a]) << "ArrayPos" << a;
        EXPECT_EQ(fast.check, plain.check);
        EXPECT_EQ(memcmp(&fast.player, &plain.player, sizeof(Player)), 0) << "the player differs";
        for (int i = 0; i < ENTITY_COUNT; ++i)
            EXPECT_EQ(memcmp(&fast.entities[i], &plain.entities[i], sizeof(Entity)), 0) << "entity " << i << " differs";
    }
}

// Temporary objects go to the slot in ArrayPos2 when it is blank; otherwise
// to the next one, and the last slot wraps to the first temporary slot even
// when that one is taken.
TEST_F(ScriptInterpreterTest, CreateTempObjectSlotsAndWrap)
{
    objectEntityList[32].type = 2;
    scriptEng.arrayPosition[2] = TEMPENTITY_START + 5;
    Run("CreateTempObject(7,1,65536,131072)");
    EXPECT_EQ(objectEntityList[TEMPENTITY_START + 5].type, 7);
    EXPECT_EQ(objectEntityList[TEMPENTITY_START + 5].XPos, 65536);
    EXPECT_EQ(scriptEng.arrayPosition[2], TEMPENTITY_START + 5);

    objectEntityList[ENTITY_COUNT - 1].type = 3;
    objectEntityList[TEMPENTITY_START].type = 4;
    scriptEng.arrayPosition[2] = ENTITY_COUNT - 1;
    Run("CreateTempObject(8,0,0,0)");
    EXPECT_EQ(scriptEng.arrayPosition[2], TEMPENTITY_START);
    EXPECT_EQ(objectEntityList[TEMPENTITY_START].type, 8);
    EXPECT_EQ(objectEntityList[ENTITY_COUNT - 1].type, 3);
}

// A loop that never ends is cut at the call's budget, at the same loop pass
// on both interpreter paths, with one log line per subroutine. Each pass
// charges the words from the while to the loop instruction: with a budget
// of B words and C words a pass, the pass that takes the budget below zero
// is pass floor(B / C) + 1, and it ends before its test.
TEST_F(ScriptInterpreterTest, EndlessLoopEndsAtItsBudgetAtTheSamePassOnBothPaths)
{
    struct Case {
        const char *body;
        int words; // while (opcode, index, two operands) + body + loop
        int *counter;
        int step;
    } cases[] = {
        { "while TempValue0==TempValue0\nTempValue1++\nloop", 9 + 4 + 1, &scriptEng.tempValue[1], 1 },
        { "while Object.Value0>=0\nObject.Value1+=2\nloop", 8 + 6 + 1, &objectEntityList[32].values[1], 2 },
        { "while 1==1\nSin(TempValue2,TempValue3)\nTempValue3++\nloop", 7 + 7 + 4 + 1, &scriptEng.tempValue[3], 1 },
    };
    const std::string dir = kt::MakeTempDir();
    snprintf(basePath, sizeof(basePath), "%s/", dir.c_str());
    forceDebugLog = true;
    ASSERT_EQ(scriptCallBudget, SCRIPT_CALL_BUDGET);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        kt::CompileFresh(std::string("sub ObjectMain\n") + c.body + "\nendsub\n");
        objectEntityList[32].type = 2;
        const ScriptPtr &main = objectScriptList[2].subMain;
        const int passes = SCRIPT_CALL_BUDGET / c.words + 1;
        for (int path = 0; path < 2; ++path) {
            memset(&scriptEng, 0, sizeof(scriptEng));
            memset(objectEntityList[32].values, 0, sizeof(objectEntityList[32].values));
            if (path == 0)
                ProcessScript(main.scriptCodePtr, main.jumpTablePtr, SUB_MAIN);
            else
                ProcessScriptPlain(main.scriptCodePtr, main.jumpTablePtr, SUB_MAIN);
            EXPECT_TRUE(scriptBudgetExhausted) << path;
            EXPECT_EQ(*c.counter, passes * c.step) << path;
        }
    }
    forceDebugLog = false;
    const std::string log = kt::ReadText(dir + "/log.txt");
    const std::string line = "Script: sub ObjectMain of object type 2 ended, still looping after 4194304 words\n";
    size_t count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
    // Once per case: compiling afresh forgets what was logged.
    EXPECT_EQ(count, 3u) << log;

    // A loop that ends on its own well inside the budget is not cut.
    memset(&scriptEng, 0, sizeof(scriptEng));
    Run("while TempValue0<100000\nTempValue0++\nloop");
    EXPECT_FALSE(scriptBudgetExhausted);
    EXPECT_EQ(temp[0], 100000);
}

// A loop whose pass costs a power of two words divides the budget exactly:
// the budget is spent, not overdrawn, after budget / 16 passes, and the call
// goes on for one pass more, as it does for any other loop (the budget ends
// a call only once it is overdrawn), on both paths.
TEST_F(ScriptInterpreterTest, ALoopThatDividesTheBudgetExactlyRunsOnePassPastIt)
{
    const std::string dir = kt::MakeTempDir();
    snprintf(basePath, sizeof(basePath), "%s/", dir.c_str());
    // while (opcode, index, two operands) 9 + TempValue1+=2 6 + loop 1.
    const int words = 16;
    ASSERT_EQ(SCRIPT_CALL_BUDGET % words, 0);
    kt::CompileFresh("sub ObjectMain\nwhile TempValue0==TempValue0\nTempValue1+=2\nloop\nendsub\n");
    objectEntityList[32].type = 2;
    const ScriptPtr &main = objectScriptList[2].subMain;
    for (int path = 0; path < 2; ++path) {
        SCOPED_TRACE(path ? "plain interpreter" : "translated");
        memset(&scriptEng, 0, sizeof(scriptEng));
        if (path)
            ProcessScriptPlain(main.scriptCodePtr, main.jumpTablePtr, SUB_MAIN);
        else
            ProcessScript(main.scriptCodePtr, main.jumpTablePtr, SUB_MAIN);
        EXPECT_TRUE(scriptBudgetExhausted);
        EXPECT_EQ(temp[1], 2 * (SCRIPT_CALL_BUDGET / words + 1));
    }
}

// Values at the ends of the int range, written by a script, go through the
// movement, collision and camera routines with the console's 32-bit
// wrap-around (the sanitizer build stops on any overflow instead). Each
// expected value is worked out by hand in 32-bit arithmetic.
TEST_F(ScriptInterpreterTest, ValuesAtTheEndsOfTheRangeWrapAsOnTheConsole)
{
    struct Case {
        const char *body;
        int *result;
        int expected;
    } cases[] = {
        // 256 * (2^31 - 1) leaves -256 in 32 bits; >> 8 gives -1.
        { "Player.Speed=2147483647\nPlayer.Angle=0\nDefaultGravityFalse()\nTempValue0=Player.XVelocity", &temp[0], -1 },
        // 2^31 - 1 + 1 is -2^31.
        { "Player.YVelocity=2147483647\nPlayer.GravityStrength=1\nDefaultGravityTrue()\nTempValue0=Player.YVelocity",
          &temp[0], INT_MIN },
        { "Player.Speed=2147483647\nPlayer.GravityStrength=2147483647\nDefaultGravityTrue()\nTempValue0=Player.XVelocity",
          &temp[0], INT_MAX },
        // The jump: (256 * speed + 0 * strength) >> 8 with speed -2^31 wraps to 0.
        { "Player.Speed=-2147483648\nPlayer.JumpStrength=2147483647\nDefaultJumpAction()\nTempValue0=Player.XVelocity",
          &temp[0], 0 },
        // The window's left edge -2^31 - 128 wraps to 2^31 - 129, right of every x.
        { "XScrollOffset=-2147483648\nTempValue0=Object.OutOfBounds", &temp[0], 1 },
        { "XScrollOffset=2147483647\nTempValue0=Object.OutOfBounds", &temp[0], 1 },
        // 512 - (-2^31) wraps to -2^31 + 512, whose low nine bits are 0.
        { "Sin(TempValue0,-2147483648)", &temp[0], 0 },
        { "Cos(TempValue0,-2147483648)", &temp[0], 512 },
        { "Sin256(TempValue0,-2147483648)\nCos256(TempValue1,-2147483648)\nTempValue0+=TempValue1", &temp[0], 256 },
        // The player's feet probes wrap to the far left: no landing.
        { "Player.XPos=2147483647\nPlayer.YPos=2147483647\nPlayerObjectCollision(C_PLATFORM,-8,-8,8,8)\n"
          "TempValue0=CheckResult",
          &temp[0], 0 },
        // X - XV = -2^31 - 1 wraps to 2^31 - 1, right of the box: a right-face
        // hit, the player put on the box's right edge (8 pixels).
        { "Player.XPos=-2147483648\nPlayer.XVelocity=1\nPlayerObjectCollision(C_BOX,-8,-8,8,8)\nTempValue0=CheckResult",
          &temp[0], 3 },
        { "Player.XPos=-2147483648\nPlayer.XVelocity=1\nPlayerObjectCollision(C_BOX,-8,-8,8,8)\nTempValue0=Player.XPos",
          &temp[0], 8 << 16 },
        // 0 + (2^31 - 1) probes right of the stage: nothing found.
        { "ObjectTileCollision(0,2147483647,8,0)\nTempValue0=CheckResult", &temp[0], 0 },
        // from * (256 - t) + to * t with t = -2^31: 256 + 2^31 wraps; 2 * that
        // is 512 and 0 * t is 0, so the result is 512 >> 8.
        { "Interpolate(TempValue0,2,0,-2147483648)", &temp[0], 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        memset(&scriptEng, 0, sizeof(scriptEng));
        memset(playerList, 0, sizeof(playerList));
        objectEntityList[32].XPos = objectEntityList[32].YPos = 0;
        xScrollOffset = yScrollOffset = 0;
        Run(c.body);
        EXPECT_EQ(*c.result, c.expected);
    }
    xScrollOffset = 0;
}

} // namespace
