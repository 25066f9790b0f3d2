// The web player's entry point: the page starts it with the game's folders
// and the options it read from the URL, as argument words.

#include <emscripten.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "3ds/Log.hpp"
#include "audio/Audio.hpp"
#include "engine/KestalEngine.hpp"
#include "game/MainLoop.hpp"
#include "game/Settings.hpp"
#include "host/common/Replay.hpp"
#include "host/web/WebHost.hpp"

namespace {

// The engine has read its settings once the first logic step has run; until
// then writing them would replace the stored ones with the defaults.
bool engineStarted = false;
bool engineEnded = false;

int Refuse(const std::string &message)
{
    fprintf(stderr, "kestal: %s\n", message.c_str());
    kestal_js_finished(0, message.c_str());
    return 1;
}

} // namespace

// Arguments, all optional: --home DIR (data pack and settings.ini), --game
// DIR (loose Data/ tree, and where the engine works), --frames N, --uncapped,
// --hash, --trace, --input FILE [--input-name NAME] (a replay; NAME is what errors
// call it).
int main(int argc, char **argv)
{
    std::string home = "/kestal/home", game = "/kestal/game", input, inputName;
    web::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--uncapped")
            options.uncapped = true;
        else if (arg == "--hash")
            options.hash = true;
        else if (arg == "--trace")
            options.trace = true;
        else if (arg == "--frames" && hasValue) {
            const long long frames = strtoll(argv[++i], nullptr, 10);
            options.frames = frames > LONG_MAX ? LONG_MAX : (long)frames;
        }
        else if (arg == "--home" && hasValue)
            home = argv[++i];
        else if (arg == "--game" && hasValue)
            game = argv[++i];
        else if (arg == "--input" && hasValue)
            input = argv[++i];
        else if (arg == "--input-name" && hasValue)
            inputName = argv[++i];
        else
            return Refuse("unknown argument '" + arg + "'");
    }

    if (!input.empty()) {
        std::ifstream in(input, std::ios::binary);
        if (!in)
            return Refuse((inputName.empty() ? input : inputName) + ": cannot read the replay file");
        std::stringstream text;
        text << in.rdbuf();
        // Only the steps the run plays are kept: a huge count costs nothing.
        std::vector<host::ReplayRun> runs;
        std::string error;
        if (!host::ParseReplayText(text.str(), inputName.empty() ? input : inputName, &runs, &error,
                                   options.frames > 0 ? options.frames : 0))
            return Refuse(error);
        web::SetReplay(runs);
    }

    snprintf(basePath, sizeof(basePath), "%s/", home.c_str());
    if (chdir(game.c_str()) != 0)
        return Refuse("cannot enter the game folder " + game);
    web::Configure(options);

    engineStarted = true;
    EngineMain();
    engineEnded = true;
    web::ReportToPage();
    kestal_js_finished(Engine.initialised ? 1 : 0, "");
    return 0;
}

// ---- called by the page between frames ----

extern "C" {

// Name of logical button `index` (the replay format's order), or null past
// the last: the page maps its keys and gamepad buttons by these names.
EMSCRIPTEN_KEEPALIVE const char *kestal_button_name(int index) { return host::LogicalButtonName(index); }

// Writes settings.ini now, as the engine does at exit: a page may be closed
// without the engine ever reaching its shutdown.
EMSCRIPTEN_KEEPALIVE int kestal_save_settings()
{
    if (!engineStarted || engineEnded || !Engine.initialised)
        return 0;
    writeSettings();
    return 1;
}

// The game's title, from its configuration, once the engine has started.
EMSCRIPTEN_KEEPALIVE const char *kestal_title() { return Engine.gameWindowText; }

// Music (0) or effects (1) volume, 0-100, as the settings hold it.
EMSCRIPTEN_KEEPALIVE int kestal_volume(int which) { return which == 0 ? bgmVolume : sfxVolume; }

// The player's volumes from the page's controls, kept in settings.ini like
// the ones read from it; the music already playing follows at once.
EMSCRIPTEN_KEEPALIVE void kestal_set_volumes(int music, int effects)
{
    auto clamp = [](int v) { return v < 0 ? 0 : (v > 100 ? 100 : v); };
    bgmVolume = clamp(music);
    sfxVolume = clamp(effects);
    if (engineStarted && !engineEnded && Engine.initialised)
        SetMusicVolume(masterVolume);
}

} // extern "C"
