/*
 * Holds the sprite sheet slots, the one pixel pool they share with its fill position, and the GIF
 * decoder's state. ClearGraphicsData resets the slots and the fill position together.
 */
#include "gfx/Sprite.hpp"

#include <string.h>

#include "3ds/3ds_func.hpp"
#include "data/Reader.hpp"

GFXSurface gfxSurface[SURFACE_MAX];
byte graphicData[GFXDATA_MAX];
int gfxDataPosition = 0;

GifDecoder gifDecoder;
// Entry n keeps the lowest n bits, (1 << n) - 1: a 9-bit code is masked with codeMasks[9], 511.
// The last entry, 4095, serves 12 bits.
const int codeMasks[13] = { 0, 1, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095 };

// in progress
int AddGraphicsFile(const char *filePath) { (void)filePath; return 0; }
void RemoveGraphicsFile(const char *filePath, int sheetID) { (void)filePath; (void)sheetID; }
void ClearGraphicsData()
{
    // An empty name is what marks a slot as free; sizes, positions and pixels stay behind until
    // overwritten.
    for (int i = 0; i < SURFACE_MAX; ++i) gfxSurface[i].fileName[0] = 0;
    gfxDataPosition = 0;
}
int LoadGIFFile(const char *filePath, byte sheetID) { (void)filePath; (void)sheetID; return 0; }
int LoadBMPFile(const char *filePath, byte sheetID) { (void)filePath; (void)sheetID; return 0; }
int LoadGFXFile(const char *filePath, byte sheetID) { (void)filePath; (void)sheetID; return 0; }
int LoadKZVFile(const char *filePath, byte sheetID) { (void)filePath; (void)sheetID; return 0; }
void ReadGifPictureData(int width, int height, bool interlaced, byte *gfxData, int offset) { (void)width; (void)height; (void)interlaced; (void)gfxData; (void)offset; }
void InitGifDecoder() {}
int ReadGifCode() { return 0; }
void ReadGifLine(byte *line, int length, int offset) { (void)line; (void)length; (void)offset; }
