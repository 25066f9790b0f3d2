#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "engine/KestalEngine.hpp"
#include "engine/Math.hpp"
#include "gfx/SpriteSheets.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "render/Drawing.hpp"
#include "render/Sprites.hpp"
#include "script/Script.hpp"
#include "support/ScriptSupport.hpp"
#include "world/CameraState.hpp"
#include "world/StageState.hpp"

namespace {

// Sheet 0 is one row of 128 pixels whose colour is the column + 1; frame k
// of type 2 is the single pixel k. A drawn frame therefore leaves its own
// number + 1 on the screen.
class ScriptBuiltinsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Engine.pixelBuffer) {
            ASSERT_EQ(InitRenderDevice(), 1);
        }
        memset(Engine.pixelBuffer, 0, (size_t)SCREEN_XSIZE * SCREEN_YSIZE);
        memset(objectEntityList, 0, sizeof(objectEntityList));
        objectLoop = 32;
        objectEntityList[32].type = 2;
        xScrollOffset = yScrollOffset = 0;
    }

    void Run(const std::string &body)
    {
        kt::CompileFresh("sub ObjectMain\n" + body + "\nendsub\n");
        gfxSurface[0].width = 128;
        gfxSurface[0].height = 1;
        gfxSurface[0].dataPosition = 0;
        for (int k = 0; k < 128; ++k) {
            graphicData[k] = (uint8_t)(k + 1);
            scriptFrames[k] = SpriteFrame{ k, 0, 1, 1, 0, 0, 0, 0 };
        }
        objectScriptList[2].frameStartPtr = scriptFrames;
        objectScriptList[2].spriteSheetID = 0;
        kt::RunMain();
    }

    int Pixel(int x, int y) { return Engine.pixelBuffer[y * SCREEN_XSIZE + x]; }
};

TEST_F(ScriptBuiltinsTest, DrawNumbersRightAlignsAndSkipsLeadingZeros)
{
    Run("DrawNumbers(0,50,10,105,5,2,0)\nDrawNumbers(0,50,20,105,5,2,1)\nDrawNumbers(0,50,30,0,3,2,0)");
    const int plain[] = { Pixel(50, 10), Pixel(48, 10), Pixel(46, 10), Pixel(44, 10), Pixel(42, 10) };
    EXPECT_EQ(std::vector<int>(plain, plain + 5), (std::vector<int>{ 6, 1, 2, 0, 0 }));
    const int all[] = { Pixel(50, 20), Pixel(48, 20), Pixel(46, 20), Pixel(44, 20), Pixel(42, 20), Pixel(40, 20) };
    EXPECT_EQ(std::vector<int>(all, all + 6), (std::vector<int>{ 6, 1, 2, 1, 1, 0 }));
    EXPECT_EQ(Pixel(50, 30), 1);
    EXPECT_EQ(Pixel(48, 30), 0);
}

TEST_F(ScriptBuiltinsTest, DrawActNameWordsAndCapital)
{
    strcpy(titleCardText, "STONE-FIELD");
    titleCardWord2 = 6;
    Run("DrawActName(0,100,10,1,0,3,1)\nDrawActName(0,100,20,2,0,3,1)\nDrawActName(0,100,30,1,1,3,1)");
    auto row = [&](int y) {
        std::vector<int> v;
        for (int i = 0; i < 6; ++i) v.push_back(Pixel(100 + 2 * i, y));
        return v;
    };
    EXPECT_EQ(row(10), (std::vector<int>{ 'S' - 64, 'T' - 64, 'O' - 64, 'N' - 64, 'E' - 64, 0 }));
    EXPECT_EQ(row(20), (std::vector<int>{ 'F' - 64, 'I' - 64, 'E' - 64, 'L' - 64, 'D' - 64, 0 }));
    EXPECT_EQ(row(30), (std::vector<int>{ 'S' - 64, 'T' - 64 + 26, 'O' - 64 + 26, 'N' - 64 + 26, 'E' - 64 + 26, 0 }));

    // Characters 58-64 draw nothing and move by gap + spacing.
    strcpy(titleCardText, "A:B");
    memset(Engine.pixelBuffer, 0, (size_t)SCREEN_XSIZE * SCREEN_YSIZE);
    Run("DrawActName(0,100,10,1,0,3,1)");
    EXPECT_EQ(Pixel(100, 10), 1);
    EXPECT_EQ(Pixel(106, 10), 2);
}

TEST_F(ScriptBuiltinsTest, SpriteDrawingUsesTheTypesFramesAndSheet)
{
    objectEntityList[32].XPos = 20 << 16;
    objectEntityList[32].YPos = 5 << 16;
    xScrollOffset = 4;
    Run("DrawSprite(3)\nDrawSpriteXY(7,0x1E0000,0x50000)\nDrawSpriteScreenXY(9,1,2)\n"
        "DrawSprite(100000)\nDrawSprite(-5)\nDrawNumbers(0,10,40,5,1000000,1,1)");
    EXPECT_EQ(Pixel(16, 5), 4);
    EXPECT_EQ(Pixel(26, 5), 8);
    EXPECT_EQ(Pixel(1, 2), 10);
}

} // namespace

namespace {

// Rand comes from our own generator: the same sequence on every platform,
// from the fixed seed at every start. The generator is the 64-bit LCG
// s' = s * 6364136223846793005 + 1442695040888963407 from seed
// 0x4B657374616C2121, giving s' >> 33; its first values, worked out from
// those constants: 904416237, 1678772126, 1090134002, 1491797664.
TEST_F(ScriptBuiltinsTest, RandIsOurOwnRepeatableSequence)
{
    ResetRandom();
    const int first[] = { 904416237, 1678772126, 1090134002, 1491797664 };
    for (int v : first) EXPECT_EQ(NextRandom(), v);

    auto draw = [&]() {
        ResetRandom();
        Run("Rand(Object.Value0,16)\nRand(Object.Value1,-7)\nRand(Object.Value2,0)\nRand(Object.Value3,1000000)");
        const int *v = objectEntityList[32].values;
        return std::vector<int>(v, v + 4);
    };
    // 904416237 mod 16 = 13; 1678772126 mod -7 keeps the dividend's sign: 3;
    // n = 0 gives 0 without drawing, so the last takes 1090134002 mod 10^6.
    EXPECT_EQ(draw(), (std::vector<int>{ 13, 3, 0, 134002 }));
    EXPECT_EQ(draw(), (std::vector<int>{ 13, 3, 0, 134002 }));
}

} // namespace
