// The frame buffer: its size and the screen's derived positions,
// clearing, and converting a finished frame through the palette to show.
#include "render/Drawing.hpp"

#include <stdlib.h>
#include <string.h>

#include "3ds/Log.hpp"
#include "engine/KestalEngine.hpp"
#include "world/Palette.hpp"

// What the frame's width gives: the camera's dead zone around the centre
// and how far right of the frame objects still run.
constexpr int kScrollDeadZone = 8;
constexpr int kObjectBorderRight = 128;
constexpr int ScreenCentre(int width) { return width / 2; }

// For the width SCREEN_XSIZE starts at (the whole top screen, as the
// settings' default ScreenWidth); the settings reader sets them all again.
int SCREEN_CENTERX = ScreenCentre(TOP_SCREEN_WIDTH);
int SCREEN_SCROLL_LEFT = ScreenCentre(TOP_SCREEN_WIDTH) - kScrollDeadZone;
int SCREEN_SCROLL_RIGHT = ScreenCentre(TOP_SCREEN_WIDTH) + kScrollDeadZone;
int OBJECT_BORDER_X2 = TOP_SCREEN_WIDTH + kObjectBorderRight;

// Kept between frames: the 32-bit frame is the same size every frame, so
// there is nothing to gain from allocating it per frame.
uint32_t frameBuffer32[SCREEN_XSIZE_MAX * SCREEN_YSIZE];

// What the last presented frame was made from, so that its 16-bit picture can
// be made when it is asked for rather than every frame.
enum ShownSources { SHOWN_NOTHING, SHOWN_INDEXED, SHOWN_32 };
static ShownSources shownFrom = SHOWN_NOTHING;
static bool shownMade = false;
static int shownWidth = 0;
static int shownWaterRow = SCREEN_YSIZE;
static uint16_t shownPalette[PALETTE_SIZE];
static uint16_t shownWaterPalette[PALETTE_SIZE];
static uint16_t frame16[SCREEN_XSIZE_MAX * SCREEN_YSIZE];

int InitRenderDevice()
{
    Engine.pixelBuffer = (uint8_t *)calloc((size_t)SCREEN_XSIZE * SCREEN_YSIZE, 1);
    if (!Engine.pixelBuffer)
        return 0;
    OBJECT_BORDER_X2 = SCREEN_XSIZE + 128;
    return 1;
}

void ReleaseRenderDevice()
{
    if (Engine.pixelBuffer)
        free(Engine.pixelBuffer);
    Engine.pixelBuffer = nullptr;
}

void SetScreenSize(int width, int height)
{
    (void)height;
    SCREEN_XSIZE = width;
    SCREEN_CENTERX = ScreenCentre(width);
    SCREEN_SCROLL_LEFT = SCREEN_CENTERX - kScrollDeadZone;
    SCREEN_SCROLL_RIGHT = SCREEN_CENTERX + kScrollDeadZone;
    OBJECT_BORDER_X2 = width + kObjectBorderRight;
}

void ClearScreen(uint8_t index)
{
    if (Engine.pixelBuffer)
        memset(Engine.pixelBuffer, index, (size_t)SCREEN_XSIZE * SCREEN_YSIZE);
}

// One table look-up per pixel, eight to a loop turn: this runs over every
// pixel of every frame.
template <typename Pixel, uint32_t OrMask>
static inline void ConvertRange(Pixel *dst, const uint8_t *src, const Pixel *set, int from, int to)
{
    int i = from;
    for (; i + 8 <= to; i += 8) {
        dst[i] = (Pixel)(set[src[i]] | OrMask);
        dst[i + 1] = (Pixel)(set[src[i + 1]] | OrMask);
        dst[i + 2] = (Pixel)(set[src[i + 2]] | OrMask);
        dst[i + 3] = (Pixel)(set[src[i + 3]] | OrMask);
        dst[i + 4] = (Pixel)(set[src[i + 4]] | OrMask);
        dst[i + 5] = (Pixel)(set[src[i + 5]] | OrMask);
        dst[i + 6] = (Pixel)(set[src[i + 6]] | OrMask);
        dst[i + 7] = (Pixel)(set[src[i + 7]] | OrMask);
    }
    for (; i < to; ++i) dst[i] = (Pixel)(set[src[i]] | OrMask);
}

