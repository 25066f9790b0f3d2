#ifndef KESTAL_VIDEO_HPP
#define KESTAL_VIDEO_HPP

// Video playback from KZV frame streams into a sprite sheet: opening a
// video, the frame counters and advancing one frame.

extern bool videoPlaying;
extern int videoFrameCount;
extern int currentVideoFrame;
extern int videoSurface;
extern int videoFilePos;
extern int videoWidth;
extern int videoHeight;

void UpdateVideoFrame();

#endif
