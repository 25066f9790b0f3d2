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
// bottom-up, so each row lands a quarter-turn round. Eight rows are taken at
// a time so that each column receives eight neighbouring pixels per visit
// instead of one pixel per 480-byte stride. A width beyond the screen's 400
// columns is cut at the screen's edge.
template <typename Pixel, typename Convert>
static void CopyRotated(Pixel *dst, const Pixel *src, Convert convert)
{
    const int pitch = SCREEN_XSIZE;
    const int width = SCREEN_XSIZE < TOP_SCREEN_WIDTH ? SCREEN_XSIZE : TOP_SCREEN_WIDTH;
    for (int y0 = 0; y0 < 240; y0 += 8) {
        const Pixel *r = src + y0 * pitch;
        Pixel *base = dst + (239 - y0 - 7);
        for (int x = 0; x < width; ++x) {
            Pixel *col = base + x * 240;
            col[7] = convert(r[x]);
            col[6] = convert(r[x + pitch]);
            col[5] = convert(r[x + 2 * pitch]);
            col[4] = convert(r[x + 3 * pitch]);
            col[3] = convert(r[x + 4 * pitch]);
            col[2] = convert(r[x + 5 * pitch]);
            col[1] = convert(r[x + 6 * pitch]);
            col[0] = convert(r[x + 7 * pitch]);
        }
    }
}

void CopyFrameBuffer16(u16 *ptr)
{
    u16 *dst = (u16 *)gfxGetFramebuffer(GFX_TOP, GFX_LEFT, NULL, NULL);
    if (!dst || !ptr)
        return;
    CopyRotated(dst, ptr, [](u16 p) { return p; });
}

// The engine's 32-bit pixels are 0xAARRGGBB; the screen's RGBA8 words are
// 0xRRGGBBAA.
void CopyFrameBuffer32(u32 *ptr)
{
    u32 *dst = (u32 *)gfxGetFramebuffer(GFX_TOP, GFX_LEFT, NULL, NULL);
    if (!dst || !ptr)
        return;
    CopyRotated(dst, ptr, [](u32 p) { return (p << 8) | (p >> 24); });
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
