// The limits the builder derives from the file formats and the engine's
// fields, held against what the engine's readers actually keep: the longest
// name the builder lets through reaches the engine whole, and one character
// more would not.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <string>

#include "BuildInternal.hpp"
#include "3ds/Log.hpp"
#include "audio/Audio.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "gfx/SpriteSheets.hpp"
#include "stage/StageFiles.hpp"
#include "support/GifWriter.hpp"
#include "support/TestSupport.hpp"
#include "world/StageLayers.hpp"
#include "world/StageState.hpp"

namespace {

class FormatLimitsTest : public ::testing::Test
{
protected:
    std::string dir;
    char oldCwd[4096] = {};

    void SetUp() override
    {
        dir = kt::MakeTempDir();
        ASSERT_TRUE(getcwd(oldCwd, sizeof(oldCwd)));
        ASSERT_EQ(0, chdir(dir.c_str()));
        UseLooseFiles();
        snprintf(basePath, sizeof(basePath), "%s/", dir.c_str());
        engineDebugMode = true;
        memset(stageList, 0, sizeof(stageList));
        activeStageList = 0;
        stageListPosition = 0;
        ResetCurrentStageFolder();
        ClearGraphicsData();
    }

    void TearDown() override
    {
        engineDebugMode = false;
        ClearGraphicsData();
        ASSERT_EQ(0, chdir(oldCwd));
    }

    template <typename Fn>
    std::string Logged(Fn fn)
    {
        testing::internal::CaptureStdout();
        fn();
        return testing::internal::GetCapturedStdout();
    }

    // What a full load of a stage in folder/act asks the reader for, and
    // what it refuses as too long.
    std::string LoadStage(const std::string &folder, const std::string &act)
    {
        StrCopy(stageList[0][0].folder, folder.c_str());
        StrCopy(stageList[0][0].id, act.c_str());
        StrCopy(stageList[0][0].name, "Limits");
        ResetCurrentStageFolder();
        return Logged([] { LoadStageFiles(); });
    }
};

// Every file of a stage folder is opened for the longest folder name and act
// id the builder accepts; one more character in the folder is too long for
// the longest of them.
TEST_F(FormatLimitsTest, LongestStageFolderAndActIdReachEveryStageFile)
{
    const std::string folder(kMaxStageFolder, 'f');
    const std::string act(kMaxActId, '7');
    std::string log = LoadStage(folder, act);
    EXPECT_EQ(std::string::npos, log.find("too long")) << log;
    EXPECT_NE(std::string::npos, log.find("Data/Stages/" + folder + "/Act" + act + ".bin")) << log;

    log = LoadStage(folder + "f", "1");
    EXPECT_NE(std::string::npos, log.find("too long")) << log;
}

// A sheet named by a path of the builder's longest is kept whole in its
// slot, as is a music track's; one character more is cut from the slot.
TEST_F(FormatLimitsTest, LongestPathIsKeptWholeByTheFieldsItIsTakenFrom)
{
    const int n = tool::build::kMaxPath;
    for (int extra = 0; extra <= 1; ++extra) {
        const std::string name = std::string((size_t)(n + extra - 4), 's') + ".gif";
        kt::WriteFile(dir + "/Data/Sprites/" + name, kt::GifOfPixels(2, 2, {1, 2, 3, 4}));
        ClearGraphicsData();
        const int sheet = AddGraphicsFile(name.c_str());
        ASSERT_GE(sheet, 0);
        if (extra == 0) {
            EXPECT_EQ("Data/Sprites/" + name, std::string(gfxSurface[sheet].fileName));
        }
        else {
            EXPECT_NE("Data/Sprites/" + name, std::string(gfxSurface[sheet].fileName));
        }

        std::string track = std::string((size_t)(n + extra - 4), 'm') + ".ogg";
        SetMusicTrack(&track[0], 0, false);
        if (extra == 0) {
            EXPECT_EQ("Data/Music/" + track, std::string(musicTracks[0].fileName));
        }
    }
}

} // namespace
