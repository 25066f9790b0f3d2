// Scrolling tile layers: 128x128 chunks of 16x16 tiles, copied with colour
// key 0 and flipped on the fly, one visual plane per pass.

#include "render/TileRenderer.hpp"

#include <stddef.h>
#include <string.h>

#include "engine/KestalEngine.hpp"
#include "engine/Wrap.hpp"
#include "render/Drawing.hpp"
#include "world/CameraState.hpp"
#include "world/Palette.hpp"
#include "world/StageLayers.hpp"

int lastXSize = -1;
int lastYSize = -1;
int bgDeformationData0[DEFORM_STORE];
int bgDeformationData1[DEFORM_STORE];
int bgDeformationData2[DEFORM_STORE];
int bgDeformationData3[DEFORM_STORE];
int fgDeformationOffset = 0;
int fgDeformationOffsetW = 0;
int bgDeformationOffset = 0;
int bgDeformationOffsetW = 0;

// The chunk table has 512 chunks; layouts can also be written by scripts, so
// the renderer never trusts a layout entry to stay inside it.
#define CHUNK_MASK (CHUNK_COUNT - 1)

// The value taken round into 0 .. size - 1: a remainder that is never
// negative, so a position left of or above the layer wraps to its far end
// (C's % alone keeps the sign of the dividend).
static inline int Wrap(int value, int size)
{
    value %= size;
    return value < 0 ? value + size : value;
}

// Copies count pixels of one tile row, starting at tile column col, skipping
// colour 0: only for a piece that ends at the frame's last byte, where a
// sixteen-byte store would run past it.
static inline void CopyTileRow(byte *dst, const byte *row, int col, int count, bool flipX)
{
    const byte *src = flipX ? row + 15 - col : row + col;
    const int step = flipX ? -1 : 1;
    for (int k = 0; k < count; ++k, src += step) {
        const byte p = *src;
        const byte m = (byte)(0 - (p != 0));
        dst[k] = (byte)((p & m) | (dst[k] & ~m));
    }
}

// A tile row is sixteen bytes, one vector: the colour key becomes a compare
// and a select per row instead of per pixel. (The compiler lowers these to
// plain words where the machine has no vectors.)
typedef byte TileRowVec __attribute__((vector_size(16)));
typedef uint64_t TileRowWords __attribute__((vector_size(16)));

