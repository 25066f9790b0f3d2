// Loading audio through the reader and into the mixer (SDL's dummy driver):
// a 1 s stereo effect and a 1 MiB music file, from loose files versus a pack,
// which stores audio plain and so costs a second complement of every byte.
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "audio/Audio.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"
#include "host/desktop/HostAudio.hpp"

namespace {

std::vector<unsigned char> Wav(int frames)
{
    std::vector<unsigned char> w;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) w.push_back((unsigned char)(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        w.push_back((unsigned char)v);
        w.push_back((unsigned char)(v >> 8));
    };
    const uint32_t data = (uint32_t)frames * 4;
    w.insert(w.end(), { 'R', 'I', 'F', 'F' });
    u32(36 + data);
    w.insert(w.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    w.insert(w.end(), { 'd', 'a', 't', 'a' });
    u32(data);
    for (int i = 0; i < frames; ++i) {
        int16_t s = (int16_t)(8000 * sin(i * 0.0627));
        u16((uint16_t)s);
        u16((uint16_t)s);
    }
    return w;
}

void Put(const std::string &path, const std::vector<unsigned char> &data)
{
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
}

struct Game {
    std::string dir, pack;
    Game()
    {
        char tmpl[] = "/tmp/kestal-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        pack = dir + "/Data.bin";
        std::vector<unsigned char> effect = Wav(44100), music = Wav((1 << 20) / 4 - 11);
        for (const char *d : { "/Data", "/Data/SoundFX", "/Data/Music" }) mkdir((dir + d).c_str(), 0777);
        Put(dir + "/Data/SoundFX/Effect.wav", effect);
        Put(dir + "/Data/Music/Track.wav", music);

        // A pack of the same two files, stored plain as audio is.
        struct Entry {
            std::string folder, name;
            const std::vector<unsigned char> *data;
        } entries[] = { { "Data/SoundFX/", "Effect.wav", &effect }, { "Data/Music/", "Track.wav", &music } };
        std::vector<unsigned char> p, lists[2];
        auto u32 = [](std::vector<unsigned char> &v, uint32_t x) {
            for (int i = 0; i < 4; ++i) v.push_back((unsigned char)(x >> (8 * i)));
        };
        uint32_t header = 5;
        for (int i = 0; i < 2; ++i) {
            header += 1 + (uint32_t)entries[i].folder.size() + 4;
            lists[i].push_back((unsigned char)entries[i].name.size());
            lists[i].insert(lists[i].end(), entries[i].name.begin(), entries[i].name.end());
            u32(lists[i], (uint32_t)entries[i].data->size());
            lists[i].insert(lists[i].end(), entries[i].data->begin(), entries[i].data->end());
        }
        u32(p, header);
        p.push_back(2);
        uint32_t offset = 0;
        for (int i = 0; i < 2; ++i) {
            p.push_back((unsigned char)entries[i].folder.size());
            p.insert(p.end(), entries[i].folder.begin(), entries[i].folder.end());
            u32(p, offset);
            offset += (uint32_t)lists[i].size();
        }
        for (auto &l : lists) p.insert(p.end(), l.begin(), l.end());
        Put(pack, p);

        if (chdir(dir.c_str()) != 0) {
        }
        host::StartAudioDriver("dummy");
        InitAudioPlayback();
    }
    ~Game()
    {
        ReleaseAudioDevice();
        host::StopAudioDriver();
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) {
        }
    }
};

Game &TheGame()
{
    static Game game;
    return game;
}

void UseSource(bool packed)
{
    UseLooseFiles();
    if (packed)
        CheckBinFile(TheGame().pack.c_str());
}

void BM_LoadSfx(benchmark::State &state)
{
    TheGame();
    UseSource(state.range(0) != 0);
    for (auto _ : state) {
        LoadSfx((char *)"Effect.wav", 0);
        if (!sfxList[0].loaded) {
            state.SkipWithError("effect did not load");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * sfxList[0].length);
    state.SetLabel(state.range(0) ? "pack" : "loose");
}
BENCHMARK(BM_LoadSfx)->Arg(0)->Arg(1);

void BM_PlayMusicLoad(benchmark::State &state)
{
    TheGame();
    UseSource(state.range(0) != 0);
    SetMusicTrack((char *)"Track.wav", 0, true);
    for (auto _ : state) {
        PlayMusic(0);
        if (!musicTracks[0].mus) {
            state.SkipWithError("music did not load");
            break;
        }
    }
    StopMusic();
    state.SetBytesProcessed(state.iterations() * musicTracks[0].length);
    state.SetLabel(state.range(0) ? "pack" : "loose");
}
BENCHMARK(BM_PlayMusicLoad)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
