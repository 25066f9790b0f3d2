// Runs Debian's Tiled headless for the tests: its export of maps and
// tilesets, and a whole stage folder re-saved by it.

#include "support/TiledSupport.hpp"

#include <stdio.h>

#include <nlohmann/json.hpp>

#include "host/dev/TiledMap.hpp"
#include "support/TestSupport.hpp"

namespace kt {

namespace {

using Json = nlohmann::ordered_json;

// Returns an empty string on success, otherwise the message. Parsing runs with exceptions off, so
// malformed text yields a discarded value that is checked here instead of a throw.
std::string Read(const std::string &path, Json *out)
{
    if (!FileExists(path))
        return path + " does not exist";
    *out = Json::parse(ReadText(path), nullptr, false);
    return out->is_discarded() ? path + " is not JSON" : std::string();
}

// The layers of a map, groups included, with their data encoded as asked.
void Encode(Json &layers, const std::string &compression)
{
    for (Json &l : layers) {
        // A group holds child layers and no tile data of its own, so the call goes down into it.
        // For "csv" the data stays the plain array it was.
        if (l.value("type", std::string()) == "group" && l.contains("layers"))
            Encode(l["layers"], compression);
        if (l.value("type", std::string()) != "tilelayer" || compression == "csv")
            continue;
        // The ids must be copied out first, since "data" is overwritten below with the encoded
        // string.
        std::vector<uint32_t> ids;
        for (const Json &g : l["data"]) ids.push_back(g.get<uint32_t>());
        tiled::Compression c = tiled::Compression::None;
        tiled::ParseCompression(compression == "none" ? "" : compression, &c);
        l["encoding"] = "base64";
        // With "none" the layer is base64 without a compression key.
        if (compression != "none")
            l["compression"] = compression;
        l["data"] = tiled::EncodeTileData(ids, c, -1);
    }
}

} // namespace

bool HaveTiled() { return Run("command -v tiled").exitCode == 0; }

std::string TiledExport(bool tileset, const std::string &format, const std::string &in, const std::string &out)
{
    const RunResult r = Run("QT_QPA_PLATFORM=offscreen tiled " +
                            std::string(tileset ? "--export-tileset " : "--export-map ") + format + " " + Quote(in) +
                            " " + Quote(out));
    // The file is checked as well as the exit code, so a run that reports success without writing
    // anything is still an error.
    if (r.exitCode != 0 || !FileExists(out))
        return "tiled could not export " + in + " as " + format + ": " + r.err;
    return std::string();
}

std::string ResaveStageWithTiled(const std::string &src, const std::string &stage, const std::string &format,
                                 const std::string &compression)
{
    const std::string dir = src + "/stages/" + stage + "/";
    Json stageJson;
    std::string error = Read(dir + "stage.json", &stageJson);
    if (!error.empty())
        return error;
    const bool xml = format == "tmx";
    const std::string tileset = stageJson["tileset"].get<std::string>();
    // For "tmx" only the extension changes, so tiles.tsj becomes tiles.tsx; for "json" the name
    // stays the same.
    const std::string newTileset = xml ? tileset.substr(0, tileset.rfind('.')) + ".tsx" : tileset;
    // The export goes to a third name because old and new names can be equal, and Tiled must still
    // read the old file while it writes.
    error = TiledExport(true, xml ? "tsx" : "json", dir + tileset, dir + "tiles-resaved.out");
    if (!error.empty())
        return error;
    remove((dir + tileset).c_str());
    rename((dir + "tiles-resaved.out").c_str(), (dir + newTileset).c_str());
    stageJson["tileset"] = newTileset;

    std::vector<std::string> maps;
    for (const std::string &f : ListDir(dir))
        if (f.size() > 4 && f.compare(f.size() - 4, 4, ".tmj") == 0)
            maps.push_back(f);
    for (const std::string &m : maps) {
        Json map;
        error = Read(dir + m, &map);
        if (!error.empty())
            return error;
        // The old tileset file may be gone by now, so the map has to name the new one before Tiled
        // opens it.
        for (Json &t : map["tilesets"])
            if (t.value("source", std::string()) == tileset)
                t["source"] = newTileset;
        Encode(map["layers"], compression);
        const std::string base = m.substr(0, m.size() - 4);
        // The temporary map sits in the stage folder so that its relative tileset reference still
        // resolves.
        const std::string in = dir + base + "-in.tmj";
        WriteFile(in, map.dump(1));
        error = TiledExport(false, xml ? "tmx" : "json", in, dir + base + ".resaved");
        remove(in.c_str());
        if (!error.empty())
            return error;
        remove((dir + m).c_str());
        rename((dir + base + ".resaved").c_str(), (dir + base + (xml ? ".tmx" : ".tmj")).c_str());
        if (stageJson.value("background", std::string()) == m)
            stageJson["background"] = base + (xml ? ".tmx" : ".tmj");
    }
    // Written last, once every map has been converted. An earlier error returns with stage.json
    // unchanged and the folder possibly half converted.
    WriteFile(dir + "stage.json", stageJson.dump(2) + "\n");
    return std::string();
}

} // namespace kt
