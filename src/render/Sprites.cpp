// The sprite drawing primitives: clipping to the frame, colour key 0, flips,
// scale, rotation, blend and tint tables.
#include "render/Sprites.hpp"

#include "3ds/Log.hpp"
#include "engine/KestalEngine.hpp"
#include "engine/Math.hpp"
#include "engine/Wrap.hpp"
#include "gfx/SpriteSheets.hpp"
#include "render/Drawing.hpp"
#include "render/PixelRows.hpp"
#include "world/Palette.hpp"

// Every primitive clips once and then checks, once per call, that the sheet
// area it will read lies inside the pixel pool: a script or frame table may ask
// for any sheet area, and a sheet that found no room in the pool keeps a size
// that reaches past it.

bool spritesAlwaysRotate = false;

// One flag for the whole file: whichever primitive is refused first uses it up, and nothing here
// clears it again.
static bool refusedLogged = false;

// Logs the first refusal only, so a sprite refused on every frame does not fill the log. Later
// refusals are silent, even from another primitive or sheet.
static void LogRefused(const char *what, int sheetID)
{
    if (refusedLogged)
        return;
    refusedLogged = true;
    printLog("%s: area outside sheet %d's pixels, not drawn", what, sheetID);
}

// Offset in the pool of sheet pixel (x, y), or -1 when the inclusive area
// (x0, y0)-(x1, y1) does not lie inside the pool.
static long long SheetArea(const GFXSurface *sheet, long long x0, long long y0, long long x1, long long y1)
{
    // The width is widened first so that the products below are worked out in 64 bits. Testing two
    // corners is enough: with x0 <= x1 and y0 <= y1, every other pixel's offset lies between
    // theirs. For a sheet 256 wide at position 1000, the area (0, 0)-(15, 15) gives 1000 and 1000
    // + 15 * 256 + 15 = 4855.
    long long w = sheet->width;
    long long first = sheet->dataPosition + y0 * w + x0;
    long long last = sheet->dataPosition + y1 * w + x1;
    if (first < 0 || last >= GFXDATA_MAX)
        return -1;
    return first;
}

// Null for any id outside 0 to 3; both callers test for it and then draw nothing.
static inline byte *TintTable(int tintID)
{
    switch (tintID) {
        case 0: return tintTable0;
        case 1: return tintTable1;
        case 2: return tintTable2;
        case 3: return tintTable3;
        default: return nullptr;
    }
}

// A rectangle after clipping: at least one pixel each way and wholly inside the frame. The sheet
// position is 64-bit because cutting the left or top edge can push it past an int.
struct ClippedRect {
    int x, y, width, height;
    long long sprX, sprY;
};

// Cuts a rectangle to the frame and moves the sheet position by what was cut at the left and top,
// so the visible pixels stay the same ones. XPos -5, width 16 and sprX 32 become x 0, width 11 and
// sprX 37. The sums are 64-bit, so extreme script values cannot overflow; out is written only when
// the result is true.
static bool ClipRect(int XPos, int YPos, int width, int height, int sprX, int sprY, ClippedRect *out)
{
    long long x = XPos, y = YPos, w = width, h = height, sx = sprX, sy = sprY;
    if (x + w > SCREEN_XSIZE)
        w = SCREEN_XSIZE - x;
    if (x < 0) {
        sx -= x;
        w += x;
        x = 0;
    }
    if (y + h > SCREEN_YSIZE)
        h = SCREEN_YSIZE - y;
    if (y < 0) {
        sy -= y;
        h += y;
        y = 0;
    }
    // Catches rectangles wholly off the frame as well as widths or heights that came in as zero or
    // negative.
    if (w <= 0 || h <= 0)
        return false;
    out->x = (int)x;
    out->y = (int)y;
    out->width = (int)w;
    out->height = (int)h;
    out->sprX = sx;
    out->sprY = sy;
    return true;
}

