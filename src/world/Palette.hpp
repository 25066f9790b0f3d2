#ifndef KESTAL_PALETTE_HPP
#define KESTAL_PALETTE_HPP

// The palettes: 256 entries in 8-, 16- and 32-bit form, their water (W),
// fade (F) and water-fade (WF) sets, the blend and tint tables.

#include <stdint.h>

#include "formats/PaletteFile.hpp"

typedef uint8_t byte;
typedef uint16_t ushort;
typedef uint32_t uint;

struct Colour {
    byte r;
    byte g;
    byte b;
    byte a;
};

#define PALETTE_SIZE kPaletteEntries

extern Colour palette8[PALETTE_SIZE];
extern ushort palette16[PALETTE_SIZE];
extern uint palette32[PALETTE_SIZE];
extern Colour palette8W[PALETTE_SIZE];
extern ushort palette16W[PALETTE_SIZE];
extern uint palette32W[PALETTE_SIZE];
extern Colour palette8F[PALETTE_SIZE];
extern ushort palette16F[PALETTE_SIZE];
extern uint palette32F[PALETTE_SIZE];
extern Colour palette8WF[PALETTE_SIZE];
extern ushort palette16WF[PALETTE_SIZE];
extern uint palette32WF[PALETTE_SIZE];

extern int fadeMode;
extern int waterDrawPos;

extern byte blendLookupTable[0x10000];
extern byte tintTable0[0x100];
extern byte tintTable1[0x100];
extern byte tintTable2[0x100];
extern byte tintTable3[0x100];

inline ushort PackRGB565(byte r, byte g, byte b) { return (ushort)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }
inline uint PackRGB888(byte r, byte g, byte b) { return 0xFF000000u | ((uint)r << 16) | ((uint)g << 8) | b; }

void SetPaletteEntry(byte index, byte r, byte g, byte b);

void LoadPalette(const char *filePath, int startIndex, int endIndex);
void SetFade(byte r, byte g, byte b, ushort a, int start, int end);
void RotatePalette(byte startIndex, byte endIndex, bool right);
void SetBlendTable(ushort alpha, byte type, byte a3, byte a4);
void SetTintTable(short alpha, short a2, byte type, byte a4, byte a5, byte tableID);

#endif
