#ifndef KESTAL_SPRITESHEETS_HPP
#define KESTAL_SPRITESHEETS_HPP

// The sprite sheet store and the image loaders that fill its slots.

#include <stdint.h>

typedef uint8_t byte;
typedef uint32_t uint;

#define SURFACE_MAX 24
#define GFXDATA_MAX (0x400000)

struct GFXSurface {
    char fileName[64];
    int height;
    int width;
    int dataPosition;
};

extern GFXSurface gfxSurface[SURFACE_MAX];
extern byte graphicData[GFXDATA_MAX];
extern int gfxDataPosition;

#define LZ_MAX_CODE 4095
#define LZ_BITS 12
// This and NO_SUCH_CODE lie above LZ_MAX_CODE, so no 12-bit code read from a picture can equal
// them.
#define FIRST_CODE 4097
#define NO_SUCH_CODE 4098
#define LOADING_IMAGE 0
#define LOAD_COMPLETE 1

struct GifDecoder {
    int depth;
    int clearCode;
    int eofCode;
    int runningCode;
    int runningBits;
    int prevCode;
    int currentCode;
    int maxCodePlusOne;
    int stackPtr;
    int shiftState;
    int fileState;
    int position;
    int bufferSize;
    uint shiftData;
    uint pixelCount;
    byte buffer[256];
    byte stack[4096];
    byte suffix[4096];
    uint prefix[4096];
};

extern GifDecoder gifDecoder;
// Thirteen entries, so a code width of 0 to LZ_BITS can index it.
extern const int codeMasks[13];

int AddGraphicsFile(const char *filePath);
// Loads the sheet file at filePath into slot sheetID by the loader its
// extension's last letter names (.gif, .bmp, .kzv, .gfx); others load nothing.
void LoadSheetFile(const char *filePath, byte sheetID);
void RemoveGraphicsFile(const char *filePath, int sheetID);
void ClearGraphicsData();

int LoadGIFFile(const char *filePath, byte sheetID);
int LoadBMPFile(const char *filePath, byte sheetID);
int LoadGFXFile(const char *filePath, byte sheetID);
int LoadKZVFile(const char *filePath, byte sheetID);

// A GIF read from its screen's flags to its picture, for the sheet loader and
// the stage's tile loader. The entries of the colour table a screen's or an
// image's flags byte announces; 0 when it announces none.
int GifTableEntries(byte flags);
// From just after the global colour table: passes over each extension by its
// blocks (any other byte alone, as damage) up to the image separator, reads
// the image's frame and flags and skips its local colour table. False, with
// the cursor at the end, when the file ends before a separator; false too
// when none comes within kGifHeaderWalkMax bytes, so that no file of any
// size is walked through looking for one.
bool ReadGifImageHeader(bool *interlaced);
// Real files keep their extensions to a few kilobytes.
constexpr long long kGifHeaderWalkMax = 1 << 20;

void ReadGifPictureData(int width, int height, bool interlaced, byte *gfxData, int offset);
void InitGifDecoder();
void ReadGifLine(byte *line, int length, int offset);

#endif
