// kestal: plays one game folder through the engine on a desktop. Its options
// are one table (parsed from it, --help printed from it); then the dev
// session, the output files and the run, each a function of its own.

#include <errno.h>
#include <limits.h>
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
#include "host/common/Replay.hpp"
#include "host/common/SavedStates.hpp"
#include "host/desktop/GameHome.hpp"
#include "host/desktop/Host.hpp"
#include "host/dev/DevSession.hpp"
#include "render/Drawing.hpp"
#include "stage/StageLoop.hpp"

#ifndef KESTAL_VERSION
#define KESTAL_VERSION "0.1.0"
#endif
// The build tree's demo, relative to the folder kestal is built into.
#ifndef KESTAL_DEMO_FROM_PROGRAM
#define KESTAL_DEMO_FROM_PROGRAM ""
#endif

#define KESTAL_TEXT_OF_DIGITS(n) #n
#define KESTAL_TEXT_OF(n) KESTAL_TEXT_OF_DIGITS(n)

namespace {

// What the command line asks for.
struct CommandLine {
    std::string game, home, inputFile, recordFile, hashFile, traceFile, dumpDir, devSource, loadState;
    long frames = 0, dumpEvery = 1, scale = 0, devPoll = 60, rewindSeconds = host::kRewindSecondsDefault;
    bool headless = false, uncapped = false, fullscreen = false, log = false;
    std::vector<std::string> mods;
    std::map<long, std::vector<std::string>> screenshots; // step -> files
    std::map<long, std::vector<std::string>> saveStates;  // step -> files
    std::vector<std::pair<long, long>> rewinds;            // after step N, back K
    bool help = false, version = false;
    // Filled by the set-up from the options.
    std::string homeAbs;
    std::vector<host::ReplayRun> replay;
};

// ---- the options ----

enum class Kind {
    Switch,     // sets a flag
    Text,       // sets a text to its value
    Number,     // sets a number to its value, within a range
    Repeated,   // adds its value to a list
    StepFile,   // N:FILE, adds FILE to step N's files
    Rewind,     // N:K, after step N go back K steps
};

struct Option {
    const char *name;
    const char *value; // the value's word in --help; null for a switch
    const char *help;  // a line break goes on in the help column
    Kind kind;
    bool CommandLine::*flag;
    std::string CommandLine::*text;
    long CommandLine::*number;
    std::vector<std::string> CommandLine::*list;
    std::map<long, std::vector<std::string>> CommandLine::*stepFiles;
    long min, max;
    const char *needs; // what a refused value should have been
    const char *alias;
};

constexpr Option Switch(const char *name, bool CommandLine::*flag, const char *help, const char *alias = nullptr)
{
    return { name, nullptr, help, Kind::Switch, flag, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, alias };
}

constexpr Option Text(const char *name, const char *value, std::string CommandLine::*text, const char *help)
{
    return { name, value, help, Kind::Text, nullptr, text, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr };
}

constexpr Option Number(const char *name, const char *value, long CommandLine::*number, long min, long max,
                        const char *needs, const char *help)
{
    return { name, value, help, Kind::Number, nullptr, nullptr, number, nullptr, nullptr, min, max, needs, nullptr };
}

constexpr Option Repeated(const char *name, const char *value, std::vector<std::string> CommandLine::*list,
                          const char *help)
{
    return { name, value, help, Kind::Repeated, nullptr, nullptr, nullptr, list, nullptr, 0, 0, nullptr, nullptr };
}

// N:FILE with N from 1, FILE added to step N's list.
constexpr Option StepFile(const char *name, std::map<long, std::vector<std::string>> CommandLine::*files,
                          const char *needs, const char *help)
{
    return { name, "N:FILE", help, Kind::StepFile, nullptr, nullptr, nullptr, nullptr, files, 1, LONG_MAX, needs,
             nullptr };
}

// N:K, both from 1 (CommandLine::rewinds).
constexpr Option Rewind(const char *name, const char *help)
{
    return { name, "N:K", help, Kind::Rewind, nullptr, nullptr, nullptr, nullptr, nullptr, 1, LONG_MAX,
             "N:K with N >= 1 and K >= 1", nullptr };
}

constexpr Option kOptions[] = {
    Text("--game", "DIR", &CommandLine::game,
         "game folder (its Data/ tree); default: the game beside kestal, else the\n"
         "bundled demo, else ."),
    Text("--home", "DIR", &CommandLine::home,
         "folder of the data pack, settings.ini and log.txt (default: the game folder;\n"
         "for an installed game, $XDG_DATA_HOME/kestal/<game>)"),
    Switch("--headless", &CommandLine::headless,
           "no window and no audio device; input only from --input (implies --uncapped)"),
    Number("--frames", "N", &CommandLine::frames, 1, LONG_MAX, "a number of steps >= 1", "end after N logic steps"),
    Switch("--uncapped", &CommandLine::uncapped, "no frame pacing, no vertical-blank wait"),
    Text("--input", "FILE", &CommandLine::inputFile, "replay buttons from FILE"),
    Text("--record", "FILE", &CommandLine::recordFile, "write the buttons of every logic step to FILE"),
    StepFile("--screenshot", &CommandLine::screenshots, "N:FILE.png with N >= 1",
             "write the frame presented in step N as PNG (repeatable)"),
    Text("--dump-frames", "DIR", &CommandLine::dumpDir, "write every presented frame as DIR/frame-NNNNNN.png"),
    Number("--dump-every", "K", &CommandLine::dumpEvery, 1, LONG_MAX, "a number >= 1",
           "with --dump-frames: every Kth frame only"),
    Text("--hash", "FILE", &CommandLine::hashFile, "write '<step> <hash>' for every presented frame"),
    Text("--trace", "FILE", &CommandLine::traceFile, "write one line per stage step"),
    Number("--scale", "N", &CommandLine::scale, 1, 16, "a whole number from 1 to 16",
           "window scale (integer; default: the settings' WindowScale)"),
    Switch("--fullscreen", &CommandLine::fullscreen, "full screen (default: the settings' FullScreen)"),
    Switch("--log", &CommandLine::log, "turn the debug log on for this run (also to stderr)"),
    StepFile("--save-state", &CommandLine::saveStates, "N:FILE with N >= 1",
             "after logic step N, write the saved state to FILE (repeatable)"),
    Text("--load-state", "FILE", &CommandLine::loadState,
         "start from the saved state in FILE; steps go on from its step"),
    Rewind("--rewind", "after logic step N, go back K steps as the rewind key would (repeatable)"),
    Number("--rewind-seconds", "S", &CommandLine::rewindSeconds, 0, host::kRewindSecondsMax,
           "a number of seconds from 0 to " KESTAL_TEXT_OF(KESTAL_REWIND_SECONDS_MAX),
           "how far back the rewind reaches (default " KESTAL_TEXT_OF(KESTAL_REWIND_SECONDS_DEFAULT) "; 0: off)"),
    Repeated("--mod", "NAME", &CommandLine::mods,
             "switch on the mod in <home>/mods/NAME for this run only (repeatable)"),
    Text("--dev", "SRC", &CommandLine::devSource,
         "build the game source folder SRC and play it; rebuild and reload the stage\n"
         "when a source changes or F5 is pressed (F1 overlay, F2 pause, F3 step,\n"
         "F4 free move, Tab level editor)"),
    Number("--dev-poll", "N", &CommandLine::devPoll, 1, LONG_MAX, "a number of steps >= 1",
           "with --dev and --headless: look for changes every N steps (default 60)"),
    Switch("--help", &CommandLine::help, "print this and exit", "-h"),
    Switch("--version", &CommandLine::version, "print the version and exit"),
};

void PrintHelp()
{
    fputs("Usage: kestal [options]\n", stdout);
    for (const Option &o : kOptions) {
        std::string left = o.name;
        if (o.value)
            left += std::string(" ") + o.value;
        if (o.alias)
            left += std::string(", ") + o.alias;
        printf("  %-22s", left.c_str());
        for (const char *c = o.help; *c; ++c) {
            putchar(*c);
            if (*c == '\n')
                printf("%24s", "");
        }
        putchar('\n');
    }
}

// Accepts the text only if strtol used it up entirely: "12" gives 12, while "12x" stops at the x
// and is refused, leaving *out as it was. Signs pass, so callers check the range themselves.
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

// Sets what the option sets from its value; false when the value is refused.
bool Apply(const Option &o, const std::string &value, CommandLine *run)
{
    switch (o.kind) {
        case Kind::Switch: run->*o.flag = true; return true;
        case Kind::Text: run->*o.text = value; return true;
        case Kind::Repeated: (run->*o.list).push_back(value); return true;
        case Kind::Number: {
            long n = 0;
            if (!ParseLong(value, &n) || n < o.min || n > o.max)
                return false;
            run->*o.number = n;
            return true;
        }
        case Kind::StepFile: {
            const size_t colon = value.find(':');
            long step = 0;
            if (colon == std::string::npos || !ParseLong(value.substr(0, colon), &step) || step < o.min ||
                colon + 1 >= value.size())
                return false;
            (run->*o.stepFiles)[step].push_back(value.substr(colon + 1));
            return true;
        }
        case Kind::Rewind: {
            const size_t colon = value.find(':');
            long step = 0, back = 0;
            if (colon == std::string::npos || !ParseLong(value.substr(0, colon), &step) ||
                !ParseLong(value.substr(colon + 1), &back) || step < o.min || back < o.min)
                return false;
            run->rewinds.push_back({ step, back });
            return true;
        }
    }
    return false;
}

// The exit status of a step that ends the program, or kGoOn.
const int kGoOn = -1;

// Returns the exit status so that main can report and leave in one statement. A wrong command line
// ends with 2, which keeps it apart from the 1 of a run or set-up that failed.
int Usage(const std::string &msg)
{
    fprintf(stderr, "kestal: %s (see 'kestal --help')\n", msg.c_str());
    return 2;
}

// Options are read in order; --help and --version end the program where
// they stand, a bad option ends it with status 2.
int ParseCommandLine(int argc, char **argv, CommandLine *run)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const Option *option = nullptr;
        for (const Option &o : kOptions)
            if (arg == o.name || (o.alias && arg == o.alias))
                option = &o;
        if (!option)
            return Usage("unknown option '" + arg + "'");
        std::string value;
        if (option->value) {
            if (i + 1 >= argc)
                return Usage("option " + arg + " needs a value");
            value = argv[++i];
        }
        if (!Apply(*option, value, run))
            return Usage(std::string(option->name) + " needs " + option->needs + ", not '" + value + "'");
        if (run->help) {
            PrintHelp();
            return 0;
        }
        if (run->version) {
            printf("kestal %s\n", KESTAL_VERSION);
            return 0;
        }
    }
    if (!run->rewinds.empty() && run->rewindSeconds == 0)
        return Usage("--rewind goes back through the rewind, which --rewind-seconds 0 turns off");
    return kGoOn;
}

