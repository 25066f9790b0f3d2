// A bare-metal program that links the engine library against empty
// stand-ins for the console library's contract (Console.hpp, Platform.hpp).
// It exists to be linked, not run: the link fails if the engine needs
// anything beyond that contract and the C and C++ libraries.

#include "3ds/Console.hpp"
#include "3ds/Platform.hpp"
#include "engine/KestalEngine.hpp"
#include "game/MainLoop.hpp"

#include <stddef.h>

void gfxInitDefault() {}
void gfxExit() {}
void gfxSetScreenFormat(gfxScreen_t, GSPGPU_FramebufferFormat) {}
u8 *gfxGetFramebuffer(gfxScreen_t, gfx3dSide_t, u16 *, u16 *)
{
    static u16 top[TOP_SCREEN_WIDTH * TOP_SCREEN_HEIGHT];
    return (u8 *)top;
}
void gfxFlushBuffers() {}
void gfxSwapBuffers() {}
void gspWaitForEvent(GSPGPU_Event, bool) {}
void *consoleInit(gfxScreen_t, void *) { return nullptr; }
bool aptMainLoop() { return false; }
void hidScanInput() {}
u32 hidKeysHeld() { return 0; }
u32 hidKeysDown() { return 0; }
int PlatformTakeRequest() { return PLATFORM_REQUEST_NONE; }

void PlatformInitAudio() {}
bool PlatformPacesLoop() { return false; }
uint32_t PlatformGetTicks() { return 0; }
void PlatformDelay(uint32_t) {}
bool PlatformMixOpenAudio(int, uint16_t, int, int) { return false; }
void PlatformMixCloseAudio() {}
const char *PlatformGetError() { return ""; }
PlatformStream *PlatformRWFromMem(void *, int) { return nullptr; }
PlatformChunk *PlatformMixLoadWAV_RW(PlatformStream *, int) { return nullptr; }
void PlatformMixFreeChunk(PlatformChunk *) {}
long long PlatformMixChunkBytes(const PlatformChunk *) { return 0; }
int PlatformMixAllocateChannels(int count) { return count; }
int PlatformMixPlayChannelTimed(int, PlatformChunk *, int, int) { return -1; }
int PlatformMixSetPanning(int, uint8_t, uint8_t) { return 0; }
int PlatformMixVolume(int, int volume) { return volume; }
int PlatformMixHaltChannel(int) { return 0; }
int PlatformMixPlaying(int) { return 0; }
PlatformMusic *PlatformMixLoadMUS_RW(PlatformStream *) { return nullptr; }
void PlatformMixFreeMusic(PlatformMusic *) {}
int PlatformMixPlayMusic(PlatformMusic *, int) { return -1; }
int PlatformMixHaltMusic() { return 0; }
void PlatformMixPauseMusic() {}
void PlatformMixResumeMusic() {}
int PlatformMixVolumeMusic(int volume) { return volume; }
void PlatformMixHookMusicFinished(void (*)()) {}
bool PlatformMixSetMusicPosition(long long) { return false; }
long PlatformDeflate(const void *, long, void *, long) { return -1; }
long PlatformInflate(const void *, long, void *, long) { return -1; }
PlatformFolder *PlatformOpenFolder(const char *) { return nullptr; }
bool PlatformReadFolder(PlatformFolder *, PlatformFolderEntry *) { return false; }
void PlatformCloseFolder(PlatformFolder *) {}
bool PlatformResolvePath(const char *, char *, int) { return false; }
int PlatformPathKind(const char *, long long *) { return PLATFORM_ENTRY_NONE; }
FILE *PlatformOpenFileInside(const char *, const char *, long long *) { return nullptr; }
FILE *PlatformOpenFile(const char *, long long *, int *kind)
{
    if (kind)
        *kind = PLATFORM_ENTRY_NONE;
    return nullptr;
}
FILE *PlatformCreateTempFile(const char *, char *, int) { return nullptr; }
int PlatformReplaceFile(const char *, const char *, int) { return PLATFORM_WRITE_NOT_CREATED; }
FILE *PlatformOpenAppend(const char *) { return nullptr; }
bool PlatformStillAtPath(FILE *, const char *) { return false; }

// A system call of the C library's own layer, which the console's C library
// provides with the rest of them; this newlib's libnosys lacks it. Only the
// C++ library's random_device wants it, dragged in by its string error
// paths; the engine never draws entropy.
extern "C" int getentropy(void *, size_t) { return -1; }

int main() { return EngineMain(); }
