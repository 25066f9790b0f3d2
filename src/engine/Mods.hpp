// The mod list: the mods found in <home>/mods/, which of them are active
// (modconfig.ini), and the mods a player switches on for one run only.
#ifndef KESTAL_MODS_HPP
#define KESTAL_MODS_HPP

#include "data/Reader.hpp"
#include "engine/Ini.hpp"

// A mod's folder name is its key in modconfig.ini, so it may be no longer
// than a key.
#define MOD_FOLDER_NAME_MAX ((int)sizeof(ConfigItem::key) - 1)
// The longest path the reader opens; a mod file further down is skipped.
#define MOD_PATH_MAX ((int)sizeof(FileInfo::fileName) - 1)
// Files all mods together may bring.
#define MOD_FILE_MAX 8192
// Entries (files, folders and the rest) one mod's Data/ tree may hold before
// the rest of it is left out, and how deep its folders may go below Data/.
#define MOD_SCAN_MAX 16384
#define MOD_DEPTH_MAX 8
// A mod.ini or modconfig.ini larger than this is no such file.
#define MOD_INI_SIZE_MAX 16384
#define MOD_CONFIG_SIZE_MAX 65536

// Finds the mods in <home>/mods/ and reads which are active (start-up);
// writes which are active back to modconfig.ini (exit).
void initMods();
void saveMods();

// Whether <home>/mods/<folder>/ is a mod initMods would list. When it is
// not, why says so in a few words ("it has no mod.ini").
bool CheckModFolder(const char *folder, char *why, int capacity);

// Makes the mod in <home>/mods/<folder>/ active for this run whatever
// modconfig.ini says; saveMods still writes modconfig.ini's choice. Takes
// effect at the next initMods. False when the request list is full.
bool RequestModForRun(const char *folder);
void ClearModRequests();

// Switches a mod on or off, as the MODS screen does; this choice is the one
// saveMods writes.
void ToggleMod(int modID);

#endif
