/*
 * Two lists of names drive the declarations here: a macro expands each list into typed pointers,
 * and host code then calls through those pointers with SDL's ordinary syntax. The SDL headers are
 * still needed to build, since they supply the types, the constants and the signatures the
 * pointers copy. The pointers are shared by the whole program and cannot be called until a loader
 * has filled them, so loading comes before the first SDL call. Window.cpp shows the order:
 * WindowConnect calls LoadSdl ahead of SDL_SetHint and SDL_InitSubSystem, and gives up when it
 * returns false.
 */
#ifndef KESTAL_HOST_SDL_LIBRARY_HPP
#define KESTAL_HOST_SDL_LIBRARY_HPP

// The SDL2 and SDL2_mixer functions the desktop host calls, reached through
// pointers filled when the library is loaded at run time (only a window or a
// real audio device needs one), and their loaders. Xlib's are in
// X11Library.hpp.

// Each function becomes a pointer of the same name in namespace host, so
// host code inside that namespace calls it as it stands (the pointer hides
// SDL's declaration); the programs link no SDL, so a call that misses this
// list (or is made from outside the namespace unqualified) fails to link.

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <string>

// The list takes a macro X and applies it to one name after another, so the names are written once
// and every use of the list stays in step. Nothing separates the entries: X has to bring its own
// semicolon or comma. Each line but the last must end in a backslash, and a // comment between
// them would swallow the entries after it, because lines are joined before comments are removed. A
// name the installed library lacks makes the whole load fail, however seldom it is called:
// SDL_RenderSetVSync, used in Window.cpp only by WindowSetVSync, is as necessary as SDL_PollEvent.
#define KESTAL_SDL_FUNCTIONS(X)                                                                                        \
    X(SDL_AddEventWatch)                                                                                               \
    X(SDL_CreateRenderer)                                                                                              \
    X(SDL_CreateTexture)                                                                                               \
    X(SDL_CreateWindow)                                                                                                \
    X(SDL_DelEventWatch)                                                                                               \
    X(SDL_DestroyRenderer)                                                                                             \
    X(SDL_DestroyTexture)                                                                                              \
    X(SDL_DestroyWindow)                                                                                               \
    X(SDL_EventState)                                                                                                  \
    X(SDL_GL_GetCurrentContext)                                                                                        \
    X(SDL_GL_GetProcAddress)                                                                                           \
    X(SDL_GameControllerAddMappingsFromRW)                                                                             \
    X(SDL_GameControllerClose)                                                                                         \
    X(SDL_GameControllerGetJoystick)                                                                                   \
    X(SDL_GameControllerName)                                                                                          \
    X(SDL_GameControllerOpen)                                                                                          \
    X(SDL_GetDisplayBounds)                                                                                            \
    X(SDL_GetDisplayUsableBounds)                                                                                      \
    X(SDL_GetError)                                                                                                    \
    X(SDL_GetHint)                                                                                                     \
    X(SDL_GetModState)                                                                                                 \
    X(SDL_GetMouseState)                                                                                               \
    X(SDL_GetNumVideoDisplays)                                                                                         \
    X(SDL_GetRendererInfo)                                                                                             \
    X(SDL_GetRendererOutputSize)                                                                                       \
    X(SDL_GetWindowDisplayIndex)                                                                                       \
    X(SDL_GetWindowFlags)                                                                                              \
    X(SDL_GetWindowPosition)                                                                                           \
    X(SDL_GetWindowSize)                                                                                               \
    X(SDL_InitSubSystem)                                                                                               \
    X(SDL_IsGameController)                                                                                            \
    X(SDL_JoystickGetDeviceInstanceID)                                                                                 \
    X(SDL_JoystickInstanceID)                                                                                          \
    X(SDL_JoystickNameForIndex)                                                                                        \
    X(SDL_LockTexture)                                                                                                 \
    X(SDL_MaximizeWindow)                                                                                              \
    X(SDL_PollEvent)                                                                                                   \
    X(SDL_Quit)                                                                                                        \
    X(SDL_QuitSubSystem)                                                                                               \
    X(SDL_RWFromConstMem)                                                                                              \
    X(SDL_RWFromMem)                                                                                                   \
    X(SDL_RWclose)                                                                                                     \
    X(SDL_RenderClear)                                                                                                 \
    X(SDL_RenderCopy)                                                                                                  \
    X(SDL_RenderFillRects)                                                                                             \
    X(SDL_RenderPresent)                                                                                               \
    X(SDL_RenderSetVSync)                                                                                              \
    X(SDL_RenderTargetSupported)                                                                                       \
    X(SDL_RestoreWindow)                                                                                               \
    X(SDL_SetHint)                                                                                                     \
    X(SDL_SetRenderDrawColor)                                                                                          \
    X(SDL_SetRenderTarget)                                                                                             \
    X(SDL_SetTextureScaleMode)                                                                                         \
    X(SDL_SetWindowBordered)                                                                                           \
    X(SDL_SetWindowFullscreen)                                                                                         \
    X(SDL_SetWindowMinimumSize)                                                                                        \
    X(SDL_SetWindowPosition)                                                                                           \
    X(SDL_SetWindowSize)                                                                                               \
    X(SDL_ShowCursor)                                                                                                  \
    X(SDL_ShowWindow)                                                                                                  \
    X(SDL_UnlockTexture)                                                                                               \
    X(SDL_WaitEventTimeout)

