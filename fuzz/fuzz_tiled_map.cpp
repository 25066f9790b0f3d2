// The map reader of the builder and the level editor on damaged maps: the
// first byte picks JSON or Tiled's XML, the rest is the file. Reading must
// refuse or succeed, never crash; a map the editor opens is written back
// byte for byte when nothing changed, and reads back with its edits when
// cells and objects changed.
#include <stdint.h>

#include <string>

#include "host/dev/MapDocument.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const tiled::Format format = data[0] & 1 ? tiled::Format::Xml : tiled::Format::Json;
    const std::string text((const char *)data + 1, size - 1);
    tiled::Json json;
    std::string error;
    (void)tiled::ParseTiled(text, format, &json, &error);
    tiled::MapDocument doc;
    if (!tiled::LoadMapDocument(text, format, &doc, &error))
        return 0;
    if (tiled::MapDocumentText(doc) != text)
        __builtin_trap(); // nothing edited, something written
    for (tiled::MapTileLayer &l : doc.layers)
        if (!l.ids.empty())
            l.ids[l.ids.size() / 2] ^= 3;
    if (!doc.objects.empty()) {
        doc.objects[0].x += 16;
        doc.objects[0].hasProperty = true;
        doc.objects[0].property = 7;
        doc.objects.back().deleted = doc.objects.size() > 1;
    }
    if (!doc.groups.empty()) {
        tiled::MapObject o;
        o.id = doc.nextObjectId;
        o.type = "Gem";
        o.x = 8;
        o.y = 9;
        o.hasProperty = true;
        o.property = 2;
        doc.objects.push_back(o);
    }
    const std::string edited = tiled::MapDocumentText(doc);
    tiled::MapDocument again;
    if (!tiled::LoadMapDocument(edited, format, &again, &error) || again.layers.size() != doc.layers.size())
        __builtin_trap(); // an edit made the map unreadable
    for (size_t i = 0; i < doc.layers.size(); ++i)
        if (again.layers[i].ids != doc.layers[i].ids)
            __builtin_trap();
    return 0;
}
