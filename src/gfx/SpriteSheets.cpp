// The 24-slot sprite sheet store in its 4 MiB pixel pool (adding, removing,
// compacting) and the image loaders that fill a slot: GIF with its LZW
// decoder, BMP, GFX and KZV. Drawing sheets is the renderer's (render/Sprites).
#include "gfx/SpriteSheets.hpp"

#include <string.h>

#include "3ds/3ds_func.hpp"
#include "data/Reader.hpp"
#include "gfx/Video.hpp"

GFXSurface gfxSurface[SURFACE_MAX];
byte graphicData[GFXDATA_MAX];
int gfxDataPosition = 0;

GifDecoder gifDecoder;
const int codeMasks[13] = { 0, 1, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095 };

// ---------------------------------------------------------------------------
// Sheet table

static byte ReadByte()
{
    byte b = 0;
    FileRead(&b, 1);
    return b;
}

static int ReadU16LE()
{
    byte b[2] = { 0, 0 };
    FileRead(b, 2);
    return b[0] | (b[1] << 8);
}

static int ReadU16BE()
{
    byte b[2] = { 0, 0 };
    FileRead(b, 2);
    return (b[0] << 8) | b[1];
}

static int ReadS32LE()
{
    byte b[4] = { 0, 0, 0, 0 };
    FileRead(b, 4);
    return (int)((uint)b[0] | ((uint)b[1] << 8) | ((uint)b[2] << 16) | ((uint)b[3] << 24));
}

// Reserves the next width x height bytes of the pool for the sheet. Returns
// false when the pool ran out; placement then starts again from the bottom.
static bool PlaceSheet(GFXSurface *surface, const char *warning)
{
    surface->dataPosition = gfxDataPosition;
    long long end = (long long)gfxDataPosition + (long long)surface->width * surface->height;
    if (end >= GFXDATA_MAX) {
        gfxDataPosition = 0;
        printLog("%s", warning);
        return false;
    }
    gfxDataPosition = (int)end;
    return true;
}

// Bytes a sheet starting at the next free offset may write without leaving the
// pool.
static long long PoolRoom() { return (long long)GFXDATA_MAX - gfxDataPosition; }

int AddGraphicsFile(const char *filePath)
{
    char sheetPath[0x100];
    StrCopy(sheetPath, "Data/Sprites/");
    StrCopyCut(sheetPath + 13, filePath, (int)sizeof(sheetPath) - 13);
    // Names are kept cut to the slot's field, so compare against the same cut.
    char storedName[sizeof(gfxSurface[0].fileName)];
    StrCopyCut(storedName, sheetPath, (int)sizeof(storedName));

    int sheetID = 0;
    for (; sheetID < SURFACE_MAX; ++sheetID) {
        if (!gfxSurface[sheetID].fileName[0])
            break;
        if (StrComp(gfxSurface[sheetID].fileName, storedName))
            return sheetID;
    }
    if (sheetID >= SURFACE_MAX)
        return 0;

    int len = StrLength(sheetPath);
    char last = len > 0 ? sheetPath[len - 1] : 0;
    switch (last) {
        case 'f': LoadGIFFile(sheetPath, (byte)sheetID); break;
        case 'p': LoadBMPFile(sheetPath, (byte)sheetID); break;
        case 'v': LoadKZVFile(sheetPath, (byte)sheetID); break;
        case 'x': LoadGFXFile(sheetPath, (byte)sheetID); break;
        default: break;
    }
    return sheetID;
}

void RemoveGraphicsFile(const char *filePath, int sheetID)
{
    if (sheetID < 0) {
        for (int i = 0; i < SURFACE_MAX; ++i) {
            if (gfxSurface[i].fileName[0] && StrComp(gfxSurface[i].fileName, filePath))
                sheetID = i;
        }
        if (sheetID < 0)
            return;
    }
    if (sheetID >= SURFACE_MAX)
        return;
    GFXSurface *surface = &gfxSurface[sheetID];
    if (!surface->fileName[0])
        return;

    surface->fileName[0] = 0;
    long long size = (long long)surface->width * surface->height;
    long long start = surface->dataPosition;
    if (size <= 0)
        return;
    // A sheet that never found room in the pool may reach past its end or
    // start below it; only the part inside the pool is moved.
    long long from = start + size;
    if (start >= 0 && start < GFXDATA_MAX && from < GFXDATA_MAX)
        memmove(graphicData + start, graphicData + from, (size_t)(GFXDATA_MAX - from));

    long long next = (long long)gfxDataPosition - size;
    if (next < 0) {
        printLog("RemoveGraphicsFile: sheet %d larger than the pool in use", sheetID);
        next = 0;
    }
    gfxDataPosition = (int)next;
    for (int i = 0; i < SURFACE_MAX; ++i) {
        if (gfxSurface[i].dataPosition > start)
            gfxSurface[i].dataPosition = (int)((long long)gfxSurface[i].dataPosition - size);
    }
}