// ---- the set-up ----

bool IsDirectory(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Falls back to the path as given when it cannot be resolved or does not fit the buffer, so the
// result is not certain to be absolute.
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
    // A variable that is set but empty counts as not set. A name given here is returned without
    // checking that it can run.
    if (named && *named)
        return named;
    char self[4096];
    // readlink adds no closing zero, so one byte of the buffer is held back for the one written
    // below.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n > 0) {
        self[n] = 0;
        std::string dir = self;
        // Keeps what stands before the last slash: /opt/k/kestal becomes /opt/k, and the tool is
        // then tried as /opt/k/kestal-tool.
        dir = dir.substr(0, dir.rfind('/'));
        const std::string tool = dir + "/kestal-tool";
        if (access(tool.c_str(), X_OK) == 0)
            return tool;
    }
    return "kestal-tool";
}

// The dev session's scratch folder goes with the run, whichever way it ends.
struct DevScratch {
    bool made = false;
    ~DevScratch()
    {
        if (made)
            host::DevEnd();
    }
};

// --dev: the game is the one built from the sources; it plays from (and
// keeps its settings in) a scratch folder of its own.
int SetUpDev(CommandLine *run, DevScratch *scratch)
{
    if (run->devSource.empty())
        return kGoOn;
    if (!run->game.empty() || !run->home.empty())
        return Usage("--dev plays the game built from its sources; --game and --home do not go with it");
    if (!IsDirectory(run->devSource)) {
        fprintf(stderr, "kestal: source folder '%s' does not exist\n", run->devSource.c_str());
        return 1;
    }
    host::DevOptions dev;
    dev.source = Absolute(run->devSource);
    dev.tool = FindTool();
    dev.headless = run->headless;
    dev.pollSteps = run->devPoll;
    std::vector<std::string> messages;
    if (!host::DevBegin(dev, &messages)) {
        fprintf(stderr, "kestal: cannot build '%s'%s\n", run->devSource.c_str(), messages.empty() ? "" : ":");
        for (const std::string &m : messages) fprintf(stderr, "  %s\n", m.c_str());
        return 1;
    }
    scratch->made = true;
    run->game = run->home = host::DevPlayFolder();
    host::SetLoopHook(host::DevBetweenSteps);
    host::SetOverlaySource(host::DevOverlay);
    host::SetRepresentHook(host::DevWantsRepresent);
    host::SetFunctionKeyHook(host::DevFunctionKey);
    host::SetInputHook(host::DevInput);
    return kGoOn;
}

