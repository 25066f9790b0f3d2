// kestal --dev: the build, watch and reload cycle, the function keys and
// what is laid over the picture.

#include "host/dev/DevSession.hpp"

#include <errno.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "engine/KestalEngine.hpp"
#include "host/desktop/Host.hpp"
#include "host/desktop/Window.hpp"
#include "host/dev/DebugOverlay.hpp"
#include "host/dev/DevBuild.hpp"
#include "host/dev/LevelEditor.hpp"
#include "host/dev/SourceWatcher.hpp"
#include "objects/Object.hpp"
#include "objects/Player.hpp"
#include "render/Drawing.hpp"
#include "stage/StageLoop.hpp"
#include "world/CameraState.hpp"
#include "world/StageState.hpp"

#include <SDL2/SDL_scancode.h>

namespace host {
namespace {

// A save in an editor is often several writes; the build waits until the
// folder has been still this long.
const int64_t kQuietNs = 250 * 1000000LL;
// Comparing listings costs a walk of the whole tree; not every frame.
const int64_t kListingEveryNs = 500 * 1000000LL;
// Messages shown over the picture after a failed build, and their length.
const size_t kShownMessages = 6;
const size_t kShownColumns = 64;

DevOptions options;
std::string scratch, play, next;
SourceWatcher watcher;
BuildRun build;
bool building = false;
bool pending = false;
bool rebuildAsked = false;
int64_t changedAt = 0, listedAt = 0;
long lastPollStep = -1;
bool overlayOn = false;
bool failed = false;
std::vector<std::string> refusals;
int builds = 0, reloads = 0;
Canvas canvas;
// The level editor: whether the game was paused before it opened, and
// whether it waits for the editor's edits to be built to play on.
bool pausedBeforeEditor = false;
bool resumeAfterBuild = false;
bool unbuiltSave = false; // the editor saved since the last build started
std::string editorRefusal; // why the editor did not open, shown a while
int editorRefusalFrames = 0;
const int kRefusalFrames = 300;

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int RemoveEntry(const char *path, const struct stat *, int, struct FTW *) { return remove(path) == 0 ? 0 : 0; }

bool StageRunning() { return Engine.gameMode == ENGINE_MAINGAME && stageMode != STAGEMODE_LOAD; }

// The new pack takes the old one's place in one step: a file the game opens
// is either the old build's or the new one's.
bool TakeBuild()
{
    if (rename((next + "/Data.bin").c_str(), (play + "/Data.bin").c_str()) != 0) {
        refusals = { "cannot move the new build into place: " + std::string(strerror(errno)) };
        return false;
    }
    // Its files lie elsewhere than the old pack's, whose directory the
    // reader's index holds.
    ReindexPack();
    return true;
}

// Playing on after the editor closed, once its edits are built (or the
// build failed: the game goes on with the last good one).
void ResumeAfterEditor()
{
    if (!resumeAfterBuild || rebuildAsked || pending)
        return; // a build of the editor's last save is still to come
    resumeAfterBuild = false;
    Engine.masterPaused = pausedBeforeEditor;
}

void FinishBuild()
{
    ++builds;
    building = false;
    struct Resume {
        ~Resume() { ResumeAfterEditor(); }
    } resume;
    if (!build.Succeeded() || !TakeBuild()) {
        if (!build.Succeeded())
            refusals = build.Refusals();
        if (refusals.empty())
            refusals.push_back("the builder failed");
        failed = true;
        fprintf(stderr, "kestal: the build failed; the game goes on with the last good build\n");
        return;
    }
    failed = false;
    refusals.clear();
    if (!StageRunning()) {
        fprintf(stderr, "kestal: built again\n");
        return;
    }
    const bool kept = ReloadStage();
    ++reloads;
    if (kept)
        fprintf(stderr, "kestal: built again; stage reloaded with the player kept at %d, %d\n",
                playerList[0].XPos >> 16, playerList[0].YPos >> 16);
    else
        fprintf(stderr, "kestal: built again; stage reloaded from its start\n");
}

bool StartBuild()
{
    unbuiltSave = false;
    if (!build.Start(options.tool, options.source, next)) {
        ++builds;
        refusals = build.Lines();
        failed = true;
        for (const std::string &l : refusals) fprintf(stderr, "kestal: %s\n", l.c_str());
        return false;
    }
    building = true;
    return true;
}

void OpenEditor()
{
    if (!StageRunning()) {
        editorRefusal = "the editor opens on a running act";
        editorRefusalFrames = kRefusalFrames;
        return;
    }
    const SceneInfo &scene = stageList[activeStageList][stageListPosition];
    std::string error;
    if (!EditorOpen(options.source, scene.folder, scene.id, xScrollOffset, yScrollOffset, &error)) {
        editorRefusal = "no editor: " + error;
        editorRefusalFrames = kRefusalFrames;
        fprintf(stderr, "kestal: the editor cannot open this act: %s\n", error.c_str());
        return;
    }
    pausedBeforeEditor = Engine.masterPaused;
    Engine.masterPaused = true;
}

// Closing saves what is unsaved; the game plays on once the saved map is
// built and the stage reloaded.
void CloseEditor()
{
    std::string error;
    if (EditorUnsaved() && !EditorSave(&error)) {
        fprintf(stderr, "kestal: %s\n", error.c_str());
        return; // the editor stays open and says why
    }
    unbuiltSave = EditorTakeSaved() || unbuiltSave;
    EditorClose();
    if (unbuiltSave) {
        // The next build holds the save: the watcher's word of it is taken now.
        watcher.Changed();
        pending = false;
        resumeAfterBuild = true;
        if (building)
            rebuildAsked = true; // the running build may have read the map before it
        else if (!StartBuild())
            ResumeAfterEditor();
    } else if (building || pending) {
        resumeAfterBuild = true;
    } else {
        Engine.masterPaused = pausedBeforeEditor;
    }
}

std::string Cut(const std::string &s)
{
    return s.size() > kShownColumns ? s.substr(0, kShownColumns - 3) + "..." : s;
}

} // namespace

bool DevBegin(const DevOptions &o, std::vector<std::string> *messages)
{
    options = o;
    if (options.pollSteps < 1)
        options.pollSteps = 1;
    building = pending = rebuildAsked = failed = overlayOn = false;
    refusals.clear();
    builds = reloads = 0;
    lastPollStep = -1;
    const char *tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestal-dev-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) {
        messages->push_back("cannot make a scratch folder in " + tmpl.substr(0, tmpl.size() - 17) + ": " +
                            strerror(errno));
        return false;
    }
    scratch = name.data();
    play = scratch + "/play";
    next = scratch + "/next";
    if (mkdir(play.c_str(), 0700) != 0) {
        messages->push_back("cannot make " + play + ": " + strerror(errno));
        DevEnd();
        return false;
    }
    if (!watcher.Start(options.source, options.polling)) {
        messages->push_back(options.source + ": not a folder");
        DevEnd();
        return false;
    }
    if (StartBuild())
        build.Wait();
    ++builds;
    building = false;
    if (!build.Succeeded() || !TakeBuild()) {
        *messages = build.Succeeded() ? refusals : build.Refusals();
        DevEnd();
        return false;
    }
    // Whatever changed while the first build ran is built next.
    pending = watcher.Changed();
    changedAt = listedAt = NowNs();
    return true;
}

