#ifndef KESTAL_USERDATA_HPP
#define KESTAL_USERDATA_HPP

void InitUserdata();
void writeSettings();
void initMods();
void saveMods();

// Full path of settings.ini in the per-game folder.
void GetSettingsPath(char *dest, int capacity);

#endif
