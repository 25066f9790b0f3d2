#ifndef KESTAL_PLATFORM_HPP
#define KESTAL_PLATFORM_HPP

// What the engine needs of its platform beyond the console library's
// operations (Console.hpp): the loop's pacing, SDL's clock and mixer under
// names of our own, and the file-system questions stdio cannot answer.
//
// Engine code never includes SDL: each host implements these (the desktop's
// in src/host/desktop/ and src/host/common/, the browser's in src/host/web/).

#include <stdint.h>
#include <stdio.h>

// SDL_Init with the audio subsystem only.
void PlatformInitAudio();

// ---- Pacing the main loop ----
//
// The console's loop paces itself. Each pass, right after aptMainLoop,
// KestalEngine::Run sleeps out what is left of the frame period (1000 /
// refreshRate ms since the previous pass, read with PlatformGetTicks and
// slept with PlatformDelay), and presenting a frame then waits for the
// vertical blank (gspWaitForEvent). A late frame is not made up.
//
// A host with a pacing of its own paces inside aptMainLoop instead and
// answers true here (asked once, as the loop starts): the loop then neither
// reads the clock nor sleeps, so one pacing runs, never two. The desktop
// always does: a fixed step that makes up late frames for a capped run (in a
// window, or fallen back to headless), none at all for an uncapped one. The
// browser does when uncapped; otherwise it paces as the console does, its
// wait for the page's display frame in aptMainLoop standing for the vertical
// blank.
bool PlatformPacesLoop();
// SDL_GetTicks: milliseconds since start-up.
uint32_t PlatformGetTicks();
// SDL_Delay: sleep for ms milliseconds.
void PlatformDelay(uint32_t ms);

// ---- What the player asks beyond the buttons ----
//
// A desktop's keyboard can ask for what the console's buttons cannot: the
// system menu, or the end of the program (its Escape key, by the settings'
// DevMenu). The host notes it in its button scan (hidScanInput) and hands it
// over once, right after that scan; ProcessInput reports it and the main
// loop acts on it. The console's buttons ask for nothing.
enum PlatformRequests {
    PLATFORM_REQUEST_NONE = 0,
    PLATFORM_REQUEST_MENU = 1, // back to the system menu
    PLATFORM_REQUEST_QUIT = 2, // end the program, after the step in progress
};
// What the last hidScanInput was asked, a PlatformRequests value; a second
// call for the same scan answers PLATFORM_REQUEST_NONE.
int PlatformTakeRequest();

// SDL_mixer, under names of our own (src/host/desktop/HostAudio.cpp).
// Streams, chunks and music are opaque handles owned by the mixer side.
struct PlatformStream;
struct PlatformChunk;
struct PlatformMusic;

// Mix_OpenAudio; true when the device opened.
bool PlatformMixOpenAudio(int frequency, uint16_t format, int channels, int chunkSize);
void PlatformMixCloseAudio();
// SDL_GetError.
const char *PlatformGetError();
// SDL_RWFromMem: a read stream over size bytes at mem (which must outlive it).
PlatformStream *PlatformRWFromMem(void *mem, int size);
// Mix_LoadWAV_RW: decodes a whole effect (WAV, Ogg Vorbis, ...); closes the
// stream when freeStream is non-zero.
PlatformChunk *PlatformMixLoadWAV_RW(PlatformStream *stream, int freeStream);
void PlatformMixFreeChunk(PlatformChunk *chunk);
// Bytes of decoded sound the chunk holds, or -1 when the mixer cannot tell.
long long PlatformMixChunkBytes(const PlatformChunk *chunk);
// Mix_AllocateChannels: returns the number of mixer channels now available.
int PlatformMixAllocateChannels(int count);
// Mix_PlayChannelTimed: returns the channel used, or -1.
int PlatformMixPlayChannelTimed(int channel, PlatformChunk *chunk, int loops, int ticks);
int PlatformMixSetPanning(int channel, uint8_t left, uint8_t right);
// Mix_Volume (0-128; -1 as channel sets every channel).
int PlatformMixVolume(int channel, int volume);
int PlatformMixHaltChannel(int channel);
int PlatformMixPlaying(int channel);
// Mix_LoadMUS_RW: the music streams from the stream's memory while it plays;
// it takes the stream over and closes it when the music is freed, or at once
// when the music cannot be read.
PlatformMusic *PlatformMixLoadMUS_RW(PlatformStream *stream);
void PlatformMixFreeMusic(PlatformMusic *music);
int PlatformMixPlayMusic(PlatformMusic *music, int loops);
int PlatformMixHaltMusic();
void PlatformMixPauseMusic();
void PlatformMixResumeMusic();
int PlatformMixVolumeMusic(int volume);
// Mix_HookMusicFinished: hook runs on the mixer's thread.
void PlatformMixHookMusicFinished(void (*hook)());
// Mix_SetMusicPosition: moves the music playing to ms milliseconds from its
// start (within the track); false when it cannot.
bool PlatformMixSetMusicPosition(long long ms);

