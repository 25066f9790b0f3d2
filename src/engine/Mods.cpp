// Finding mods in <home>/mods/, filling their file maps from their Data/
// trees, and keeping which are active in <home>/mods/modconfig.ini.

#include "engine/Mods.hpp"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "3ds/Log.hpp"
#include "3ds/Platform.hpp"
#include "formats/DataFolders.hpp"

// A path the reader can open, and one character more, so that a longer one
// is seen for what it is rather than cut. The folder scan keeps two per
// level on the stack, which is small on the console.
#define MOD_PATH_BUFFER (MOD_PATH_MAX + 2)
// Paths with every link followed, which may be longer before they are
// judged.
#define MOD_RESOLVED_BUFFER 1024

static const char kModConfigName[] = "modconfig.ini";

// <home>/mods with every link followed; nothing a mod uses may lie outside it.
static char modsRoot[MOD_RESOLVED_BUFFER];
static bool modsLeadOut = false;
static bool modsFolderFound = false;
// What modconfig.ini says, or the MODS screen last chose, per listed mod.
static bool modSavedActive[MOD_LIST_SIZE];
static char modRequests[MOD_LIST_SIZE][MOD_FOLDER_NAME_MAX + 1];
static int modRequestCount = 0;
static int modFileCount = 0;

// The same letter-case folding as the file map's keys.
static bool SameNameIgnoringCase(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b)
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b))
            return false;
    return !*a && !*b;
}

static bool Inside(const char *path, const char *root)
{
    int n = StrLength(root);
    return strncmp(path, root, (size_t)n) == 0 && path[n] == '/';
}

// "<a>/<b>" into dest; false when it is longer than the reader could open.
static bool JoinPath(char *dest, const char *a, const char *b)
{
    int n = snprintf(dest, MOD_PATH_BUFFER, "%s/%s", a, b);
    return n >= 0 && n <= MOD_PATH_MAX;
}

// <home>/mods, which must lie inside the home folder: a mods folder that is
// a link out of it would have mods read, and modconfig.ini written, outside.
static bool FindModsRoot()
{
    char path[sizeof(basePath) + 8];
    snprintf(path, sizeof(path), "%smods", basePath);
    modsLeadOut = false;
    if (!PlatformResolvePath(path, modsRoot, (int)sizeof(modsRoot)))
        return false;
    char home[MOD_RESOLVED_BUFFER];
    snprintf(path, sizeof(path), "%s.", basePath);
    modsLeadOut = !PlatformResolvePath(path, home, (int)sizeof(home)) || !Inside(modsRoot, home);
    if (modsLeadOut)
        modsRoot[0] = 0;
    return !modsLeadOut;
}

static const char kModsLeadOut[] = "the mods folder is a link out of the home folder; no mod is read from it";

static bool FolderNameProblem(const char *folder, char *why, int capacity)
{
    int len = StrLength(folder);
    if (len == 0) {
        snprintf(why, (size_t)capacity, "it has no name");
        return true;
    }
    if (len > MOD_FOLDER_NAME_MAX) {
        snprintf(why, (size_t)capacity, "its folder name is longer than %d characters", MOD_FOLDER_NAME_MAX);
        return true;
    }
    // The name is a key of modconfig.ini: these would read back as a
    // comment, a section or a different key.
    if (folder[0] == '.' || folder[0] == '#' || folder[0] == '[') {
        snprintf(why, (size_t)capacity, "its folder name starts with '%c'", folder[0]);
        return true;
    }
    for (int i = 0; i < len; ++i) {
        unsigned char c = (unsigned char)folder[i];
        if (c <= ' ' || c == '=' || c == '/' || c == '\\' || c == 0x7F) {
            snprintf(why, (size_t)capacity, "its folder name holds a space, '=', a slash or a control character");
            return true;
        }
    }
    return false;
}

