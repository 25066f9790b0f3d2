#ifndef KESTAL_STAGE_FUZZ_HPP
#define KESTAL_STAGE_FUZZ_HPP

// The stage reader targets share one loose-file game: stage list 0 entry 0
// lives in Data/Stages/Fuzz/ with act id 1. Each input becomes one stage file
// before its reader runs.

#include <string.h>
#include <sys/stat.h>

#include "FuzzSupport.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "engine/KestalEngine.hpp"
#include "objects/Object.hpp"
#include "render/Drawing.hpp"
#include "render/TileRenderer.hpp"
#include "stage/StageFiles.hpp"
#include "stage/StageLoop.hpp"
#include "world/CameraState.hpp"
#include "world/StageState.hpp"

inline bool StageFuzzReady()
{
    static bool ready = [] {
        std::string d = FuzzDir();
        mkdir((d + "/Data").c_str(), 0777);
        mkdir((d + "/Data/Stages").c_str(), 0777);
        mkdir((d + "/Data/Stages/Fuzz").c_str(), 0777);
        if (chdir(d.c_str()) != 0)
            return false;
        UseLooseFiles();
        SetScreenSize(400, 240);
        if (!InitRenderDevice())
            return false;
        StrCopy(stageList[0][0].name, "Fuzz");
        StrCopy(stageList[0][0].folder, "Fuzz");
        StrCopy(stageList[0][0].id, "1");
        return true;
    }();
    activeStageList = 0;
    stageListPosition = 0;
    return ready;
}

inline void StageFuzzInput(const char *name, const uint8_t *data, size_t size)
{
    FuzzWriteFile(std::string("Data/Stages/Fuzz/") + name, data, size);
}

// Draws a frame over whatever the loaders left, with the camera somewhere
// the input chose: the renderer reads every table the loaders fill.
inline void StageFuzzDraw(const uint8_t *data, size_t size)
{
    xScrollOffset = size > 1 ? (int)(int8_t)data[size - 1] * 37 : 0;
    yScrollOffset = size > 2 ? (int)(int8_t)data[size - 2] * 23 : 0;
    lastXSize = lastYSize = -1;
    memset(drawListEntries, 0, sizeof(drawListEntries));
    DrawStageGFX();
}

#endif
