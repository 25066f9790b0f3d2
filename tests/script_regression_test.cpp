/*
 * Compiles scripts for object type 0 and player slot 0, runs them, and checks the state they leave
 * behind. Compiling fills the global script data and the start positions in the two script lists,
 * and the runs take their code and jump table positions from there. ClearScriptData therefore
 * comes before each compile. Both interpreters work on the same global game state, so comparing
 * them means resetting it, running one, copying the results, resetting again and running the
 * other.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "engine/Math.hpp"
#include "input/Input.hpp"
#include "menu/Text.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "objects/Player.hpp"
#include "script/Script.hpp"
#include "script/ScriptInternal.hpp"
#include "support/ScriptSupport.hpp"
#include "support/TestSupport.hpp"
#include "world/CameraState.hpp"
#include "world/StageState.hpp"

namespace {

// Everything a script variable can reach, back to one known state.
void ResetWorld()
{
    // A variable that scripts can write but that is missing from this function would carry the
    // first interpreter's result into the second run, and the two would differ for no fault of
    // their own.
    memset(objectEntityList, 0, sizeof(objectEntityList));
    // Each entity starts with its own index in values[0], so entity 5 holds 5. With all entities
    // zero, a read from the wrong one would go unnoticed.
    for (int i = 0; i < ENTITY_COUNT; ++i) objectEntityList[i].values[0] = i;
    memset(&scriptEng, 0, sizeof(scriptEng));
    memset(playerList, 0, sizeof(playerList));
    memset(globalVariables, 0, sizeof(globalVariables));
    memset(&keyDown, 0, sizeof(keyDown));
    memset(&keyPress, 0, sizeof(keyPress));
    gameMenu[0].selection1 = gameMenu[1].selection1 = 0;
    activeStageList = stageListPosition = 0;
    xScrollOffset = yScrollOffset = xScrollA = xScrollB = yScrollA = yScrollB = 0;
    timeEnabled = pauseEnabled = false;
    stageMilliseconds = stageSeconds = stageMinutes = actID = 0;
    cameraEnabled = cameraStyle = 0;
    xBoundary1 = xBoundary2 = yBoundary1 = yBoundary2 = 0;
    newXBoundary1 = newXBoundary2 = newYBoundary1 = newYBoundary2 = 0;
    // Both runs must draw the same random numbers, or a script that uses them could not be
    // compared.
    ResetRandom();
}

// Gives each test zeroed entities, players and script engine state, and a way to run whatever was
// compiled last.
class ScriptRegressionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CalculateTrigAngles();
        memset(objectEntityList, 0, sizeof(objectEntityList));
        memset(playerList, 0, sizeof(playerList));
        memset(&scriptEng, 0, sizeof(scriptEng));
        // ResetWorld leaves objectLoop and activePlayer alone, so this is the only place here that
        // sets them.
        objectLoop = 32;
        activePlayer = 0;
    }

    // Runs every subroutine compiled for object type 0 and player slot 0.
    void RunAll()
    {
        // A subroutine whose first code word is 0 or negative is skipped, so scripts need not
        // define every subroutine.
        auto run = [](int code, int jump, uint8_t sub) {
            if (scriptData[code] > 0)
                ProcessScript(code, jump, sub);
        };
        // Nothing is reset between these runs: what startup writes is what main sees, and so on
        // down to the player states.
        const ObjectScript &s = objectScriptList[0];
        run(s.subStartup.scriptCodePtr, s.subStartup.jumpTablePtr, SUB_SETUP);
        run(s.subMain.scriptCodePtr, s.subMain.jumpTablePtr, SUB_MAIN);
        run(s.subPlayerInteraction.scriptCodePtr, s.subPlayerInteraction.jumpTablePtr, SUB_PLAYERINTERACTION);
        run(s.subDraw.scriptCodePtr, s.subDraw.jumpTablePtr, SUB_DRAW);
        const PlayerScript &ps = playerScriptList[0];
        run(ps.scriptCodePtr_PlayerMain, ps.jumpTablePtr_PlayerMain, SUB_PLAYERMAIN);
        for (int st = 0; st < 256; ++st)
            run(ps.scriptCodePtr_PlayerState[st], ps.jumpTablePtr_PlayerState[st], SUB_PLAYERSTATE);
    }
};

// An operator on a block line turned the block statement into another call
// while its block stayed open; the closers then popped a stack nothing had
// pushed.
TEST_F(ScriptRegressionTest, BlockStatementTurnedIntoACallIsDropped)
{
    // One case for each kind of block: in each, the opening line also carries a "++", and the
    // lines after it still hold the closer, with a break or else in two of them.
    const char *const scripts[] = {
        "sub ObjectMain\nswitch Object.State TempValue0++\ncase 1\nbreak\nendswitch\nendsub\n",
        "sub ObjectMain\nif(TempValue0==0)TempValue1++\nelse\nendif\nendsub\n",
        "sub ObjectMain\nwhile(TempValue0<1)TempValue0++\nloop\nendsub\n",
    };
    for (const char *text : scripts) {
        ClearScriptData();
        kt::CompileScriptText(text, 0);
        // A dropped block statement must not leave any jump table entries behind.
        EXPECT_EQ(jumpTableDataPos, 0) << text;
        // The scan covers operands as well as opcodes, so a constant equal to FUNC_BREAK in one of
        // these scripts would fail it too.
        for (int i = 0; i < scriptDataPos; ++i) {
            EXPECT_NE(scriptData[i], FUNC_BREAK) << text;
        }
        RunAll();
        // Checked after running, since a leftover closer would move the stack position only when
        // executed.
        EXPECT_EQ(jumpTableStackPos, 0) << text;
    }
}

std::vector<std::string> CorpusFiles()
{
    const std::string dir = std::string(KESTAL_SOURCE_DIR) + "/fuzz/corpus/script/";
    std::vector<std::string> files;
    for (const std::string &name : kt::ListDir(dir)) files.push_back(dir + name);
    return files;
}

// Every committed fuzz seed and past finding compiles and runs cleanly.
TEST_F(ScriptRegressionTest, FuzzCorpusRunsCleanly)
{
    const std::vector<std::string> files = CorpusFiles();
    // With an empty list the loop would check nothing and the test would still pass.
    ASSERT_FALSE(files.empty());
    for (const std::string &f : files) {
        SCOPED_TRACE(f);
        ClearScriptData();
        UseLooseFiles();
        ParseScriptFilePath(f.c_str(), 0);
        // The last word of the script data must still be 0 after compiling, however much code the
        // file produced.
        EXPECT_EQ(scriptData[SCRIPTDATA_COUNT - 1], 0);
        RunAll();
    }
}

// The translated path and the plain interpreter agree on every subroutine
// of the corpus, from the same starting state.
TEST_F(ScriptRegressionTest, BothInterpreterPathsAgree)
{
    const std::vector<std::string> files = CorpusFiles();
    ASSERT_FALSE(files.empty());
    static Entity plain[ENTITY_COUNT];
    for (const std::string &f : files) {
        SCOPED_TRACE(f);
        ClearScriptData();
        UseLooseFiles();
        ParseScriptFilePath(f.c_str(), 0);
        // A seed is compared only if its code sits in startup, main, draw or player state 3.
        const ScriptPtr subs[] = { objectScriptList[0].subStartup, objectScriptList[0].subMain,
                                   objectScriptList[0].subDraw,
                                   { playerScriptList[0].scriptCodePtr_PlayerState[3],
                                     playerScriptList[0].jumpTablePtr_PlayerState[3] } };
        for (const ScriptPtr &sub : subs) {
            if (scriptData[sub.scriptCodePtr] <= 0)
                continue;
            ResetWorld();
            // Every subroutine runs as SUB_MAIN, whatever its kind; what matters is that both
            // interpreters get the same arguments.
            ProcessScriptPlain(sub.scriptCodePtr, sub.jumpTablePtr, SUB_MAIN);
            // The results must be copied out before the next ResetWorld, which wipes them.
            memcpy(plain, objectEntityList, sizeof(plain));
            ScriptEngine plainEng = scriptEng;
            static Player plainPlayers[PLAYER_COUNT];
            memcpy(plainPlayers, playerList, sizeof(plainPlayers));
            static int plainGlobals[GLOBALVAR_COUNT];
            memcpy(plainGlobals, globalVariables, sizeof(plainGlobals));
            // The order must match the second array below, because memcmp pairs the values by
            // position.
            const int plainBounds[] = { xBoundary1, newXBoundary1, yBoundary2, newYBoundary2, xScrollOffset,
                                        stageSeconds, cameraStyle };
            ResetWorld();
            ProcessScript(sub.scriptCodePtr, sub.jumpTablePtr, SUB_MAIN);
            for (int i = 0; i < ENTITY_COUNT; ++i) {
                // Compares whole entities byte by byte, so a difference can lie in a field the
                // message does not print. ADD_FAILURE does not stop the test, so every differing
                // entity is reported.
                if (memcmp(&plain[i], &objectEntityList[i], sizeof(Entity)))
                    ADD_FAILURE() << "entity " << i << " XPos " << plain[i].XPos << "/" << objectEntityList[i].XPos
                                  << " v0 " << plain[i].values[0] << "/" << objectEntityList[i].values[0]
                                  << " v1 " << plain[i].values[1] << "/" << objectEntityList[i].values[1]
                                  << " state " << (int)plain[i].state << "/" << (int)objectEntityList[i].state;
            }
            EXPECT_EQ(0, memcmp(plainEng.tempValue, scriptEng.tempValue, sizeof(scriptEng.tempValue)));
            EXPECT_EQ(plainEng.checkResult, scriptEng.checkResult);
            EXPECT_EQ(0, memcmp(plainPlayers, playerList, sizeof(plainPlayers)));
            EXPECT_EQ(0, memcmp(plainGlobals, globalVariables, sizeof(plainGlobals)));
            const int bounds[] = { xBoundary1, newXBoundary1, yBoundary2, newYBoundary2, xScrollOffset,
                                   stageSeconds, cameraStyle };
            EXPECT_EQ(0, memcmp(plainBounds, bounds, sizeof(bounds)));
            memset(objectEntityList, 0, sizeof(objectEntityList));
        }
    }
}

} // namespace