// Kept apart from SDL's own list so that a window can open without SDL2_mixer: WindowConnect asks
// for LoadSdl alone. The reverse does not hold, as Mix_LoadWAV_RW and Mix_LoadMUSType_RW read from
// an SDL_RWops, which SDL_RWFromConstMem or SDL_RWFromMem in the first list makes. List the real
// function, not a macro over it: where the mixer's header defines Mix_PlayChannel as a macro, a
// call to it becomes Mix_PlayChannelTimed with -1 as the last argument and so reaches the pointer
// below, while a header that declares it as a function needs that name listed too.
#define KESTAL_MIXER_FUNCTIONS(X)                                                                                      \
    X(Mix_AllocateChannels)                                                                                            \
    X(Mix_CloseAudio)                                                                                                  \
    X(Mix_FreeChunk)                                                                                                   \
    X(Mix_FreeMusic)                                                                                                   \
    X(Mix_HaltChannel)                                                                                                 \
    X(Mix_HaltMusic)                                                                                                   \
    X(Mix_HookMusicFinished)                                                                                           \
    X(Mix_LoadMUSType_RW)                                                                                              \
    X(Mix_LoadWAV_RW)                                                                                                  \
    X(Mix_MasterVolume)                                                                                                \
    X(Mix_OpenAudio)                                                                                                   \
    X(Mix_Pause)                                                                                                       \
    X(Mix_PauseMusic)                                                                                                  \
    X(Mix_PausedMusic)                                                                                                 \
    X(Mix_PlayChannelTimed)                                                                                            \
    X(Mix_PlayMusic)                                                                                                   \
    X(Mix_Playing)                                                                                                     \
    X(Mix_QuerySpec)                                                                                                   \
    X(Mix_Resume)                                                                                                      \
    X(Mix_ResumeMusic)                                                                                                 \
    X(Mix_SetMusicPosition)                                                                                            \
    X(Mix_SetPanning)                                                                                                  \
    X(Mix_SetPostMix)                                                                                                  \
    X(Mix_Volume)                                                                                                      \
    X(Mix_VolumeMusic)

namespace host {

// The type is taken from SDL's own declaration, so a pointer cannot disagree with the header in
// its arguments, result or calling convention, and a name the header does not declare stops the
// build here. decltype does not evaluate its operand, so taking the address needs no SDL at link
// time. The leading :: matters: without it, a declaration repeated after the first would find the
// pointer instead of the function and come out as a pointer to a pointer. With extern this only
// declares; each pointer needs exactly one definition in a source file.
#define KESTAL_DECLARE_LOADED(name) extern decltype(&::name) name;
// For SDL_PollEvent this expands to extern decltype(&::SDL_PollEvent) SDL_PollEvent; which is an
// int (*)(SDL_Event *). It must stand inside namespace host, as at global scope the variable would
// clash with SDL's function of the same name. Because an unqualified call in the namespace finds a
// variable and not a function, C++ does no further lookup by argument type:
// SDL_DestroyWindow(window) is not ambiguous, although SDL_Window is a global type. Writing
// ::SDL_DestroyWindow would step past the pointer to the function that is not linked. No semicolon
// follows, since the macro supplies it.
KESTAL_SDL_FUNCTIONS(KESTAL_DECLARE_LOADED)
KESTAL_MIXER_FUNCTIONS(KESTAL_DECLARE_LOADED)

// Load the library once (SDL2_mixer loads SDL2 first) and fill its
// pointers; true when every one of them was found. Otherwise false, with
// the reason in `why`, and the pointers stay empty: asking again tries again.
bool LoadSdl(std::string *why);
// Sound code needs this one to return true before its first Mix_ call; success from LoadSdl says
// nothing about the mixer's pointers. SDL2 goes first because the mixer works with SDL's objects,
// and because Mix_GetError is a macro for SDL_GetError, a pointer of the first list. Loading
// starts nothing by itself: a true result means the functions can be called, and the device still
// has to be opened with Mix_OpenAudio, just as WindowConnect still calls SDL_InitSubSystem for
// video once LoadSdl has succeeded.
bool LoadSdlMixer(std::string *why);
bool SdlLoaded();

} // namespace host

#endif