// The game and home folders (the engine's per-game folder is the home), the
// mods asked for and the replay.
int SetUpGame(CommandLine *run)
{
    const std::string programDir = host::ProgramFolder();
    if (run->game.empty())
        run->game = host::DefaultGameFolder(programDir, KESTAL_DEMO_FROM_PROGRAM);
    if (!IsDirectory(run->game)) {
        fprintf(stderr, "kestal: game folder '%s' does not exist\n", run->game.c_str());
        return 1;
    }
    // Without --home: the game folder, or the user's data folder for a game
    // installed or shipped with the player, or one kestal cannot write.
    std::string why;
    if (run->home.empty() && !host::ChooseHome(Absolute(run->game), programDir, &run->home, &why)) {
        fprintf(stderr, "kestal: %s\n", why.c_str());
        return 1;
    }
    if (!IsDirectory(run->home)) {
        fprintf(stderr, "kestal: home folder '%s' does not exist\n", run->home.c_str());
        return 1;
    }
    run->homeAbs = Absolute(run->home);
    snprintf(basePath, sizeof(basePath), "%s/", run->homeAbs.c_str());
    for (const std::string &name : run->mods) {
        char why[200];
        if (!CheckModFolder(name.c_str(), why, (int)sizeof(why))) {
            fprintf(stderr, "kestal: --mod %s: %s\n", name.c_str(), why);
            return 1;
        }
        RequestModForRun(name.c_str());
    }
    if (!run->inputFile.empty()) {
        std::string error;
        if (!host::LoadReplayFile(run->inputFile, &run->replay, &error, run->frames)) {
            fprintf(stderr, "kestal: %s\n", error.c_str());
            return 1;
        }
    }
    return kGoOn;
}

