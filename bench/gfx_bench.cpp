// Sheet decoding against giflib (generated sheets, and the test corpus with
// the demo's sheets, whose median ratio is reported), frame presentation and
// the sprite primitives. Run: build/bench/gfx_bench
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "3ds/Console.hpp"
#include "3ds/Log.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"
#include "engine/Math.hpp"
#include "gfx/SpriteSheets.hpp"
#include "render/Drawing.hpp"
#include "render/Sprites.hpp"
#include "world/Palette.hpp"

namespace {

std::string Scratch()
{
    // The lambda runs on the first call and its result is kept, so all generated sheets share one
    // folder. If mkdtemp fails, /tmp itself is used.
    static std::string dir = [] {
        char tmpl[] = "/tmp/kestal-gfx-bench-XXXXXX";
        const char *d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    return dir;
}

// Written by giflib's own encoder, so both decoders read a real LZW stream.
std::string WriteGif(const char *name, int w, int h, const std::vector<uint8_t> &pixels)
{
    std::string path = Scratch() + "/" + name;
    int err = 0;
    GifFileType *gif = EGifOpenFileName(path.c_str(), false, &err);
    if (!gif)
        abort();
    GifColorType colours[256];
    // The casts wrap at 256: entry 100 has green 300 - 256 = 44 and blue 155.
    for (int i = 0; i < 256; ++i) colours[i] = { (GifByteType)i, (GifByteType)(i * 3), (GifByteType)(255 - i) };
    ColorMapObject *map = GifMakeMapObject(256, colours);
    EGifPutScreenDesc(gif, w, h, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    // Rows go in from top to bottom, so pixels must hold at least w * h indices.
    for (int y = 0; y < h; ++y) EGifPutLine(gif, (GifPixelType *)&pixels[(size_t)y * w], w);
    EGifCloseFile(gif, &err);
    // giflib copies the map for the screen descriptor, so this one still belongs to us and is
    // freed here.
    GifFreeMapObject(map);
    return path;
}

const std::string &NoiseGif()
{
    // Noise gives LZW few repeated strings to use, which makes this the hard case for a decoder.
    // The fixed seed gives the same sheet on each run.
    static std::string path = [] {
        std::vector<uint8_t> px(1024 * 768);
        uint32_t s = 12345;
        for (auto &p : px) {
            s = s * 1103515245u + 12345u;
            // The low bits of this kind of generator repeat after short cycles, so the index comes
            // from bits 16 to 23.
            p = (uint8_t)(s >> 16);
        }
        return WriteGif("noise.gif", 1024, 768, px);
    }();
    return path;
}

// A sprite sheet: frames of a few colours on a transparent background.
const std::string &SheetGif()
{
    static std::string path = [] {
        std::vector<uint8_t> px(256 * 256, 0);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                // Coordinates run from the centre of a 32 x 32 cell, and a disc of radius about 12
                // is filled there. A cell takes one of eight bands of four colours from index 16
                // up, shaded along the diagonal: at x = 16, y = 16 the index is 16 + 0 + 32 / 16 =
                // 18. The highest is 16 + 28 + 3 = 47, and 0 stays for the background.
                int fx = x % 32 - 16, fy = y % 32 - 16;
                if (fx * fx + fy * fy < 150)
                    px[(size_t)y * 256 + x] = (uint8_t)(16 + ((x / 32 + y / 32) % 8) * 4 + (fx + fy + 32) / 16);
            }
        return WriteGif("sheet.gif", 256, 256, px);
    }();
    return path;
}

void OursGif(benchmark::State &state, const std::string &path)
{
    UseLooseFiles();
    for (auto _ : state) {
        ClearGraphicsData();
        LoadGIFFile(path.c_str(), 0);
        benchmark::DoNotOptimize(graphicData[0]);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)gfxSurface[0].width * gfxSurface[0].height);
}

// The counterpart of OursGif: opening, decoding and closing are all timed, because our loader is
// also given a path and not a buffer. A file giflib cannot read ends the program.
void GiflibGif(benchmark::State &state, const std::string &path)
{
    int pixels = 0;
    for (auto _ : state) {
        int err = 0;
        GifFileType *gif = DGifOpenFileName(path.c_str(), &err);
        if (!gif || DGifSlurp(gif) != GIF_OK)
            abort();
        pixels = gif->SWidth * gif->SHeight;
        benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits[0]);
        DGifCloseFile(gif, &err);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)pixels);
}

