// The palettes: entries in three colour forms, the water and fade sets,
// loading a palette file, fades, rotation, blend and tint tables (the sets,
// their suffixes and who writes which: Palette.hpp).
#include "world/Palette.hpp"

#include <string.h>

#include "data/Reader.hpp"
#include "formats/Screen.hpp"

// Holds the colour sets and computes everything derived from them. Colours enter the normal set
// through SetPaletteEntry, and RotatePalette shifts them within it. SetFade mixes the normal and
// water sets towards one colour and stores the results apart, so its sources stay intact and
// repeated fades do not add up. The blend and tint tables turn colours into brightness and then
// into palette indices, so they have to be built after the palette they should reflect.
Colour palette8[PALETTE_SIZE];
ushort palette16[PALETTE_SIZE];
uint palette32[PALETTE_SIZE];
Colour palette8W[PALETTE_SIZE];
ushort palette16W[PALETTE_SIZE];
uint palette32W[PALETTE_SIZE];
Colour palette8F[PALETTE_SIZE];
ushort palette16F[PALETTE_SIZE];
uint palette32F[PALETTE_SIZE];
Colour palette8WF[PALETTE_SIZE];
ushort palette16WF[PALETTE_SIZE];
uint palette32WF[PALETTE_SIZE];

int fadeMode = 0;
// Starts at the bottom of the screen, which leaves no water rows until DrawStageGFX computes the
// line.
int waterDrawPos = SCREEN_YSIZE;

// One result for each pair of palette indices, found at first * 256 + second.
byte blendLookupTable[0x10000];
byte tintTable0[0x100];
byte tintTable1[0x100];
byte tintTable2[0x100];
byte tintTable3[0x100];

// Writes all three forms together to keep them equal; the record's a is left alone. For (255, 128,
// 8) the 16-bit form is 0xFC01 and the 32-bit form 0xFFFF8008.
void SetPaletteEntry(byte index, byte r, byte g, byte b)
{
    palette8[index].r = r;
    palette8[index].g = g;
    palette8[index].b = b;
    palette16[index] = PackRGB565(r, g, b);
    palette32[index] = PackRGB888(r, g, b);
}

// The end index is exclusive, and the file is read at the same index as the palette: a range of 16
// to 32 fills entries 16-31 from the file's colours 16-31. If the file can't be opened, the
// palette stays as it was.
void LoadPalette(const char *filePath, int startIndex, int endIndex)
{
    FileInfo info;
    if (!LoadFile(filePath, &info))
        return;
    // Entries exist only for 0..255; a wider range from a script stops there.
    if (startIndex < 0)
        startIndex = 0;
    // A start of 256 leaves the loop empty and keeps the file position within 256 colours.
    if (startIndex > PALETTE_SIZE)
        startIndex = PALETTE_SIZE;
    if (endIndex > PALETTE_SIZE)
        endIndex = PALETTE_SIZE;
    SetFilePosition(kColourBytes * startIndex);
    for (int i = startIndex; i < endIndex; ++i) {
        // Past the file's end the reader may leave the bytes untouched.
        byte rgb[kColourBytes] = { 0, 0, 0 };
        FileRead(rgb, kColourBytes);
        SetPaletteEntry((byte)i, rgb[0], rgb[1], rgb[2]);
    }
    CloseFile();
}

// Needs a at 255 or less; the sum is then at most 65025 and fits 16 bits. Dividing by 256 rather
// than 255 rounds down: 200 faded halfway to 0 (a = 128) gives 25400 >> 8 = 99, and a full fade to
// 255 gives 254.
static inline byte FadeComponent(byte c, byte target, ushort a) { return (byte)((ushort)(c * (255 - a) + target * a) >> 8); }

