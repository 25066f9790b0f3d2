// Loading SDL2, SDL2_mixer and Xlib at run time and filling the host's
// pointers to their functions (see SdlLibrary.hpp, X11Library.hpp).

#include "host/desktop/SdlLibrary.hpp"

#include "host/desktop/Host.hpp"
#include "host/desktop/X11Library.hpp"

#include <dlfcn.h>

namespace host {

#define KESTAL_DEFINE_LOADED(name) decltype(&::name) name = nullptr;
KESTAL_SDL_FUNCTIONS(KESTAL_DEFINE_LOADED)
KESTAL_MIXER_FUNCTIONS(KESTAL_DEFINE_LOADED)
#if KESTAL_HAVE_X11
KESTAL_SDL_WM_FUNCTIONS(KESTAL_DEFINE_LOADED)
KESTAL_X11_FUNCTIONS(KESTAL_DEFINE_LOADED)
#else
#define KESTAL_SDL_WM_FUNCTIONS(X)
#endif
#undef KESTAL_DEFINE_LOADED

namespace {

const char kSdlSoname[] = "libSDL2-2.0.so.0";
const char kMixerSoname[] = "libSDL2_mixer-2.0.so.0";
const char kX11Soname[] = "libX11.so.6";

const char *sdlName = kSdlSoname;
const char *mixerName = kMixerSoname;
bool sdlLoaded = false;
bool mixerLoaded = false;
bool x11Tried = false;
bool x11Loaded = false;

// Opens `file` and looks up every name of one list; on any miss the
// list's pointers are emptied again, so a half-filled list is never used.
struct Library {
    const char *file;
    void *handle;
    std::string missing;
};

bool Open(Library *lib, std::string *why)
{
    // The libraries stay loaded for the life of the process: SDL's threads
    // and exit handlers may still run their code. Binding lazily leaves the
    // thousands of functions never called unresolved.
    lib->handle = dlopen(lib->file, RTLD_LAZY);
    if (!lib->handle) {
        const char *error = dlerror();
        if (why)
            *why = std::string("cannot load ") + lib->file + ": " + (error ? error : "not found");
        return false;
    }
    return true;
}

template <typename F> void Find(Library *lib, F *slot, const char *name)
{
    *slot = reinterpret_cast<F>(dlsym(lib->handle, name));
    if (!*slot && lib->missing.empty())
        lib->missing = name;
}

bool Finish(Library *lib, std::string *why)
{
    if (lib->missing.empty())
        return true;
    if (why)
        *why = std::string(lib->file) + " lacks " + lib->missing;
    return false;
}

} // namespace

#define KESTAL_FIND(name) Find(&lib, &name, #name);
#define KESTAL_CLEAR(name) name = nullptr;

bool LoadSdl(std::string *why)
{
    if (sdlLoaded)
        return true;
    Library lib = { sdlName, nullptr, {} };
    if (!Open(&lib, why))
        return false;
    KESTAL_SDL_FUNCTIONS(KESTAL_FIND)
    KESTAL_SDL_WM_FUNCTIONS(KESTAL_FIND)
    if (!Finish(&lib, why)) {
        KESTAL_SDL_FUNCTIONS(KESTAL_CLEAR)
        KESTAL_SDL_WM_FUNCTIONS(KESTAL_CLEAR)
        return false;
    }
    sdlLoaded = true;
    return true;
}

bool LoadSdlMixer(std::string *why)
{
    if (mixerLoaded)
        return true;
    if (!LoadSdl(why))
        return false;
    Library lib = { mixerName, nullptr, {} };
    if (!Open(&lib, why))
        return false;
    KESTAL_MIXER_FUNCTIONS(KESTAL_FIND)
    if (!Finish(&lib, why)) {
        KESTAL_MIXER_FUNCTIONS(KESTAL_CLEAR)
        return false;
    }
    mixerLoaded = true;
    return true;
}

bool SdlLoaded() { return sdlLoaded; }

#if KESTAL_HAVE_X11
bool LoadX11()
{
    if (x11Tried)
        return x11Loaded;
    x11Tried = true;
    Library lib = { kX11Soname, nullptr, {} };
    if (!Open(&lib, nullptr))
        return false;
    KESTAL_X11_FUNCTIONS(KESTAL_FIND)
    if (!Finish(&lib, nullptr)) {
        KESTAL_X11_FUNCTIONS(KESTAL_CLEAR)
        return false;
    }
    x11Loaded = true;
    return true;
}
#endif

#undef KESTAL_FIND
#undef KESTAL_CLEAR

void SetSdlLibraryNames(const char *sdl, const char *mixer)
{
    sdlName = sdl ? sdl : kSdlSoname;
    mixerName = mixer ? mixer : kMixerSoname;
    // The next load looks again, under the new names.
#define KESTAL_CLEAR(name) name = nullptr;
    KESTAL_SDL_FUNCTIONS(KESTAL_CLEAR)
    KESTAL_SDL_WM_FUNCTIONS(KESTAL_CLEAR)
    KESTAL_MIXER_FUNCTIONS(KESTAL_CLEAR)
#undef KESTAL_CLEAR
    sdlLoaded = mixerLoaded = false;
}

} // namespace host
