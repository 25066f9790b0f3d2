#ifndef KESTAL_HOST_X11_LIBRARY_HPP
#define KESTAL_HOST_X11_LIBRARY_HPP

// The Xlib functions the window calls, reached through pointers filled when
// it loads Xlib at run time (SdlLibrary.cpp), as SDL's are.

#include "host/desktop/SdlLibrary.hpp"

#if KESTAL_HAVE_X11
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// SDL's own, loaded with SDL, but declared with the window system's types.
#define KESTAL_SDL_WM_FUNCTIONS(X) X(SDL_GetWindowWMInfo)

// Display-loss handling, the window manager question and the size hints
// (Window.cpp).
#define KESTAL_X11_FUNCTIONS(X)                                                                                        \
    X(XAllocSizeHints)                                                                                                 \
    X(XChangeProperty)                                                                                                 \
    X(XFlush)                                                                                                          \
    X(XFree)                                                                                                           \
    X(XGetWMNormalHints)                                                                                               \
    X(XGetWindowProperty)                                                                                              \
    X(XInternAtom)                                                                                                     \
    X(XSetErrorHandler)                                                                                                \
    X(XSetIOErrorExitHandler)                                                                                          \
    X(XSetIOErrorHandler)                                                                                              \
    X(XSetWMNormalHints)                                                                                               \
    X(XSync)

namespace host {

KESTAL_SDL_WM_FUNCTIONS(KESTAL_DECLARE_LOADED)
KESTAL_X11_FUNCTIONS(KESTAL_DECLARE_LOADED)

// False (and the window does without) when Xlib cannot be loaded.
bool LoadX11();

} // namespace host

#endif

#endif
