#ifndef KESTAL_TILERENDERER_HPP
#define KESTAL_TILERENDERER_HPP

#define DEFORM_STORE 0x240

// Width (height) of the layer whose line positions hParallax.linePos
// (vParallax.linePos) currently holds; -1: none this frame.
extern int lastXSize;
extern int lastYSize;

extern int bgDeformationData0[DEFORM_STORE];
extern int bgDeformationData1[DEFORM_STORE];
extern int bgDeformationData2[DEFORM_STORE];
extern int bgDeformationData3[DEFORM_STORE];
extern int fgDeformationOffset;
extern int fgDeformationOffsetW;
extern int bgDeformationOffset;
extern int bgDeformationOffsetW;

void DrawHLineScrollLayer(int layerID);
void DrawVLineScrollLayer(int layerID);

// Sorts every pixel row of the tile sheet into empty, solid or mixed, which
// the renderer goes by: call it after anything writes tilesetGFXData (the
// stage's tile sheet loaders do).
void IndexTileSheet();

#endif