// rowOp(dst, src, n) draws each of the area's rows.
template <typename RowOp>
static void DrawRect(const char *what, int XPos, int YPos, int width, int height, int sprX, int sprY, int sheetID,
                     RowOp rowOp)
{
    if (sheetID < 0 || sheetID >= SURFACE_MAX || !Engine.pixelBuffer)
        return;
    ClippedRect r;
    if (!ClipRect(XPos, YPos, width, height, sprX, sprY, &r))
        return;
    const GFXSurface *sheet = &gfxSurface[sheetID];
    // The corners are inclusive, hence the - 1. Only the clipped area is tested, so a sprite whose
    // hidden part reaches outside the pool is still drawn.
    long long start = SheetArea(sheet, r.sprX, r.sprY, r.sprX + r.width - 1, r.sprY + r.height - 1);
    if (start < 0) {
        LogRefused(what, sheetID);
        return;
    }
    const byte *src = graphicData + start;
    byte *dst = Engine.pixelBuffer + r.y * SCREEN_XSIZE + r.x;
    // Source and frame have different row lengths: src moves by the sheet's width, dst by the
    // frame's.
    for (int h = r.height; h > 0; --h, src += sheet->width, dst += SCREEN_XSIZE) rowOp(dst, src, r.width);
}

void DrawSprite(int XPos, int YPos, int width, int height, int sprX, int sprY, int sheetID)
{
    DrawRect("DrawSprite", XPos, YPos, width, height, sprX, sprY, sheetID, KeyCopyRow);
}

void DrawBlendedSprite(int XPos, int YPos, int width, int height, int sprX, int sprY, int sheetID)
{
    DrawRect("DrawBlendedSprite", XPos, YPos, width, height, sprX, sprY, sheetID,
             [](byte *d, const byte *src, int n) {
                 // The frame's pixel picks a row of 256 in the table and the sheet's pixel the
                 // column: frame 2 under sheet 5 reads entry 517. Colour 0 is skipped before the
                 // lookup.
                 for (int i = 0; i < n; ++i)
                     if (src[i])
                         d[i] = blendLookupTable[d[i] * 256 + src[i]];
             });
}

// Recolours what is already in the frame, so there is no sheet to check and ClipRect gets a dummy
// sheet position. There is no colour key either: frame pixels of colour 0 go through the table
// too.
void DrawTintRectangle(int XPos, int YPos, int width, int height, uint8_t tintID)
{
    const byte *table = TintTable(tintID);
    if (!table || !Engine.pixelBuffer)
        return;
    ClippedRect r;
    if (!ClipRect(XPos, YPos, width, height, 0, 0, &r))
        return;
    byte *dst = Engine.pixelBuffer + r.y * SCREEN_XSIZE + r.x;
    for (int h = 0; h < r.height; ++h) {
        for (int w = 0; w < r.width; ++w) dst[w] = table[dst[w]];
        dst += SCREEN_XSIZE;
    }
}

// Larger scales would only ever draw one source pixel over many screens; the
// cap keeps the fixed-point set-up inside 64 bits.
#define SCALE_LIMIT (1 << 22)