static inline uint64_t Load64(const byte *p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

// Reversing the bytes of a word reverses them in memory whatever the
// machine's byte order, so a mirrored row is its two words swapped and
// reversed.
static inline TileRowVec MakeRow(uint64_t a, uint64_t b, bool flipX)
{
    TileRowWords w;
    if (flipX) {
        w[0] = __builtin_bswap64(b);
        w[1] = __builtin_bswap64(a);
    }
    else {
        w[0] = a;
        w[1] = b;
    }
    return (TileRowVec)w;
}

static inline void KeyBlend16(byte *dst, TileRowVec src)
{
    TileRowVec old;
    memcpy(&old, dst, 16);
    // Where the tile is 0 it is 0 in every bit, so an OR takes the frame's
    // pixel there and the tile's elsewhere.
    const TileRowVec out = src | (old & (TileRowVec)(src == 0));
    memcpy(dst, &out, 16);
}

// Lanes below n set: cuts a row to the pixels a piece covers; the rest become
// colour 0 and leave the frame as it was.
static const TileRowVec *LaneMasks()
{
    static TileRowVec masks[17];
    static bool made = false;
    if (!made) {
        for (int n = 0; n <= 16; ++n)
            for (int k = 0; k < 16; ++k) masks[n][k] = k < n ? 0xFF : 0;
        made = true;
    }
    return masks;
}

// count pixels of a tile row from tile column col, at dst. The store covers
// sixteen bytes; the ones past the piece are written back unchanged.
static inline void CopyPiece(byte *dst, const byte *row, int col, int count, bool flipX, const TileRowVec *lanes)
{
    byte line[32];
    const TileRowVec v = MakeRow(Load64(row), Load64(row + 8), flipX);
    memcpy(line, &v, 16);
    memset(line + 16, 0, 16);
    TileRowVec piece;
    memcpy(&piece, line + col, 16);
    KeyBlend16(dst, piece & lanes[count]);
}

// Rows that share a scroll position inside one tile row form a band: each
// tile's plane, flip and source are found once for all of its rows, and a
// tile of the other plane is passed over in one step. (On the foreground's
// two passes half the tiles belong to the other plane; background line
// groups share a position for dozens of rows.)
struct TileBand {
    const byte *planes;
    const byte *dirs;
    const int *gfxPos;
    byte plane;
    int tileY16; // first pixel row of the band inside its tile row
    int rows;    // rows in the band, at most 16 - tileY16
    int pitch;
    const byte *frameEnd;
};

// The band's first row of pixels in tile entry c, and the step to the next
// row (upwards for a tile flipped upside down).
static inline const byte *BandSource(const TileBand &b, int c, int *step)
{
    const byte *tile = tilesetGFXData + b.gfxPos[c];
    if (b.dirs[c] & FLIP_Y) {
        *step = -16;
        return tile + ((15 - b.tileY16) << 4);
    }
    *step = 16;
    return tile + (b.tileY16 << 4);
}

static inline TileRowVec Load16(const byte *p)
{
    TileRowVec v;
    memcpy(&v, p, 16);
    return v;
}

// The sixteen pixels of a mirrored tile row whose right end is at p[15].
static inline TileRowVec LoadMirrored16(const byte *p) { return MakeRow(Load64(p), Load64(p + 8), true); }

// count pixels from tile column col on every row of the band. Rows are read
// sixteen bytes from where the piece starts, which may reach into the tile's
// next row or the next tile (the lanes past the piece are cut off), except
// where that would leave the tile sheet; there, and on the frame's last
// sixteen bytes, the careful copies above serve.
static inline void DrawBandPiece(byte *dst, const TileBand &b, int c, int col, int count, const TileRowVec *lanes)
{
    if (b.planes[c] != b.plane)
        return;
    const bool flipX = (b.dirs[c] & FLIP_X) != 0;
    int step;
    const byte *src = BandSource(b, c, &step);
    const TileRowVec mask = lanes[count];
    // Offset of the sixteen bytes read from each row of the tile.
    const int from = flipX ? -col : col;
    const ptrdiff_t first = (src - tilesetGFXData) + from;
    const ptrdiff_t last = first + (ptrdiff_t)(b.rows - 1) * step;
    // Rows whose sixteen bytes end inside the frame: all but the frame's last
    // row, at its width.
    const ptrdiff_t room = b.frameEnd - dst - 16;
    int fast = room < 0 ? 0 : (room / b.pitch + 1 < b.rows ? (int)(room / b.pitch + 1) : b.rows);
    if ((first < last ? first : last) < 0 || (first < last ? last : first) + 16 > TILESET_SIZE)
        fast = 0;
    int k = 0;
    if (flipX) {
        for (; k < fast; ++k, src += step, dst += b.pitch) KeyBlend16(dst, LoadMirrored16(src + from) & mask);
    }
    else {
        for (; k < fast; ++k, src += step, dst += b.pitch) KeyBlend16(dst, Load16(src + from) & mask);
    }
    for (; k < b.rows; ++k, src += step, dst += b.pitch) {
        if (b.frameEnd - dst >= 16)
            CopyPiece(dst, src, col, count, flipX, lanes);
        else
            CopyTileRow(dst, src, col, count, flipX);
    }
}

// One tile row at dst. Empty rows are common (sky, the gaps of the high
// plane) and change nothing.
template <bool FlipX>
static inline void BlendTileRow(byte *dst, const byte *src)
{
    const uint64_t a = Load64(src);
    const uint64_t b = Load64(src + 8);
    if (a | b)
        KeyBlend16(dst, FlipX ? MakeRow(a, b, true) : Load16(src));
}

template <bool FlipX>
static inline void DrawTileColumn(byte *dst, int pitch, const byte *src, int step, int rows)
{
    for (int k = 0; k < rows; ++k, src += step, dst += pitch) BlendTileRow<FlipX>(dst, src);
}

// A band of a whole tile row, the common case: the rows are unrolled so
// that their sources are fixed offsets.
template <bool FlipX, int Step>
static inline void DrawTileColumn16(byte *dst, int pitch, const byte *src)
{
#pragma GCC unroll 16
    for (int k = 0; k < 16; ++k, dst += pitch) BlendTileRow<FlipX>(dst, src + k * Step);
}

// run whole tiles from chunk entry c on, every row of the band; returns the
// frame position after them on the band's first row.
static inline byte *DrawBandWholeTiles(byte *dst, const TileBand &b, int c, int run)
{
    byte *const end = dst + (run << 4);
    for (; dst != end; dst += 16, ++c) {
        if (b.planes[c] != b.plane)
            continue;
        int step;
        const byte *src = BandSource(b, c, &step);
        const byte dir = b.dirs[c];
        if (b.rows == 16) {
            switch (dir & (FLIP_X | FLIP_Y)) {
                case FLIP_NO: DrawTileColumn16<false, 16>(dst, b.pitch, src); break;
                case FLIP_X: DrawTileColumn16<true, 16>(dst, b.pitch, src); break;
                case FLIP_Y: DrawTileColumn16<false, -16>(dst, b.pitch, src); break;
                default: DrawTileColumn16<true, -16>(dst, b.pitch, src); break;
            }
        }
        else if (dir & FLIP_X) {
            DrawTileColumn<true>(dst, b.pitch, src, step, b.rows);
        }
        else {
            DrawTileColumn<false>(dst, b.pitch, src, step, b.rows);
        }
    }
    return end;
}

// Draws the band's rows, which all start at layer column x.
static void DrawBand(byte *dst, const TileBand &b, const ushort *tiles, int w, int chunkY, int tileRow, int x,
                     const TileRowVec *lanes)
{
    int chunkX = x >> 7;
    int tileCol = (x >> 4) & 7;
    const int tileX16 = x & 15;
    const int rowBase = chunkY << 8;
    const int rowOffset = tileRow << 3;
    int chunkBase = ((tiles[rowBase + chunkX] & CHUNK_MASK) << 6) + rowOffset;

    int left = b.pitch;
    const int count = 16 - tileX16;
    DrawBandPiece(dst, b, chunkBase + tileCol, tileX16, count, lanes);
    dst += count;
    left -= count;
    // Whole tiles a chunk's row at a time: the tiles of one chunk row are
    // neighbours in the chunk table.
    while (left > 0) {
        if (++tileCol == 8) {
            tileCol = 0;
            if (++chunkX == w)
                chunkX = 0;
            chunkBase = ((tiles[rowBase + chunkX] & CHUNK_MASK) << 6) + rowOffset;
        }
        const int c = chunkBase + tileCol;
        int run = 8 - tileCol;
        if (run > left >> 4)
            run = left >> 4;
        if (run == 0) {
            DrawBandPiece(dst, b, c, 0, left, lanes);
            break;
        }
        dst = DrawBandWholeTiles(dst, b, c, run);
        left -= run << 4;
        tileCol += run - 1;
    }
}

// The layer a slot draws, or -1 when there is nothing to draw.
static inline int SlotLayer(int layerID)
{
    const int li = activeTileLayers[layerID];
    if (!Engine.pixelBuffer || li >= LAYER_COUNT)
        return -1;
    return stageLayouts[li].width && stageLayouts[li].height ? li : -1;
}

// Moves each line-scroll entry on by its own speed, wrapped to the layer's
// size, and places it by the camera.
static void AdvanceLineScroll(LineScroll &table, int size, int camera)
{
    const int span = size << 7;
    for (int i = 0; i < table.entryCount; ++i) {
        table.scrollPos[i] += table.scrollSpeed[i];
        if (table.scrollPos[i] > size << 23)
            table.scrollPos[i] -= size << 23;
        else if (table.scrollPos[i] < 0)
            table.scrollPos[i] += size << 23;
        // The camera is script-writable; its products wrap as on the console.
        table.linePos[i] = ((WrapMul(table.parallaxFactor[i], camera) >> 7) + (table.scrollPos[i] >> 16)) % span;
    }
}

void DrawHLineScrollLayer(int layerID)
{
    const int li = SlotLayer(layerID);
    if (li < 0)
        return;
    TileLayer &layer = stageLayouts[li];
    byte *frame = Engine.pixelBuffer;
    const int w = layer.width;
    const int h = layer.height;
    const byte plane = layerID >= tLayerMidPoint ? 1 : 0;
    const int layerW = w << 7;
    const int layerH = h << 7;

    int y;
    const int *deform;
    const int *deformW;
    int cursor, cursorW;
    if (li == 0) {
        lastXSize = w;
        for (int i = 0; i < PARALLAX_COUNT; ++i) hParallax.linePos[i] = xScrollOffset;
        y = yScrollOffset % layerH;
        deform = bgDeformationData0;
        deformW = bgDeformationData1;
        cursor = ((yScrollOffset & 255) + fgDeformationOffset) & 255;
        cursorW = ((yScrollOffset & 255) + waterDrawPos + fgDeformationOffsetW) & 255;
    }
    else {
        layer.scrollPos += layer.scrollSpeed;
        if (layer.scrollPos > h << 23)
            layer.scrollPos -= h << 23;
        y = ((WrapMul(yScrollOffset, layer.parallaxFactor) >> 6) + (layer.scrollPos >> 16)) % layerH;
        deform = bgDeformationData2;
        deformW = bgDeformationData3;
        cursor = (y + bgDeformationOffset) & 255;
        cursorW = (y + bgDeformationOffsetW + waterDrawPos) & 255;
        if (lastXSize != w)
            AdvanceLineScroll(hParallax, w, xScrollOffset);
        lastXSize = w;
    }
    if (y < 0)
        y += layerH;

    int scrollIndex = y;
    int tileY16 = y & 15;
    int tileRow = (y >> 4) & 7;
    int chunkY = y >> 7;

    const int screenW = SCREEN_XSIZE;
    TileBand band = { tiles128x128.visualPlane, tiles128x128.direction, tiles128x128.gfxDataPos, plane, 0, 0,
                      screenW, frame + screenW * SCREEN_YSIZE };
    const TileRowVec *lanes = LaneMasks();
    // The band being gathered: its first row, the layer row it starts in and
    // its scroll position.
    int bandRow = 0, bandChunkY = 0, bandTileRow = 0, bandX = 0;

    for (int row = 0; row < SCREEN_YSIZE; ++row) {
        int x;
        {
            const int e = layer.lineScroll[scrollIndex];
            x = hParallax.linePos[e];
            const int *table = row < waterDrawPos ? deform : deformW;
            int &cur = row < waterDrawPos ? cursor : cursorW;
            if (hParallax.deform[e])
                x = WrapAdd(x, table[cur]);
            ++cur;
            ++scrollIndex;
        }
        if (x < 0)
            x += layerW;
        else if (x >= layerW)
            x -= layerW;
        // A camera far outside the layer needs more than one wrap.
        if ((unsigned)x >= (unsigned)layerW)
            x = Wrap(x, layerW);

        if (band.rows && x != bandX) {
            DrawBand(frame + bandRow * screenW, band, layer.tiles, w, bandChunkY, bandTileRow, bandX, lanes);
            band.rows = 0;
        }
        if (!band.rows) {
            bandRow = row;
            bandChunkY = chunkY;
            bandTileRow = tileRow;
            bandX = x;
            band.tileY16 = tileY16;
        }
        ++band.rows;

        if (++tileY16 == 16) {
            tileY16 = 0;
            // A band ends with its tile row.
            DrawBand(frame + bandRow * screenW, band, layer.tiles, w, bandChunkY, bandTileRow, bandX, lanes);
            band.rows = 0;
            if (++tileRow == 8) {
                tileRow = 0;
                if (++chunkY == h) {
                    chunkY = 0;
                    scrollIndex -= layerH;
                }
            }
        }
    }
    if (band.rows)
        DrawBand(frame + bandRow * screenW, band, layer.tiles, w, bandChunkY, bandTileRow, bandX, lanes);
}

void DrawVLineScrollLayer(int layerID)
{
    const int li = SlotLayer(layerID);
    if (li < 0)
        return;
    TileLayer &layer = stageLayouts[li];
    byte *frame = Engine.pixelBuffer;
    const int w = layer.width;
    const int h = layer.height;
    const byte plane = layerID >= tLayerMidPoint ? 1 : 0;
    const int layerW = w << 7;
    const int layerH = h << 7;

    int x;
    const int *deform;
    int cursor;
    if (li == 0) {
        vParallax.linePos[0] = yScrollOffset;
        vParallax.deform[0] = 1;
        lastYSize = h;
        x = xScrollOffset;
        deform = bgDeformationData0;
        cursor = WrapAdd(fgDeformationOffset, xScrollOffset) & 255;
    }
    else {
        layer.scrollPos += layer.scrollSpeed;
        if (layer.scrollPos > w << 23)
            layer.scrollPos -= w << 23;
        x = ((WrapMul(xScrollOffset, layer.parallaxFactor) >> 6) + (layer.scrollPos >> 16)) % layerW;
        deform = bgDeformationData2;
        cursor = (bgDeformationOffset + x) & 255;
        if (lastYSize != h) {
            AdvanceLineScroll(vParallax, h, yScrollOffset);
            lastYSize = h;
        }
    }
    x = Wrap(x, layerW);

    const ushort *tiles = layer.tiles;
    const int screenW = SCREEN_XSIZE;

    // One screen column at a time, top to bottom, one tile lookup per run of
    // up to 16 rows.
    for (int col = 0; col < screenW; ++col) {
        const int e = layer.lineScroll[x];
        int y = vParallax.linePos[e];
        if (vParallax.deform[e])
            y = WrapAdd(y, deform[(cursor + col) & 511]);
        y = Wrap(y, layerH);

        const int chunkX = x >> 7;
        const int tileColBase = (x >> 4) & 7;
        const int px = x & 15;
        byte *dst = frame + col;

        int row = 0;
        while (row < SCREEN_YSIZE) {
            const int tileY16 = y & 15;
            int run = 16 - tileY16;
            if (run > SCREEN_YSIZE - row)
                run = SCREEN_YSIZE - row;
            const int c = ((tiles[((y >> 7) << 8) + chunkX] & CHUNK_MASK) << 6) + (((y >> 4) & 7) << 3) + tileColBase;
            if (tiles128x128.visualPlane[c] == plane) {
                const byte dir = tiles128x128.direction[c];
                const byte *src = tilesetGFXData + tiles128x128.gfxDataPos[c] + ((dir & FLIP_X) ? 15 - px : px);
                for (int k = 0; k < run; ++k) {
                    const int r = tileY16 + k;
                    const byte p = src[((dir & FLIP_Y) ? 15 - r : r) << 4];
                    if (p)
                        dst[(row + k) * screenW] = p;
                }
            }
            row += run;
            y += run;
            if (y >= layerH)
                y -= layerH;
        }

        if (++x == layerW)
            x = 0;
    }
}
