/*
 * Shares the video playback state and the call that advances it one frame.
 */
#ifndef KESTAL_VIDEO_HPP
#define KESTAL_VIDEO_HPP

extern bool videoPlaying;
extern int videoFrameCount;
extern int currentVideoFrame;
extern int videoSurface;
extern int videoFilePos;
extern int videoWidth;
extern int videoHeight;

void UpdateVideoFrame();

#endif
