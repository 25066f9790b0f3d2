// The game configuration: the tables it fills, the walk of its format that
// every reader shares, and the engine's own reader, KestalEngine::LoadGameConfig.
// The other readers (global scripts, global sound effects, players, menu rows)
// live with what they load and hand their hooks to ReadGameConfig.
#include "engine/GameConfig.hpp"

#include "3ds/Log.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"

int globalVariablesCount = 0;
char globalVariableNames[GLOBALVAR_COUNT][32];
int globalVariables[GLOBALVAR_COUNT];

int stageListCount[STAGELIST_MAX];
SceneInfo stageList[STAGELIST_MAX][STAGELIST_ENTRIES];
char stageListNames[STAGELIST_MAX][32] = {
    "Presentation Stages",
    "Regular Stages",
    "Bonus Stages",
    "Special Stages",
};

bool gameConfigEndedEarly = false;

static byte ReadCount()
{
    byte count = 0;
    FileRead(&count, 1);
    return count;
}

static void ReadString(ConfigString *s)
{
    byte length = 0;
    FileRead(&length, 1);
    // Past the end of the file the reader may leave the buffer as it was.
    for (int i = 0; i < (int)sizeof(s->text); ++i) s->text[i] = 0;
    FileRead(s->text, length);
    s->text[length] = 0;
    s->length = length;
}

// One set of strings serves the texts, a player and a stage entry.
static_assert(kGameConfigPlayerStrings <= kGameConfigTexts && kGameConfigStageStrings <= kGameConfigTexts,
              "the walk's string set holds every record's strings");

bool WalkGameConfig(const GameConfigReader &r, const FileInfo &info)
{
    // A hook's own LoadFile clears readPastEnd, so it is gathered before each.
    bool early = false;
    ConfigString s[kGameConfigTexts];
    for (int i = 0; i < kGameConfigTexts; ++i) ReadString(&s[i]);
    early |= readPastEnd;
    if (r.texts)
        r.texts(r.user, s);

    for (int section = GAMECONFIG_SCRIPTS; section <= r.lastSection && section < GAMECONFIG_STAGES; ++section) {
        int count = ReadCount();
        early |= readPastEnd;
        if (r.count)
            r.count(r.user, section, 0, count);
        for (int i = 0; i < count; ++i) {
            if (section == GAMECONFIG_VARIABLES) {
                ReadString(&s[0]);
                byte b[kGameConfigValueBytes] = {};
                FileRead(b, kGameConfigValueBytes);
                early |= readPastEnd;
                if (r.variable)
                    r.variable(r.user, i, s[0], (int)(((uint)b[0] << 24) + ((uint)b[1] << 16) + ((uint)b[2] << 8) + b[3]));
            }
            else if (section == GAMECONFIG_PLAYERS) {
                for (int k = 0; k < kGameConfigPlayerStrings; ++k) ReadString(&s[k]);
                early |= readPastEnd;
                if (r.player)
                    r.player(r.user, i, s);
            }
            else {
                ReadString(&s[0]);
                early |= readPastEnd;
                void (*hook)(void *, int, const ConfigString &) = section == GAMECONFIG_SCRIPTS ? r.script : r.sfx;
                if (hook)
                    hook(r.user, i, s[0]);
            }
        }
    }

    if (r.lastSection >= GAMECONFIG_STAGES) {
        for (int list = 0; list < STAGELIST_MAX; ++list) {
            int count = ReadCount();
            early |= readPastEnd;
            if (r.count)
                r.count(r.user, GAMECONFIG_STAGES, list, count);
            for (int i = 0; i < count; ++i) {
                for (int k = 0; k < kGameConfigStageStrings; ++k) ReadString(&s[k]);
                byte highlight = ReadCount();
                early |= readPastEnd;
                if (r.stage)
                    r.stage(r.user, list, i, s, highlight);
            }
        }
    }
    early |= readPastEnd;
    return early || (long long)GetFilePosition() > (long long)info.fileSize;
}

bool ReadGameConfig(const char *filePath, const GameConfigReader &reader)
{
    FileInfo info;
    if (!LoadFile(filePath, &info))
        return false;
    WalkGameConfig(reader, info);
    CloseFile();
    return true;
}

// ---- The engine's reader: texts, global variables, stage lists --------------

// Copies a stored string into a field; true when it had to be cut.
static bool CopyCut(char *dest, int capacity, const ConfigString &s)
{
    StrCopyCut(dest, s.text, capacity);
    return s.length >= capacity;
}

struct EngineConfigRead {
    KestalEngine *engine;
    bool cut; // a string was longer than its field
};

static void EngineTexts(void *user, const ConfigString texts[kGameConfigTexts])
{
    EngineConfigRead *r = (EngineConfigRead *)user;
    r->cut |= CopyCut(r->engine->gameWindowText, (int)sizeof(r->engine->gameWindowText), texts[0]);
    // The second text is never used, but a long one is still reported.
    char secondText[64];
    r->cut |= CopyCut(secondText, (int)sizeof(secondText), texts[1]);
    r->cut |= CopyCut(r->engine->gameDescriptionText, (int)sizeof(r->engine->gameDescriptionText), texts[2]);
}

static void EngineCount(void *user, int section, int list, int count)
{
    if (section == GAMECONFIG_VARIABLES)
        globalVariablesCount = count;
    else if (section == GAMECONFIG_STAGES)
        stageListCount[kStageListOfFileList[list]] = count;
}

static void EngineVariable(void *user, int index, const ConfigString &name, int value)
{
    EngineConfigRead *r = (EngineConfigRead *)user;
    r->cut |= CopyCut(globalVariableNames[index], (int)sizeof(globalVariableNames[index]), name);
    globalVariables[index] = value;
}

static void EngineStage(void *user, int list, int index, const ConfigString strings[kGameConfigStageStrings], byte highlight)
{
    EngineConfigRead *r = (EngineConfigRead *)user;
    SceneInfo *scene = &stageList[kStageListOfFileList[list]][index];
    r->cut |= CopyCut(scene->folder, (int)sizeof(scene->folder), strings[0]);
    r->cut |= CopyCut(scene->id, (int)sizeof(scene->id), strings[1]);
    r->cut |= CopyCut(scene->name, (int)sizeof(scene->name), strings[2]);
    scene->highlighted = highlight != 0;
}

// Reads the open game configuration into the engine's fields and closes it.
static void ReadEngineFields(KestalEngine *engine, const char *filePath, const FileInfo &info)
{
    EngineConfigRead read = { engine, false };
    GameConfigReader reader = {};
    reader.user = &read;
    reader.lastSection = GAMECONFIG_STAGES;
    reader.texts = EngineTexts;
    reader.count = EngineCount;
    reader.variable = EngineVariable;
    reader.stage = EngineStage;
    gameConfigEndedEarly = WalkGameConfig(reader, info);

    if (read.cut)
        printLog("GameConfig: strings longer than their fields were cut");
    if (gameConfigEndedEarly)
        printLog("GameConfig: '%s' ends early; missing entries read as empty", filePath);
    CloseFile();
}

bool KestalEngine::LoadGameConfig(const char *filePath)
{
    FileInfo info;
    if (!LoadFile(filePath, &info))
        return false;
    ReadEngineFields(this, filePath, info);
    // A bad mod never stops the game: its cut configuration gives way to the
    // game's own.
    if (gameConfigEndedEarly && info.isMod && LoadWithoutMods(filePath, &info)) {
        printLog("GameConfig: the mod's '%s' is cut short; the game's own is read", filePath);
        ReadEngineFields(this, filePath, info);
    }
    return true;
}