const std::string &DevPlayFolder() { return play; }

void DevEnd()
{
    EditorClose();
    resumeAfterBuild = false;
    editorRefusalFrames = 0;
    if (building)
        build.Wait();
    building = false;
    watcher.Stop();
    if (!scratch.empty())
        nftw(scratch.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    scratch.clear();
}

bool DevBetweenSteps()
{
    if (scratch.empty())
        return false;
    if (EditorTakeSaved())
        unbuiltSave = true;
    if (options.headless) {
        const long step = StepCount();
        if (step <= 0 || step % options.pollSteps != 0 || step == lastPollStep)
            return false;
        lastPollStep = step;
        const bool changed = watcher.Changed() || pending || rebuildAsked;
        pending = rebuildAsked = false;
        if (!changed)
            return false;
        if (StartBuild())
            build.Wait();
        else
            --builds;
        FinishBuild();
        return true;
    }

    const int64_t now = NowNs();
    if (building) {
        if (!build.Poll())
            return false;
        FinishBuild();
        return true;
    }
    if (!watcher.Polling() || now - listedAt >= kListingEveryNs) {
        listedAt = now;
        if (watcher.Changed()) {
            pending = true;
            changedAt = now;
        }
    }
    if (rebuildAsked || (pending && now - changedAt >= kQuietNs)) {
        rebuildAsked = pending = false;
        StartBuild();
    }
    return false;
}

bool DevInput(const WindowInput &input)
{
    if (input.kind == WindowInput::KeyDown && input.key == SDL_SCANCODE_TAB && !input.ctrl && !input.repeat) {
        if (EditorIsOpen())
            CloseEditor();
        else
            OpenEditor();
        return true;
    }
    if (!EditorIsOpen())
        return false;
    const bool taken = EditorInput(input);
    if (EditorQuitChosen()) {
        EditorClose();
        RequestQuit();
    }
    return taken;
}

void DevFunctionKey(int n)
{
    // The editor's pause is its own: the game stays still under it.
    if (EditorIsOpen() && n >= 1 && n <= 4)
        return;
    switch (n) {
        case 1: overlayOn = !overlayOn; break;
        case 2: Engine.masterPaused = !Engine.masterPaused; break;
        case 3:
            if (Engine.masterPaused)
                Engine.frameStep = true;
            break;
        case 4:
            if (StageRunning())
                SetPlayerDebugMode(objectEntityList[0].propertyValue != 2);
            break;
        case 5: rebuildAsked = true; break;
        default: break;
    }
}

const Canvas *DevOverlay(double stepMs)
{
    if (EditorIsOpen()) {
        canvas.Reset(TOP_SCREEN_WIDTH, TOP_SCREEN_HEIGHT, 0xFF000000u);
        EditorNote(building ? "building..." : failed ? "the build failed (see the terminal)" : "");
        EditorDraw(&canvas);
        return &canvas;
    }
    if (!overlayOn && !failed && !building && !Engine.masterPaused && editorRefusalFrames <= 0)
        return nullptr;
    canvas.Reset(TOP_SCREEN_WIDTH, TOP_SCREEN_HEIGHT, 0);
    if (editorRefusalFrames > 0) {
        --editorRefusalFrames;
        canvas.Label(4, TOP_SCREEN_HEIGHT - 12, Cut(editorRefusal), 0xFFFF8080u, 0xC0000000u);
    }
    if (overlayOn)
        DrawDebugOverlay(&canvas, stepMs);
    if (Engine.masterPaused)
        canvas.Label(SCREEN_XSIZE / 2 - 84, 40, "PAUSED  F2 go on  F3 one step", 0xFFFFFFFFu, 0xC0000000u);
    if (building)
        canvas.Label(SCREEN_XSIZE - 68, 22, "building...", 0xFFFFE040u, 0xC0000000u);
    if (failed) {
        const size_t shown = refusals.size() < kShownMessages ? refusals.size() : kShownMessages;
        const int top = 60, height = (int)(shown + 2) * kGlyphLineHeight + 4;
        canvas.FillRect(8, top, SCREEN_XSIZE - 16, height, 0xD0600000u);
        canvas.Rect(8, top, SCREEN_XSIZE - 16, height, 0xFFFF6060u);
        canvas.Text(12, top + 4, "The build failed; playing the last good build:", 0xFFFFFFFFu);
        for (size_t i = 0; i < shown; ++i)
            canvas.Text(12, top + 4 + (int)(i + 1) * kGlyphLineHeight, Cut(refusals[i]), 0xFFFFD0D0u);
        if (refusals.size() > shown)
            canvas.Text(12, top + 4 + (int)(shown + 1) * kGlyphLineHeight,
                        "... and " + std::to_string(refusals.size() - shown) + " more (see the terminal)",
                        0xFFFFD0D0u);
    }
    return &canvas;
}

bool DevWantsRepresent()
{
    return !scratch.empty() && (Engine.masterPaused || EditorIsOpen() || editorRefusalFrames > 0);
}

const std::vector<std::string> &DevLastRefusals() { return refusals; }
int DevBuildCount() { return builds; }
int DevReloadCount() { return reloads; }

} // namespace host
