#include "render/TileRenderer.hpp"

int lastXSize = -1;
int lastYSize = -1;
int bgDeformationData0[DEFORM_STORE];
int bgDeformationData1[DEFORM_STORE];
int bgDeformationData2[DEFORM_STORE];
int bgDeformationData3[DEFORM_STORE];
int fgDeformationOffset = 0;
int fgDeformationOffsetW = 0;
int bgDeformationOffset = 0;
int bgDeformationOffsetW = 0;

// in progress
void DrawStageGFX() {}
void DrawHLineScrollLayer(int layerID) {}
void DrawVLineScrollLayer(int layerID) {}
