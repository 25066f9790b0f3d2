// The stage's frame: the seven draw lists of objects and the four tile-layer
// slots, composed bottom to top. How a layer or a sprite is drawn is the
// renderer's (render/TileRenderer, render/Sprites); what is drawn when is here.
#include "stage/StageLoop.hpp"
#include "world/CameraState.hpp"
#include "world/StageLayers.hpp"
#include "world/StageState.hpp"

#include "render/Drawing.hpp"
#include "render/TileRenderer.hpp"
#include "stage/ObjectPass.hpp"
#include "world/Palette.hpp"

static void DrawLayerSlot(int slot)
{
    const int li = activeTileLayers[slot];
    if (li >= LAYER_COUNT)
        return;
    switch (stageLayouts[li].type) {
        case LAYER_HSCROLL: DrawHLineScrollLayer(slot); break;
        case LAYER_VSCROLL: DrawVLineScrollLayer(slot); break;
        default: break;
    }
}

void DrawStageGFX()
{
    long long water = (long long)waterLevel - yScrollOffset;
    waterDrawPos = water < 0 ? 0 : (water > SCREEN_YSIZE ? SCREEN_YSIZE : (int)water);

    DrawObjectList(0);
    DrawLayerSlot(0);
    DrawObjectList(1);
    DrawLayerSlot(1);
    DrawObjectList(2);
    DrawLayerSlot(2);
    DrawObjectList(3);
    DrawObjectList(4);
    DrawLayerSlot(3);
    DrawObjectList(5);
    DrawObjectList(6);
}
