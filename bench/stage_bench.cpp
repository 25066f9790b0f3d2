// A full stage frame at 400x240 with four drawn layers (two backgrounds, the
// foreground's low and high planes), against memcpy of the same number of
// bytes (four whole frames).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "engine/KestalEngine.hpp"
#include "objects/Object.hpp"
#include "render/Drawing.hpp"
#include "render/PixelRows.hpp"
#include "render/TileRenderer.hpp"
#include "stage/StageLoop.hpp"
#include "world/CameraState.hpp"
#include "world/StageLayers.hpp"
#include "world/StageState.hpp"

namespace {

void BuildStage()
{
    SetScreenSize(400, 240);
    if (!Engine.pixelBuffer)
        InitRenderDevice();
    srand(11);
    for (int i = 0; i < TILESET_SIZE; ++i) tilesetGFXData[i] = (byte)(rand() % 4 ? rand() % 255 + 1 : 0);
    // A game's sheet has whole tiles of colour 0 (sky, the gaps of the high
    // plane) and tiles without it (ground): a quarter of the tiles each; the
    // rest keep their scattered colour 0.
    for (int t = 0; t < TILE_COUNT; ++t) {
        const int kind = rand() % 4;
        for (int i = 0; i < TILE_SIZE && kind < 2; ++i)
            tilesetGFXData[t * TILE_SIZE + i] = (byte)(kind == 0 ? 0 : rand() % 255 + 1);
    }
    IndexTileSheet();
    for (int c = 0; c < CHUNKTILE_COUNT; ++c) {
        tiles128x128.tileIndex[c] = (ushort)(rand() % TILE_COUNT);
        tiles128x128.gfxDataPos[c] = tiles128x128.tileIndex[c] * TILE_SIZE;
        tiles128x128.direction[c] = (byte)(rand() % 4);
        tiles128x128.visualPlane[c] = (byte)(rand() % 2);
    }
    const int sizes[3][2] = {{32, 8}, {4, 2}, {6, 2}};
    for (int l = 0; l < 3; ++l) {
        TileLayer &layer = stageLayouts[l];
        layer.width = (byte)sizes[l][0];
        layer.height = (byte)sizes[l][1];
        layer.type = LAYER_HSCROLL;
        for (int y = 0; y < layer.height; ++y)
            for (int x = 0; x < layer.width; ++x) layer.tiles[x + y * 256] = (ushort)(rand() % CHUNK_COUNT);
        for (int y = 0; y < layer.height * 128; ++y) layer.lineScroll[y] = (byte)(l ? y / 16 % 8 : 0);
    }
    stageLayouts[1].parallaxFactor = 16;
    stageLayouts[2].scrollSpeed = 0x8000;
    hParallax.entryCount = 8;
    for (int i = 0; i < 8; ++i) {
        hParallax.parallaxFactor[i] = 16 + i * 8;
        hParallax.scrollSpeed[i] = i * 0x1000;
    }
    activeTileLayers[0] = 1;
    activeTileLayers[1] = 2;
    activeTileLayers[2] = 0;
    activeTileLayers[3] = 0;
    tLayerMidPoint = 3;
    waterLevel = 0x7FFFFFF;
    memset(drawListEntries, 0, sizeof(drawListEntries));
}

// Argument 1: the portable path, four pixels a word, that the console's CPU
// draws with.
void BM_DrawStageGFX(benchmark::State &state)
{
    BuildStage();
    drawWordsOnly = state.range(0) != 0;
    state.SetLabel(drawWordsOnly ? "words" : "vectors");
    int frame = 0;
    for (auto _ : state) {
        lastXSize = lastYSize = -1;
        xScrollOffset = 100 + (frame * 3) % 3000;
        yScrollOffset = 50 + (frame * 2) % 700;
        ++frame;
        DrawStageGFX();
        benchmark::DoNotOptimize(Engine.pixelBuffer[0]);
        benchmark::ClobberMemory();
    }
    drawWordsOnly = false;
}
BENCHMARK(BM_DrawStageGFX)->Arg(0)->Arg(1);

void BM_MemcpyFourFrames(benchmark::State &state)
{
    const size_t frameBytes = 400 * 240;
    // Four source frames but one destination, since the layers too are drawn over one another in a
    // single buffer.
    std::vector<byte> src(frameBytes * 4, 7), dst(frameBytes);
    for (auto _ : state) {
        for (int l = 0; l < 4; ++l) {
            memcpy(dst.data(), src.data() + l * frameBytes, frameBytes);
            benchmark::DoNotOptimize(dst.data());
            benchmark::ClobberMemory(); // each copy counts, as each layer pass does
        }
    }
}
BENCHMARK(BM_MemcpyFourFrames);

} // namespace

BENCHMARK_MAIN();
