#ifndef KESTAL_STAGEFILES_HPP
#define KESTAL_STAGEFILES_HPP

// Loading a stage from its folder: the order of a stage load (LoadStageFiles)
// and the readers of each stage file (configuration, chunks, collision masks,
// backgrounds, tiles, the act's layout).

#include "data/Reader.hpp"

bool LoadStageFile(const char *filePath, int stageID, FileInfo *info);
bool LoadActFile(const char *ext, int stageID, FileInfo *info);

// A whole stage load: a stage from a new folder loads the master palette,
// compiles its scripts, loads its sounds, tiles, masks and backgrounds; every
// load then reads the chunks and the act's layout and runs the startup
// subroutines.
void LoadStageFiles();
void LoadStageChunks();
void LoadStageCollisions();
void LoadStageBackground();
void LoadActLayout();
void LoadStageGIFFile(int stageID);
void LoadStageGFXFile(int stageID);

bool CheckCurrentStageFolder(int stage);
void ResetCurrentStageFolder();
void ResetBackgroundSettings();

#endif