// The walk shared by the scaled primitives: it finds the screen box, clips it, checks the sheet
// area, then calls op for each source pixel that is not 0. Positions in the sheet carry 11
// fraction bits, so 2048 is one pixel. Scale 512 is natural size: 512 * 4 = 2048, giving a step of
// 2048. Scale 1024 doubles the size and halves the step to 1024.
template <typename Op>
static void ScaledWalk(const char *what, int direction, int XPos, int YPos, int pivotX, int pivotY, int scaleX,
                       int scaleY, int width, int height, int sprX, int sprY, int sheetID, Op op)
{
    if (sheetID < 0 || sheetID >= SURFACE_MAX || !Engine.pixelBuffer)
        return;
    // A scale of 0 or below leaves no pixels to draw.
    if (scaleX <= 0 || scaleY <= 0)
        return;
    if (scaleX > SCALE_LIMIT || scaleY > SCALE_LIMIT) {
        printLog("%s: scale %d x %d out of range, not drawn", what, scaleX, scaleY);
        return;
    }
    const long long sx = (long long)scaleX * 4;
    const long long sy = (long long)scaleY * 4;
    long long widthM1 = (long long)width - 1;
    // The pivot is scaled with the sprite but not mirrored, so both directions cover the same
    // screen box.
    long long x = XPos - (((long long)pivotX * sx) >> 11);
    long long w = ((long long)width * sx) >> 11;
    long long y = YPos - (((long long)pivotY * sy) >> 11);
    long long h = ((long long)height * sy) >> 11;
    const int stepX = (int)(2048.0f / (float)sx * 2048.0f);
    const int stepY = (int)(2048.0f / (float)sy * 2048.0f);
    long long srcX = sprX, srcY = sprY;

    if (x + w > SCREEN_XSIZE)
        w = SCREEN_XSIZE - x;
    int fracX = 0;
    if (x < 0) {
        // The hidden columns turned into sheet distance. Whole pixels move the starting column and
        // the remainder starts the accumulator, so a sprite sliding off the edge keeps its
        // sampling. With x = -3 and step 1024, skip is 3072: one whole pixel and a fraction of
        // 1024.
        long long skip = -x * stepX;
        if (direction)
            widthM1 -= skip >> 11;
        else
            srcX += skip >> 11;
        fracX = (int)(skip & 0x7FF);
        w += x;
        x = 0;
    }
    if (y + h > SCREEN_YSIZE)
        h = SCREEN_YSIZE - y;
    int fracY = 0;
    if (y < 0) {
        long long skip = -y * stepY;
        // Rows are not flipped by direction, so a cut at the top always moves the start down the
        // sheet.
        srcY += skip >> 11;
        fracY = (int)(skip & 0x7FF);
        h += y;
        y = 0;
    }
    // Also ends sprites that scale to nothing: width 1 at scale 256 gives 1024 >> 11 = 0.
    if (w <= 0 || h <= 0)
        return;

    const bool mirrored = direction == 1;
    const GFXSurface *sheet = &gfxSurface[sheetID];
    // How many sheet columns the walk crosses between its first and last drawn pixel; w - 1
    // because the step after the last pixel is never read. Eight pixels at step 1024 give 7168 >>
    // 11 = 3, so columns 0 to 3. This must agree with the stepping in the loops below, or the area
    // check would cover the wrong pixels.
    const long long cols = ((long long)fracX + (w - 1) * stepX) >> 11;
    const long long rows = ((long long)fracY + (h - 1) * stepY) >> 11;
    // A mirrored walk runs leftwards, so its lowest column is the one it ends on; SheetArea needs
    // the low corner first.
    long long colFirst = mirrored ? srcX + widthM1 - cols : srcX;
    long long start = SheetArea(sheet, colFirst, srcY, colFirst + cols, srcY + rows);
    if (start < 0) {
        LogRefused(what, sheetID);
        return;
    }

    const int sheetWidth = sheet->width;
    // start is the area's low corner; a mirrored row begins at its other end, cols further on.
    const byte *src = graphicData + start + (mirrored ? cols : 0);
    byte *dst = Engine.pixelBuffer + y * SCREEN_XSIZE + x;
    const int dstSkip = SCREEN_XSIZE - (int)w;
    const int drawW = (int)w;
    for (int row = (int)h; row > 0; --row) {
        const byte *s = src;
        // Each row restarts from the same fraction, which keeps the columns lined up from row to
        // row.
        int acc = fracX;
        if (mirrored) {
            for (int px = drawW; px > 0; --px) {
                if (*s)
                    op(dst, *s);
                ++dst;
                acc += stepX;
                // Whole pixels in the accumulator move the source pointer and the line below keeps
                // only the fraction. When enlarging, the whole part is often 0 and the same source
                // pixel is drawn again.
                s -= acc >> 11;
                acc &= 0x7FF;
            }
        }
        else {
            for (int px = drawW; px > 0; --px) {
                if (*s)
                    op(dst, *s);
                ++dst;
                acc += stepX;
                s += acc >> 11;
                acc &= 0x7FF;
            }
        }
        dst += dstSkip;
        fracY += stepY;
        // The vertical fraction carries over between rows. At step 1024 the source moves down on
        // every second row, so each sheet row is drawn twice.
        src += (fracY >> 11) * sheetWidth;
        fracY &= 0x7FF;
    }
}

void DrawSpriteScaled(int direction, int XPos, int YPos, int pivotX, int pivotY, int scaleX, int scaleY, int width,
                      int height, int sprX, int sprY, int sheetID)
{
    ScaledWalk("DrawSpriteScaled", direction, XPos, YPos, pivotX, pivotY, scaleX, scaleY, width, height, sprX, sprY,
               sheetID, [](byte *d, byte s) { *d = s; });
}