void ClearGraphicsData()
{
    for (int i = 0; i < SURFACE_MAX; ++i) gfxSurface[i].fileName[0] = 0;
    gfxDataPosition = 0;
}

// ---------------------------------------------------------------------------
// Loaders

// Opens a sheet file for slot sheetID and names the slot after it; null
// when the slot does not exist or the file cannot be opened.
static GFXSurface *OpenSheetFile(const char *filePath, byte sheetID)
{
    if (sheetID >= SURFACE_MAX)
        return nullptr;
    FileInfo info;
    if (!LoadFile(filePath, &info))
        return nullptr;
    GFXSurface *surface = &gfxSurface[sheetID];
    StrCopyCut(surface->fileName, filePath, (int)sizeof(surface->fileName));
    return surface;
}

int LoadGIFFile(const char *filePath, byte sheetID)
{
    GFXSurface *surface = OpenSheetFile(filePath, sheetID);
    if (!surface)
        return 0;

    SetFilePosition(6);
    surface->width = ReadU16LE();
    surface->height = ReadU16LE();

    byte flags = ReadByte();
    int colourCount = 1 << ((flags & 7) + 1);
    ReadByte(); // background index
    ReadByte(); // aspect
    SetFilePosition((int)GetFilePosition() + colourCount * 3);

    // Extensions are passed over byte by byte up to the image separator.
    while (!ReachedEndOfFile() && ReadByte() != ',') {
    }

    ReadU16LE();
    ReadU16LE();
    ReadU16LE();
    ReadU16LE();
    byte imageFlags = ReadByte();
    bool interlaced = (imageFlags & 0x40) != 0;
    if (imageFlags & 0x80)
        SetFilePosition((int)GetFilePosition() + 128 * 3);

    if (PlaceSheet(surface, "WARNING: Exceeded max gfx surface size!"))
        ReadGifPictureData(surface->width, surface->height, interlaced, graphicData, surface->dataPosition);

    CloseFile();
    return 1;
}

int LoadBMPFile(const char *filePath, byte sheetID)
{
    if (sheetID >= SURFACE_MAX)
        return 0;
    FileInfo info;
    if (!LoadFile(filePath, &info))
        return 0;

    SetFilePosition(18);
    int width = ReadS32LE();
    int height = ReadS32LE();
    long long size = (long long)width * height;
    // The pixels are the file's last width x height bytes; sizes that cannot be
    // taken from the file would read before its start.
    if (width < 0 || height < 0 || size > info.fileSize) {
        printLog("BMP '%s': size %dx%d does not fit the file", filePath, width, height);
        CloseFile();
        return 0;
    }

    GFXSurface *surface = &gfxSurface[sheetID];
    StrCopyCut(surface->fileName, filePath, (int)sizeof(surface->fileName));
    surface->width = width;
    surface->height = height;

    int dataStart = info.fileSize - (int)size;
    // Rows come bottom-up, so the file's first rows are the sheet's last; only
    // rows that lie inside the pool are written.
    if (width > 0 && height > 0) {
        long long fitRows = PoolRoom() / width;
        int row = fitRows >= height ? 0 : height - (int)fitRows;
        if (row < height) {
            SetFilePosition(dataStart + row * width);
            byte *base = graphicData + gfxDataPosition;
            for (; row < height; ++row) FileRead(base + (long long)(height - 1 - row) * width, width);
        }
    }

    PlaceSheet(surface, "WARNING: Exceeded max gfx size!");
    CloseFile();
    return 1;
}

