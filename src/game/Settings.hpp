#ifndef KESTAL_SETTINGS_HPP
#define KESTAL_SETTINGS_HPP

// settings.ini in the per-game folder: read at start-up into the values the
// engine runs with (created with defaults when missing), written back at exit.

void InitUserdata();
void writeSettings();

// Full path of settings.ini in the per-game folder.
void GetSettingsPath(char *dest, int capacity);

#endif
