// Compiled scripts run for a few stage frames on a small stage: the input is
// one script file, compiled as an object type (placed several times around
// the player) and as the player's own script, and then the stage loop runs
// its frames in full — objects, player movement and tile collision, the
// camera, the tile layers and every draw list — so what scripts do to the
// run time is reached, not only what the compiler makes of them.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "3ds/Console.hpp"
#include "FuzzSupport.hpp"
#include "audio/Audio.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "engine/KestalEngine.hpp"
#include "engine/Math.hpp"
#include "gfx/SpriteSheets.hpp"
#include "host/desktop/Host.hpp"
#include "input/Input.hpp"
#include "menu/Text.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "objects/Player.hpp"
#include "render/Drawing.hpp"
#include "render/TileRenderer.hpp"
#include "script/Script.hpp"
#include "script/ScriptInternal.hpp"
#include "stage/ObjectPass.hpp"
#include "stage/StageLoop.hpp"
#include "support/StageBuilder.hpp"
#include "world/CameraState.hpp"
#include "world/Palette.hpp"
#include "world/StageLayers.hpp"
#include "world/StageState.hpp"

namespace {

const int kFrames = 16;
const int kStageWidth = 2048, kStageHeight = 1024, kFloorY = 640;

// A 64 x 64 sheet in the GFX form, so that drawing calls have pixels to copy.
void WriteSheet()
{
    std::string sheet = { 0, 64, 0, 64 };
    sheet.append(255 * 3, '\x10');
    for (int i = 0; i < 64 * 64; ++i) sheet.push_back((char)(1 + i % 200));
    sheet.append("\xFF\xFF");
    FuzzWriteFile("Data/Sprites/Sheet.gfx", reinterpret_cast<const uint8_t *>(sheet.data()), sheet.size());
}

void BuildStage()
{
    kt::ClearStageTables();
    kt::StageBuilder stage(kStageWidth, kStageHeight);
    stage.Fill(0, kFloorY, kStageWidth, kStageHeight);
    stage.FloorSlope(600, 900, kFloorY, 240);
    stage.Fill(1200, kFloorY - 200, 1260, kFloorY);
    stage.Fill(1400, kFloorY - 300, 1700, kFloorY - 280);
    stage.Build();
    // The foreground scrolls by lines, a background by columns with its
    // own parallax and a wave, so both renderers follow the script's camera.
    stageLayouts[0].type = LAYER_HSCROLL;
    TileLayer &back = stageLayouts[1];
    back.type = LAYER_VSCROLL;
    back.width = 4;
    back.height = 2;
    for (int i = 0; i < 8; ++i) back.tiles[(i / 4) * 256 + i % 4] = (ushort)(i % 3);
    memset(back.lineScroll, 0, sizeof(back.lineScroll));
    back.parallaxFactor = 96;
    back.scrollSpeed = 0x3000;
    back.scrollPos = 0;
    vParallax.entryCount = 1;
    vParallax.parallaxFactor[0] = 64;
    vParallax.scrollSpeed[0] = 0x800;
    vParallax.deform[0] = 1;
    hParallax.entryCount = 1;
    hParallax.parallaxFactor[0] = 128;
    hParallax.deform[0] = 1;
    for (int i = 0; i < DEFORM_STORE; ++i) {
        bgDeformationData0[i] = bgDeformationData2[i] = (i % 7) - 3;
        bgDeformationData1[i] = bgDeformationData3[i] = (i % 5) - 2;
    }
    activeTileLayers[2] = activeTileLayers[3] = 9;
    tLayerMidPoint = 2;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = [] {
        std::string d = FuzzDir();
        mkdir((d + "/Data").c_str(), 0777);
        mkdir((d + "/Data/Sprites").c_str(), 0777);
        if (chdir(d.c_str()) != 0)
            return false;
        WriteSheet();
        CalculateTrigAngles();
        SetScreenSize(400, 240);
        Engine.refreshRate = 60;
        // Scripts cannot change the tile tables, so the stage is laid out once.
        BuildStage();
        return InitRenderDevice() != 0;
    }();
    if (!ready)
        return 0;
    UseLooseFiles();
    FuzzWriteFile("script.txt", data, size);

    // Loops that never end would each take the whole budget every frame; a
    // smaller one finds the same faults sooner (both paths share it).
    scriptCallBudget = 1 << 16;
    ResetRandom();
    stageLayouts[1].scrollPos = 0;
    for (int i = 0; i < PARALLAX_COUNT; ++i) hParallax.scrollPos[i] = vParallax.scrollPos[i] = 0;
    kt::InstallTestCharacter(10, 20);
    memset(objectEntityList, 0, sizeof(objectEntityList));
    memset(&scriptEng, 0, sizeof(scriptEng));
    memset(globalVariables, 0, sizeof(globalVariables));
    memset(&keyDown, 0, sizeof(keyDown));
    memset(&keyPress, 0, sizeof(keyPress));
    for (int i = 0; i < ENTITY_COUNT; ++i) {
        objectEntityList[i].drawOrder = 3;
        objectEntityList[i].scale = 512;
    }
    ClearGraphicsData();
    ClearScriptData();
    ParseScriptFilePath("script.txt", 2);
    ParseScriptFilePath("script.txt", 0);

    Player *player = kt::ResetTestPlayer(300, kFloorY - 20);
    player->gravity = 1;
    objectEntityList[0].type = OBJ_TYPE_PLAYER;
    objectEntityList[0].drawOrder = 4;
    const int places[][2] = { { 300, kFloorY - 16 }, { 340, kFloorY - 40 }, { 260, 100 },   { 700, kFloorY - 60 },
                              { 1230, 400 },         { 80, kFloorY },       { 2040, 1000 }, { 310, kFloorY - 30 } };
    for (int i = 0; i < 8; ++i) {
        Entity &e = objectEntityList[32 + i];
        e.type = 2;
        e.propertyValue = (uint8_t)i;
        e.XPos = places[i][0] << 16;
        e.YPos = places[i][1] << 16;
        e.priority = i & 1;
        e.drawOrder = (uint8_t)(i % 7);
    }
    xBoundary1 = newXBoundary1 = 0;
    xBoundary2 = newXBoundary2 = kStageWidth;
    yBoundary1 = newYBoundary1 = 0;
    yBoundary2 = newYBoundary2 = kStageHeight;
    xScrollA = xScrollOffset = 0;
    xScrollB = SCREEN_XSIZE;
    yScrollA = yScrollOffset = kFloorY - 140;
    yScrollB = yScrollA + SCREEN_YSIZE;
    cameraEnabled = 1;
    cameraStyle = 0;
    pauseEnabled = timeEnabled = true;
    AddGraphicsFile("Sheet.gfx");
    ProcessStartupObjects();

    // Buttons for each frame from bytes of the input itself: the player
    // runs, jumps and pauses as the script text happens to say.
    static const uint32_t kButtons[8] = { 0, KEY_DRIGHT, KEY_DLEFT, KEY_DRIGHT | KEY_Y, KEY_Y, KEY_DDOWN,
                                          KEY_DUP | KEY_A, KEY_START };
    std::vector<uint32_t> held;
    for (int frame = 0; frame < kFrames; ++frame) held.push_back(size ? kButtons[data[(size_t)frame * 7 % size] & 7] : 0);
    host::Reset();
    host::SetReplay(held);
    for (int frame = 0; frame < kFrames; ++frame) {
        hidScanInput();
        // A script may ask for another stage; loading one is the stage
        // loader's business, fuzzed on its own.
        if (stageMode == STAGEMODE_LOAD)
            stageMode = STAGEMODE_NORMAL;
        // Drawing the tile layers costs most of a frame and depends on the
        // scripts only through the camera: they are drawn in the last frame.
        const bool last = frame == kFrames - 1;
        activeTileLayers[0] = last ? 1 : 9;
        activeTileLayers[1] = last ? 0 : 9;
        ProcessStage();
    }
    host::ClearReplay();
    StopAllSfx();
    return 0;
}
