// The entity table's per-frame pass: activity window, player modes, the
// object subroutines and the draw lists; the startup pass's frame ranges.
#include <gtest/gtest.h>

#include <string.h>

#include "engine/Math.hpp"
#include "input/Input.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "objects/Player.hpp"
#include "render/Drawing.hpp"
#include "script/Script.hpp"
#include "stage/ObjectPass.hpp"
#include "support/ScriptSupport.hpp"
#include "support/StageBuilder.hpp"
#include "world/CameraState.hpp"

namespace {

class ObjectPassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CalculateTrigAngles();
        SetScreenSize(400, 240);
        ClearScriptData();
        memset(objectEntityList, 0, sizeof(objectEntityList));
        for (int i = 0; i < ENTITY_COUNT; ++i) {
            objectEntityList[i].drawOrder = 3;
            objectEntityList[i].scale = 512;
        }
        memset(playerList, 0, sizeof(playerList));
        memset(&keyDown, 0, sizeof(keyDown));
        memset(&keyPress, 0, sizeof(keyPress));
        kt::ClearStageTables();
        kt::InstallTestCharacter();
        xScrollOffset = 1000;
        yScrollOffset = 500;
        activePlayerCount = 1;
        cameraEnabled = 0;
    }
    Entity *Place(int slot, int type, int x, int y, int priority = PRIORITY_BOUNDS)
    {
        Entity *e = &objectEntityList[slot];
        e->type = (uint8_t)type;
        e->XPos = x * 0x10000;
        e->YPos = y * 0x10000;
        e->priority = (uint8_t)priority;
        return e;
    }
    static bool Listed(int layer, int slot)
    {
        for (int i = 0; i < drawListEntries[layer].listSize; ++i)
            if (drawListEntries[layer].entityRefs[i] == slot)
                return true;
        return false;
    }
};

// Borders: 128 left, screen width + 128 right, 256 above, 496 below, all
// strict, around the scroll position (1000, 500).
TEST_F(ObjectPassTest, ActivityWindowEdges)
{
    struct Row {
        int dx, dy;
        bool active;
    };
    const Row rows[] = {
        { -128, 0, false }, { -127, 0, true }, { 527, 0, true },  { 528, 0, false },
        { 0, -256, false }, { 0, -255, true }, { 0, 495, true }, { 0, 496, false },
    };
    int slot = 32;
    for (const Row &r : rows)
        Place(slot++, 5, 1000 + r.dx, 500 + r.dy);
    Place(slot, 5, -30000, 30000, PRIORITY_ALWAYS); // far away, but always active
    ProcessObjects();
    slot = 32;
    for (const Row &r : rows) {
        EXPECT_EQ(Listed(3, slot), r.active) << r.dx << "," << r.dy;
        ++slot;
    }
    EXPECT_TRUE(Listed(3, slot));
}

TEST_F(ObjectPassTest, DrawListsKeepEntityOrderAndSkipHiddenOnes)
{
    Place(40, 5, 1100, 600)->drawOrder = 2;
    Place(35, 5, 1100, 600)->drawOrder = 2;
    Place(50, 5, 1100, 600)->drawOrder = 7;
    Place(60, 0, 1100, 600)->drawOrder = 2; // blank
    ProcessObjects();
    ASSERT_EQ(drawListEntries[2].listSize, 2);
    EXPECT_EQ(drawListEntries[2].entityRefs[0], 35);
    EXPECT_EQ(drawListEntries[2].entityRefs[1], 40);
    for (int l = 0; l < DRAWLAYER_COUNT; ++l)
        EXPECT_FALSE(Listed(l, 50));
    // Lists are rebuilt every frame.
    ProcessObjects();
    EXPECT_EQ(drawListEntries[2].listSize, 2);
}