// ---- the output files ----

// A file the run writes line by line (frame hashes, the trace). A line that
// cannot be written (a full disk) is not the end of the run: the first
// failure's reason is kept, and the close reports the file as incomplete
// and fails the run.
struct OutputFile {
    FILE *f = nullptr;
    std::string path;
    int error = 0;

    // Only a regular file (or a new one) is taken, so a pipe or device of
    // that name cannot block the run; false, said in one line, otherwise.
    bool Open(const std::string &name)
    {
        path = name;
        f = PlatformCreateOutput(path.c_str());
        if (f)
            return true;
        // A pipe nobody reads from is refused by the open itself (ENXIO).
        const int err = errno, kind = PlatformPathKind(path.c_str(), nullptr);
        const bool notFile = err == EINVAL || kind == PLATFORM_ENTRY_FOLDER || kind == PLATFORM_ENTRY_OTHER;
        fprintf(stderr, "kestal: cannot write '%s': %s\n", path.c_str(), notFile ? "not a regular file" : strerror(err));
        return false;
    }
    void Line(const std::string &text)
    {
        if (fprintf(f, "%s\n", text.c_str()) < 0 && !error)
            error = errno ? errno : EIO;
    }
    // False, said in one line, when any of the file was lost.
    bool Close()
    {
        if (!f)
            return true;
        if (fflush(f) != 0 && !error)
            error = errno ? errno : EIO;
        if (ferror(f) && !error)
            error = EIO;
        if (fclose(f) != 0 && !error)
            error = errno ? errno : EIO;
        f = nullptr;
        if (error)
            fprintf(stderr, "kestal: cannot write '%s': %s; the file is incomplete\n", path.c_str(), strerror(error));
        return !error;
    }
};

