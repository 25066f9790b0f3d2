#ifndef KESTAL_TEST_STAGEFILES_HPP
#define KESTAL_TEST_STAGEFILES_HPP

// Stage folder files written from tables, in the byte layouts the stage
// loader reads.

#include <stdint.h>

#include <array>
#include <string>
#include <vector>

namespace kt {

typedef std::vector<uint8_t> Bytes;

struct StageConfigSpec {
    bool loadGlobals = false;
    std::array<uint8_t, 32 * 3> palette{}; // entries 96-127
    std::vector<std::string> scripts;
    std::vector<std::string> soundEffects;
};
Bytes BuildStageConfig(const StageConfigSpec &spec);

// One entry of the chunk table: chunk, tile row and column select it.
struct ChunkTile {
    int chunk = 0, row = 0, col = 0;
    int tile = 0;
    int direction = 0;
    int plane = 0;
    int solidA = 0, solidB = 0;
};
// The full 32768-entry table; entries not named are all-zero bytes.
Bytes BuildChunks(const std::vector<ChunkTile> &tiles);
// Every entry of a chunk: tile row r, column c gets tile firstTile + r * 8 + c.
void FillChunk(std::vector<ChunkTile> &tiles, int chunk, int firstTile, int plane = 0, int direction = 0,
               int solid = 0);

struct CollisionRecord {
    bool ceiling = false;
    uint8_t flags = 0;
    uint8_t angles[4] = {0, 0, 0, 0}; // floor, left wall, right wall, roof
    uint8_t heights[16] = {};
    uint16_t solid = 0; // bit x = column x
};
// 1024 tiles x 2 planes; records[tile * 2 + plane], missing ones all zero.
Bytes BuildCollisionMasks(const std::vector<CollisionRecord> &records);

struct ParallaxSpec {
    uint8_t factor = 0, speed = 0, deform = 0;
};
struct BackgroundLayerSpec {
    uint8_t width = 1, height = 1, type = 1, parallaxFactor = 0, scrollSpeed = 0;
    // Encoded bytes as they stand in the file, terminator included.
    Bytes lineScroll = Bytes(2, 0xFF);
    std::vector<uint8_t> tiles; // width * height, row by row
};
// Run-length codes one entry per line: literals, with runs for repeats.
Bytes EncodeLineScroll(const std::vector<uint8_t> &entries);
Bytes BuildBackgrounds(const std::vector<ParallaxSpec> &h, const std::vector<ParallaxSpec> &v,
                       const std::vector<BackgroundLayerSpec> &layers, int layerCountOverride = -1);

struct ActObject {
    uint8_t type = 0, propertyValue = 0;
    uint16_t x = 0, y = 0;
};
struct ActSpec {
    std::string title = "TEST";
    uint8_t activeLayers[4] = {0, 9, 9, 9};
    uint8_t midPoint = 3;
    uint8_t width = 1, height = 1;
    std::vector<uint16_t> tiles; // width * height, row by row
    std::vector<std::string> typeNames;
    std::vector<ActObject> objects;
    int objectCountOverride = -1;
};
Bytes BuildAct(const ActSpec &spec);

// 16x16Tiles.gfx: palette entries 128-255 and the pixels (coded with runs).
Bytes BuildTilesGfx(const std::array<uint8_t, 128 * 3> &upperPalette, const std::vector<uint8_t> &pixels);

// A GIF picture coded with literal codes only. tableBits: the global colour
// table has 2 << tableBits entries (palette holds them, 3 bytes each).
Bytes BuildGif(int width, int height, const std::vector<uint8_t> &pixels, int tableBits,
               const std::vector<uint8_t> &palette);

// Writes <gameDir>/Data/Stages/<folder>/<name>.
void WriteStageFile(const std::string &gameDir, const std::string &folder, const std::string &name,
                    const Bytes &data);

// A player script that runs on the ground and falls in the air with the
// built-in movement, for stages that need a player who simply moves.
extern const char kBasicPlayerScript[];

} // namespace kt

#endif