// Where an entry of folder dir really is: dir/name, or for a link its
// target, which must lie inside root. False, with why, when it leads out or
// its path is too long; subject names the entry in that text ("it",
// "its mod.ini").
static bool EntryPath(char *dest, const char *dir, const PlatformFolderEntry *entry, const char *root,
                      const char *subject, char *why, int capacity)
{
    char target[MOD_RESOLVED_BUFFER];
    bool fits = JoinPath(dest, dir, entry->name);
    if (fits && entry->link) {
        if (!PlatformResolvePath(dest, target, (int)sizeof(target))) {
            snprintf(why, (size_t)capacity, "%s is a link leading nowhere", subject);
            return false;
        }
        if (!Inside(target, root)) {
            snprintf(why, (size_t)capacity, "%s is a link leading out of its folder", subject);
            return false;
        }
        fits = StrLength(target) <= MOD_PATH_MAX;
        if (fits)
            StrCopy(dest, target);
    }
    if (!fits) {
        snprintf(why, (size_t)capacity, "%s has a path longer than %d characters", subject, MOD_PATH_MAX);
        return false;
    }
    return true;
}

// Checks <mods>/<folder>/ and, when mod is given, reads its mod.ini into it.
// dataDir receives the host path of its Data folder.
static bool ReadModFolder(const char *folder, ModInfo *mod, char *dataDir, char *why, int capacity)
{
    if (FolderNameProblem(folder, why, capacity))
        return false;
    char modDir[MOD_PATH_BUFFER];
    // A file needs "/Data/" and a name of its own below the folder.
    if (!JoinPath(modDir, modsRoot, folder) || StrLength(modDir) + 1 + TextLength(kDataRoot) + 1 > MOD_PATH_MAX) {
        snprintf(why, (size_t)capacity, "the path of its folder is too long for the reader's %d characters",
                 MOD_PATH_MAX);
        return false;
    }
    char resolved[MOD_RESOLVED_BUFFER];
    if (!PlatformResolvePath(modDir, resolved, (int)sizeof(resolved))) {
        snprintf(why, (size_t)capacity, "there is no folder 'mods/%s' in the home folder", folder);
        return false;
    }
    if (strcmp(resolved, modDir) != 0) {
        snprintf(why, (size_t)capacity, "its folder is a link; a mod must be a folder of its own");
        return false;
    }
    PlatformFolder *list = PlatformOpenFolder(modDir);
    if (!list) {
        snprintf(why, (size_t)capacity, "its folder cannot be read");
        return false;
    }

    // Names are matched without regard to case, for mods packed on systems
    // that keep none; the first in byte order wins.
    PlatformFolderEntry entry;
    PlatformFolderEntry ini = {};
    PlatformFolderEntry data = {};
    bool haveIni = false, haveData = false;
    while (PlatformReadFolder(list, &entry)) {
        if (!haveIni && SameNameIgnoringCase(entry.name, "mod.ini")) {
            ini = entry;
            haveIni = true;
        }
        else if (!haveData && SameNameIgnoringCase(entry.name, kDataRootName)) {
            data = entry;
            haveData = true;
        }
    }
    PlatformCloseFolder(list);

    if (!haveIni) {
        snprintf(why, (size_t)capacity, "it has no mod.ini");
        return false;
    }
    char iniPath[MOD_PATH_BUFFER];
    if (!EntryPath(iniPath, modDir, &ini, modDir, "its mod.ini", why, capacity))
        return false;
    if (ini.kind != PLATFORM_ENTRY_FILE) {
        snprintf(why, (size_t)capacity, "its mod.ini is not a plain file");
        return false;
    }
    if (ini.size > MOD_INI_SIZE_MAX) {
        snprintf(why, (size_t)capacity, "its mod.ini is larger than %d bytes", MOD_INI_SIZE_MAX);
        return false;
    }
    IniParser parser(iniPath);
    char name[sizeof(ConfigItem::value)] = "";
    if (!parser.GetString("Mod", "Name", name) || !name[0]) {
        if (parser.dropped)
            snprintf(why, (size_t)capacity,
                     "its mod.ini has no Name in [Mod] among the first %d entries, all that is read of it",
                     parser.capacity);
        else
            snprintf(why, (size_t)capacity, "its mod.ini has no Name in [Mod]");
        return false;
    }

    if (!haveData || data.kind != PLATFORM_ENTRY_FOLDER) {
        snprintf(why, (size_t)capacity, "it has no Data folder");
        return false;
    }
    if (!EntryPath(dataDir, modDir, &data, modDir, "its Data folder", why, capacity))
        return false;

    if (mod) {
        mod->name = name;
        char text[sizeof(ConfigItem::value)];
        text[0] = 0;
        parser.GetString("Mod", "Description", text);
        mod->desc = text;
        text[0] = 0;
        parser.GetString("Mod", "Author", text);
        mod->author = text;
        text[0] = 0;
        parser.GetString("Mod", "Version", text);
        mod->version = text;
        mod->folder = folder;
        mod->active = false;
    }
    return true;
}

