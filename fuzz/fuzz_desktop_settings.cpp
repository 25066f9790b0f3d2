// The desktop's settings keys (bindings, pause) read from and put back into
// arbitrary settings text, and SDL's controller database parser on the same
// bytes as the home folder's gamecontrollerdb.txt.
#include <SDL2/SDL.h>
#include <string.h>

#include "FuzzSupport.hpp"
#include "host/desktop/DesktopSettings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &d = FuzzDir();
    std::string path = d + "/settings.ini";
    FuzzWriteFile(path, data, size);
    host::DesktopSettings s = host::ReadDesktopSettings(path);
    if (host::WriteDesktopSettings(path, s)) {
        // Once rewritten, the file reads back to the same keys.
        host::DesktopSettings back = host::ReadDesktopSettings(path);
        if (memcmp(back.keys, s.keys, sizeof(s.keys)) != 0 || memcmp(back.buttons, s.buttons, sizeof(s.buttons)) != 0 ||
            back.pauseOnFocusLoss != s.pauseOnFocusLoss)
            abort();
    }
    SDL_RWops *rw = SDL_RWFromConstMem(data, (int)size);
    if (rw)
        SDL_GameControllerAddMappingsFromRW(rw, 1);
    return 0;
}
