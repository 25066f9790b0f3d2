// The INI parser and the settings reader on arbitrary text. Whatever the
// parser read, writing it and reading it back must give the same entries:
// those without a section first, then each section's in the order the file
// first names it (past the section limit the rest are not written).
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "3ds/Log.hpp"
#include "FuzzSupport.hpp"
#include "engine/Ini.hpp"
#include "engine/KestalEngine.hpp"
#include "game/Settings.hpp"

namespace {

struct Entry {
    std::string section, key, value;
    bool operator==(const Entry &o) const { return section == o.section && key == o.key && value == o.value; }
};

// The entries Write keeps, in the order it writes them.
std::vector<Entry> AsWritten(const IniParser &ini)
{
    std::vector<Entry> out;
    std::vector<std::string> sections;
    for (int i = 0; i < ini.count; ++i) {
        const ConfigItem &item = ini.items[i];
        if (!item.section[0])
            out.push_back({ "", item.key, item.value });
        else if (sections.size() < INI_SECTION_LIMIT && std::find(sections.begin(), sections.end(), item.section) ==
                                                            sections.end())
            sections.push_back(item.section);
    }
    for (const std::string &s : sections) {
        for (int i = 0; i < ini.count; ++i)
            if (s == ini.items[i].section)
                out.push_back({ s, ini.items[i].key, ini.items[i].value });
    }
    return out;
}

std::vector<Entry> AsRead(const IniParser &ini)
{
    std::vector<Entry> out;
    for (int i = 0; i < ini.count; ++i) out.push_back({ ini.items[i].section, ini.items[i].key, ini.items[i].value });
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &d = FuzzDir();
    snprintf(basePath, sizeof(basePath), "%s/", d.c_str());
    std::string path = d + "/settings.ini";
    FuzzWriteFile(path, data, size);
    {
        IniParser ini(path.c_str());
        char value[256];
        int i;
        float f;
        bool b;
        ini.GetString("Dev", "DataFile", value);
        ini.GetInteger("Window", "ScreenWidth", &i);
        ini.GetFloat("Audio", "BGMVolume", &f);
        ini.GetBool("Dev", "DevMenu", &b);
        ini.Write((d + "/out.ini").c_str());
        IniParser back((d + "/out.ini").c_str());
        const std::vector<Entry> written = AsWritten(ini), read = AsRead(back);
        if (!(written == read)) {
            size_t at = 0;
            while (at < written.size() && at < read.size() && written[at] == read[at]) ++at;
            fprintf(stderr, "INI entries change when written and read back: entry %zu of %zu (%zu read)\n", at,
                    written.size(), read.size());
            abort();
        }

        // Comments are written for people and not read back as entries.
        for (int k = 0; k < ini.count && k < 4; ++k) ini.SetComment(ini.items[k].section, "c", ini.items[k].value);
        ini.Write((d + "/comments.ini").c_str());
        IniParser comments((d + "/comments.ini").c_str());
    }
    InitUserdata();
    writeSettings();
    return 0;
}