bool CheckModFolder(const char *folder, char *why, int capacity)
{
    if (!FindModsRoot()) {
        snprintf(why, (size_t)capacity, "%s", modsLeadOut ? kModsLeadOut : "there is no mods folder in the home folder");
        return false;
    }
    char dataDir[MOD_PATH_BUFFER];
    return ReadModFolder(folder, nullptr, dataDir, why, capacity);
}

struct ModScan {
    ModInfo *mod;
    // The mod's own folder: links may lead anywhere inside it.
    const char *root;
    int entries;
    bool full;
};

static void AddModFile(ModScan *scan, const char *logical, const char *host, long long size)
{
    const char *mod = scan->mod->folder.c_str();
    if (size <= 0) {
        printLog("Mod '%s': '%.96s' skipped: it is empty", mod, logical);
        return;
    }
    if (size > 0x7FFFFFFF) {
        printLog("Mod '%s': '%.96s' skipped: it is larger than the reader's 2 GiB", mod, logical);
        return;
    }
    FILE *f = PlatformOpenFileInside(host, scan->root, nullptr);
    if (!f) {
        printLog("Mod '%s': '%.96s' skipped: it cannot be read", mod, logical);
        return;
    }
    fclose(f);
    if (modFileCount >= MOD_FILE_MAX) {
        if (modFileCount++ == MOD_FILE_MAX)
            printLog("Mod '%s': more than %d files in all mods together; '%.96s' and the rest skipped", mod,
                     MOD_FILE_MAX, logical);
        scan->full = true;
        return;
    }
    char key[MOD_PATH_MAX + 1];
    ModPathKey(key, logical, (int)sizeof(key));
    if (!scan->mod->fileMap.emplace(key, host).second) {
        printLog("Mod '%s': '%.96s' skipped: another file has the same name but for letter case", mod, logical);
        return;
    }
    ++modFileCount;
}