int LoadGFXFile(const char *filePath, byte sheetID)
{
    GFXSurface *surface = OpenSheetFile(filePath, sheetID);
    if (!surface)
        return 0;
    surface->width = ReadU16BE();
    surface->height = ReadU16BE();
    SetFilePosition(4 + 255 * 3);

    // Pixels go no further than the sheet, and no further than the pool.
    long long limit = (long long)surface->width * surface->height;
    if (limit > PoolRoom())
        limit = PoolRoom();
    byte *out = graphicData + gfxDataPosition;
    long long written = 0;
    bool cut = false;
    bool ended = false;
    while (!ReachedEndOfFile()) {
        byte b = ReadByte();
        if (b != 0xFF) {
            if (written < limit)
                out[written++] = b;
            else
                cut = true;
            continue;
        }
        byte value = ReadByte();
        if (value == 0xFF) {
            ended = true;
            break;
        }
        int count = ReadByte();
        for (int i = 0; i < count; ++i) {
            if (written < limit)
                out[written++] = value;
            else
                cut = true;
        }
    }
    if (cut)
        printLog("GFX '%s': pixel stream longer than the sheet, cut", filePath);
    // The file ended before the stream did: it is shorter than it says.
    if (!ended && written < limit)
        readPastEnd = true;

    PlaceSheet(surface, "WARNING: Exceeded max gfx size!");
    CloseFile();
    return 1;
}

int LoadKZVFile(const char *filePath, byte sheetID)
{
    GFXSurface *surface = OpenSheetFile(filePath, sheetID);
    if (!surface)
        return 0;
    videoSurface = sheetID;
    currentVideoFrame = 0;
    videoFrameCount = ReadU16LE();
    videoWidth = ReadU16LE();
    videoHeight = ReadU16LE();
    surface->width = videoWidth;
    surface->height = videoHeight;
    videoFilePos = (int)GetFilePosition();
    videoPlaying = true;
    PlaceSheet(surface, "WARNING: Exceeded max gfx size!");
    // The file stays open: the frames are read from it during playback.
    return 1;
}

// ---------------------------------------------------------------------------
// LZW decoder

void InitGifDecoder()
{
    GifDecoder &d = gifDecoder;
    d.depth = ReadByte();
    d.clearCode = 1 << (d.depth & 31);
    d.eofCode = d.clearCode + 1;
    d.runningCode = d.eofCode + 1;
    d.runningBits = d.depth + 1;
    d.maxCodePlusOne = 1 << (d.runningBits & 31);
    d.stackPtr = 0;
    d.prevCode = NO_SUCH_CODE;
    d.shiftState = 0;
    d.shiftData = 0;
    d.fileState = LOADING_IMAGE;
    d.position = 0;
    d.bufferSize = 0;
    d.buffer[0] = 0;
    d.pixelCount = 0;
    for (int i = 0; i <= LZ_MAX_CODE; ++i) d.prefix[i] = NO_SUCH_CODE;
}

// The decoder's hot fields live in locals while a line is decoded: the line is
// written through a byte pointer, which would otherwise force every field to
// be reloaded after each pixel.
struct GifCodeReader {
    uint shiftData;
    int shiftState;
    int runningCode;
    int runningBits;
    int maxCodePlusOne;
    int position;
    int bufferSize;
    int fileState;

    void Load(const GifDecoder &d)
    {
        shiftData = d.shiftData;
        shiftState = d.shiftState;
        runningCode = d.runningCode;
        runningBits = d.runningBits;
        maxCodePlusOne = d.maxCodePlusOne;
        position = d.position;
        bufferSize = d.bufferSize;
        fileState = d.fileState;
    }
    void Store(GifDecoder &d) const
    {
        d.shiftData = shiftData;
        d.shiftState = shiftState;
        d.runningCode = runningCode;
        d.runningBits = runningBits;
        d.maxCodePlusOne = maxCodePlusOne;
        d.position = position;
        d.bufferSize = bufferSize;
        d.fileState = fileState;
    }

    inline uint NextByte(GifDecoder &d)
    {
        if (fileState == LOAD_COMPLETE)
            return 0;
        if (position == bufferSize) {
            byte length = 0;
            FileRead(&length, 1);
            bufferSize = length;
            if (!length) {
                fileState = LOAD_COMPLETE;
                return 0;
            }
            FileRead(d.buffer, length);
            position = 1;
            return d.buffer[0];
        }
        return d.buffer[position++];
    }

    inline int NextCode(GifDecoder &d)
    {
        while (shiftState < runningBits) {
            shiftData |= NextByte(d) << shiftState;
            shiftState += 8;
        }
        int code = (int)(shiftData & (uint)codeMasks[runningBits]);
        shiftData >>= runningBits;
        shiftState -= runningBits;
        if (++runningCode > maxCodePlusOne && runningBits < LZ_BITS) {
            maxCodePlusOne <<= 1;
            ++runningBits;
        }
        return code;
    }
};

int ReadGifCode()
{
    GifCodeReader r;
    r.Load(gifDecoder);
    int code = r.NextCode(gifDecoder);
    r.Store(gifDecoder);
    return code;
}