// Uses the sheet only as a stencil: where its pixel is not 0, the frame's own pixel is recoloured
// through the table. The sheet's colour itself is ignored.
void DrawScaledTintMask(int direction, int XPos, int YPos, int pivotX, int pivotY, int scaleX, int scaleY, int width,
                        int height, int sprX, int sprY, int tintID, int sheetID)
{
    const byte *table = TintTable(tintID);
    if (!table)
        return;
    ScaledWalk("DrawScaledTintMask", direction, XPos, YPos, pivotX, pivotY, scaleX, scaleY, width, height, sprX, sprY,
               sheetID, [table](byte *d, byte) { *d = table[*d]; });
}

// Sheet coordinates beyond this would overflow the 9-bit fixed point.
#define ROTATE_LIMIT (1 << 20)

static inline long long Min(long long a, long long b) { return a < b ? a : b; }
static inline long long Max(long long a, long long b) { return a > b ? a : b; }

// Works backwards from the screen: it bounds the turned sprite with a box, then steps through the
// box's pixels while tracking the matching sheet position, drawing where that falls inside the
// sprite's area. Sheet positions carry 9 fraction bits, so 512 is one pixel; a full turn is also
// 512.
void DrawSpriteRotated(int direction, int XPos, int YPos, int pivotX, int pivotY, int sprX, int sprY, int width,
                       int height, int rotation, int sheetID)
{
    if (sheetID < 0 || sheetID >= SURFACE_MAX || !Engine.pixelBuffer)
        return;
    // Each value stays below 2^20 in size, so the sum of any two times 512 stays below 2^30 and
    // fits an int. XPos and YPos are not among them; they enter through 64-bit sums that are
    // tested later.
    const int limits[6] = { pivotX, pivotY, sprX, sprY, width, height };
    for (int v : limits) {
        if (v <= -ROTATE_LIMIT || v >= ROTATE_LIMIT) {
            printLog("DrawSpriteRotated: sprite area out of range, not drawn");
            return;
        }
    }
    // An empty sprite area has nothing to read.
    if (width <= 0 || height <= 0)
        return;
    const bool mirrored = direction == 1;
    // The mask wraps any rotation, negative ones too, into 0 to 511. The angle is then reversed,
    // 128 becoming 384; 0 is left alone because 512 would fall outside that range.
    int angle = rotation & 511;
    if (angle)
        angle = 512 - angle;
    const int sine = sinVal512[angle];
    const int cosine = cosVal512[angle];

    int sprXPos = (pivotX + sprX) * 512;
    int sprYPos = (pivotY + sprY) * 512;
    // One below the first position inside, as the walk compares with a strict >. The high limits
    // are the first positions outside.
    const int lowX = sprX * 512 - 1;
    const int lowY = sprY * 512 - 1;
    const int highX = (sprX + width) * 512;
    const int highY = (sprY + height) * 512;

    // The sprite's edges relative to its pivot, widened by 2 pixels against rounding. Width 32
    // with pivotX 10 gives -12 and 24, or mirrored 12 and -24.
    long long xs[2], ys[2];
    if (mirrored) {
        xs[0] = pivotX + 2;
        xs[1] = pivotX - width - 2;
    }
    else {
        xs[0] = -pivotX - 2;
        xs[1] = width - pivotX + 2;
    }
    ys[0] = -pivotY - 2;
    ys[1] = height - pivotY + 2;
    // The extremes start at the opposite frame edges, so a sprite wholly off one side ends with an
    // empty box and returns below.
    long long minX = SCREEN_XSIZE, maxXc = 0, minY = SCREEN_YSIZE, maxYc = 0;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            long long X = XPos + ((xs[i] * cosine + ys[j] * sine) >> 9);
            long long Y = YPos + ((ys[j] * cosine - xs[i] * sine) >> 9);
            minX = Min(minX, X);
            maxXc = Max(maxXc, X);
            minY = Min(minY, Y);
            maxYc = Max(maxYc, Y);
        }
    }
    long long left = Max(0, minX);
    long long right = Min(SCREEN_XSIZE, maxXc);
    long long top = Max(0, minY);
    long long bottom = Min(SCREEN_YSIZE, maxYc);
    const int maxX = (int)(right - left);
    const int maxY = (int)(bottom - top);
    if (maxX <= 0 || maxY <= 0)
        return;

    const GFXSurface *sheet = &gfxSurface[sheetID];
    // The whole sprite area is tested, not just the visible part, because the walk may read any
    // pixel of it.
    if (SheetArea(sheet, sprX, sprY, (long long)sprX + width - 1, (long long)sprY + height - 1) < 0) {
        LogRefused("DrawSpriteRotated", sheetID);
        return;
    }

    byte *dst = Engine.pixelBuffer + top * SCREEN_XSIZE + left;
    long long relLeft = left - XPos;
    long long relTop = top - YPos;
    if (sine < 0 || cosine < 0)
        sprYPos += sine + cosine;
    // Mirrored, the half pixel taken off puts each sample inside the column to the left of the
    // pivot: unturned, the pivot's screen column reads sheet column sprX + pivotX - 1.
    long long drawX64 = mirrored ? sprXPos - cosine * relLeft + sine * relTop - 256
                                 : sprXPos + cosine * relLeft - sine * relTop;
    long long drawY64 = sprYPos + cosine * relTop + sine * relLeft;
    // Far off its origin the walk could not reach the sprite's area anyway.
    if (drawX64 < -(1LL << 30) || drawX64 > (1LL << 30) || drawY64 < -(1LL << 30) || drawY64 > (1LL << 30))
        return;
    int drawX = (int)drawX64;
    int drawY = (int)drawY64;

    const byte *pixels = graphicData + sheet->dataPosition;
    const int sheetWidth = sheet->width;
    if (angle == 0 && !spritesAlwaysRotate) {
        // Unturned, the walk reads sheet pixel (sprX + pivotX + X - XPos, sprY
        // + pivotY + Y - YPos) at screen (X, Y), mirrored (sprX + pivotX - 1 -
        // X + XPos, ...), and only inside the sprite's area: a plain copy of
        // that area, cut to the box the walk covers.
        const long long firstX = mirrored ? (long long)XPos + pivotX - width : (long long)XPos - pivotX;
        const long long firstY = (long long)YPos - pivotY;
        const long long x0 = Max(left, firstX), x1 = Min(right, firstX + width);
        const long long y0 = Max(top, firstY), y1 = Min(bottom, firstY + height);
        if (x0 >= x1 || y0 >= y1)
            return;
        const int cols = (int)(x1 - x0);
        // The sheet column under screen column x0, and the step to the next.
        const long long srcX = mirrored ? sprX + (firstX + width - 1 - x0) : sprX + (x0 - firstX);
        const byte *src = pixels + (sprY + (y0 - firstY)) * sheetWidth + srcX;
        byte *out = Engine.pixelBuffer + y0 * SCREEN_XSIZE + x0;
        for (long long y = y0; y < y1; ++y, src += sheetWidth, out += SCREEN_XSIZE) {
            if (mirrored) {
                // KeyCopyRow reads left to right only, so mirrored rows are copied here, stepping
                // backwards through the sheet.
                for (int i = 0; i < cols; ++i) {
                    const byte p = src[-i];
                    if (p)
                        out[i] = p;
                }
            }
            else {
                KeyCopyRow(out, src, cols);
            }
        }
        return;
    }
    const int dstSkip = SCREEN_XSIZE - maxX;
    // One pixel right on the screen moves the sheet position by (cosine, sine), one row down by
    // (-sine, cosine). Mirroring negates the x part of both.
    const int stepX = mirrored ? -cosine : cosine;
    const int rowStepX = mirrored ? sine : -sine;
    for (int row = maxY; row > 0; --row) {
        int fx = drawX;
        int fy = drawY;
        for (int px = maxX; px > 0; --px) {
            // This test keeps every read inside the area SheetArea accepted; the box around a
            // turned sprite also covers pixels outside it, which are left as they were.
            if (fx > lowX && fx < highX && fy > lowY && fy < highY) {
                byte s = pixels[(fy >> 9) * sheetWidth + (fx >> 9)];
                if (s)
                    *dst = s;
            }
            ++dst;
            fx += stepX;
            fy += sine;
        }
        dst += dstSkip;
        // drawX and drawY hold the row's start and are stepped separately from fx and fy, so a
        // row's steps do not carry into the next.
        drawX += rowStepX;
        drawY += cosine;
    }
}