static void ScanModFolder(ModScan *scan, const char *hostDir, const char *logicalDir, int depth)
{
    const char *mod = scan->mod->folder.c_str();
    PlatformFolder *list = PlatformOpenFolder(hostDir);
    if (!list) {
        printLog("Mod '%s': '%.96s' skipped: it cannot be read", mod, logicalDir);
        return;
    }
    PlatformFolderEntry entry;
    while (!scan->full && PlatformReadFolder(list, &entry)) {
        if (entry.name[0] == '.')
            continue;
        char logical[MOD_PATH_BUFFER];
        snprintf(logical, sizeof(logical), "%s/%s", logicalDir, entry.name);
        if (++scan->entries > MOD_SCAN_MAX) {
            printLog("Mod '%s': more than %d entries in its Data folder; '%.96s' and the rest skipped", mod,
                     MOD_SCAN_MAX, logical);
            scan->full = true;
            break;
        }
        if (StrLength(logical) > MOD_PATH_MAX) {
            printLog("Mod '%s': '%.96s' skipped: it has a path longer than %d characters", mod, logical,
                     MOD_PATH_MAX);
            continue;
        }
        char host[MOD_PATH_BUFFER];
        char why[128];
        if (!EntryPath(host, hostDir, &entry, scan->root, "it", why, (int)sizeof(why))) {
            printLog("Mod '%s': '%.96s' skipped: %s", mod, logical, why);
            continue;
        }
        if (entry.kind == PLATFORM_ENTRY_FOLDER) {
            if (depth >= MOD_DEPTH_MAX)
                printLog("Mod '%s': '%.96s' skipped: more than %d folder levels", mod, logical, MOD_DEPTH_MAX);
            else
                ScanModFolder(scan, host, logical, depth + 1);
        }
        else if (entry.kind == PLATFORM_ENTRY_FILE) {
            AddModFile(scan, logical, host, entry.size);
        }
        else {
            printLog("Mod '%s': '%.96s' skipped: it is not a plain file", mod, logical);
        }
    }
    PlatformCloseFolder(list);
}

static void ClearModList()
{
    for (int m = 0; m < MOD_LIST_SIZE; ++m) {
        modList[m] = ModInfo();
        modSavedActive[m] = false;
    }
    modCount = 0;
    modFileCount = 0;
    modsFolderFound = false;
}

// Sets every listed mod's choice from modconfig.ini (entry is its listing).
static void ReadModConfig(const PlatformFolderEntry *entry)
{
    char path[MOD_PATH_BUFFER];
    char why[128];
    if (!EntryPath(path, modsRoot, entry, modsRoot, "it", why, (int)sizeof(why))) {
        printLog("Mods: %s skipped: %s", kModConfigName, why);
        return;
    }
    if (entry->kind != PLATFORM_ENTRY_FILE || entry->size > MOD_CONFIG_SIZE_MAX) {
        printLog("Mods: %s skipped: it is not a plain file of at most %d bytes", kModConfigName, MOD_CONFIG_SIZE_MAX);
        return;
    }
    IniParser config(path, 2 * MOD_LIST_SIZE);
    for (int m = 0; m < modCount; ++m) {
        bool on = false;
        config.GetBool("Mods", modList[m].folder.c_str(), &on);
        modSavedActive[m] = on;
        modList[m].active = on;
    }
}

// The list is full at entry `first`: what is left out is said, always (a
// player who drops in one mod too many must learn why it does nothing), and
// each mod asked for this run among them by name.
static void LeaveOutTheRest(PlatformFolder *list, const char *first)
{
    int rest = 1;
    PlatformFolderEntry entry;
    char last[sizeof(entry.name)];
    StrCopyCut(last, first, (int)sizeof(last));
    auto requested = [](const char *name) {
        for (int r = 0; r < modRequestCount; ++r)
            if (strcmp(modRequests[r], name) == 0)
                return true;
        return false;
    };
    bool firstRequested = requested(first);
    while (PlatformReadFolder(list, &entry)) {
        if (entry.name[0] == '.' || entry.kind != PLATFORM_ENTRY_FOLDER)
            continue;
        ++rest;
        StrCopyCut(last, entry.name, (int)sizeof(last));
        if (requested(entry.name))
            printError("Mods: '%.64s', asked for this run, is past the %d mods the list holds; it is left out",
                       entry.name, MOD_LIST_SIZE);
    }
    if (firstRequested)
        printError("Mods: '%.64s', asked for this run, is past the %d mods the list holds; it is left out", first,
                   MOD_LIST_SIZE);
    printError("Mods: the list holds %d mods; %d folder%s from '%.64s' to '%.64s' %s left out", MOD_LIST_SIZE, rest,
               rest == 1 ? "" : "s", first, last, rest == 1 ? "is" : "are");
}