// First pixel of a code's string. Walks stop on codes outside the table, which
// only a damaged stream produces; the caller then sees NO_SUCH_CODE.
static inline int GetPrefixChar(const uint *prefix, int code, int clearCode)
{
    int i = 0;
    while (code > clearCode && i++ <= LZ_MAX_CODE) {
        if (code > LZ_MAX_CODE)
            return NO_SUCH_CODE;
        code = (int)prefix[code];
    }
    return code;
}

void ReadGifLine(byte *line, int length, int offset)
{
    GifDecoder &d = gifDecoder;
    byte *out = line + offset;
    byte *stack = d.stack;
    byte *suffix = d.suffix;
    uint *prefix = d.prefix;
    const int clearCode = d.clearCode;
    const int eofCode = d.eofCode;
    int stackPtr = d.stackPtr;
    int prevCode = d.prevCode;
    int i = 0;

    while (stackPtr != 0 && i < length) out[i++] = stack[--stackPtr];

    GifCodeReader r;
    r.Load(d);
    while (i < length) {
        int code = r.NextCode(d);
        if (code == eofCode) {
            if (i != length - 1)
                goto stopped;
            ++i;
            continue;
        }
        if (code == clearCode) {
            for (int c = 0; c <= LZ_MAX_CODE; ++c) prefix[c] = NO_SUCH_CODE;
            r.runningCode = eofCode + 1;
            r.runningBits = d.depth + 1;
            r.maxCodePlusOne = 1 << r.runningBits;
            prevCode = d.prevCode = NO_SUCH_CODE;
            continue;
        }
        // First pixel of this code's string: the suffix of the code defined
        // below, unless the code is the one being defined.
        int firstPixel;
        if (code < clearCode) {
            out[i++] = (byte)code;
            firstPixel = code;
        }
        else {
            int crntPrefix;
            if (prefix[code] == NO_SUCH_CODE) {
                if (code != r.runningCode - 2)
                    goto stopped;
                crntPrefix = prevCode;
                byte first = (byte)GetPrefixChar(prefix, prevCode, clearCode);
                suffix[r.runningCode - 2] = first;
                stack[stackPtr++] = first;
            }
            else {
                crntPrefix = code;
            }
            // A walk of 4095 steps or more means a damaged table; below that
            // the string, the pixel pushed above and the final literal fit
            // the 4096-byte stack.
            int steps = 0;
            while (crntPrefix > clearCode && crntPrefix <= LZ_MAX_CODE) {
                if (steps >= LZ_MAX_CODE)
                    goto stopped;
                ++steps;
                stack[stackPtr++] = suffix[crntPrefix];
                crntPrefix = (int)prefix[crntPrefix];
            }
            if (crntPrefix > LZ_MAX_CODE || steps >= LZ_MAX_CODE || stackPtr >= 4096)
                goto stopped;
            firstPixel = crntPrefix;
            stack[stackPtr++] = (byte)crntPrefix;
            while (stackPtr != 0 && i < length) out[i++] = stack[--stackPtr];
        }
        if (prevCode != NO_SUCH_CODE) {
            int slot = r.runningCode - 2;
            if (slot > LZ_MAX_CODE)
                goto stopped;
            prefix[slot] = (uint)prevCode;
            // The walk above already ended on the first pixel of `code`'s
            // string, or of `prevCode`'s when `code` is the one being defined
            // (its string starts with prevCode's); no second walk is needed.
            suffix[slot] = (byte)firstPixel;
        }
        prevCode = code;
    }
    r.Store(d);
    d.prevCode = prevCode;
    d.stackPtr = stackPtr;
    return;

stopped:
    // A damaged stream: the line keeps what it had, and the next line starts
    // from the last completed line's code and stack.
    r.Store(d);
}

void ReadGifPictureData(int width, int height, bool interlaced, byte *gfxData, int offset)
{
    InitGifDecoder();
    if (gifDecoder.depth > LZ_BITS - 1) {
        // Codes are at most 12 bits wide; such a stream cannot be decoded.
        printLog("GIF: LZW code size %d out of range", gifDecoder.depth);
        return;
    }
    if (width <= 0 || height <= 0)
        return;
    if (interlaced) {
        static const int starts[4] = { 0, 4, 2, 1 };
        static const int steps[4] = { 8, 8, 4, 2 };
        for (int pass = 0; pass < 4; ++pass) {
            for (int y = starts[pass]; y < height; y += steps[pass])
                ReadGifLine(gfxData, width, offset + y * width);
        }
    }
    else {
        for (int y = 0; y < height; ++y) ReadGifLine(gfxData, width, offset + y * width);
    }
}