void SetFade(byte r, byte g, byte b, ushort a, int start, int end)
{
    fadeMode = 1;
    if (a >= 255)
        a = 255;
    // The end index is inclusive here, unlike in LoadPalette: 255 becomes 256, so the last entry
    // is faded too. Larger values are stopped by the loop's own limit.
    if (end <= 255)
        ++end;
    if (start < 0)
        start = 0;
    for (int i = start; i < end && i < PALETTE_SIZE; ++i) {
        byte fr = FadeComponent(palette8[i].r, r, a);
        byte fg = FadeComponent(palette8[i].g, g, a);
        byte fb = FadeComponent(palette8[i].b, b, a);
        palette8F[i].r = fr;
        palette8F[i].g = fg;
        palette8F[i].b = fb;
        palette16F[i] = PackRGB565(fr, fg, fb);
        palette32F[i] = PackRGB888(fr, fg, fb);

        byte wr = FadeComponent(palette8W[i].r, r, a);
        byte wg = FadeComponent(palette8W[i].g, g, a);
        byte wb = FadeComponent(palette8W[i].b, b, a);
        palette8WF[i].r = wr;
        palette8WF[i].g = wg;
        palette8WF[i].b = wb;
        palette16WF[i] = PackRGB565(wr, wg, wb);
        palette32WF[i] = PackRGB888(wr, wg, wb);
    }
}

// Both ends belong to the range, and startIndex should not exceed endIndex. Rotating A B C D right
// gives D A B C, left gives B C D A. The water and fade sets do not move.
void RotatePalette(byte startIndex, byte endIndex, bool right)
{
    if (right) {
        Colour c8 = palette8[endIndex];
        ushort c16 = palette16[endIndex];
        uint c32 = palette32[endIndex];
        // Runs downwards so each entry is copied before it is overwritten; the left rotation runs
        // upwards for the same reason.
        for (int i = endIndex; i > startIndex; --i) {
            palette8[i] = palette8[i - 1];
            palette16[i] = palette16[i - 1];
            palette32[i] = palette32[i - 1];
        }
        palette8[startIndex] = c8;
        palette16[startIndex] = c16;
        palette32[startIndex] = c32;
    }
    else {
        Colour c8 = palette8[startIndex];
        ushort c16 = palette16[startIndex];
        uint c32 = palette32[startIndex];
        for (int i = startIndex; i < endIndex; ++i) {
            palette8[i] = palette8[i + 1];
            palette16[i] = palette16[i + 1];
            palette32[i] = palette32[i + 1];
        }
        palette8[endIndex] = c8;
        palette16[endIndex] = c16;
        palette32[endIndex] = c32;
    }
}

void SetBlendTable(ushort alpha, byte type, byte a3, byte a4)
{
    if (type == 0) {
        memset(blendLookupTable, 0, sizeof(blendLookupTable));
        return;
    }
    // Types other than 0 and 1 leave the table as it was.
    if (type != 1)
        return;
    int lum[PALETTE_SIZE];
    for (int k = 0; k < PALETTE_SIZE; ++k) lum[k] = (palette8[k].r + palette8[k].g + palette8[k].b) / 3;
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        for (int j = 0; j < PALETTE_SIZE; ++j) {
            // Weights the row's brightness by 255 - alpha and the column's by alpha, then scales
            // the mix to an offset from a4. With brightness 100 and 200, alpha 128, a3 16 and a4
            // 160: 38300 >> 8 = 149, 16 * 149 >> 8 = 9, so the index is 169.
            uint mix = ((uint)(lum[i] * (255 - alpha) + lum[j] * alpha) & 0xFFFF) >> 8;
            blendLookupTable[i * 256 + j] = (byte)(a4 + ((a3 * mix) >> 8));
        }
    }
}

void SetTintTable(short alpha, short a2, byte type, byte a4, byte a5, byte tableID)
{
    byte *table = nullptr;
    switch (tableID) {
        case 0: table = tintTable0; break;
        case 1: table = tintTable1; break;
        case 2: table = tintTable2; break;
        case 3: table = tintTable3; break;
        default: return;
    }
    // Checked before anything is written, so an unknown type leaves the chosen table unchanged and
    // the default case below can only mean type 3.
    if (type > 3)
        return;
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        int v = 0;
        switch (type) {
            case 0: v = (palette8[i].r + palette8[i].g + palette8[i].b) / 3; break;
            case 1: v = palette8[i].r; break;
            case 2: v = palette8[i].g; break;
            default: v = palette8[i].b; break;
        }
        // Mixes the entry's value with the constant a2, then scales as SetBlendTable does. A value
        // of 120 with alpha 0, a4 16 and a5 32 gives 119, then 7, then index 39.
        uint mix = ((uint)(alpha * a2 + v * (255 - alpha)) & 0xFFFF) >> 8;
        table[i] = (byte)(a5 + ((a4 * mix) >> 8));
    }
}
