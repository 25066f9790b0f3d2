// Scrolling tile layers: 128x128 chunks of 16x16 tiles, copied with colour
// key 0 and flipped on the fly, one visual plane per pass.

#include "render/TileRenderer.hpp"

#include <stddef.h>
#include <string.h>

#include "engine/KestalEngine.hpp"
#include "engine/Wrap.hpp"
#include "render/Drawing.hpp"
#include "render/PixelRows.hpp"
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

// What each pixel row of each tile holds, two bits a row (bit 2r: row r is all
// colour 0, bit 2r + 1: row r has no colour 0), so that the renderer passes
// over empty rows and copies solid ones without the colour key. Zero, the
// state before the sheet is first indexed, means "mixed": drawn keyed, which
// is right for any pixels.
static uint32_t tileRowClass[TILE_COUNT];
#define ROWS_EMPTY 0x55555555u
#define ROWS_SOLID 0xAAAAAAAAu

bool drawWordsOnly = false;

void IndexTileSheet()
{
    for (int t = 0; t < TILE_COUNT; ++t) {
        uint32_t classes = 0;
        const byte *tile = tilesetGFXData + t * TILE_SIZE;
        for (int r = 0; r < 16; ++r) {
            int drawn = 0;
            for (int c = 0; c < 16; ++c) drawn += tile[r * 16 + c] != 0;
            if (drawn == 0)
                classes |= 1u << (2 * r);
            else if (drawn == 16)
                classes |= 2u << (2 * r);
        }
        tileRowClass[t] = classes;
    }
}

// The class bits of source rows first .. first + rows - 1.
static inline uint32_t RowBits(int first, int rows)
{
    return rows >= 16 ? 0xFFFFFFFFu : ((1u << (2 * rows)) - 1u) << (2 * first);
}

// The portable path, four pixels a word: the console's CPU has no vectors.
// Reversing the bytes of a word reverses them in memory whatever the
// machine's byte order, so a mirrored row is its words reversed in order
// and each reversed.
struct WordRows {
    template <bool FlipX>
    static inline uint32_t Word(const byte *row, int k)
    {
        return FlipX ? __builtin_bswap32(Load32(row + 12 - 4 * k)) : Load32(row + 4 * k);
    }

    template <bool FlipX>
    static inline void Copy(byte *dst, const byte *row)
    {
        const uint32_t a = Word<FlipX>(row, 0), b = Word<FlipX>(row, 1);
        const uint32_t c = Word<FlipX>(row, 2), d = Word<FlipX>(row, 3);
        Store32(dst, a);
        Store32(dst + 4, b);
        Store32(dst + 8, c);
        Store32(dst + 12, d);
    }

    template <bool FlipX>
    static inline void Blend(byte *dst, const byte *row)
    {
        Store32(dst, KeyBlend4(Word<FlipX>(row, 0), Load32(dst)));
        Store32(dst + 4, KeyBlend4(Word<FlipX>(row, 1), Load32(dst + 4)));
        Store32(dst + 8, KeyBlend4(Word<FlipX>(row, 2), Load32(dst + 8)));
        Store32(dst + 12, KeyBlend4(Word<FlipX>(row, 3), Load32(dst + 12)));
    }
};

// count pixels of each band row from tile column col: the pieces at a row's
// ends read only their own tile row and write only their own pixels, upright
// a word at a time where they can, mirrored one pixel at a time.
template <bool FlipX>
static inline void WordPiece(byte *dst, int pitch, const byte *src, int step, int rows, int col, int count,
                             uint32_t classes, int sourceRow, int rowStep)
{
    for (int k = 0; k < rows; ++k, src += step, dst += pitch, sourceRow += rowStep) {
        const uint32_t c = classes >> (2 * sourceRow);
        if (c & 1)
            continue;
        if (!FlipX) {
            KeyCopyRow(dst, src + col, count);
            continue;
        }
        const byte *s = src + 15 - col;
        if (c & 2) {
            for (int i = 0; i < count; ++i, --s) dst[i] = *s;
        }
        else {
            for (int i = 0; i < count; ++i, --s) {
                const byte p = *s;
                if (p)
                    dst[i] = p;
            }
        }
    }
}

#ifdef KESTAL_PIXEL_VECTORS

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

// A tile row is sixteen bytes, one vector.
typedef PixelVec16 TileRowVec;
typedef uint64_t TileRowWords __attribute__((vector_size(16)));