void BM_GifNoise1024x768_Ours(benchmark::State &state) { OursGif(state, NoiseGif()); }
void BM_GifNoise1024x768_Giflib(benchmark::State &state) { GiflibGif(state, NoiseGif()); }
void BM_GifSheet256x256_Ours(benchmark::State &state) { OursGif(state, SheetGif()); }
void BM_GifSheet256x256_Giflib(benchmark::State &state) { GiflibGif(state, SheetGif()); }
BENCHMARK(BM_GifNoise1024x768_Ours);
BENCHMARK(BM_GifNoise1024x768_Giflib);
BENCHMARK(BM_GifSheet256x256_Ours);
BENCHMARK(BM_GifSheet256x256_Giflib);

// The GIFs of the image test corpus and the demo's sheets and tile sheets.
std::vector<std::string> CorpusGifs()
{
    std::vector<std::string> files;
    namespace fs = std::filesystem;
    for (const char *root : { KESTAL_SOURCE_DIR "/tests/data/images", KESTAL_DEMO_GAME "/Data" }) {
        // With an error_code the directory calls report trouble instead of throwing, so a missing
        // root is skipped, and a walk that fails ends early with the files found so far.
        std::error_code ec;
        if (!fs::is_directory(root, ec))
            continue;
        for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->path().extension() == ".gif")
                files.push_back(it->path().string());
    }
    // Directory order is unspecified; sorting keeps the benchmark order the same between runs.
    std::sort(files.begin(), files.end());
    return files;
}

// Seconds a decode takes: the best of `runs` batches of `reps` decodes.
template <typename Decode>
double BestTime(Decode decode, int reps, int runs)
{
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < reps; ++i) decode();
        // A batch is timed as a whole and divided by reps, which keeps the cost of reading the
        // clock small beside a short decode.
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
        best = std::min(best, t);
    }
    return best;
}

// One decode for BestTime. It leaves the engine's file source flags alone, so the caller must have
// cleared them first.
void OursOnce(const std::string &path)
{
    ClearGraphicsData();
    LoadGIFFile(path.c_str(), 0);
    benchmark::DoNotOptimize(graphicData[0]);
}

void GiflibOnce(const std::string &path)
{
    int err = 0;
    GifFileType *gif = DGifOpenFileName(path.c_str(), &err);
    if (!gif || DGifSlurp(gif) != GIF_OK)
        abort();
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits[0]);
    DGifCloseFile(gif, &err);
}

