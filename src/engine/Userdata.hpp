#ifndef KESTAL_USERDATA_HPP
#define KESTAL_USERDATA_HPP

void InitUserdata();
void writeSettings();
// The mod list (src/engine/Mods.cpp): found and read at start-up, which
// mods are active written back at exit.
void initMods();
void saveMods();

// Full path of settings.ini in the per-game folder.
void GetSettingsPath(char *dest, int capacity);

#endif
