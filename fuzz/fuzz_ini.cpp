// The INI parser and the settings reader on arbitrary text.
#include <string.h>

#include "3ds/3ds_func.hpp"
#include "FuzzSupport.hpp"
#include "engine/Ini.hpp"
#include "engine/KestalEngine.hpp"
#include "engine/Userdata.hpp"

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
        for (int k = 0; k < ini.count && k < 4; ++k) ini.SetComment(ini.items[k].section, "c", ini.items[k].value);
        ini.Write((d + "/out.ini").c_str());
        IniParser back((d + "/out.ini").c_str());
    }
    InitUserdata();
    writeSettings();
    return 0;
}