// The trace goes out through the engine's hook, a plain function.
OutputFile traceOut;

// The engine hands over the fields of each stage step; the logic step number
// is the host's to know.
void WriteTraceLine(const char *fields) { traceOut.Line(host::TraceLineText(host::StepCount(), fields)); }

struct Outputs {
    OutputFile hash;
    // The buttons of step i at i - 1: a rewind or a loaded state moves the
    // step, so the recording is the run as it finally went (the steps
    // before a loaded state hold none), and replays as that run.
    std::vector<uint32_t> recorded;
    long presented = 0;
    int failures = 0;
};

// Output files are named relative to where kestal was started, before it
// moves into the game folder.
std::string OutPath(const std::string &p)
{
    if (p.empty() || p[0] == '/')
        return p;
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd)))
        return p;
    return std::string(cwd) + "/" + p;
}

int OpenOutputs(CommandLine *run, Outputs *out)
{
    run->hashFile = OutPath(run->hashFile);
    run->traceFile = OutPath(run->traceFile);
    run->recordFile = OutPath(run->recordFile);
    run->dumpDir = OutPath(run->dumpDir);
    run->loadState = OutPath(run->loadState);
    for (auto &s : run->screenshots)
        for (auto &f : s.second) f = OutPath(f);
    for (auto &s : run->saveStates)
        for (auto &f : s.second) f = OutPath(f);

    if (!run->hashFile.empty() && !out->hash.Open(run->hashFile))
        return 1;
    if (!run->traceFile.empty() && !traceOut.Open(run->traceFile))
        return 1;
    if (traceOut.f)
        stageTraceHook = WriteTraceLine;
    if (!run->dumpDir.empty() && !IsDirectory(run->dumpDir) && mkdir(run->dumpDir.c_str(), 0777) != 0) {
        fprintf(stderr, "kestal: cannot create '%s'\n", run->dumpDir.c_str());
        return 1;
    }
    return kGoOn;
}

// Each presented frame's hash line, screenshots and dumped picture.
void WriteFrameOutputs(const CommandLine &run, Outputs *out, long step)
{
    ++out->presented;
    // Hashed where it lies, without an upright copy first.
    if (out->hash.f)
        out->hash.Line(host::HashLineText(step, host::PresentedFrameHash(SCREEN_XSIZE)));
    auto it = run.screenshots.find(step);
    if (it != run.screenshots.end()) {
        for (const std::string &f : it->second) {
            if (!host::WriteScreenPNG(f)) {
                fprintf(stderr, "kestal: cannot write screenshot '%s'\n", f.c_str());
                ++out->failures;
            }
        }
    }
    if (!run.dumpDir.empty() && (out->presented - 1) % run.dumpEvery == 0) {
        char name[64];
        snprintf(name, sizeof(name), "/frame-%06ld.png", step);
        if (!host::WriteScreenPNG(run.dumpDir + name))
            ++out->failures;
    }
}

