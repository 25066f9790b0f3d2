#ifndef KESTAL_HOST_DEV_TILEDMAP_HPP
#define KESTAL_HOST_DEV_TILEDMAP_HPP

// Tiled's map and tileset files as Tiled writes them, JSON (.tmj/.tsj/.json)
// or XML (.tmx/.tsx), read into one shape for the builder and the editor:
// that of Tiled's JSON format, with every tile layer's data decoded into a
// list of tile ids whatever its encoding (CSV, base64 plain or compressed
// with zlib, gzip or zstd).

#include <stdint.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tiled {

using Json = nlohmann::ordered_json;

enum class Format { Json, Xml };
enum class Compression { None, Zlib, Gzip, Zstd };

// The format a file name says: .tmx and .tsx are XML, anything else JSON.
Format FormatOf(const std::string &path);

// An act's map is Act<id> with one of these: Tiled's JSON, then its XML.
extern const char *const kActMapExtensions[2];

// The most tiles one layer may hold, so a damaged size or a compression bomb
// stays bounded (larger than any map the engine can load).
constexpr size_t kMaxLayerTiles = (size_t)1 << 24;

// A cell of a tile layer: the tile's global id in the low bits, Tiled's
// flips in the top four.
constexpr uint32_t kFlipH = 0x80000000u, kFlipV = 0x40000000u, kFlipD = 0x20000000u, kFlipHex = 0x10000000u;
constexpr uint32_t kTileIdMask = 0x0FFFFFFFu;

// Parses the text of a map or a tileset. On success *out holds what a Tiled
// JSON file of the same content holds, tile layers' "data" a list of ids with
// no "encoding" or "compression" left. On failure *error is one line,
// "line N: ..." for a syntax error, "layer 'X': ..." for tile data.
bool ParseTiled(const std::string &text, Format format, Json *out, std::string *error);
// The same for a JSON document already parsed: decodes its base64 layers.
bool NormaliseTiled(Json *doc, std::string *error);

// Tile data as base64 text (whitespace allowed), of count ids, each four bytes
// little-endian after decompression. Refuses more or fewer than count ids.
bool DecodeTileData(const std::string &base64, Compression compression, size_t count, std::vector<uint32_t> *ids,
                    std::string *error);
// The reverse, at the map's compression level (-1: the library's default).
std::string EncodeTileData(const std::vector<uint32_t> &ids, Compression compression, int level);

// "zlib", "gzip", "zstd" or "" (none); false for anything else.
bool ParseCompression(const std::string &name, Compression *out);

// A name from a map, quoted for a message: control bytes escaped, cut short.
std::string QuotedName(const std::string &name);

} // namespace tiled

#endif