void initMods()
{
    ClearModList();
    // Most games have no mods folder; that is no error.
    if (!FindModsRoot()) {
        if (modsLeadOut)
            printError("Mods: %s, and modconfig.ini is not written there", kModsLeadOut);
        return;
    }
    PlatformFolder *list = PlatformOpenFolder(modsRoot);
    if (!list) {
        printLog("Mods: the mods folder cannot be read");
        return;
    }
    modsFolderFound = true;

    PlatformFolderEntry entry;
    PlatformFolderEntry configEntry = {};
    bool haveConfig = false;
    while (PlatformReadFolder(list, &entry)) {
        if (strcmp(entry.name, kModConfigName) == 0) {
            configEntry = entry;
            haveConfig = true;
            continue;
        }
        if (entry.name[0] == '.')
            continue;
        if (entry.kind != PLATFORM_ENTRY_FOLDER) {
            printLog("Mods: '%.64s' skipped: it is not a folder (a mod is unpacked into a folder of its own)",
                     entry.name);
            continue;
        }
        char why[160];
        char dataDir[MOD_PATH_BUFFER];
        ModInfo found;
        if (!ReadModFolder(entry.name, &found, dataDir, why, (int)sizeof(why))) {
            printLog("Mods: '%.64s' skipped: %s", entry.name, why);
            continue;
        }
        if (modCount >= MOD_LIST_SIZE) {
            printLog("Mods: more than %d mods; '%.64s' and the rest left out", MOD_LIST_SIZE, entry.name);
            LeaveOutTheRest(list, entry.name);
            break;
        }
        ModInfo *mod = &modList[modCount];
        *mod = found;
        char modDir[MOD_PATH_BUFFER];
        JoinPath(modDir, modsRoot, entry.name);
        mod->root = modDir;
        ModScan scan = { mod, modDir, 0, false };
        ScanModFolder(&scan, dataDir, kDataRootName, 0);
        int files = (int)mod->fileMap.size();
        printLog("Mod '%s': \"%s\"%s%s, %d file%s", entry.name, mod->name.c_str(), mod->version.empty() ? "" : " ",
                 mod->version.c_str(), files, files == 1 ? "" : "s");
        ++modCount;
    }
    PlatformCloseFolder(list);

    if (haveConfig)
        ReadModConfig(&configEntry);

    for (int r = 0; r < modRequestCount; ++r) {
        bool found = false;
        for (int m = 0; m < modCount && !found; ++m) {
            if (modList[m].folder == modRequests[r]) {
                modList[m].active = true;
                found = true;
            }
        }
        if (!found)
            printLog("Mods: '%.64s', asked for this run, is not in the mod list", modRequests[r]);
    }

    int active = 0;
    for (int m = 0; m < modCount; ++m) active += modList[m].active;
    printLog("Mods: %d found, %d active", modCount, active);
}

void saveMods()
{
    // Without a mods folder there is nothing to remember, and creating one
    // would change a game that never had mods.
    if (!modsFolderFound)
        return;
    IniParser config(MOD_LIST_SIZE);
    for (int m = 0; m < modCount; ++m) config.SetBool("Mods", modList[m].folder.c_str(), modSavedActive[m]);
    char path[MOD_RESOLVED_BUFFER + sizeof(kModConfigName)];
    snprintf(path, sizeof(path), "%s/%s", modsRoot, kModConfigName);
    config.Write(path);
}

bool RequestModForRun(const char *folder)
{
    if (modRequestCount >= MOD_LIST_SIZE)
        return false;
    StrCopyCut(modRequests[modRequestCount++], folder, (int)sizeof(modRequests[0]));
    return true;
}

void ClearModRequests() { modRequestCount = 0; }

void ToggleMod(int modID)
{
    if (modID < 0 || modID >= modCount || modID >= MOD_LIST_SIZE)
        return;
    modList[modID].active = !modList[modID].active;
    modSavedActive[modID] = modList[modID].active;
}