// Compression in zlib's format (RFC 1950), for saved states: zlib on a
// desktop, the browser's own (CompressionStream "deflate") on the web.
// PlatformDeflate returns the bytes written to dest, or -1 when they do not
// fit in capacity. PlatformInflate returns the bytes written, or -1 when src
// is not exactly one whole, sound stream or holds more than capacity bytes.
long PlatformDeflate(const void *src, long size, void *dest, long capacity);
long PlatformInflate(const void *src, long size, void *dest, long capacity);

// Folders, for the mod list: on the console its memory card, on a desktop
// the file system (src/host/common/HostFolders.cpp).
enum PlatformEntryKinds {
    PLATFORM_ENTRY_NONE = -1, // nothing of that name (or it cannot be looked at)
    PLATFORM_ENTRY_FILE = 0,  // a regular file
    PLATFORM_ENTRY_FOLDER = 1,
    PLATFORM_ENTRY_OTHER = 2, // devices, pipes, sockets, links leading nowhere
};

struct PlatformFolderEntry {
    char name[256];
    // What the entry leads to: a symbolic link counts as its target, and
    // `link` says that it was one.
    int kind;
    bool link;
    // Bytes of a file (of the link's target for a link).
    long long size;
};

struct PlatformFolder;

// Opens a folder for listing; null when it cannot be read. Its entries come
// in byte order of their names, without "." and "..", so a listing is the
// same on every run.
PlatformFolder *PlatformOpenFolder(const char *path);
// The next entry; false after the last one.
bool PlatformReadFolder(PlatformFolder *folder, PlatformFolderEntry *entry);
void PlatformCloseFolder(PlatformFolder *folder);
// The absolute path that path leads to, every link followed and no "." or
// ".." left; false when nothing is there or it does not fit in capacity.
bool PlatformResolvePath(const char *path, char *dest, int capacity);

// Files, where plain C stdio cannot answer safely (src/host/common/HostFiles.cpp).

// What path leads to, a link counting as its target: a PlatformEntryKinds
// value. For a file *size (if given) is its size in bytes. Opening a pipe or
// a device with fopen may block or never end, so callers ask first.
int PlatformPathKind(const char *path, long long *size);
// Opens path for reading when it is a regular file (a link counting as its
// target); *size (if given) is its size. What is checked is what was opened,
// and the open itself never waits on a pipe or a device, so nothing put
// under the name after a look can block the reader. Null for anything else;
// *kind (if given) says what path was, a PlatformEntryKinds value.
FILE *PlatformOpenFile(const char *path, long long *size, int *kind);
// As PlatformOpenFile, for a file that must lie inside the folder root (an
// absolute path with every link followed): the folders on path's way are
// followed and must end inside root, and the last part must not be a link,
// so a file or folder swapped for a link out of root after it was looked at
// is not opened through it.
FILE *PlatformOpenFileInside(const char *path, const char *root, long long *size);
// The hosts' own output files, written as they go (frame hashes, traces):
// opens path for writing from its start when it is a regular file or can be
// created as one, never waiting on a pipe or a device. Null otherwise, with
// errno saying why (EINVAL for what is no regular file).
FILE *PlatformCreateOutput(const char *path);

// Creates a new file beside finalPath under a name no other file has (never
// following or reusing what is there), for writing; its name goes to
// tempPath. Null when it cannot be created.
FILE *PlatformCreateTempFile(const char *finalPath, char *tempPath, int capacity);

enum PlatformWriteResults {
    PLATFORM_WRITE_DONE = 0,
    PLATFORM_WRITE_NOT_CREATED = 1, // no new file could be made beside path
    PLATFORM_WRITE_NOT_WRITTEN = 2, // its bytes could not be written or synced
    PLATFORM_WRITE_NOT_PLACED = 3,  // it could not take path's place
};
// Makes path hold exactly the size bytes of data, in one step for anyone
// looking at the folder: the bytes go into a new file of their own, which no
// name leads to while they are written where the system allows it (else
// under a name no other file has, never following or reusing what is
// there), are synced to the storage, and the file then replaces path in one
// rename. Whenever the process stops, path is the old file or the new one;
// on failure the old one stays and no new file is left. A
// PlatformWriteResults value.
int PlatformReplaceFile(const char *path, const char *data, int size);
// Opens path for appending, creating it if needed, but never through a
// symbolic link. Null when it cannot be opened.
FILE *PlatformOpenAppend(const char *path);
// True when path itself (a link not followed) is the file that file is open
// on: false once it was removed, replaced or made a link.
bool PlatformStillAtPath(FILE *file, const char *path);

#endif
