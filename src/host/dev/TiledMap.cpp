// Reads Tiled's maps and tilesets, JSON or XML, into the shape of Tiled's JSON
// format, and encodes and decodes tile layer data (CSV, base64, zlib, gzip,
// zstd). XML is read with pugixml.

#include "host/dev/TiledMap.hpp"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include <pugixml.hpp>
#include <zlib.h>
#include <zstd.h>

namespace tiled {

const char *const kActMapExtensions[2] = {".tmj", ".tmx"};

namespace {

// Groups inside groups, as deep as anyone draws them; deeper is refused
// before it can exhaust the stack.
constexpr int kMaxGroupDepth = 64;

// Lowers the letters of s but not of suffix, so suffix must be given in lower case. Only ASCII
// letters are folded, whatever the locale.
bool EndsWithNoCase(const std::string &s, const char *suffix)
{
    const size_t n = strlen(suffix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = s[s.size() - n + i];
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

int LineOf(const std::string &text, size_t offset)
{
    offset = std::min(offset, text.size());
    return 1 + (int)std::count(text.begin(), text.begin() + (long)offset, '\n');
}

// ---- base64 and compression ----

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Collects six bits for each character and emits a byte whenever eight are there. "QUI=" gives 16,
// 20 and 8: twelve bits yield 0x41 and leave four, ten bits yield 0x42, and the last two are
// dropped. White space is skipped, since XML data is usually indented; a character of the alphabet
// after '=' is an error.
bool Base64Decode(const std::string &text, std::string *out)
{
    out->clear();
    uint32_t acc = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const int v = Base64Value(c);
        if (v < 0 || padding)
            return false;
        // Bits already emitted stay in acc and are shifted out at the top; the mask below keeps
        // them out of the next byte.
        acc = (acc << 6) | (uint32_t)v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out->push_back((char)((acc >> bits) & 0xFF));
        }
    }
    return true;
}

std::string Base64Encode(const std::string &bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of three bytes becomes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size, because size() - 2 would wrap for fewer than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = ((uint32_t)(uint8_t)bytes[i] << 16) | ((uint32_t)(uint8_t)bytes[i + 1] << 8) |
                           (uint8_t)bytes[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One byte left over gives two characters and "==", two bytes give three characters and "=".
    if (i < bytes.size()) {
        uint32_t v = (uint32_t)(uint8_t)bytes[i] << 16;
        if (i + 1 < bytes.size())
            v |= (uint32_t)(uint8_t)bytes[i + 1] << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Inflates zlib or gzip data (the header says which), never past maxOut bytes.
bool Inflate(const std::string &in, size_t maxOut, std::string *out, std::string *error)
{
    z_stream s;
    memset(&s, 0, sizeof(s));
    // 15 is the largest window; adding 32 makes zlib detect a zlib or gzip header by itself.
    if (inflateInit2(&s, 15 + 32) != Z_OK) {
        *error = "cannot start zlib";
        return false;
    }
    s.next_in = (Bytef *)in.data();
    s.avail_in = (uInt)in.size();
    out->clear();
    char buffer[16384];
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        s.next_out = (Bytef *)buffer;
        s.avail_out = sizeof(buffer);
        ret = inflate(&s, Z_NO_FLUSH);
        // Z_BUF_ERROR means that no progress was possible: the input ran out before the end of the
        // stream.
        if (ret != Z_OK && ret != Z_STREAM_END) {
            inflateEnd(&s);
            *error = ret == Z_BUF_ERROR ? "compressed tile data is cut short" : "compressed tile data is damaged";
            return false;
        }
        const size_t got = sizeof(buffer) - s.avail_out;
        // Checked before appending, so a small input that inflates to a huge size costs at most
        // one buffer beyond the limit.
        if (out->size() + got > maxOut) {
            inflateEnd(&s);
            *error = "tile data holds more tiles than the layer";
            return false;
        }
        out->append(buffer, got);
        // Without this, a truncated stream that still answers Z_OK would depend on another round
        // to be noticed.
        if (ret == Z_OK && got == 0 && s.avail_in == 0) {
            inflateEnd(&s);
            *error = "compressed tile data is cut short";
            return false;
        }
    }
    inflateEnd(&s);
    return true;
}

// The counterpart of Inflate for zstd, with the same limit and the same error texts, so
// DecodeTileData can treat both alike.
bool ZstdDecompress(const std::string &in, size_t maxOut, std::string *out, std::string *error)
{
    ZSTD_DStream *ds = ZSTD_createDStream();
    if (!ds) {
        *error = "cannot start zstd";
        return false;
    }
    ZSTD_initDStream(ds);
    ZSTD_inBuffer input = {in.data(), in.size(), 0};
    out->clear();
    char buffer[16384];
    // Starts nonzero so that empty input enters the loop too, where it makes no progress and is
    // reported as cut short.
    size_t ret = 1;
    // A result of 0 means that a frame is complete. Input left after it is decoded as a further
    // frame, and its output is appended.
    while (input.pos < input.size || ret != 0) {
        ZSTD_outBuffer output = {buffer, sizeof(buffer), 0};
        const size_t before = input.pos;
        ret = ZSTD_decompressStream(ds, &output, &input);
        if (ZSTD_isError(ret)) {
            ZSTD_freeDStream(ds);
            *error = "compressed tile data is damaged";
            return false;
        }
        if (out->size() + output.pos > maxOut) {
            ZSTD_freeDStream(ds);
            *error = "tile data holds more tiles than the layer";
            return false;
        }
        out->append(buffer, output.pos);
        // The decoder wants more, but neither input nor output moved: the data ended inside a
        // frame.
        if (ret != 0 && output.pos == 0 && input.pos == before) {
            ZSTD_freeDStream(ds);
            *error = "compressed tile data is cut short";
            return false;
        }
    }
    ZSTD_freeDStream(ds);
    return true;
}

// ---- XML to the JSON shape ----

bool IsStringKey(const char *key)
{
    // Attributes that stay text even when they look like numbers. A layer named "12" must keep its
    // name as a string, and version "1.10" must not turn into 1.1.
    static const char *const keys[] = {"name",          "type",        "class",       "source",      "orientation",
                                       "renderorder",   "version",     "tiledversion", "draworder",  "encoding",
                                       "compression",   "image",       "color",       "backgroundcolor",
                                       "tintcolor",     "template",    "staggeraxis", "staggerindex", "trans",
                                       "objectalignment", "propertytype", "format",   "fillmode",   "tilerendersize",
                                       "halign",        "valign",      "fontfamily",  "points"};
    for (const char *k : keys)
        if (strcmp(k, key) == 0)
            return true;
    return false;
}

bool IsBoolKey(const char *key)
{
    return strcmp(key, "infinite") == 0 || strcmp(key, "visible") == 0 || strcmp(key, "locked") == 0;
}

// A whole number as Tiled's JSON holds it: non-negative ones unsigned, as a
// JSON parser makes them.
bool WholeNumber(const char *s, Json *out)
{
    if (!*s)
        return false;
    char *end = nullptr;
    // strtoll and strtoull set errno on overflow but do not clear it, so an older error would
    // otherwise be taken for theirs.
    errno = 0;
    if (*s == '-') {
        const long long v = strtoll(s, &end, 10);
        if (errno || *end)
            return false;
        *out = Json(v);
        return true;
    }
    // strtoull would accept leading spaces and a plus sign, so the first character must be a
    // digit. Trailing characters are refused by the test of *end.
    if (*s < '0' || *s > '9')
        return false;
    const unsigned long long v = strtoull(s, &end, 10);
    if (errno || *end)
        return false;
    *out = Json((uint64_t)v);
    return true;
}

bool RealNumber(const char *s, Json *out)
{
    // The letter n catches both "inf" and "nan", and x catches hexadecimal; strtod would accept
    // all of them.
    if (!*s || strchr(s, 'x') || strchr(s, 'X') || strchr(s, 'n') || strchr(s, 'N'))
        return false; // no hex, inf or nan: Tiled writes plain decimals
    char *end = nullptr;
    const double v = strtod(s, &end);
    if (*end)
        return false;
    *out = Json(v);
    return true;
}

// XML attributes have no types, so the key decides first and the text second: width "32" becomes
// the number 32, opacity "0.5" becomes 0.5, name "32" stays a string. A boolean key with some
// other text keeps that text.
Json AttributeValue(const char *key, const char *value)
{
    if (IsBoolKey(key)) {
        if (strcmp(value, "1") == 0 || strcmp(value, "true") == 0)
            return Json(true);
        if (strcmp(value, "0") == 0 || strcmp(value, "false") == 0)
            return Json(false);
        return Json(value);
    }
    Json number;
    if (!IsStringKey(key) && (WholeNumber(value, &number) || RealNumber(value, &number)))
        return number;
    return Json(value);
}

void CopyAttributes(const pugi::xml_node &node, Json *out)
{
    for (const pugi::xml_attribute &a : node.attributes()) (*out)[a.name()] = AttributeValue(a.name(), a.value());
}

Json PropertyList(const pugi::xml_node &properties, int depth);

// Converts a property by its declared type. A value that does not fit the type falls through to
// the end and stays text, so "abc" declared as an int is not turned into 0.
Json PropertyValue(const pugi::xml_node &p, const std::string &type, int depth)
{
    const pugi::xml_attribute va = p.attribute("value");
    // Tiled writes a string of several lines as the element's content instead of a value
    // attribute.
    const std::string text = va ? va.value() : p.text().get();
    Json v;
    if (type == "int" || type == "object") {
        if (WholeNumber(text.c_str(), &v))
            return v;
    } else if (type == "float") {
        if (WholeNumber(text.c_str(), &v) || RealNumber(text.c_str(), &v))
            return v;
    } else if (type == "bool") {
        if (text == "true" || text == "1")
            return Json(true);
        if (text == "false" || text == "0")
            return Json(false);
    } else if (type == "class") {
        Json members = Json::object();
        // Nested class properties recurse through PropertyList. At the depth limit the object
        // stays empty, which is no error.
        if (depth < kMaxGroupDepth)
            for (const Json &m : PropertyList(p.child("properties"), depth + 1))
                if (m.contains("name") && m.contains("value"))
                    members[m["name"].get<std::string>()] = m["value"];
        return members;
    }
    return Json(text);
}

Json PropertyList(const pugi::xml_node &properties, int depth)
{
    Json list = Json::array();
    for (const pugi::xml_node &p : properties.children("property")) {
        Json entry = Json::object();
        // Tiled leaves the type out for strings, so a missing one means "string".
        const std::string type = p.attribute("type") ? p.attribute("type").value() : "string";
        entry["name"] = p.attribute("name").value();
        entry["type"] = type;
        if (p.attribute("propertytype"))
            entry["propertytype"] = p.attribute("propertytype").value();
        entry["value"] = PropertyValue(p, type, depth);
        list.push_back(entry);
    }
    return list;
}

// CSV tile data: numbers between commas; what is no number stays text, for
// the reader of the list to refuse at its cell.
void CsvIds(const char *text, Json *out)
{
    *out = Json::array();
    std::string token;
    // Ends the current token. Empty ones are skipped, so the comma and line break between two
    // rows, or a trailing comma, add no entry.
    auto flush = [&]() {
        if (token.empty())
            return;
        Json v;
        // Tile ids are unsigned: "-1" parses as a number but is kept as text, like "abc".
        out->push_back(WholeNumber(token.c_str(), &v) && v.is_number_unsigned() ? v : Json(token));
        token.clear();
    };
    for (const char *c = text; *c; ++c) {
        if (*c == ',' || *c == ' ' || *c == '\n' || *c == '\r' || *c == '\t')
            flush();
        else
            token += *c;
        // Stops one entry past the limit, so that the list is bounded and yet still longer than a
        // layer may be.
        if (out->size() > kMaxLayerTiles)
            return;
    }
    flush();
}

// Sets "data" to a flat list of ids whatever the encoding. A layer without a data element succeeds
// and gets no "data" key.
bool TileLayerData(const pugi::xml_node &layer, Json *out, std::string *error)
{
    const std::string where = "layer " + QuotedName(layer.attribute("name").value());
    const pugi::xml_node data = layer.child("data");
    if (!data)
        return true;
    if (data.child("chunk")) {
        (*out)["chunks"] = Json::array(); // an infinite map, refused by its "infinite"
        return true;
    }
    const std::string encoding = data.attribute("encoding").value();
    const unsigned long long w = layer.attribute("width").as_ullong(), h = layer.attribute("height").as_ullong();
    // Each side is tested before the product, because two huge sides could wrap to a small one:
    // 2^63 times 2 is 0 in 64 bits.
    if (w > kMaxLayerTiles || h > kMaxLayerTiles || w * h > kMaxLayerTiles) {
        *error = where + ": " + std::to_string(w) + "x" + std::to_string(h) + " tiles are more than a layer can hold";
        return false;
    }
    Json ids = Json::array();
    if (encoding == "csv") {
        CsvIds(data.text().get(), &ids);
    } else if (encoding == "base64") {
        Compression c;
        if (!ParseCompression(data.attribute("compression").value(), &c)) {
            *error = where + ": unknown tile data compression " + QuotedName(data.attribute("compression").value());
            return false;
        }
        std::vector<uint32_t> list;
        std::string why;
        // w * h is an upper bound here; a shorter list is passed on as it is.
        if (!DecodeTileData(data.text().get(), c, (size_t)(w * h), &list, &why)) {
            *error = where + ": " + why;
            return false;
        }
        for (uint32_t id : list) ids.push_back((uint64_t)id);
    } else if (encoding.empty()) {
        // Without an encoding each cell is an element of its own; one without a gid counts as 0,
        // the empty cell.
        for (const pugi::xml_node &t : data.children("tile")) {
            if (ids.size() > kMaxLayerTiles)
                break;
            ids.push_back((uint64_t)t.attribute("gid").as_uint());
        }
    } else {
        *error = where + ": unknown tile data encoding " + QuotedName(encoding);
        return false;
    }
    (*out)["data"] = std::move(ids);
    return true;
}

bool ConvertLayer(const pugi::xml_node &node, int depth, Json *out, std::string *error);

// Walks all children in document order instead of kind by kind, because the order of the layers is
// their drawing order. Works in turns with ConvertLayer, which comes back here for a group; the
// depth test here bounds both.
bool ConvertLayers(const pugi::xml_node &parent, int depth, Json *out, std::string *error)
{
    if (depth > kMaxGroupDepth) {
        *error = "layers are nested deeper than " + std::to_string(kMaxGroupDepth) + " groups";
        return false;
    }
    for (const pugi::xml_node &child : parent.children()) {
        const std::string name = child.name();
        if (name != "layer" && name != "objectgroup" && name != "imagelayer" && name != "group")
            continue;
        Json layer;
        if (!ConvertLayer(child, depth, &layer, error))
            return false;
        if (!(*out)["layers"].is_array())
            (*out)["layers"] = Json::array();
        (*out)["layers"].push_back(std::move(layer));
    }
    return true;
}

// Attributes go in first, so child elements such as properties or a polygon replace an attribute
// of the same name.
Json ConvertObject(const pugi::xml_node &o)
{
    Json obj = Json::object();
    CopyAttributes(o, &obj);
    for (const pugi::xml_node &c : o.children()) {
        const std::string n = c.name();
        if (n == "properties")
            obj["properties"] = PropertyList(c, 0);
        else if (n == "point" || n == "ellipse")
            obj[n] = true;
        else if (n == "polygon" || n == "polyline") {
            Json points = Json::array();
            const char *s = c.attribute("points").value();
            // Reads pairs "x,y" with spaces between them: "0,0 16,0 16,8" gives three points. A
            // malformed pair ends the list, and the points before it are kept.
            while (*s) {
                char *end = nullptr;
                const double x = strtod(s, &end);
                if (end == s || *end != ',')
                    break;
                s = end + 1;
                const double y = strtod(s, &end);
                if (end == s)
                    break;
                points.push_back(Json{{"x", x}, {"y", y}});
                s = end;
                while (*s == ' ') ++s;
            }
            obj[n] = points;
        } else if (n == "text") {
            obj["text"] = Json{{"text", c.text().get()}};
        }
    }
    return obj;
}

bool ConvertLayer(const pugi::xml_node &node, int depth, Json *out, std::string *error)
{
    const std::string name = node.name();
    *out = Json::object();
    (*out)["type"] = name == "layer" ? "tilelayer" : name;
    CopyAttributes(node, out);
    (*out)["type"] = name == "layer" ? "tilelayer" : name; // an attribute named type does not rename the kind
    if (node.child("properties"))
        (*out)["properties"] = PropertyList(node.child("properties"), 0);
    if (name == "layer")
        return TileLayerData(node, out, error);
    if (name == "objectgroup") {
        (*out)["objects"] = Json::array();
        for (const pugi::xml_node &o : node.children("object")) (*out)["objects"].push_back(ConvertObject(o));
    } else if (name == "imagelayer") {
        if (node.child("image"))
            (*out)["image"] = node.child("image").attribute("source").value();
    } else if (name == "group") {
        (*out)["layers"] = Json::array();
        // The group's own "layers" array is filled through the same out pointer, one level deeper.
        return ConvertLayers(node, depth + 1, out, error);
    }
    return true;
}

// Serves both a tileset file and a tileset embedded in a map. For an embedded one, firstgid is an
// attribute and so comes along with the rest.
void ConvertTileset(const pugi::xml_node &ts, Json *out)
{
    *out = Json::object();
    CopyAttributes(ts, out);
    if (const pugi::xml_node image = ts.child("image")) {
        (*out)["image"] = image.attribute("source").value();
        // The JSON format has no image object: the size of the image sits in the tileset under
        // names of its own. AttributeValue makes it a number.
        if (image.attribute("width"))
            (*out)["imagewidth"] = AttributeValue("width", image.attribute("width").value());
        if (image.attribute("height"))
            (*out)["imageheight"] = AttributeValue("height", image.attribute("height").value());
    }
    if (ts.child("properties"))
        (*out)["properties"] = PropertyList(ts.child("properties"), 0);
    Json tiles = Json::array();
    for (const pugi::xml_node &t : ts.children("tile")) {
        Json tile = Json::object();
        CopyAttributes(t, &tile);
        if (t.child("properties"))
            tile["properties"] = PropertyList(t.child("properties"), 0);
        tiles.push_back(std::move(tile));
    }
    // The key is left out when no tile has an entry.
    if (!tiles.empty())
        (*out)["tiles"] = std::move(tiles);
    (*out)["type"] = "tileset";
}

bool ParseXml(const std::string &text, Json *out, std::string *error)
{
    pugi::xml_document doc;
    // The encoding is fixed instead of detected, so the text is not converted first and the error
    // offset counts its own bytes, which LineOf needs.
    const pugi::xml_parse_result r =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!r) {
        *error = "line " + std::to_string(LineOf(text, (size_t)std::max<ptrdiff_t>(r.offset, 0))) +
                 ": not valid XML (" + r.description() + ")";
        return false;
    }
    const pugi::xml_node root = doc.document_element();
    const std::string kind = root.name();
    // The root element decides what the document is, so a tileset and a map come through the same
    // call and are told apart by "type".
    if (kind == "tileset") {
        ConvertTileset(root, out);
        return true;
    }
    if (kind != "map") {
        *error = "holds no Tiled map or tileset (its first element is <" + QuotedName(kind) + ">)";
        return false;
    }
    *out = Json::object();
    CopyAttributes(root, out);
    (*out)["type"] = "map";
    for (const pugi::xml_node &child : root.children()) {
        const std::string n = child.name();
        if (n == "properties") {
            (*out)["properties"] = PropertyList(child, 0);
        } else if (n == "tileset") {
            Json entry;
            // A tileset with a source lives in a file of its own. Just the reference is kept, and
            // that file is not opened here.
            if (child.attribute("source")) {
                entry = Json::object();
                CopyAttributes(child, &entry);
            } else {
                ConvertTileset(child, &entry);
            }
            if (!(*out)["tilesets"].is_array()) // an attribute of that name gives way
                (*out)["tilesets"] = Json::array();
            (*out)["tilesets"].push_back(std::move(entry));
        }
    }
    (*out)["layers"] = Json::array();
    return ConvertLayers(root, 0, out, error);
}

// ---- JSON: base64 layers decoded in place ----

// A string as it is, anything else as JSON text (never throwing on bad UTF-8).
std::string TextOf(const Json &v)
{
    return v.is_string() ? v.get<std::string>() : v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Rewrites the tile layers in place, so that base64 data becomes a list of ids as the XML path
// produces it. Layers without the expected shape are passed over unchanged, not refused.
bool NormaliseLayers(Json &layers, int depth, std::string *error)
{
    if (!layers.is_array())
        return true;
    if (depth > kMaxGroupDepth) {
        *error = "layers are nested deeper than " + std::to_string(kMaxGroupDepth) + " groups";
        return false;
    }
    for (Json &layer : layers) {
        if (!layer.is_object())
            continue;
        const auto type = layer.find("type");
        if (type == layer.end() || !type->is_string())
            continue;
        if (*type == "group") {
            // Groups hold layers of their own; the depth test at the top of the function stops
            // endless nesting.
            if (layer.contains("layers") && !NormaliseLayers(layer["layers"], depth + 1, error))
                return false;
            continue;
        }
        // Without "encoding" the data is already a plain list and needs no decoding.
        if (*type != "tilelayer" || !layer.contains("encoding"))
            continue;
        const std::string name = layer.contains("name") && layer["name"].is_string() ? layer["name"].get<std::string>()
                                                                                     : std::string();
        const std::string where = "layer " + QuotedName(name);
        const Json &enc = layer["encoding"];
        // In JSON, CSV data is an ordinary array of numbers, so dropping the key is enough.
        if (enc == "csv") {
            layer.erase("encoding");
            continue;
        }
        if (enc != "base64") {
            *error = where + ": unknown tile data encoding " + QuotedName(TextOf(enc));
            return false;
        }
        Compression c = Compression::None;
        if (layer.contains("compression")) {
            const Json &cj = layer["compression"];
            if (!cj.is_string() || !ParseCompression(cj.get<std::string>(), &c)) {
                *error = where + ": unknown tile data compression " +
                         QuotedName(TextOf(cj));
                return false;
            }
        }
        if (!layer.contains("data") || !layer["data"].is_string()) {
            *error = where + ": base64 tile data must be a string";
            return false;
        }
        // A null value stands for a missing key, so that one type test covers both a missing and a
        // wrong size. It must outlive jw and jh, which may refer to it.
        const Json none;
        const Json &jw = layer.contains("width") ? layer["width"] : none;
        const Json &jh = layer.contains("height") ? layer["height"] : none;
        // The JSON parser stores non-negative whole numbers as unsigned, so this test refuses
        // negative numbers, fractions and text. As in TileLayerData, each side is bounded before
        // they are multiplied.
        if (!jw.is_number_unsigned() || !jh.is_number_unsigned() || jw.get<uint64_t>() > kMaxLayerTiles ||
            jh.get<uint64_t>() > kMaxLayerTiles || jw.get<uint64_t>() * jh.get<uint64_t>() > kMaxLayerTiles) {
            *error = where + ": the layer's 'width' and 'height' must be whole numbers of at most " +
                     std::to_string(kMaxLayerTiles) + " tiles in all";
            return false;
        }
        std::vector<uint32_t> ids;
        std::string why;
        if (!DecodeTileData(layer["data"].get<std::string>(), c, (size_t)(jw.get<uint64_t>() * jh.get<uint64_t>()),
                            &ids, &why)) {
            *error = where + ": " + why;
            return false;
        }
        Json list = Json::array();
        for (uint32_t id : ids) list.push_back((uint64_t)id);
        // enc, jw and jh refer into layer, so it is changed only after their last use. With
        // "encoding" gone, a second pass over the layer does nothing.
        layer["data"] = std::move(list);
        layer.erase("encoding");
        layer.erase("compression");
    }
    return true;
}

} // namespace

Format FormatOf(const std::string &path)
{
    // The name alone decides, not the content; everything but the two XML extensions is read as
    // JSON.
    return EndsWithNoCase(path, ".tmx") || EndsWithNoCase(path, ".tsx") ? Format::Xml : Format::Json;
}

// An unknown name returns false and leaves *out as it was.
bool ParseCompression(const std::string &name, Compression *out)
{
    if (name.empty())
        *out = Compression::None;
    else if (name == "zlib")
        *out = Compression::Zlib;
    else if (name == "gzip")
        *out = Compression::Gzip;
    else if (name == "zstd")
        *out = Compression::Zstd;
    else
        return false;
    return true;
}

// Makes a name from a file fit for a one-line message. It is cut after 60 bytes, and control bytes
// are written in hexadecimal: a line break becomes \x0A.
std::string QuotedName(const std::string &name)
{
    std::string out = "'";
    for (size_t i = 0; i < name.size(); ++i) {
        if (i == 60) {
            out += "...";
            break;
        }
        const unsigned char c = (unsigned char)name[i];
        if (c < 0x20 || c == 0x7F) {
            char hex[8];
            snprintf(hex, sizeof(hex), "\\x%02X", c);
            out += hex;
        } else {
            out += (char)c;
        }
    }
    return out + "'";
}

// Both readers come through here. count is the most tiles allowed, not the number required: fewer
// pass, and the caller sees the difference in the size of ids.
bool DecodeTileData(const std::string &base64, Compression compression, size_t count, std::vector<uint32_t> *ids,
                    std::string *error)
{
    std::string bytes;
    if (!Base64Decode(base64, &bytes)) {
        *error = "tile data is not base64";
        return false;
    }
    // Four bytes a tile, so a 10x10 layer allows 400. The decompressors get this limit, so they
    // stop early instead of unpacking everything first.
    const size_t maxBytes = std::min(count, kMaxLayerTiles) * 4;
    if (compression != Compression::None) {
        std::string raw;
        const bool ok = compression == Compression::Zstd ? ZstdDecompress(bytes, maxBytes, &raw, error)
                                                         : Inflate(bytes, maxBytes, &raw, error);
        if (!ok)
            return false;
        bytes.swap(raw);
    }
    // Compressed data was held to the limit while it was unpacked; for uncompressed data this is
    // the test that counts.
    if (bytes.size() > maxBytes) {
        *error = "tile data holds more tiles than the layer";
        return false;
    }
    if (bytes.size() % 4) {
        *error = "tile data is not a whole number of tiles (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    ids->resize(bytes.size() / 4);
    // Ids are stored with the low byte first and put together byte by byte, so the host's byte
    // order does not matter. The bytes 01 00 00 80 give 0x80000001, tile 1 with Tiled's horizontal
    // flip flag. Going through uint8_t keeps a byte of 0x80 or more from being sign-extended over
    // the others.
    for (size_t i = 0; i < ids->size(); ++i)
        (*ids)[i] = (uint32_t)(uint8_t)bytes[i * 4] | (uint32_t)(uint8_t)bytes[i * 4 + 1] << 8 |
                    (uint32_t)(uint8_t)bytes[i * 4 + 2] << 16 | (uint32_t)(uint8_t)bytes[i * 4 + 3] << 24;
    return true;
}

// The reverse of DecodeTileData. A negative level selects the library's default, and a failed
// compression gives an empty string, since there is no error argument.
std::string EncodeTileData(const std::vector<uint32_t> &ids, Compression compression, int level)
{
    std::string raw(ids.size() * 4, '\0');
    for (size_t i = 0; i < ids.size(); ++i)
        for (int b = 0; b < 4; ++b) raw[i * 4 + (size_t)b] = (char)((ids[i] >> (8 * b)) & 0xFF);
    if (compression == Compression::None)
        return Base64Encode(raw);
    std::string packed;
    if (compression == Compression::Zstd) {
        // With room for the worst case, a single call is enough.
        packed.resize(ZSTD_compressBound(raw.size()));
        const size_t n =
            ZSTD_compress(&packed[0], packed.size(), raw.data(), raw.size(), level < 0 ? ZSTD_CLEVEL_DEFAULT : level);
        packed.resize(ZSTD_isError(n) ? 0 : n);
        return Base64Encode(packed);
    }
    z_stream s;
    memset(&s, 0, sizeof(s));
    // zlib's levels end at 9 while those of zstd go higher, so a level of 19 is lowered to 9 here.
    const int zlevel = level < 0 ? Z_DEFAULT_COMPRESSION : std::min(level, 9);
    // As in Inflate, 15 is the window; adding 16 writes a gzip header and trailer instead of
    // zlib's.
    if (deflateInit2(&s, zlevel, Z_DEFLATED, compression == Compression::Gzip ? 15 + 16 : 15, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    // deflateBound covers the worst case, so one deflate call with Z_FINISH can write the whole
    // stream.
    packed.resize(deflateBound(&s, (uLong)raw.size()) + 32);
    s.next_in = (Bytef *)raw.data();
    s.avail_in = (uInt)raw.size();
    s.next_out = (Bytef *)&packed[0];
    s.avail_out = (uInt)packed.size();
    deflate(&s, Z_FINISH);
    // total_out is the size really written; the rest of the buffer is cut off before encoding.
    packed.resize(s.total_out);
    deflateEnd(&s);
    return Base64Encode(packed);
}

// Both formats end in the same shape. XML layers are decoded during conversion, so just the JSON
// path goes through NormaliseTiled. The first JSON parse does not throw; the second runs on
// failure, to learn the place and the reason.
bool ParseTiled(const std::string &text, Format format, Json *out, std::string *error)
{
    if (format == Format::Xml)
        return ParseXml(text, out, error);
    *out = Json::parse(text, nullptr, false);
    if (out->is_discarded()) {
        // Where nlohmann stopped: parse again with a handler that keeps it.
        size_t at = text.size();
        std::string what = "syntax error";
        try {
            const Json again = Json::parse(text);
            (void)again;
        } catch (const Json::parse_error &e) {
            // The byte position counts from 1, so the message passes at - 1 to LineOf; 0 stays 0
            // and does not wrap.
            at = (size_t)e.byte;
            what = e.what();
        } catch (const Json::exception &e) {
            what = e.what(); // a number too large, at no place the parser tells
        }
        // The library puts its own error id and position before these words; they are dropped, as
        // the message names the line itself.
        const size_t cut = what.find("syntax error");
        if (cut != std::string::npos)
            what = what.substr(cut);
        *error = "line " + std::to_string(LineOf(text, at ? at - 1 : 0)) + ": not valid JSON (" + what.substr(0, 160) +
                 ")";
        return false;
    }
    if (!out->is_object()) {
        *error = "the file must hold a JSON object";
        return false;
    }
    return NormaliseTiled(out, error);
}

// A document without "layers", such as a tileset, passes unchanged. Running it again on a document
// it has already converted is harmless, because decoded layers no longer have an "encoding".
bool NormaliseTiled(Json *doc, std::string *error)
{
    if (doc->is_object() && doc->contains("layers"))
        return NormaliseLayers((*doc)["layers"], 0, error);
    return true;
}

} // namespace tiled
