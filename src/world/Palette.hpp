#ifndef KESTAL_PALETTE_HPP
#define KESTAL_PALETTE_HPP

// The palettes: 256 entries in 8-, 16- and 32-bit form, their water (W),
// fade (F) and water-fade (WF) sets, the blend and tint tables.
//
// Four sets of 256 entries, each kept in three forms at once. The name is
// palette, the form, then the set:
//   form  8   Colour records, 8 bits per component (r, g, b; a is never
//             used): what fades, blends and tints compute from;
//         16  RGB565 (PackRGB565): what the console's screen shows;
//         32  0xFFRRGGBB (PackRGB888), for the 32-bit colour modes.
//   set   (none)  the normal colours;
//         W       the colours of rows at and below the water line;
//         F       the normal set faded, used while fadeMode is set;
//         WF      the water set faded, likewise.
// The three forms of a set always hold the same colours: every write goes
// through SetPaletteEntry (or writes all three), never into one form alone.
//
// Who writes which:
// - the normal set: SetPaletteEntry, called by LoadPalette (the master
//   palette, all 256 entries, when a stage from a new folder loads and when
//   the system menu starts; scripts load others), by the stage loaders
//   (entries 96-127 from the stage's configuration, 128-255 from its tile
//   sheet) and by video frames (0-127); RotatePalette moves its entries.
// - the F and WF sets: only SetFade, from the normal and the water set, for
//   the entries in its range; entries outside it keep older fades.
// - the W set: nothing. It stays zero, so rows below the water line are
//   black unless a fade mixes its colour in; the water line normally lies
//   below the stage.
//
// When which set is shown: FlipScreen takes rows above waterDrawPos from the
// normal set and the rows from it down from the water set, or the F and WF
// sets instead while fadeMode is set; colour mode 1 (the console's) uses
// the 16-bit forms, 0 the 8-bit ones, 2 the 32-bit ones. The stage frame
// sets waterDrawPos from the water level and the camera each frame (240:
// no water rows). SetFade sets fadeMode to 1 and every stage frame counts it
// down, so a fade lasts one frame: a script that wants a lasting one calls
// SetFade every frame. A stage load and the system menu clear it.
//
// The blend and tint tables are made from palette8 at the moment of the
// call; later palette changes leave them as they were.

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
