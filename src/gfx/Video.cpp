// Video playback: a KZV file's frames decoded one by one into a sprite
// sheet, each with its palette.
#include "gfx/Video.hpp"

#include "3ds/Log.hpp"
#include "data/Reader.hpp"
#include "gfx/SpriteSheets.hpp"
#include "world/Palette.hpp"

bool videoPlaying = false;
int videoFrameCount = 0;
int currentVideoFrame = 0;
int videoSurface = 0;
int videoFilePos = 0;
int videoWidth = 0;
int videoHeight = 0;

void UpdateVideoFrame()
{
    if (!videoPlaying)
        return;
    if (currentVideoFrame >= videoFrameCount) {
        videoPlaying = false;
        CloseFile();
        return;
    }

    byte len[4] = { 0, 0, 0, 0 };
    FileRead(len, 4);
    // Little-endian: bytes 10 02 00 00 give 0x210, 528 bytes. The size is added to the frame's
    // start, not to the position after these four bytes.
    uint frameSize = (uint)len[0] | ((uint)len[1] << 8) | ((uint)len[2] << 16) | ((uint)len[3] << 24);
    // A length pointing past the file ends at the file's end: there is
    // nothing further to skip to.
    FileInfo info;
    GetFileInfo(&info);
    long long next = (long long)videoFilePos + frameSize;
    if (next > info.fileSize)
        next = info.fileSize;
    videoFilePos = (int)next;

    byte rgb[128 * 3] = {};
    FileRead(rgb, sizeof(rgb));
    for (int c = 0; c < 128; ++c) SetPaletteEntry((byte)c, rgb[c * 3], rgb[c * 3 + 1], rgb[c * 3 + 2]);
    SetPaletteEntry(0, 0, 0, 0);

    byte b = 0;
    do {
        b = 0;
        FileRead(&b, 1);
    } while (b != ',' && !ReachedEndOfFile());
    byte fields[8];
    FileRead(fields, 8);
    byte flags = 0;
    FileRead(&flags, 1);
    // Bit 0x80 announces a local colour table, skipped because the palette is already set; 0x40
    // below means interlaced rows.
    if (flags & 0x80)
        SetFilePosition((int)GetFilePosition() + 128 * 3);

    const GFXSurface *surface = &gfxSurface[videoSurface < 0 || videoSurface >= SURFACE_MAX ? 0 : videoSurface];
    long long start = surface->dataPosition;
    long long end = start + (long long)surface->width * surface->height;
    // A sheet that found no room in the pool has no pixels to decode into.
    if (start >= 0 && end <= GFXDATA_MAX)
        ReadGifPictureData(surface->width, surface->height, (flags & 0x40) != 0, graphicData, surface->dataPosition);
    else
        printLog("Video frame %d: sheet outside the graphics pool, not decoded", currentVideoFrame);

    // Realigns on the next frame wherever the decoder stopped reading.
    SetFilePosition(videoFilePos);
    ++currentVideoFrame;
}