TEST_F(ObjectPassTest, PlayerTypeOutsidePlayerSlotsIsBlanked)
{
    Place(5, OBJ_TYPE_PLAYER, 5000, 5000); // inactive: left alone
    ProcessObjects();
    EXPECT_EQ(objectEntityList[5].type, OBJ_TYPE_PLAYER);
    objectEntityList[5].XPos = 1100 << 16;
    objectEntityList[5].YPos = 600 << 16;
    ProcessObjects();
    EXPECT_EQ(objectEntityList[5].type, OBJ_TYPE_BLANKOBJECT);
    EXPECT_FALSE(Listed(3, 5));
}

TEST_F(ObjectPassTest, DebugModePlayerReturnsToNormalOnB)
{
    Entity *e = Place(0, OBJ_TYPE_PLAYER, 1100, 600);
    e->propertyValue = 2;
    Player *p = &playerList[0];
    p->XPos = e->XPos;
    p->controlMode = 0;
    keyDown.right = true;
    ProcessObjects();
    EXPECT_EQ(p->XPos, (1100 << 16) + 0xC00); // free flight, no collision
    EXPECT_EQ(cameraEnabled, 1);
    EXPECT_EQ(e->propertyValue, 2);
    EXPECT_TRUE(Listed(3, 0));
    p->controlMode = 5;
    keyPress.B = true;
    ProcessObjects();
    EXPECT_EQ(e->propertyValue, 0);
    EXPECT_EQ(p->tileCollisions, 1);
    EXPECT_EQ(p->objectInteraction, 1);
    EXPECT_EQ(p->controlMode, 0);
}

// A normal player runs control, scripts, animation and tile collision: on a
// floor it stays seated and accelerates with the button.
TEST_F(ObjectPassTest, NormalPlayerRunsItsRoutines)
{
    kt::StageBuilder b(2048, 1024);
    b.Fill(0, 640, 2048, 1024);
    b.Build();
    kt::CompileScriptText("sub PlayerMain\nDefaultGroundMovement()\nDefaultGravityFalse()\nendsub\n", 0);
    Entity *e = Place(0, OBJ_TYPE_PLAYER, 1100, 620);
    Player *p = &playerList[0];
    SetMovementStats(&p->stats);
    p->XPos = e->XPos;
    p->YPos = e->YPos;
    p->tileCollisions = 1;
    p->animationSpeed = 9;
    keyDown.right = true;
    ProcessObjects();
    EXPECT_EQ(activePlayer, 0);
    EXPECT_EQ(p->right, 1);
    EXPECT_EQ(p->speed, 0xC00);
    EXPECT_EQ(p->XPos, (1100 << 16) + 0xC00);
    EXPECT_EQ(p->YPos, 620 << 16);
    EXPECT_EQ(p->animationSpeed, 0);
}

TEST_F(ObjectPassTest, MainAndInteractionSubroutines)
{
    kt::CompileScriptText("sub ObjectMain\nObject.Value0+=1\nendsub\n"
                          "sub ObjectPlayerInteraction\nObject.Value1+=1\nendsub\n",
                          5);
    Entity *e = Place(40, 5, 1100, 600);
    playerList[0].objectInteraction = 1;
    ProcessObjects();
    ProcessObjects();
    EXPECT_EQ(e->values[0], 2);
    EXPECT_EQ(e->values[1], 2); // once per frame with one player
    EXPECT_EQ(activePlayer, activePlayerCount);
    playerList[0].objectInteraction = 0;
    ProcessObjects();
    EXPECT_EQ(e->values[0], 3);
    EXPECT_EQ(e->values[1], 2);
}