static inline uint64_t Load64(const byte *p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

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

// The sixteen pixels of a mirrored tile row whose right end is at p[15].
static inline TileRowVec LoadMirrored16(const byte *p) { return MakeRow(Load64(p), Load64(p + 8), true); }

struct VectorRows {
    template <bool FlipX>
    static inline TileRowVec Row(const byte *row)
    {
        return FlipX ? LoadMirrored16(row) : Load16(row);
    }

    template <bool FlipX>
    static inline void Copy(byte *dst, const byte *row)
    {
        const TileRowVec v = Row<FlipX>(row);
        memcpy(dst, &v, 16);
    }

    template <bool FlipX>
    static inline void Blend(byte *dst, const byte *row)
    {
        KeyBlend16(dst, Row<FlipX>(row));
    }
};
#endif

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

// The row classes of tile entry c, and the source row of the band's first
// row in it with the step to the next.
static inline uint32_t BandClasses(const TileBand &b, int c, int *sourceRow, int *rowStep)
{
    if (b.dirs[c] & FLIP_Y) {
        *sourceRow = 15 - b.tileY16;
        *rowStep = -1;
    }
    else {
        *sourceRow = b.tileY16;
        *rowStep = 1;
    }
    return tileRowClass[(b.gfxPos[c] >> 8) & (TILE_COUNT - 1)];
}

// The band rows of one tile column, each passed over, copied or keyed by its
// class.
template <class Rows, bool FlipX>
static inline void DrawTileRows(byte *dst, int pitch, const byte *src, int step, int rows, uint32_t classes,
                                int sourceRow, int rowStep)
{
    for (int k = 0; k < rows; ++k, src += step, dst += pitch, sourceRow += rowStep) {
        const uint32_t c = classes >> (2 * sourceRow);
        if (c & 1)
            continue;
        if (c & 2)
            Rows::template Copy<FlipX>(dst, src);
        else
            Rows::template Blend<FlipX>(dst, src);
    }
}

// Rows with no colour 0 in them, two to a loop turn: most of a game's
// ground and sky.
template <class Rows, bool FlipX>
static inline void CopyTileRows(byte *dst, int pitch, const byte *src, int step, int rows)
{
    int k = 0;
    for (; k + 2 <= rows; k += 2, src += 2 * step, dst += 2 * pitch) {
        Rows::template Copy<FlipX>(dst, src);
        Rows::template Copy<FlipX>(dst + pitch, src + step);
    }
    if (k < rows)
        Rows::template Copy<FlipX>(dst, src);
}

// A whole solid tile, four rows to a turn: one load and one store a row.
template <class Rows, bool FlipX, int Step>
static inline void CopyTileColumn16(byte *dst, ptrdiff_t pitch, const byte *src)
{
    for (int k = 0; k < 16; k += 4, dst += 4 * pitch, src += 4 * Step) {
        Rows::template Copy<FlipX>(dst, src);
        Rows::template Copy<FlipX>(dst + pitch, src + Step);
        Rows::template Copy<FlipX>(dst + 2 * pitch, src + 2 * Step);
        Rows::template Copy<FlipX>(dst + 3 * pitch, src + 3 * Step);
    }
}

// run whole tiles from chunk entry c on, every row of the band; returns the
// frame position after them on the band's first row. (The band's fields are
// read once into locals: the frame's bytes could be anything to the
// compiler, which would otherwise read them again after every store.)
template <class Rows>
static inline byte *DrawBandWholeTiles(byte *dst, const TileBand &b, int c, int run)
{
    const byte *const planes = b.planes;
    const byte *const dirs = b.dirs;
    const int *const gfxPos = b.gfxPos;
    const byte plane = b.plane;
    const int rows = b.rows, pitch = b.pitch, tileY16 = b.tileY16;
    byte *const end = dst + (run << 4);
    if (rows == 16) {
        // Whole tiles, the common case: a tile is all empty or all solid when
        // its classes are exactly those, whichever way up it is drawn.
        for (; dst != end; dst += 16, ++c) {
            if (planes[c] != plane)
                continue;
            const int pos = gfxPos[c];
            const uint32_t classes = tileRowClass[(pos >> 8) & (TILE_COUNT - 1)];
            if (classes == ROWS_EMPTY)
                continue;
            const byte *tile = tilesetGFXData + pos;
            const byte dir = dirs[c];
            if (classes == ROWS_SOLID) {
                switch (dir & (FLIP_X | FLIP_Y)) {
                    case FLIP_NO: CopyTileColumn16<Rows, false, 16>(dst, pitch, tile); break;
                    case FLIP_X: CopyTileColumn16<Rows, true, 16>(dst, pitch, tile); break;
                    case FLIP_Y: CopyTileColumn16<Rows, false, -16>(dst, pitch, tile + 240); break;
                    default: CopyTileColumn16<Rows, true, -16>(dst, pitch, tile + 240); break;
                }
                continue;
            }
            const bool flipY = (dir & FLIP_Y) != 0;
            const byte *src = flipY ? tile + 240 : tile;
            if (dir & FLIP_X)
                DrawTileRows<Rows, true>(dst, pitch, src, flipY ? -16 : 16, 16, classes, flipY ? 15 : 0, flipY ? -1 : 1);
            else
                DrawTileRows<Rows, false>(dst, pitch, src, flipY ? -16 : 16, 16, classes, flipY ? 15 : 0,
                                          flipY ? -1 : 1);
        }
        return end;
    }
    // The class bits of the band's rows, upright and upside down.
    const uint32_t uprightBits = RowBits(tileY16, rows);
    const uint32_t flippedBits = RowBits(16 - tileY16 - rows, rows);
    for (; dst != end; dst += 16, ++c) {
        if (planes[c] != plane)
            continue;
        const byte dir = dirs[c];
        const int pos = gfxPos[c];
        const uint32_t classes = tileRowClass[(pos >> 8) & (TILE_COUNT - 1)];
        const bool flipY = (dir & FLIP_Y) != 0;
        const uint32_t bits = flipY ? flippedBits : uprightBits;
        if ((classes & bits & ROWS_EMPTY) == (bits & ROWS_EMPTY))
            continue;
        const int step = flipY ? -16 : 16;
        const byte *src = tilesetGFXData + pos + ((flipY ? 15 - tileY16 : tileY16) << 4);
        if ((classes & bits & ROWS_SOLID) == (bits & ROWS_SOLID)) {
            if (dir & FLIP_X)
                CopyTileRows<Rows, true>(dst, pitch, src, step, rows);
            else
                CopyTileRows<Rows, false>(dst, pitch, src, step, rows);
            continue;
        }
        const int sourceRow = flipY ? 15 - tileY16 : tileY16;
        const int rowStep = flipY ? -1 : 1;
        if (dir & FLIP_X)
            DrawTileRows<Rows, true>(dst, pitch, src, step, rows, classes, sourceRow, rowStep);
        else
            DrawTileRows<Rows, false>(dst, pitch, src, step, rows, classes, sourceRow, rowStep);
    }
    return end;
}

// count pixels from tile column col on every row of the band.
template <class Rows>
static inline void DrawBandPiece(byte *dst, const TileBand &b, int c, int col, int count);

template <>
inline void DrawBandPiece<WordRows>(byte *dst, const TileBand &b, int c, int col, int count)
{
    if (b.planes[c] != b.plane)
        return;
    int step, sourceRow, rowStep;
    const byte *src = BandSource(b, c, &step);
    const uint32_t classes = BandClasses(b, c, &sourceRow, &rowStep);
    const uint32_t empty = RowBits(rowStep > 0 ? sourceRow : sourceRow - b.rows + 1, b.rows) & ROWS_EMPTY;
    if ((classes & empty) == empty)
        return;
    if (b.dirs[c] & FLIP_X)
        WordPiece<true>(dst, b.pitch, src, step, b.rows, col, count, classes, sourceRow, rowStep);
    else
        WordPiece<false>(dst, b.pitch, src, step, b.rows, col, count, classes, sourceRow, rowStep);
}

#ifdef KESTAL_PIXEL_VECTORS
// Rows are read sixteen bytes from where the piece starts, which may reach
// into the tile's next row or the next tile (the lanes past the piece are cut
// off), except where that would leave the tile sheet; there, and on the
// frame's last sixteen bytes, the careful copies above serve.
template <>
inline void DrawBandPiece<VectorRows>(byte *dst, const TileBand &b, int c, int col, int count)
{
    if (b.planes[c] != b.plane)
        return;
    const bool flipX = (b.dirs[c] & FLIP_X) != 0;
    int step, sourceRow, rowStep;
    const byte *src = BandSource(b, c, &step);
    const uint32_t classes = BandClasses(b, c, &sourceRow, &rowStep);
    // The band's fields in locals: the compiler cannot tell the frame's bytes
    // from them.
    const int rows = b.rows, pitch = b.pitch;
    const uint32_t empty = RowBits(rowStep > 0 ? sourceRow : sourceRow - rows + 1, rows) & ROWS_EMPTY;
    if ((classes & empty) == empty)
        return;
    const TileRowVec *lanes = LaneMasks();
    const TileRowVec mask = lanes[count];
    // Offset of the sixteen bytes read from each row of the tile.
    const int from = flipX ? -col : col;
    const ptrdiff_t first = (src - tilesetGFXData) + from;
    const ptrdiff_t last = first + (ptrdiff_t)(rows - 1) * step;
    // Rows whose sixteen bytes end inside the frame: all but the frame's last
    // row, at its width.
    const ptrdiff_t room = b.frameEnd - dst - 16;
    int fast = room < 0 ? 0 : (room / pitch + 1 < rows ? (int)(room / pitch + 1) : rows);
    if ((first < last ? first : last) < 0 || (first < last ? last : first) + 16 > TILESET_SIZE)
        fast = 0;
    int k = 0;
    if (flipX) {
        for (; k < fast; ++k, src += step, dst += pitch, sourceRow += rowStep)
            if (!((classes >> (2 * sourceRow)) & 1))
                KeyBlend16(dst, LoadMirrored16(src + from) & mask);
    }
    else {
        for (; k < fast; ++k, src += step, dst += pitch, sourceRow += rowStep)
            if (!((classes >> (2 * sourceRow)) & 1))
                KeyBlend16(dst, Load16(src + from) & mask);
    }
    for (; k < rows; ++k, src += step, dst += pitch) {
        if (b.frameEnd - dst >= 16)
            CopyPiece(dst, src, col, count, flipX, lanes);
        else
            CopyTileRow(dst, src, col, count, flipX);
    }
}
#endif

// Draws the band's rows, which all start at layer column x.
template <class Rows>
static void DrawBand(byte *dst, const TileBand &b, const ushort *tiles, int w, int chunkY, int tileRow, int x)
{
    int chunkX = x >> 7;
    int tileCol = (x >> 4) & 7;
    const int tileX16 = x & 15;
    const int rowBase = chunkY << 8;
    const int rowOffset = tileRow << 3;
    int chunkBase = ((tiles[rowBase + chunkX] & CHUNK_MASK) << 6) + rowOffset;

    int left = b.pitch;
    const int count = 16 - tileX16;
    DrawBandPiece<Rows>(dst, b, chunkBase + tileCol, tileX16, count);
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
            DrawBandPiece<Rows>(dst, b, c, 0, left);
            break;
        }
        dst = DrawBandWholeTiles<Rows>(dst, b, c, run);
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

template <class Rows>
static void DrawHLine(int layerID)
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
    // Rows above the water line take their deformation from one table and
    // cursor, the rest from the other; each cursor moves on a row at a time.
    const int split = waterDrawPos < 0 ? 0 : (waterDrawPos > SCREEN_YSIZE ? SCREEN_YSIZE : waterDrawPos);
    const byte *const lineScroll = layer.lineScroll;
    const int *const linePos = hParallax.linePos;
    const byte *const deformed = hParallax.deform;
    const ushort *const tiles = layer.tiles;
    // The layer column screen row r starts at, r reading lineScroll[index].
    auto lineX = [&](int r, int index) {
        const int e = lineScroll[index];
        int x = linePos[e];
        if (deformed[e])
            x = WrapAdd(x, r < split ? deform[cursor + r] : deformW[cursorW + r - split]);
        if (x < 0)
            x += layerW;
        else if (x >= layerW)
            x -= layerW;
        // A camera far outside the layer needs more than one wrap.
        if ((unsigned)x >= (unsigned)layerW)
            x = Wrap(x, layerW);
        return x;
    };

    // A layer tile row at a time, cut into bands where the rows' position
    // changes. Rows that name one parallax entry, not deformed, share its
    // position, which is the common case: the entries change every few dozen
    // lines, or never.
    for (int row = 0; row < SCREEN_YSIZE;) {
        const int rows = 16 - tileY16 < SCREEN_YSIZE - row ? 16 - tileY16 : SCREEN_YSIZE - row;
        const byte entry = lineScroll[scrollIndex];
        int same = 1;
        if (!deformed[entry])
            while (same < rows && lineScroll[scrollIndex + same] == entry) ++same;
        int first = 0;
        int firstX = lineX(row, scrollIndex);
        for (int k = same; k < rows; ++k) {
            const int x = lineX(row + k, scrollIndex + k);
            if (x == firstX)
                continue;
            band.tileY16 = tileY16 + first;
            band.rows = k - first;
            DrawBand<Rows>(frame + (row + first) * screenW, band, tiles, w, chunkY, tileRow, firstX);
            first = k;
            firstX = x;
        }
        band.tileY16 = tileY16 + first;
        band.rows = rows - first;
        DrawBand<Rows>(frame + (row + first) * screenW, band, tiles, w, chunkY, tileRow, firstX);
        row += rows;
        scrollIndex += rows;
        tileY16 = 0;
        if (++tileRow == 8) {
            tileRow = 0;
            if (++chunkY == h) {
                chunkY = 0;
                scrollIndex -= layerH;
            }
        }
    }
}

void DrawHLineScrollLayer(int layerID)
{
#ifdef KESTAL_PIXEL_VECTORS
    if (!drawWordsOnly) {
        DrawHLine<VectorRows>(layerID);
        return;
    }
#endif
    DrawHLine<WordRows>(layerID);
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
