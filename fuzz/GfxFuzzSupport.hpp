#ifndef KESTAL_GFX_FUZZ_SUPPORT_HPP
#define KESTAL_GFX_FUZZ_SUPPORT_HPP

// Shared steps of the sheet loader targets: the input becomes a sprite file,
// is loaded at the bottom of the pool and again just below its end, and the
// sheet is then drawn with every primitive.

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FuzzSupport.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"
#include "engine/Math.hpp"
#include "gfx/SpriteSheets.hpp"
#include "gfx/Video.hpp"
#include "render/Drawing.hpp"
#include "render/Sprites.hpp"

inline bool GfxFuzzReady()
{
    static bool ready = [] {
        std::string d = FuzzDir();
        mkdir((d + "/Data").c_str(), 0777);
        mkdir((d + "/Data/Sprites").c_str(), 0777);
        CalculateTrigAngles();
        SetScreenSize(400, 240);
        InitRenderDevice();
        return chdir(d.c_str()) == 0 && Engine.pixelBuffer;
    }();
    return ready;
}

inline void DrawSheet(int sheet)
{
    const GFXSurface &s = gfxSurface[sheet];
    int w = s.width < 64 ? s.width : 64;
    int h = s.height < 64 ? s.height : 64;
    DrawSprite(-3, 200, w, h, 1, 0, sheet);
    DrawBlendedSprite(390, -2, w, h, 0, 1, sheet);
    DrawSpriteScaled(1, 10, 10, w / 2, h / 2, 700, 300, w, h, 0, 0, sheet);
    DrawScaledTintMask(0, -10, 230, 0, 0, 1024, 1024, w, h, 0, 0, 1, sheet);
    DrawSpriteRotated(0, 200, 120, w / 2, h / 2, 0, 0, w, h, 77, sheet);
    DrawSpriteRotated(1, 395, 3, w / 2, h / 2, 0, 0, w, h, 300, sheet);
}

// Loads `name` (already written) twice through AddGraphicsFile.
inline void LoadTwiceAndDraw(const char *name)
{
    UseLooseFiles();
    ClearGraphicsData();
    int a = AddGraphicsFile(name);
    DrawSheet(a);
    // Room for a small sheet only.
    gfxSurface[a].fileName[0] = 0;
    gfxDataPosition = GFXDATA_MAX - 300;
    int b = AddGraphicsFile(name);
    DrawSheet(b);
    RemoveGraphicsFile("", b);
    RemoveGraphicsFile("", a);
    CloseFile();
    videoPlaying = false;
}

#endif