// With two players taking part, the interaction subroutine runs once per
// player whose interaction is on, with activePlayer naming it, so Player.*
// and the collision built-ins address that player and its own hitbox: the
// object touches x 1090-1110; player 0 at x 1000 has the test character's
// box (10 to each side), player 1 at x 1135 a box 30 to each side
// (1105-1165), which reaches it where player 0's box would not.
TEST_F(ObjectPassTest, InteractionRunsForEachOfTwoPlayers)
{
    kt::CompileScriptText("sub ObjectPlayerInteraction\n"
                          "Object.Value0+=1\n"
                          "Object.Value1+=Player.EntityNo\n"
                          "PlayerObjectCollision(C_TOUCH,-10,-10,10,10)\n"
                          "if CheckResult==1\n"
                          "Object.Value2=Player.EntityNo\n"
                          "Object.Value2+=10\n"
                          "Player.Speed=0x1234\n"
                          "endif\n"
                          "endsub\n",
                          5);
    Entity *e = Place(40, 5, 1100, 600);
    activePlayerCount = 2;
    for (int side = 0; side < 8; ++side) {
        hitboxList[2].left[side] = hitboxList[2].top[side] = -30;
        hitboxList[2].right[side] = hitboxList[2].bottom[side] = 30;
    }
    animFrames[1] = animFrames[0];
    animFrames[1].hitboxID = 2;
    playerScriptList[1].animations[0].frames = &animFrames[1];
    playerList[0].XPos = 1000 << 16;
    playerList[1].XPos = 1135 << 16;
    playerList[0].YPos = playerList[1].YPos = 600 << 16;
    struct Case {
        bool first, second;
        int runs, entitySum, touched;
    };
    const Case cases[] = {
        { true, true, 2, 1, 11 }, { false, true, 1, 1, 11 }, { true, false, 1, 0, 0 }, { false, false, 0, 0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << c.second);
        memset(e->values, 0, sizeof(e->values));
        playerList[0].objectInteraction = c.first;
        playerList[1].objectInteraction = c.second;
        playerList[0].speed = playerList[1].speed = 0;
        ProcessObjects();
        EXPECT_EQ(e->values[0], c.runs);
        EXPECT_EQ(e->values[1], c.entitySum);
        EXPECT_EQ(e->values[2], c.touched);
        EXPECT_EQ(playerList[0].speed, 0);
        EXPECT_EQ(playerList[1].speed, c.touched ? 0x1234 : 0);
        EXPECT_EQ(activePlayer, 2);
    }
}

// A temporary object created ahead of the loop runs and is listed in the
// same frame.
TEST_F(ObjectPassTest, TemporaryObjectsRunInTheFrameTheyAreCreated)
{
    kt::CompileScriptText("sub ObjectMain\nif Object.State==0\nObject.State=1\nCreateTempObject(6,0,0,0)\n"
                          "endif\nendsub\n",
                          5);
    kt::CompileScriptText("sub ObjectMain\nObject.Value0+=1\nObject.DrawOrder=4\nendsub\n", 6);
    scriptEng.arrayPosition[2] = TEMPENTITY_START;
    objectEntityList[TEMPENTITY_START].type = 9; // busy: the next slot is taken
    Place(40, 5, 1100, 600);
    ProcessObjects();
    const Entity &t = objectEntityList[TEMPENTITY_START + 1];
    EXPECT_EQ(scriptEng.arrayPosition[2], TEMPENTITY_START + 1);
    EXPECT_EQ(t.type, 6);
    EXPECT_EQ(t.priority, PRIORITY_ALWAYS);
    EXPECT_EQ(t.values[0], 1);
    EXPECT_TRUE(Listed(4, TEMPENTITY_START + 1));
}

TEST_F(ObjectPassTest, TempObjectSlotWrapsToTheStart)
{
    scriptEng.arrayPosition[2] = ENTITY_COUNT - 1;
    objectEntityList[ENTITY_COUNT - 1].type = 3;
    objectEntityList[TEMPENTITY_START].type = 3;
    objectEntityList[TEMPENTITY_START].values[2] = 77;
    CreateTempObject(4, 9, 1 << 16, 2 << 16);
    EXPECT_EQ(scriptEng.arrayPosition[2], TEMPENTITY_START);
    const Entity &t = objectEntityList[TEMPENTITY_START];
    EXPECT_EQ(t.type, 4);
    EXPECT_EQ(t.propertyValue, 9);
    EXPECT_EQ(t.XPos, 1 << 16);
    EXPECT_EQ(t.values[2], 0);
    EXPECT_EQ(t.scale, 512);
    EXPECT_EQ(t.drawOrder, 3);
}