static inline int WaterRow()
{
    return waterDrawPos < 0 ? 0 : (waterDrawPos > SCREEN_YSIZE ? SCREEN_YSIZE : waterDrawPos);
}

// Rows from waterRow on take their colours from waterSet.
template <typename Pixel, uint32_t OrMask>
static void ConvertRows(Pixel *dst, const uint8_t *src, int width, const Pixel *set, const Pixel *waterSet, int waterRow)
{
    const int top = waterRow * width;
    const int all = SCREEN_YSIZE * width;
    ConvertRange<Pixel, OrMask>(dst, src, set, 0, top);
    ConvertRange<Pixel, OrMask>(dst, src, waterSet, top, all);
}

static void Convert8To32(uint32_t *dst, const Colour *set, const Colour *waterSet)
{
    const uint8_t *src = Engine.pixelBuffer;
    const int width = SCREEN_XSIZE;
    const int split = WaterRow();
    for (int y = 0; y < SCREEN_YSIZE; ++y) {
        const Colour *s = y < split ? set : waterSet;
        for (int x = 0; x < width; ++x) {
            const Colour &c = s[src[y * width + x]];
            dst[y * width + x] = 0xFF000000u | ((uint32_t)c.r << 16) | ((uint32_t)c.g << 8) | c.b;
        }
    }
}

// The 16-bit picture a viewer of a 32-bit frame sees.
static void Derive16From32(int width)
{
    const int n = width * SCREEN_YSIZE;
    for (int i = 0; i < n; ++i) {
        uint32_t p = frameBuffer32[i];
        frame16[i] = (uint16_t)((((p >> 16) & 0xFF) >> 3) << 11 | (((p >> 8) & 0xFF) >> 2) << 5 | ((p & 0xFF) >> 3));
    }
}

static void Shown(ShownSources from)
{
    shownFrom = from;
    shownMade = false;
    shownWidth = SCREEN_XSIZE;
}

const uint16_t *PresentedFrame16()
{
    if (!shownMade) {
        switch (shownFrom) {
            case SHOWN_INDEXED:
                // The frame buffer is the one the frame was shown from until the
                // next frame is drawn into it.
                if (Engine.pixelBuffer)
                    ConvertRows<uint16_t, 0>(frame16, Engine.pixelBuffer, shownWidth, shownPalette, shownWaterPalette,
                                             shownWaterRow);
                break;
            case SHOWN_32: Derive16From32(shownWidth); break;
            case SHOWN_NOTHING: break;
        }
        shownMade = true;
    }
    return frame16;
}

void FlipScreen()
{
    if (Engine.gameMode == ENGINE_EXITGAME)
        return;
    // The 32-bit frame holds frames up to the screen's width; the settings
    // never give a wider one.
    if (Engine.pixelBuffer && SCREEN_XSIZE > 0 && SCREEN_XSIZE <= SCREEN_XSIZE_MAX) {
        const bool fading = fadeMode != 0;
        switch (Engine.colourMode) {
            case 1: {
                const uint16_t *set = fading ? palette16F : palette16;
                const uint16_t *waterSet = fading ? palette16WF : palette16W;
                const int waterRow = WaterRow();
                CopyFrameBuffer8(Engine.pixelBuffer, set, waterSet, waterRow);
                Shown(SHOWN_INDEXED);
                memcpy(shownPalette, set, sizeof(shownPalette));
                memcpy(shownWaterPalette, waterSet, sizeof(shownWaterPalette));
                shownWaterRow = waterRow;
                break;
            }
            case 0:
                Convert8To32(frameBuffer32, fading ? palette8F : palette8, fading ? palette8WF : palette8W);
                Shown(SHOWN_32);
                CopyFrameBuffer32(frameBuffer32);
                break;
            case 2:
                ConvertRows<uint32_t, 0xFF000000u>(frameBuffer32, Engine.pixelBuffer, SCREEN_XSIZE,
                                                   fading ? palette32F : palette32, fading ? palette32WF : palette32W,
                                                   WaterRow());
                Shown(SHOWN_32);
                CopyFrameBuffer32(frameBuffer32);
                break;
            default: break;
        }
    }
    _3ds_flip();
}