// Our decode time over giflib's for every file of the corpus, the two taken
// in turns so that the machine's load falls on both alike; reports the
// median ratio and the corpus size.
void BM_GifCorpusMedianRatio(benchmark::State &state)
{
    UseLooseFiles();
    const std::vector<std::string> files = CorpusGifs();
    if (files.empty()) {
        state.SkipWithError("no corpus files");
        return;
    }
    std::vector<double> ratios;
    for (auto _ : state) {
        ratios.clear();
        for (const std::string &f : files) {
            double ours = 1e30, theirs = 1e30;
            for (int round = 0; round < 5; ++round) {
                ours = std::min(ours, BestTime([&] { OursOnce(f); }, 20, 1));
                theirs = std::min(theirs, BestTime([&] { GiflibOnce(f); }, 20, 1));
            }
            ratios.push_back(ours / theirs);
        }
    }
    std::sort(ratios.begin(), ratios.end());
    const size_t n = ratios.size();
    state.counters["median_ratio"] = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    state.counters["worst_ratio"] = ratios.back();
    state.counters["files"] = (double)n;
}
BENCHMARK(BM_GifCorpusMedianRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

void SetUpFrame()
{
    // The set-up happens on the first call and is then shared by the frame and sprite benchmarks.
    // It is not repeated, so nothing that refills graphicData or the palette may run between them.
    static bool done = [] {
        CalculateTrigAngles();
        SetScreenSize(400, 240);
        InitRenderDevice();
        gfxInitDefault();
        gfxSetScreenFormat(GFX_TOP, GSP_RGB565_OES);
        // The byte casts wrap, which spreads the colours: entry 100 becomes 100, 188, 20.
        for (int i = 0; i < 256; ++i) SetPaletteEntry((byte)i, (byte)i, (byte)(i * 7), (byte)(i * 13));
        for (int i = 0; i < 400 * 240; ++i) Engine.pixelBuffer[i] = (byte)(i * 31 + i / 400);
        // Sheet 1: a 64 x 64 sprite with a transparent quarter.
        GFXSurface &s = gfxSurface[1];
        strcpy(s.fileName, "bench");
        s.width = 64;
        s.height = 64;
        s.dataPosition = 0;
        // The top-left 16 x 16 pixels are index 0. The others run from 1 + 16 = 17 to 1 + 63 + 63
        // = 127, so none of them is transparent by accident. Rows are 64 apart, starting at
        // dataPosition 0.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) graphicData[y * 64 + x] = (x < 16 && y < 16) ? 0 : (byte)(1 + x + y);
        return true;
    }();
    (void)done;
}

void PerPixel(benchmark::State &state, int64_t pixelsPerCall)
{
    // A rate divides by the elapsed seconds and kInvert turns the result over, which leaves
    // nanoseconds per pixel. For example, 96000 pixels in 96 microseconds give 1.
    state.counters["ns_per_px"] =
        benchmark::Counter((double)state.iterations() * (double)pixelsPerCall * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The argument is the widest vector code the copy may use: 2 SSE4.1 (where
// the machine has it), 1 SSE2, 0 the portable copy the console's CPU runs.
void BM_FlipScreen400x240(benchmark::State &state)
{
    SetUpFrame();
    Engine.colourMode = 1;
    Engine.gameMode = ENGINE_MAINGAME;
    screenCopyVectors = (int)state.range(0);
    for (auto _ : state) FlipScreen();
    screenCopyVectors = 2;
    PerPixel(state, 400 * 240);
}
BENCHMARK(BM_FlipScreen400x240)->Arg(2)->Arg(1)->Arg(0);

// The rotated copy of a frame that is already 16-bit (FlipScreen converts
// and turns in one pass), and the host's buffer swap.
void BM_CopyFrameBuffer16(benchmark::State &state)
{
    SetUpFrame();
    // Static storage keeps these 192000 bytes off the stack. The palette conversion below is done
    // before the loop, so the timing covers the copy alone.
    static u16 frame[400 * 240];
    for (int i = 0; i < 400 * 240; ++i) frame[i] = palette16[Engine.pixelBuffer[i]];
    for (auto _ : state) CopyFrameBuffer16(frame);
    PerPixel(state, 400 * 240);
}
BENCHMARK(BM_CopyFrameBuffer16);

void BM_PresentOnly(benchmark::State &state)
{
    SetUpFrame();
    for (auto _ : state) _3ds_flip();
    // Divided by the same 96000 pixels as the flip, so that the two figures can be compared
    // directly.
    PerPixel(state, 400 * 240);
}
BENCHMARK(BM_PresentOnly);

void BM_DrawSprite64(benchmark::State &state)
{
    SetUpFrame();
    // The sprite lies wholly inside the 400 x 240 screen, so no part is clipped. Its transparent
    // pixels are counted in the 64 x 64.
    for (auto _ : state) DrawSprite(100, 80, 64, 64, 0, 0, 1);
    PerPixel(state, 64 * 64);
}
BENCHMARK(BM_DrawSprite64);

void BM_DrawSpriteScaled64(benchmark::State &state)
{
    SetUpFrame();
    const int scale = (int)state.range(0);
    // The side of the drawn sprite in pixels: scale 512 gives 131072 >> 11 = 64, the original
    // size, and 768 gives 96.
    const int side = (64 * scale * 4) >> 11;
    for (auto _ : state) DrawSpriteScaled(0, 200, 120, 32, 32, scale, scale, 64, 64, 0, 0, 1);
    PerPixel(state, (int64_t)side * side);
}
BENCHMARK(BM_DrawSpriteScaled64)->Arg(512)->Arg(768);

// The argument is the rotation: at 45 every pixel of the bounding box is
// visited, which is the work done; at 0 the sprite is copied unturned.
void BM_DrawSpriteRotated64(benchmark::State &state)
{
    SetUpFrame();
    const int rotation = (int)state.range(0);
    for (auto _ : state) DrawSpriteRotated(0, 200, 120, 32, 32, 0, 0, 64, 64, rotation, 1);
    PerPixel(state, 64 * 64);
}
BENCHMARK(BM_DrawSpriteRotated64)->Arg(45)->Arg(0);

} // namespace

// Each corpus file on its own, ours and giflib's, besides the fixed ones.
int main(int argc, char **argv)
{
    for (const std::string &f : CorpusGifs()) {
        const std::string name = std::filesystem::path(f).filename().string();
        // The parent folder goes into the name so that files of the same name in different folders
        // stay apart.
        const std::string where = std::filesystem::path(f).parent_path().filename().string();
        // The path is captured by value: the benchmarks run after this loop, when the list it came
        // from is gone.
        benchmark::RegisterBenchmark(("BM_GifCorpus_Ours/" + where + "/" + name).c_str(),
                                     [f](benchmark::State &state) { OursGif(state, f); });
        benchmark::RegisterBenchmark(("BM_GifCorpus_Giflib/" + where + "/" + name).c_str(),
                                     [f](benchmark::State &state) { GiflibGif(state, f); });
    }
    // Initialize takes the flags it knows out of argv, so whatever remains is unrecognised and
    // ends the run with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
