#include "gfx/Video.hpp"

bool videoPlaying = false;
int videoFrameCount = 0;
int currentVideoFrame = 0;
int videoSurface = 0;
int videoFilePos = 0;
int videoWidth = 0;
int videoHeight = 0;

// in progress
void UpdateVideoFrame() {}
