// kestal: plays one game folder through the engine on a desktop.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "3ds/Log.hpp"
#include "3ds/Platform.hpp"
#include "engine/KestalEngine.hpp"
#include "engine/Mods.hpp"
#include "game/MainLoop.hpp"
#include "host/dev/DevSession.hpp"
#include "host/desktop/Host.hpp"
#include "host/common/Replay.hpp"
#include "render/Drawing.hpp"
#include "stage/StageLoop.hpp"

#ifndef KESTAL_VERSION
#define KESTAL_VERSION "0.1.0"
#endif
#ifndef KESTAL_DEMO_DIR
#define KESTAL_DEMO_DIR ""
#endif

namespace {

const char kUsage[] =
    "usage: kestal [options]\n"
    "  --game DIR            game folder (its Data/ tree); default: the bundled demo, else .\n"
    "  --home DIR            folder of the data pack, settings.ini and log.txt (default: the game folder)\n"
    "  --headless            no window and no audio device; input only from --input (implies --uncapped)\n"
    "  --frames N            end after N logic steps\n"
    "  --uncapped            no frame pacing, no vertical-blank wait\n"
    "  --input FILE          replay buttons from FILE\n"
    "  --record FILE         write the buttons of every logic step to FILE\n"
    "  --screenshot N:FILE   write the frame presented in step N as PNG (repeatable)\n"
    "  --dump-frames DIR     write every presented frame as DIR/frame-NNNNNN.png\n"
    "  --dump-every K        with --dump-frames: every Kth frame only\n"
    "  --hash FILE           write '<step> <hash>' for every presented frame\n"
    "  --trace FILE          write one line per stage step\n"
    "  --scale N             window scale (integer; default: the settings' WindowScale)\n"
    "  --fullscreen          full screen (default: the settings' FullScreen)\n"
    "  --log                 turn the debug log on for this run (also to stderr)\n"
    "  --mod NAME            switch on the mod in <home>/mods/NAME for this run only (repeatable)\n"
    "  --dev SRC             build the game source folder SRC and play it; rebuild and reload the stage\n"
    "                        when a source changes or F5 is pressed (F1 overlay, F2 pause, F3 step,\n"
    "                        F4 free move)\n"
    "  --dev-poll N          with --dev and --headless: look for changes every N steps (default 60)\n"
    "  --help, --version\n";

FILE *traceOut = nullptr;

// The engine hands over the fields of each stage step; the logic step number
// is the host's to know.
void WriteTraceLine(const char *fields)
{
    fprintf(traceOut, "%s\n", host::TraceLineText(host::StepCount(), fields).c_str());
}

int Usage(const std::string &msg)
{
    fprintf(stderr, "kestal: %s (see 'kestal --help')\n", msg.c_str());
    return 2;
}

bool IsDirectory(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Absolute(const std::string &path)
{
    char resolved[4096];
    return PlatformResolvePath(path.c_str(), resolved, (int)sizeof(resolved)) ? std::string(resolved) : path;
}

// kestal-tool is looked for beside kestal, then on the PATH.
std::string FindTool()
{
    // Named outright where the one beside kestal cannot run as it is (a
    // cross build run by an emulator) or a creator keeps another.
    const char *named = getenv("KESTAL_TOOL");
    if (named && *named)
        return named;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n > 0) {
        self[n] = 0;
        std::string dir = self;
        dir = dir.substr(0, dir.rfind('/'));
        const std::string tool = dir + "/kestal-tool";
        if (access(tool.c_str(), X_OK) == 0)
            return tool;
    }
    return "kestal-tool";
}

bool ParseLong(const std::string &text, long *out)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    long v = strtol(text.c_str(), &end, 10);
    if (*end)
        return false;
    *out = v;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    char startedIn[4096] = "";
    if (!getcwd(startedIn, sizeof(startedIn)))
        startedIn[0] = 0;
    std::string game, home, inputFile, recordFile, hashFile, traceFile, dumpDir, devSource;
    long devPoll = 60;
    std::vector<std::string> mods;
    std::map<long, std::vector<std::string>> screenshots;
    long frames = 0, dumpEvery = 1, scale = 0;
    bool headless = false, uncapped = false, fullscreen = false, log = false;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string *out) {
            if (i + 1 >= argc)
                return false;
            *out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            fputs(kUsage, stdout);
            return 0;
        }
        else if (arg == "--version") {
            printf("kestal %s\n", KESTAL_VERSION);
            return 0;
        }
        else if (arg == "--headless") headless = true;
        else if (arg == "--uncapped") uncapped = true;
        else if (arg == "--fullscreen") fullscreen = true;
        else if (arg == "--log") log = true;
        else if (arg == "--game" || arg == "--home" || arg == "--input" || arg == "--record" || arg == "--hash" ||
                 arg == "--trace" || arg == "--dump-frames" || arg == "--frames" || arg == "--dump-every" ||
                 arg == "--scale" || arg == "--screenshot" || arg == "--mod" || arg == "--dev" ||
                 arg == "--dev-poll") {
            if (!value(&v))
                return Usage("option " + arg + " needs a value");
            if (arg == "--game") game = v;
            else if (arg == "--home") home = v;
            else if (arg == "--input") inputFile = v;
            else if (arg == "--record") recordFile = v;
            else if (arg == "--hash") hashFile = v;
            else if (arg == "--trace") traceFile = v;
            else if (arg == "--dump-frames") dumpDir = v;
            else if (arg == "--mod") mods.push_back(v);
            else if (arg == "--dev") devSource = v;
            else if (arg == "--dev-poll") {
                if (!ParseLong(v, &devPoll) || devPoll < 1)
                    return Usage("--dev-poll needs a number of steps >= 1, not '" + v + "'");
            }
            else if (arg == "--frames") {
                if (!ParseLong(v, &frames) || frames < 1)
                    return Usage("--frames needs a number of steps >= 1, not '" + v + "'");
            }
            else if (arg == "--dump-every") {
                if (!ParseLong(v, &dumpEvery) || dumpEvery < 1)
                    return Usage("--dump-every needs a number >= 1, not '" + v + "'");
            }
            else if (arg == "--scale") {
                if (!ParseLong(v, &scale) || scale < 1 || scale > 16)
                    return Usage("--scale needs a whole number from 1 to 16, not '" + v + "'");
            }
            else {
                size_t colon = v.find(':');
                long step = 0;
                if (colon == std::string::npos || !ParseLong(v.substr(0, colon), &step) || step < 1 ||
                    colon + 1 >= v.size())
                    return Usage("--screenshot needs N:FILE.png with N >= 1, not '" + v + "'");
                screenshots[step].push_back(v.substr(colon + 1));
            }
        }
        else {
            return Usage("unknown option '" + arg + "'");
        }
    }

    // The scratch folder goes with the run, whichever way it ends.
    struct DevScratch {
        bool made = false;
        ~DevScratch()
        {
            if (made)
                host::DevEnd();
        }
    } devScratch;
    if (!devSource.empty()) {
        // The game is the one built from the sources; it plays from (and
        // keeps its settings in) a scratch folder of its own.
        if (!game.empty() || !home.empty())
            return Usage("--dev plays the game built from its sources; --game and --home do not go with it");
        if (!IsDirectory(devSource)) {
            fprintf(stderr, "kestal: source folder '%s' does not exist\n", devSource.c_str());
            return 1;
        }
        host::DevOptions dev;
        dev.source = Absolute(devSource);
        dev.tool = FindTool();
        dev.headless = headless;
        dev.pollSteps = devPoll;
        std::vector<std::string> messages;
        if (!host::DevBegin(dev, &messages)) {
            fprintf(stderr, "kestal: cannot build '%s'%s\n", devSource.c_str(), messages.empty() ? "" : ":");
            for (const std::string &m : messages) fprintf(stderr, "  %s\n", m.c_str());
            return 1;
        }
        devScratch.made = true;
        game = home = host::DevPlayFolder();
        host::SetLoopHook(host::DevBetweenSteps);
        host::SetOverlaySource(host::DevOverlay);
        host::SetRepresentHook(host::DevWantsRepresent);
        host::SetFunctionKeyHook(host::DevFunctionKey);
    }
    if (game.empty())
        game = (KESTAL_DEMO_DIR[0] && IsDirectory(KESTAL_DEMO_DIR)) ? KESTAL_DEMO_DIR : ".";
    if (!IsDirectory(game)) {
        fprintf(stderr, "kestal: game folder '%s' does not exist\n", game.c_str());
        return 1;
    }
    if (home.empty())
        home = game;
    if (!IsDirectory(home)) {
        fprintf(stderr, "kestal: home folder '%s' does not exist\n", home.c_str());
        return 1;
    }
    std::string homeAbs = Absolute(home);
    snprintf(basePath, sizeof(basePath), "%s/", homeAbs.c_str());
    for (const std::string &name : mods) {
        char why[200];
        if (!CheckModFolder(name.c_str(), why, (int)sizeof(why))) {
            fprintf(stderr, "kestal: --mod %s: %s\n", name.c_str(), why);
            return 1;
        }
        RequestModForRun(name.c_str());
    }

    std::vector<host::ReplayRun> replay;
    if (!inputFile.empty()) {
        std::string error;
        if (!host::LoadReplayFile(inputFile, &replay, &error, frames)) {
            fprintf(stderr, "kestal: %s\n", error.c_str());
            return 1;
        }
    }

    // Output files are named relative to where kestal was started, before it
    // moves into the game folder.
    auto outPath = [](const std::string &p) {
        if (p.empty() || p[0] == '/')
            return p;
        char cwd[4096];
        if (!getcwd(cwd, sizeof(cwd)))
            return p;
        return std::string(cwd) + "/" + p;
    };
    hashFile = outPath(hashFile);
    traceFile = outPath(traceFile);
    recordFile = outPath(recordFile);
    dumpDir = outPath(dumpDir);
    for (auto &s : screenshots)
        for (auto &f : s.second) f = outPath(f);

    FILE *hashOut = nullptr;
    if (!hashFile.empty() && !(hashOut = fopen(hashFile.c_str(), "w"))) {
        fprintf(stderr, "kestal: cannot write '%s'\n", hashFile.c_str());
        return 1;
    }
    if (!traceFile.empty() && !(traceOut = fopen(traceFile.c_str(), "w"))) {
        fprintf(stderr, "kestal: cannot write '%s'\n", traceFile.c_str());
        return 1;
    }
    if (traceOut)
        stageTraceHook = WriteTraceLine;
    if (!dumpDir.empty() && !IsDirectory(dumpDir) && mkdir(dumpDir.c_str(), 0777) != 0) {
        fprintf(stderr, "kestal: cannot create '%s'\n", dumpDir.c_str());
        return 1;
    }

    if (chdir(game.c_str()) != 0) {
        fprintf(stderr, "kestal: cannot enter game folder '%s'\n", game.c_str());
        return 1;
    }
    forceDebugLog = log;
    errorPrefix = "kestal: ";

    host::Options opts;
    opts.headless = headless;
    opts.uncapped = uncapped || headless;
    opts.frames = frames;
    opts.scale = (int)scale;
    opts.fullscreen = fullscreen;
    opts.home = homeAbs;
    opts.processEndsAfterRun = true;
    // The scratch folder goes when kestal ends; F12 screenshots of a --dev
    // run are kept where kestal was started.
    if (!devSource.empty() && startedIn[0])
        opts.home = startedIn;
    host::Configure(opts);
    if (!inputFile.empty())
        host::SetReplay(replay);

    host::ReplayRecorder recorder;
    if (!recordFile.empty())
        host::SetScanHook([&](long, uint32_t held) { recorder.Add(held); });

    bool wantFrames = hashOut || !screenshots.empty() || !dumpDir.empty();
    long presented = 0;
    int failures = 0;
    if (wantFrames) {
        host::SetPresentHook([&](long step) {
            ++presented;
            if (hashOut) {
                std::vector<uint16_t> frame;
                host::ReadPresentedFrame(SCREEN_XSIZE, frame);
                fprintf(hashOut, "%s\n", host::HashLineText(step, host::FrameHash(frame.data(), frame.size())).c_str());
            }
            auto it = screenshots.find(step);
            if (it != screenshots.end()) {
                for (const std::string &f : it->second) {
                    if (!host::WriteScreenPNG(f)) {
                        fprintf(stderr, "kestal: cannot write screenshot '%s'\n", f.c_str());
                        ++failures;
                    }
                }
            }
            if (!dumpDir.empty() && (presented - 1) % dumpEvery == 0) {
                char name[64];
                snprintf(name, sizeof(name), "/frame-%06ld.png", step);
                if (!host::WriteScreenPNG(dumpDir + name))
                    ++failures;
            }
        });
    }

    EngineStartUp();
    host::OpenWindow();
    const int status = EngineRunToEnd();

    if (host::FellBackToHeadless() && host::StepCount() > 0) {
        std::string shot = homeAbs + "/kestal-headless.png";
        if (host::WriteScreenPNG(shot))
            fprintf(stderr, "kestal: the last frame is in %s\n", shot.c_str());
    }

    if (hashOut)
        fclose(hashOut);
    if (traceOut)
        fclose(traceOut);
    if (!recordFile.empty() && !recorder.WriteTo(recordFile)) {
        fprintf(stderr, "kestal: cannot write '%s'\n", recordFile.c_str());
        return 1;
    }
    if (host::WindowFailed())
        return 1;
    return status != 0 || failures ? 1 : 0;
}
