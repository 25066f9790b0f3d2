// The 24-slot sprite sheet store in its 4 MiB pixel pool (adding, removing,
// compacting) and the image loaders that fill a slot: GIF with its LZW
// decoder, BMP, GFX and KZV. Drawing sheets is the renderer's (render/Sprites).
#include "gfx/SpriteSheets.hpp"

#include <string.h>

#include "3ds/Log.hpp"
#include "data/Reader.hpp"
#include "formats/DataFolders.hpp"
#include "formats/SpriteSheetFile.hpp"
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

static void SkipBytes(int count) { SetFilePosition((int)GetFilePosition() + count); }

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
    const int prefix = TextLength(kDataSprites);
    StrCopy(sheetPath, kDataSprites);
    StrCopyCut(sheetPath + prefix, filePath, (int)sizeof(sheetPath) - prefix);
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

    LoadSheetFile(sheetPath, (byte)sheetID);
    return sheetID;
}

void LoadSheetFile(const char *filePath, byte sheetID)
{
    int len = StrLength(filePath);
    char last = len > 0 ? filePath[len - 1] : 0;
    switch (last) {
        case 'f': LoadGIFFile(filePath, sheetID); break;
        case 'p': LoadBMPFile(filePath, sheetID); break;
        case 'v': LoadKZVFile(filePath, sheetID); break;
        case 'x': LoadGFXFile(filePath, sheetID); break;
        default: break;
    }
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

// A sheet file that is refused after its slot was named gives the slot back.
static int RefuseSheet(GFXSurface *surface, const char *filePath, const char *why)
{
    printLog("Sheet '%s' refused: %s", filePath, why);
    surface->fileName[0] = 0;
    surface->width = surface->height = 0;
    CloseFile();
    return 0;
}

int LoadGIFFile(const char *filePath, byte sheetID)
{
    GFXSurface *surface = OpenSheetFile(filePath, sheetID);
    if (!surface)
        return 0;

    // Past the signature: read rather than sought, as the first read fills
    // the reader's buffer from the start anyway. Checked first, so that no
    // other file is walked through looking for a picture.
    byte signature[kGifSignatureBytes];
    FileRead(signature, kGifSignatureBytes);
    if (memcmp(signature, kGifSignature87, kGifSignatureBytes) != 0 &&
        memcmp(signature, kGifSignature89, kGifSignatureBytes) != 0)
        return RefuseSheet(surface, filePath, "it does not start with a GIF signature");
    surface->width = ReadU16LE();
    surface->height = ReadU16LE();

    byte flags = ReadByte();
    ReadByte(); // background index
    ReadByte(); // aspect
    SkipBytes(GifTableEntries(flags) * kColourBytes);
    // A file without a picture decodes what the end of the file gives, as
    // one cut short does.
    bool interlaced = false;
    if (!ReadGifImageHeader(&interlaced) && !ReachedEndOfFile())
        return RefuseSheet(surface, filePath, "no image in the first megabyte after its header");

    if (PlaceSheet(surface, "WARNING: Exceeded max gfx surface size!"))
        ReadGifPictureData(surface->width, surface->height, interlaced, graphicData, surface->dataPosition);

    CloseFile();
    return 1;
}

int GifTableEntries(byte flags) { return (flags & kGifTableFlag) ? 2 << (flags & kGifTableSizeMask) : 0; }

static bool IsGifExtensionLabel(byte label)
{
    for (int known : kGifExtensionLabels)
        if (label == known)
            return true;
    return false;
}

bool ReadGifImageHeader(bool *interlaced)
{
    *interlaced = false;
    const size_t from = GetFilePosition();
    for (;;) {
        if (ReachedEndOfFile() || GetFilePosition() - from > (size_t)kGifHeaderWalkMax)
            return false;
        const byte b = ReadByte();
        if (b == (byte)kGifImageSeparator)
            break;
        if (b != (byte)kGifExtensionIntroducer)
            continue;
        // An extension's sub-blocks are passed over to the one of length 0,
        // whatever bytes they hold (a transparent index or a comment may be
        // a ','). A label no encoder writes is damage, passed over alone.
        if (!IsGifExtensionLabel(ReadByte())) {
            SkipBytes(-1);
            continue;
        }
        while (!ReachedEndOfFile()) {
            const byte length = ReadByte();
            if (!length)
                break;
            SkipBytes(length);
        }
    }
    byte frame[kGifImageFrameBytes];
    FileRead(frame, kGifImageFrameBytes);
    const byte imageFlags = ReadByte();
    *interlaced = (imageFlags & kGifInterlacedFlag) != 0;
    SkipBytes(GifTableEntries(imageFlags) * kColourBytes);
    return true;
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
        // The sheet is full: anything but the end marker is cut, and not
        // read through to its end (a file of gigabytes would take minutes).
        if (written >= limit) {
            // Never read past the end here: that would mark the file short.
            ended = ReadByte() == 0xFF && !ReachedEndOfFile() && ReadByte() == 0xFF;
            cut = !ended;
            break;
        }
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

// Length of each code's string, kept beside the decoder's tables: with it a
// string is written straight into the picture, last pixel first, instead of
// through the stack. A code's prefix is always a literal or a code defined
// before it, so a string's length is its prefix's plus one and the walk down
// its prefixes takes exactly that many steps.
static uint16_t gifStringLength[LZ_MAX_CODE + 1];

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
    for (int i = 0; i < d.clearCode && i <= LZ_MAX_CODE; ++i) gifStringLength[i] = 1;
}

// The decoder's hot fields live in locals while a picture is decoded: it is
// written through a byte pointer, which would otherwise force every field to
// be reloaded after each pixel. Bits are gathered up to 64 at a time from the
// current data sub-block; the next sub-block is read only when a code needs
// it, as a byte-at-a-time reader would.
struct GifCodeReader {
    uint64_t acc;
    int bits;
    int runningCode;
    int runningBits;
    int maxCodePlusOne;
    int position;
    int bufferSize;
    int fileState;

    void Load(const GifDecoder &d)
    {
        acc = d.shiftData;
        bits = d.shiftState;
        runningCode = d.runningCode;
        runningBits = d.runningBits;
        maxCodePlusOne = d.maxCodePlusOne;
        position = d.position;
        bufferSize = d.bufferSize;
        fileState = d.fileState;
    }
    // Whole bytes gathered ahead go back to the sub-block they came from (the
    // next sub-block is only read once every earlier bit is spoken for), so
    // the decoder holds what a byte-at-a-time reader would.
    void Store(GifDecoder &d) const
    {
        int ahead = bits >> 3;
        if (ahead > position)
            ahead = position;
        const int left = bits - ahead * 8;
        d.shiftData = (uint)(acc & ((1u << (left & 31)) - 1));
        d.shiftState = left;
        d.runningCode = runningCode;
        d.runningBits = runningBits;
        d.maxCodePlusOne = maxCodePlusOne;
        d.position = position - ahead;
        d.bufferSize = bufferSize;
        d.fileState = fileState;
    }

    // Gathers at least runningBits bits. Once the stream has ended every
    // byte is 0.
    void Fill(GifDecoder &d)
    {
        while (bits < runningBits) {
            if (fileState == LOAD_COMPLETE) {
                bits += 8;
                continue;
            }
            if (position == bufferSize) {
                byte length = 0;
                FileRead(&length, 1);
                bufferSize = length;
                position = 0;
                if (!length) {
                    fileState = LOAD_COMPLETE;
                    bits += 8;
                    continue;
                }
                FileRead(d.buffer, length);
            }
            while (bits <= 56 && position < bufferSize) {
                acc |= (uint64_t)d.buffer[position++] << bits;
                bits += 8;
            }
        }
    }

    // Tops the bits up from the sub-block eight bytes at a time while the
    // sub-block has eight left: no branch on how many bits are held, which no
    // predictor could guess. The bytes beyond the ones counted land where
    // they will land again when counted.
    inline void TopUp(const GifDecoder &d)
    {
        if (position + 8 > bufferSize)
            return;
        uint64_t next;
        memcpy(&next, d.buffer + position, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        next = __builtin_bswap64(next);
#endif
        acc |= next << bits;
        const int taken = (63 - bits) >> 3;
        position += taken;
        bits += taken * 8;
    }

    inline int NextCode(GifDecoder &d)
    {
        TopUp(d);
        if (bits < runningBits)
            Fill(d);
        const int code = (int)(acc & (uint64_t)codeMasks[runningBits]);
        acc >>= runningBits;
        bits -= runningBits;
        if (++runningCode > maxCodePlusOne && runningBits < LZ_BITS) {
            maxCodePlusOne <<= 1;
            ++runningBits;
        }
        return code;
    }
};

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

// The rows of a picture in the order its stream fills them: top to bottom,
// or the four passes of an interlaced picture.
struct GifRows {
    byte *picture;
    int width;
    int height;
    bool interlaced;
    int pass;
    int y;
    int left; // rows after this one

    bool Done() const { return left < 0; }
    byte *Row() const { return picture + (ptrdiff_t)y * width; }
    void Next()
    {
        static const int starts[4] = { 0, 4, 2, 1 };
        static const int steps[4] = { 8, 8, 4, 2 };
        --left;
        if (!interlaced) {
            ++y;
            return;
        }
        y += steps[pass];
        while (y >= height && pass < 3) y = starts[++pass];
    }
};

// A row of a row-by-row decoder that stops early leaves the stack pointer of
// the last completed row, so the next row pops the first `observed` stack
// entries again, as every string pushed since left them. Strings written
// straight into the picture are not pushed; this remembers the ones that
// would show there (each shorter than the one before it, the longer ones
// before them covered) and writes them onto the stack only when a row stops,
// or before a string goes through the stack itself.
struct PendingStrings {
    int count;
    int at[LZ_MAX_CODE + 1];
    int length[LZ_MAX_CODE + 1];

    inline void Add(int pos, int len, int observed)
    {
        if (len >= observed)
            count = 0;
        else
            while (count && length[count - 1] <= len) --count;
        at[count] = pos;
        length[count] = len;
        ++count;
    }
    // A string of length n pushed reversed leaves stack[k] = its pixel n-1-k.
    void Push(byte *stack, const byte *row, int observed)
    {
        for (int e = 0; e < count; ++e) {
            const int n = length[e] < observed ? length[e] : observed;
            for (int k = 0; k < n; ++k) stack[k] = row[at[e] + length[e] - 1 - k];
        }
        count = 0;
    }
};
static PendingStrings pendingStrings;
static byte gifString[LZ_MAX_CODE + 1];

// Decodes rows from the current one on, exactly as decoding them one at a
// time would (ReadGifLine's rules), until the rows are done or one stops early
// (a damaged stream); then the rows point past the stopped one, and the
// decoder holds what a row-by-row decoder would after it. A string that runs
// past its row goes on into the next rows directly when there are next rows
// to take it, and onto the stack for the next call when there are not.
static void DecodeRows(GifRows &rows)
{
    GifDecoder &d = gifDecoder;
    byte *stack = d.stack;
    byte *suffix = d.suffix;
    uint *prefix = d.prefix;
    uint16_t *lengths = gifStringLength;
    const int clearCode = d.clearCode;
    const int eofCode = d.eofCode;
    const int width = rows.width;
    PendingStrings &pending = pendingStrings;
    int stackPtr = d.stackPtr;
    int prevCode = d.prevCode;
    // What a row-by-row decoder held after the last completed row, and what
    // of the row being decoded a stop would show again: the first `observed`
    // stack entries, there already (baseOnStack) or still only in the row.
    int savedPrev = prevCode;
    int observed = 0;
    bool baseOnStack = true;
    // The rest of a string written past the row before.
    int spill = 0;
    const byte *spillFrom = nullptr;
    byte *out = rows.Row();
    int i = 0;

    GifCodeReader r;
    r.Load(d);
    for (;;) {
        // A row starts with what the rows before it left on the stack.
        observed = stackPtr + spill;
        baseOnStack = spill == 0;
        pending.count = 0;
        if (spill) {
            const int take = spill < width ? spill : width;
            memcpy(out, spillFrom, (size_t)take);
            spillFrom += take;
            spill -= take;
            i = take;
        }
        while (stackPtr != 0 && i < width) out[i++] = stack[--stackPtr];
        while (i < width) {
            int code = r.NextCode(d);
            // First pixel of this code's string: the suffix of the code
            // defined below, unless the code is the one being defined.
            int firstPixel;
            if (code < clearCode) {
                out[i++] = (byte)code;
                firstPixel = code;
            }
            else if (code == eofCode) {
                if (i != width - 1)
                    goto stopped;
                ++i;
                continue;
            }
            else if (code == clearCode) {
                for (int c = 0; c <= LZ_MAX_CODE; ++c) prefix[c] = NO_SUCH_CODE;
                r.runningCode = eofCode + 1;
                r.runningBits = d.depth + 1;
                r.maxCodePlusOne = 1 << r.runningBits;
                prevCode = savedPrev = d.prevCode = NO_SUCH_CODE;
                continue;
            }
            else {
                // A defined code, or the one being defined (its prefix's
                // string and that string's first pixel).
                const bool defined = prefix[code] != NO_SUCH_CODE;
                const bool beingDefined = !defined && code == r.runningCode - 2 && prevCode != NO_SUCH_CODE;
                int n = 0;
                if (defined)
                    n = lengths[code];
                else if (beingDefined)
                    n = lengths[prevCode] + 1;
                // Past the row only when the code is sure to be defined below:
                // a code that stops the row must leave the next rows alone.
                const bool fits = n && n <= width - i;
                const bool spills =
                    n && !fits && rows.left > 0 && (prevCode == NO_SUCH_CODE || r.runningCode - 2 <= LZ_MAX_CODE);
                if (fits || spills) {
                    byte *start = fits ? out + i : gifString;
                    byte *p = start + n - 1;
                    int c = code;
                    if (beingDefined) {
                        --p;
                        c = prevCode;
                    }
                    for (; p > start; --p) {
                        *p = suffix[c];
                        c = (int)prefix[c];
                    }
                    *start = (byte)c;
                    firstPixel = c;
                    if (beingDefined)
                        start[n - 1] = (byte)c;
                    if (fits) {
                        if (observed)
                            pending.Add(i, n, observed);
                        i += n;
                    }
                    else {
                        const int here = width - i;
                        memcpy(out + i, gifString, (size_t)here);
                        spillFrom = gifString + here;
                        spill = n - here;
                        i = width;
                    }
                }
                else {
                    if (observed) {
                        if (!baseOnStack)
                            for (int k = 0; k < observed; ++k) stack[k] = out[observed - 1 - k];
                        baseOnStack = true;
                        pending.Push(stack, out, observed);
                    }
                    int crntPrefix;
                    if (!defined) {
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
                    // A walk of 4095 steps or more means a damaged table;
                    // below that the string, the pixel pushed above and the
                    // final literal fit the 4096-byte stack.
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
                    while (stackPtr != 0 && i < width) out[i++] = stack[--stackPtr];
                }
            }
            if (prevCode != NO_SUCH_CODE) {
                int slot = r.runningCode - 2;
                if (slot > LZ_MAX_CODE)
                    goto stopped;
                prefix[slot] = (uint)prevCode;
                // The string above already ended on the first pixel of
                // `code`'s string, or of `prevCode`'s when `code` is the one
                // being defined (its string starts with prevCode's); no second
                // walk is needed.
                suffix[slot] = (byte)firstPixel;
                lengths[slot] = (uint16_t)(lengths[prevCode] + 1);
            }
            prevCode = code;
        }
        // The row is complete.
        savedPrev = prevCode;
        if (!rows.left)
            break;
        rows.Next();
        out = rows.Row();
        i = 0;
    }
    r.Store(d);
    d.prevCode = prevCode;
    d.stackPtr = stackPtr;
    rows.Next();
    return;

stopped:
    // A damaged stream: the row keeps what it had, and the next row starts
    // from the last completed row's code and stack.
    if (observed) {
        if (!baseOnStack)
            for (int k = 0; k < observed; ++k) stack[k] = out[observed - 1 - k];
        pending.Push(stack, out, observed);
    }
    r.Store(d);
    d.prevCode = savedPrev;
    d.stackPtr = observed;
    rows.Next();
}

void ReadGifLine(byte *line, int length, int offset)
{
    // An empty line reads nothing and changes nothing.
    if (length <= 0)
        return;
    GifRows one = { line + offset, length, 1, false, 0, 0, 0 };
    DecodeRows(one);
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
    GifRows rows = { gfxData + offset, width, height, interlaced, 0, 0, height - 1 };
    while (!rows.Done()) DecodeRows(rows);
}
