#include "3ds/3ds_func.hpp"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "3ds/Platform.hpp"
#include "engine/KestalEngine.hpp"
#include "render/Drawing.hpp"

char basePath[512] = "/3ds/ZolanQuarrow/";
bool forceDebugLog = false;

int _3ds_init()
{
    gfxInitDefault();
    consoleInit(GFX_BOTTOM, NULL);
    PlatformInitAudio();
    return 0;
}

void _3ds_setColorDepth()
{
    if (Engine.colourMode == 1) {
        printf("NOTE: using 16-bit color\n");
        gfxSetScreenFormat(GFX_TOP, GSP_RGB565_OES);
    }
    else {
        gfxSetScreenFormat(GFX_TOP, GSP_RGBA8_OES);
    }
}

// The frame is row-major and top-down; the screen is column-major and
// bottom-up, so each row lands a quarter-turn round. A width beyond the
// screen's 400 columns is cut at the screen's edge.
void CopyFrameBuffer16(u16 *ptr)
{
    u16 *dst = (u16 *)gfxGetFramebuffer(GFX_TOP, GFX_LEFT, NULL, NULL);
    if (!dst || !ptr)
        return;
    int width = SCREEN_XSIZE < TOP_SCREEN_WIDTH ? SCREEN_XSIZE : TOP_SCREEN_WIDTH;
    for (int y = 0; y < 240; ++y) {
        const u16 *src = ptr + y * SCREEN_XSIZE;
        u16 *col = dst + (239 - y);
        for (int x = 0; x < width; ++x) col[x * 240] = src[x];
    }
}

// The engine's 32-bit pixels are 0xAARRGGBB; the screen's RGBA8 words are
// 0xRRGGBBAA.
void CopyFrameBuffer32(u32 *ptr)
{
    u32 *dst = (u32 *)gfxGetFramebuffer(GFX_TOP, GFX_LEFT, NULL, NULL);
    if (!dst || !ptr)
        return;
    int width = SCREEN_XSIZE < TOP_SCREEN_WIDTH ? SCREEN_XSIZE : TOP_SCREEN_WIDTH;
    for (int y = 0; y < 240; ++y) {
        const u32 *src = ptr + y * SCREEN_XSIZE;
        u32 *col = dst + (239 - y);
        for (int x = 0; x < width; ++x) col[x * 240] = (src[x] << 8) | (src[x] >> 24);
    }
}

void _3ds_flip()
{
    gfxFlushBuffers();
    gfxSwapBuffers();
    gspWaitForEvent(GSPGPU_EVENT_VBlank0, true);
}

void _3ds_exit() { gfxExit(); }

void printLog(const char *msg, ...)
{
    if (!engineDebugMode && !forceDebugLog)
        return;

    char buffer[256];
    va_list args;
    va_start(args, msg);
    vsnprintf(buffer, sizeof(buffer), msg, args);
    va_end(args);

    printf("%s\n", buffer);
    if (forceDebugLog)
        fprintf(stderr, "%s\n", buffer);

    char path[600];
    snprintf(path, sizeof(path), "%slog.txt", basePath);
    FILE *f = fopen(path, "a");
    if (!f)
        return;
    fprintf(f, "%s", buffer);
    fprintf(f, "\n");
    fclose(f);
}
