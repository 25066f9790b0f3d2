#ifndef KESTAL_STAGELOOP_HPP
#define KESTAL_STAGELOOP_HPP

// The stage loop: one logic step of the running stage in its load, normal or
// paused mode, the frame it draws, and reloading a running stage from changed
// files (the dev session's).

// Receives, after every stage step that ran in normal or paused mode, the
// trace fields of that step from "frame=" on (the host knows the logic step
// number and writes it in front). Null: no trace.
extern void (*stageTraceHook)(const char *fields);

void ProcessStage();
// Draws the stage's frame: tile layers and, between them, the object draw
// lists (stage/StageFrame.cpp).
void DrawStageGFX();
// The stage loop's load mode: players, camera and clock back to their start,
// then LoadStageFiles; the stage runs in normal mode from the next step.
void LoadCurrentStage();
// The camera window around player 0, as a stage load leaves it.
void PlaceCameraOnPlayer();

// Loads the running stage again from the game's files as they are now, as
// if from another folder (scripts, art, sounds, collision, layout), and also
// the game configuration and player 0's character. The stage clock, the
// stage loop's flags, the global variables that keep their names and the
// music that plays go on as they were. Player 0 is put back where it stood
// when the new layout still reaches that far, else it starts where the act
// places it. Returns true when it was put back. Does nothing (false) unless
// a stage is running.
bool ReloadStage();

#endif
