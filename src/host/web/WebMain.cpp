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
#include "host/common/SavedStates.hpp"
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

// "N:REST" with N >= 1: N and REST; false when it is not that.
bool StepAndRest(const std::string &text, long *step, std::string *rest)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size())
        return false;
    char *end = nullptr;
    const long long n = strtoll(text.c_str(), &end, 10);
    if (end != text.c_str() + colon || n < 1 || n > LONG_MAX)
        return false;
    *step = (long)n;
    *rest = text.substr(colon + 1);
    return true;
}

} // namespace

// Arguments, all optional: --home DIR (data pack and settings.ini), --game
// DIR (loose Data/ tree, and where the engine works), --frames N, --uncapped,
// --hash, --trace, --input FILE [--input-name NAME] (a replay; NAME is what errors
// call it), and as kestal takes them --save-state N:FILE, --load-state FILE,
// --rewind N:K and --rewind-seconds S.
int main(int argc, char **argv)
{
    std::string home = "/kestal/home", game = "/kestal/game", input, inputName, loadState;
    web::Options options;
    host::StatePlan plan;
    long rewindSeconds = host::kRewindSecondsDefault;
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
        else if (arg == "--load-state" && hasValue)
            loadState = argv[++i];
        else if (arg == "--rewind-seconds" && hasValue) {
            rewindSeconds = strtol(argv[++i], nullptr, 10);
            if (rewindSeconds < 0 || rewindSeconds > host::kRewindSecondsMax)
                return Refuse("rewind-seconds must be from 0 to " + std::to_string(host::kRewindSecondsMax));
        }
        else if ((arg == "--save-state" || arg == "--rewind") && hasValue) {
            long step = 0;
            std::string rest;
            if (!StepAndRest(argv[++i], &step, &rest))
                return Refuse(arg.substr(2) + " must be N:" + (arg == "--rewind" ? "K" : "FILE") + " with N >= 1");
            if (arg == "--save-state") {
                plan.saves[step].push_back(rest);
            }
            else {
                const long back = strtol(rest.c_str(), nullptr, 10);
                if (back < 1)
                    return Refuse("rewind must be N:K with N >= 1 and K >= 1");
                plan.rewinds.push_back({ step, back });
            }
        }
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

    if (!plan.rewinds.empty() && rewindSeconds == 0)
        return Refuse("rewind goes back through the rewind, which rewind-seconds=0 turns off");
    host::SetStatePlan(plan);

    engineStarted = true;
    EngineStartUp();
    if (Engine.initialised) {
        host::StartRewind(rewindSeconds);
        std::string why;
        if (!loadState.empty() && !host::LoadStartState(loadState, &why)) {
            engineEnded = true;
            return Refuse("the saved state cannot be loaded: " + why);
        }
    }
    EngineRunToEnd();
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

// The page's options and its hidden tab stand the game still (1) and let it
// go on (0); its Quit ends the game.
EMSCRIPTEN_KEEPALIVE void kestal_set_paused(int paused) { web::SetPaused(paused != 0); }
EMSCRIPTEN_KEEPALIVE void kestal_quit() { web::RequestQuit(); }

// The options' effects volume, heard: the game's first effect at that level.
EMSCRIPTEN_KEEPALIVE void kestal_preview_effect()
{
    if (engineStarted && !engineEnded && Engine.initialised && globalSFXCount > 0)
        PlaySfx(0, false);
}

} // extern "C"