TEST_F(ObjectPassTest, DrawListsRunDrawSubroutinesAndPlayerChanges)
{
    kt::CompileScriptText("sub ObjectDraw\nObject.Value0+=1\nendsub\n", 5);
    Entity *obj = Place(40, 5, 1100, 600);
    Entity *pe = Place(0, OBJ_TYPE_PLAYER, 1100, 600);
    pe->propertyValue = 3; // listed, but does nothing in the pass
    ProcessObjects();
    ASSERT_TRUE(Listed(3, 40));
    ASSERT_TRUE(Listed(3, 0));

    // A pending change to the jump shifts the player as it is drawn, seen
    // or not: bottoms 20 (hitbox 0) and 15 (hitbox 1).
    hitboxList[1].bottom[0] = 15;
    Player *p = &playerList[0];
    p->YPos = 600 << 16;
    p->animation = ANI_JUMPING;
    p->visible = 0;
    DrawObjectList(2);
    EXPECT_EQ(obj->values[0], 0);
    EXPECT_EQ(p->YPos, 600 << 16);
    DrawObjectList(3);
    EXPECT_EQ(obj->values[0], 1);
    EXPECT_EQ(p->YPos, 605 << 16);
    EXPECT_EQ(p->prevAnimation, ANI_JUMPING);

    // An object a script turned into a player after it was listed has no
    // player record to draw: it is passed over.
    obj->type = OBJ_TYPE_PLAYER;
    DrawObjectList(3);
    EXPECT_EQ(obj->values[0], 1);
    DrawObjectList(-1);
    DrawObjectList(DRAWLAYER_COUNT);
}

// Each type's frames start where the previous type's ended.
TEST_F(ObjectPassTest, StartupPassGivesEachTypeItsFrameRange)
{
    kt::CompileScriptText("sub ObjectStartup\nSpriteFrame(0,0,1,1,0,0)\nSpriteFrame(0,0,1,1,0,0)\n"
                          "SpriteFrame(0,0,1,1,0,0)\nSpriteFrame(0,0,1,1,0,0)\nSpriteFrame(0,0,1,1,0,0)\nendsub\n",
                          3);
    kt::CompileScriptText("sub ObjectStartup\nSpriteFrame(-1,-2,3,4,5,6)\nSpriteFrame(0,0,1,1,0,0)\n"
                          "SpriteFrame(0,0,1,1,0,0)\nObject.Value0=Object.Type\nendsub\n",
                          7);
    ProcessStartupObjects();
    EXPECT_EQ(objectScriptList[3].frameStartPtr, &scriptFrames[0]);
    EXPECT_EQ(objectScriptList[3].frameCount, 5);
    EXPECT_EQ(objectScriptList[7].frameStartPtr, &scriptFrames[5]);
    EXPECT_EQ(objectScriptList[7].frameCount, 3);
    EXPECT_EQ(objectScriptList[8].frameStartPtr, &scriptFrames[8]);
    EXPECT_EQ(objectScriptList[8].frameCount, 0);
    EXPECT_EQ(scriptFrames[5].pivotX, -1);
    EXPECT_EQ(scriptFrames[5].sprY, 6);
    EXPECT_EQ(scriptFrameCount, 8);
    // The scratch entity ran with its type and is blank again.
    EXPECT_EQ(objectEntityList[TEMPENTITY_START].values[0], 7);
    EXPECT_EQ(objectEntityList[TEMPENTITY_START].type, 0);
    EXPECT_EQ(scriptEng.arrayPosition[2], TEMPENTITY_START);
}

} // namespace
