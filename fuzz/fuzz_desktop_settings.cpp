// The desktop's settings keys (bindings, pause) read by the engine's start-up
// from arbitrary settings text with the engine's own, and SDL's controller
// database parser on the same bytes as the home folder's gamecontrollerdb.txt.
#include <SDL2/SDL.h>
#include <stdio.h>
#include <string.h>

#include "3ds/Log.hpp"
#include "FuzzSupport.hpp"
#include "game/Settings.hpp"
#include "host/desktop/DesktopSettings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &d = FuzzDir();
    snprintf(basePath, sizeof(basePath), "%s/", d.c_str());
    std::string path = d + "/settings.ini";
    FuzzWriteFile(path, data, size);
    static host::DesktopSettings s;
    host::UseDesktopSettings(&s);
    InitUserdata();
    const host::DesktopSettings read = s;
    // Once written at exit, the file reads back to the same keys.
    writeSettings();
    s = host::DefaultDesktopSettings();
    InitUserdata();
    if (memcmp(read.keys, s.keys, sizeof(s.keys)) != 0 || memcmp(read.buttons, s.buttons, sizeof(s.buttons)) != 0 ||
        read.pauseOnFocusLoss != s.pauseOnFocusLoss)
        abort();
    SDL_RWops *rw = SDL_RWFromConstMem(data, (int)size);
    if (rw)
        SDL_GameControllerAddMappingsFromRW(rw, 1);
    return 0;
}
