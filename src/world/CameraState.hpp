#ifndef KESTAL_CAMERASTATE_HPP
#define KESTAL_CAMERASTATE_HPP

// The camera's state: the scroll window that follows player 0, the offsets
// the frame is drawn at, the boundaries the window keeps to and how it
// follows. Moved by stage/Camera; read by the renderer, the object pass and
// the scripts.

// ---- Camera ----------------------------------------------------------------

extern int xScrollA;
extern int xScrollB;
extern int yScrollA;
extern int yScrollB;
extern int xScrollOffset;
extern int yScrollOffset;

extern int xBoundary1;
extern int xBoundary2;
extern int yBoundary1;
extern int yBoundary2;
extern int newXBoundary1;
extern int newXBoundary2;
extern int newYBoundary1;
extern int newYBoundary2;

extern int cameraEnabled;
extern int cameraStyle;
extern int cameraLag;
extern int yScrollMove;
extern int cameraAdjustY;
extern int earthquakeX;
extern int earthquakeY;

#endif
