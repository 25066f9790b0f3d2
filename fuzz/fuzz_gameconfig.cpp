// The game configuration on arbitrary bytes: the engine's reader, the menu's
// list reader and the shared walk with every hook, which checks what it hands
// out.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "FuzzSupport.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "engine/KestalEngine.hpp"
#include "menu/Text.hpp"

static void CheckString(const ConfigString &s)
{
    // The range is tested first, so text is indexed only at 0 to 255; the terminator must sit
    // exactly at length.
    if (s.length < 0 || s.length > 255 || s.text[s.length] != 0)
        abort();
}

// The count last announced by Count, against which Index judges each entry. It is not reset
// between inputs, so a section's count has to arrive before its entries.
static int expected = 0;
static void Count(void *, int section, int list, int count)
{
    if (count < 0 || count > 255 || list < 0 || list >= STAGELIST_MAX)
        abort();
    expected = count;
}
static void Index(int index)
{
    // After a count of 3, indexes 0 to 2 pass and 3 aborts; after a count of 0 any index aborts.
    if (index < 0 || index >= expected)
        abort();
}
static void Texts(void *, const ConfigString t[3]) { for (int i = 0; i < 3; ++i) CheckString(t[i]); }
static void One(void *, int index, const ConfigString &s) { Index(index); CheckString(s); }
static void Variable(void *, int index, const ConfigString &s, int) { Index(index); CheckString(s); }
// Texts ignores its first argument, so a null does there.
static void Three(void *, int index, const ConfigString t[3]) { Index(index); Texts(nullptr, t); }
static void Stage(void *, int list, int index, const ConfigString t[3], byte) { Index(index); Texts(nullptr, t); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = [] {
        std::string d = FuzzDir();
        mkdir((d + "/Data").c_str(), 0777);
        mkdir((d + "/Data/Game").c_str(), 0777);
        return chdir(d.c_str()) == 0;
    }();
    if (!ready)
        return 0;
    // The relative path resolves inside the scratch folder, since the setup above changed into it.
    // One write serves the three readers that follow.
    FuzzWriteFile(kGameConfigPath, data, size);
    UseLooseFiles();
    Engine.LoadGameConfig(kGameConfigPath);

    GameConfigReader reader = {};
    reader.lastSection = GAMECONFIG_STAGES;
    reader.texts = Texts;
    reader.count = Count;
    reader.script = One;
    reader.variable = Variable;
    reader.sfx = One;
    reader.player = Three;
    reader.stage = Stage;
    ReadGameConfig(kGameConfigPath, reader);

    // The menu is set up again before each of lists 0 to 4, as all five go into gameMenu[0].
    for (int list = 0; list <= 4; ++list) {
        SetupTextMenu(&gameMenu[0], 0);
        LoadConfigListText(&gameMenu[0], list);
    }
    return 0;
}