// ---- the run ----

int Run(const CommandLine &run, const char *startedIn, Outputs *out)
{
    if (chdir(run.game.c_str()) != 0) {
        fprintf(stderr, "kestal: cannot enter game folder '%s'\n", run.game.c_str());
        return 1;
    }
    forceDebugLog = run.log;
    errorPrefix = "kestal: ";

    host::Options opts;
    opts.headless = run.headless;
    opts.uncapped = run.uncapped || run.headless;
    opts.frames = run.frames;
    opts.scale = (int)run.scale;
    opts.fullscreen = run.fullscreen;
    opts.home = run.homeAbs;
    opts.processEndsAfterRun = true;
    // The scratch folder goes when kestal ends; F12 screenshots of a --dev
    // run are kept where kestal was started.
    if (!run.devSource.empty() && startedIn[0])
        opts.home = startedIn;
    host::Configure(opts);
    if (!run.inputFile.empty())
        host::SetReplay(run.replay);
    if (!run.recordFile.empty())
        host::SetScanHook([out](long step, uint32_t held) {
            out->recorded.resize(step > 0 ? (size_t)(step - 1) : 0);
            out->recorded.push_back(held);
        });
    if (out->hash.f || !run.screenshots.empty() || !run.dumpDir.empty())
        host::SetPresentHook([&run, out](long step) { WriteFrameOutputs(run, out, step); });

    // The console's program body in its two halves, the window opened
    // between them: by then the engine has read its settings and the game's
    // title.
    host::StatePlan plan;
    plan.saves = run.saveStates;
    for (const auto &r : run.rewinds) plan.rewinds.push_back({ r.first, r.second });
    host::SetStatePlan(plan);
    EngineStartUp();
    if (Engine.initialised) {
        host::StartRewind(run.rewindSeconds);
        std::string why;
        if (!run.loadState.empty() && !host::LoadStartState(run.loadState, &why)) {
            fprintf(stderr, "kestal: cannot load the saved state '%s': %s\n", run.loadState.c_str(), why.c_str());
            // Nothing is played: the engine goes straight to its shutdown.
            host::RequestQuit();
            EngineRunToEnd();
            return 1;
        }
    }
    host::OpenWindow();
    const int status = EngineRunToEnd();

    if (host::FellBackToHeadless() && host::StepCount() > 0) {
        std::string shot = run.homeAbs + "/kestal-headless.png";
        if (host::WriteScreenPNG(shot))
            fprintf(stderr, "kestal: the last frame is in %s\n", shot.c_str());
    }
    bool written = out->hash.Close();
    written &= traceOut.Close();
    host::ReplayRecorder recorder;
    for (uint32_t held : out->recorded) recorder.Add(held);
    std::string why;
    if (!run.recordFile.empty() && !recorder.WriteTo(run.recordFile, &why)) {
        fprintf(stderr, "kestal: cannot write '%s': %s\n", run.recordFile.c_str(), why.c_str());
        return 1;
    }
    if (!written)
        return 1;
    if (host::WindowFailed())
        return 1;
    return status != 0 || out->failures || host::StatePlanFailures() ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    char startedIn[4096] = "";
    if (!getcwd(startedIn, sizeof(startedIn)))
        startedIn[0] = 0;
    CommandLine run;
    int status = ParseCommandLine(argc, argv, &run);
    if (status != kGoOn)
        return status;
    // Before the dev session makes its scratch folder: a signal during its
    // first build must still let the folder go.
    host::CatchEndingSignals();
    DevScratch scratch;
    if ((status = SetUpDev(&run, &scratch)) != kGoOn || (status = SetUpGame(&run)) != kGoOn)
        return status;
    if (host::EndingSignalArrived())
        return 0;
    Outputs out;
    if ((status = OpenOutputs(&run, &out)) != kGoOn)
        return status;
    return Run(run, startedIn, &out);
}
