/*
 * Turns plain spec structs into the bytes of stage, tile and picture files, so a test states just
 * the fields it cares about. The builders share no state: bytes are appended in file order and
 * returned, and WriteStageFile puts them on disk as a separate step. Values of 16 bits go high
 * byte first, except in the GIF, which is low byte first. Two builders take a count override, so a
 * file can claim more or fewer layers or objects than it holds.
 */
#include "support/StageFiles.hpp"

#include "support/TestSupport.hpp"

namespace kt {

// The length takes one byte and no terminator follows, so a string may hold at most 255 bytes.
static void PutString(Bytes &out, const std::string &s)
{
    out.push_back((uint8_t)s.size());
    out.insert(out.end(), s.begin(), s.end());
}

Bytes BuildStageConfig(const StageConfigSpec &spec)
{
    Bytes out;
    out.push_back(spec.loadGlobals ? 1 : 0);
    out.insert(out.end(), spec.palette.begin(), spec.palette.end());
    out.push_back((uint8_t)spec.scripts.size());
    for (const auto &s : spec.scripts) PutString(out, s);
    out.push_back((uint8_t)spec.soundEffects.size());
    for (const auto &s : spec.soundEffects) PutString(out, s);
    return out;
}

Bytes BuildChunks(const std::vector<ChunkTile> &tiles)
{
    Bytes out(0x8000 * 3, 0);
    for (const ChunkTile &t : tiles) {
        // Chunk 2, row 1, column 3 is entry 139, at byte 417. Nothing checks the range: chunk must
        // be 0-511, row and col 0-7. A later entry for the same cell replaces the earlier one.
        size_t e = (size_t)(t.chunk * 64 + t.row * 8 + t.col) * 3;
        // The tile number has 10 bits, its top two stored here. Tile 0x123 on plane 1 with
        // direction 2 gives 0x19, then 0x23.
        out[e] = (uint8_t)(((t.plane & 3) << 4) | ((t.direction & 3) << 2) | ((t.tile >> 8) & 3));
        out[e + 1] = (uint8_t)(t.tile & 0xFF);
        out[e + 2] = (uint8_t)(((t.solidA & 15) << 4) | (t.solidB & 15));
    }
    return out;
}

void FillChunk(std::vector<ChunkTile> &tiles, int chunk, int firstTile, int plane, int direction, int solid)
{
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            ChunkTile t;
            t.chunk = chunk;
            t.row = r;
            t.col = c;
            t.tile = firstTile + r * 8 + c;
            t.plane = plane;
            t.direction = direction;
            t.solidA = t.solidB = solid;
            tiles.push_back(t);
        }
}

Bytes BuildCollisionMasks(const std::vector<CollisionRecord> &records)
{
    Bytes out;
    out.reserve(1024 * 2 * 15);
    // Short input is padded with default records and any past 2048 are ignored, so the size is
    // fixed at 15 bytes per record.
    for (size_t i = 0; i < 1024 * 2; ++i) {
        CollisionRecord r = i < records.size() ? records[i] : CollisionRecord();
        out.push_back((uint8_t)((r.ceiling ? 0x10 : 0) | (r.flags & 15)));
        for (int a = 0; a < 4; ++a) out.push_back(r.angles[a]);
        // Two columns share a byte, the even one in the high half: heights 3 and 12 become 0x3C.
        for (int c = 0; c < 16; c += 2) out.push_back((uint8_t)((r.heights[c] << 4) | (r.heights[c + 1] & 15)));
        out.push_back((uint8_t)(r.solid >> 8));
        out.push_back((uint8_t)(r.solid & 0xFF));
    }
    return out;
}

Bytes EncodeLineScroll(const std::vector<uint8_t> &entries)
{
    Bytes out;
    for (size_t i = 0; i < entries.size();) {
        size_t n = 1;
        while (i + n < entries.size() && entries[i + n] == entries[i] && n < 200) ++n;
        // Shorter repeats stay literal, as a run costs three bytes. The cap of 200 keeps n + 1
        // within a byte: 250 equal entries become runs with counts 201 and 51.
        if (n >= 3) {
            // A run of count c writes c - 1 copies.
            out.push_back(0xFF);
            out.push_back(entries[i]);
            out.push_back((uint8_t)(n + 1));
        }
        else {
            for (size_t k = 0; k < n; ++k) out.push_back(entries[i]);
        }
        i += n;
    }
    out.push_back(0xFF);
    out.push_back(0xFF);
    return out;
}

Bytes BuildBackgrounds(const std::vector<ParallaxSpec> &h, const std::vector<ParallaxSpec> &v,
                       const std::vector<BackgroundLayerSpec> &layers, int layerCountOverride)
{
    Bytes out;
    // The override changes just this byte; the given layers are all still written below.
    out.push_back((uint8_t)(layerCountOverride >= 0 ? layerCountOverride : (int)layers.size()));
    for (const auto *table : {&h, &v}) {
        out.push_back((uint8_t)table->size());
        for (const ParallaxSpec &p : *table) {
            out.push_back(p.factor);
            out.push_back(p.speed);
            out.push_back(p.deform);
        }
    }
    for (const BackgroundLayerSpec &l : layers) {
        out.push_back(l.width);
        out.push_back(l.height);
        out.push_back(l.type);
        out.push_back(l.parallaxFactor);
        out.push_back(l.scrollSpeed);
        out.insert(out.end(), l.lineScroll.begin(), l.lineScroll.end());
        std::vector<uint8_t> tiles = l.tiles;
        // Pads with zeros or drops the excess, so the next layer starts where width and height say
        // it does.
        tiles.resize((size_t)l.width * l.height, 0);
        out.insert(out.end(), tiles.begin(), tiles.end());
    }
    return out;
}

Bytes BuildAct(const ActSpec &spec)
{
    Bytes out;
    PutString(out, spec.title);
    for (int i = 0; i < 4; ++i) out.push_back(spec.activeLayers[i]);
    out.push_back(spec.midPoint);
    out.push_back(spec.width);
    out.push_back(spec.height);
    std::vector<uint16_t> tiles = spec.tiles;
    tiles.resize((size_t)spec.width * spec.height, 0);
    for (uint16_t t : tiles) {
        out.push_back((uint8_t)(t >> 8));
        out.push_back((uint8_t)(t & 0xFF));
    }
    out.push_back((uint8_t)spec.typeNames.size());
    for (const auto &s : spec.typeNames) PutString(out, s);
    int count = spec.objectCountOverride >= 0 ? spec.objectCountOverride : (int)spec.objects.size();
    out.push_back((uint8_t)(count >> 8));
    out.push_back((uint8_t)(count & 0xFF));
    for (const ActObject &o : spec.objects) {
        out.push_back(o.type);
        out.push_back(o.propertyValue);
        out.push_back((uint8_t)(o.x >> 8));
        out.push_back((uint8_t)(o.x & 0xFF));
        out.push_back((uint8_t)(o.y >> 8));
        out.push_back((uint8_t)(o.y & 0xFF));
    }
    return out;
}

Bytes BuildTilesGfx(const std::array<uint8_t, 128 * 3> &upperPalette, const std::vector<uint8_t> &pixels)
{
    Bytes out = {16, 0, 0, 4};
    out.insert(out.end(), 128 * 3, 0);
    out.insert(out.end(), upperPalette.begin(), upperPalette.end());
    for (size_t i = 0; i < pixels.size();) {
        size_t n = 1;
        while (i + n < pixels.size() && pixels[i + n] == pixels[i] && n < 255) ++n;
        if (n >= 3 || pixels[i] == 0xFF) {
            out.push_back(0xFF);
            out.push_back(pixels[i]);
            // The count is the run length itself, not one more as in EncodeLineScroll: 300 equal
            // pixels become runs of 255 and 45.
            out.push_back((uint8_t)n);
        }
        else {
            for (size_t k = 0; k < n; ++k) out.push_back(pixels[i]);
        }
        i += n;
    }
    out.push_back(0xFF);
    out.push_back(0xFF);
    return out;
}

Bytes BuildGif(int width, int height, const std::vector<uint8_t> &pixels, int tableBits,
               const std::vector<uint8_t> &palette)
{
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    auto put16 = [&](int v) {
        out.push_back((uint8_t)(v & 0xFF));
        out.push_back((uint8_t)(v >> 8));
    };
    put16(width);
    put16(height);
    // Bit 7 announces the global colour table and the low three bits give its size, so tableBits
    // must be 0-7; 7 means 256 entries.
    out.push_back((uint8_t)(0x80 | 0x70 | (tableBits & 7)));
    out.push_back(0);
    out.push_back(0);
    Bytes table = palette;
    table.resize((size_t)(2 << tableBits) * 3, 0);
    out.insert(out.end(), table.begin(), table.end());
    out.push_back(',');
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    out.push_back(0);
    out.push_back(8);

    // 9-bit codes throughout: a clear code every 200 literals keeps the
    // dictionary (and so the code width) from growing.
    Bytes data;
    uint32_t acc = 0;
    int bits = 0;
    // Packs codes lowest bit first. The leading 256 emits 0x00 and leaves a single 1 bit; a pixel
    // of 5 then emits 0x0B and leaves two bits. Fewer than eight bits stay pending between calls,
    // so acc cannot overflow.
    auto code = [&](int c) {
        acc |= (uint32_t)c << bits;
        bits += 9;
        while (bits >= 8) {
            data.push_back((uint8_t)(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    code(256);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // After 200 literals a decoder has added 199 entries, 258 to 456, still below the 512
        // where codes widen to 10 bits. Testing i avoids a second clear code at the start.
        if (i && i % 200 == 0)
            code(256);
        code(pixels[i]);
    }
    code(257);
    if (bits)
        data.push_back((uint8_t)(acc & 0xFF));
    // GIF data travels in blocks of at most 255 bytes, each led by its length; the zero written
    // afterwards ends them.
    for (size_t i = 0; i < data.size(); i += 255) {
        size_t n = data.size() - i < 255 ? data.size() - i : 255;
        out.push_back((uint8_t)n);
        out.insert(out.end(), data.begin() + (long)i, data.begin() + (long)(i + n));
    }
    out.push_back(0);
    out.push_back(';');
    return out;
}

void WriteStageFile(const std::string &gameDir, const std::string &folder, const std::string &name,
                    const Bytes &data)
{
    WriteFile(gameDir + "/Data/Stages/" + folder + "/" + name, data);
}

// The header's extern declaration gives this constant external linkage; without it a const array
// here would be local to this source file.
const char kBasicPlayerScript[] = R"(// Hero: run on the ground, fall in the air.
sub PlayerMain
    if Player.Gravity == 0
        DefaultGroundMovement()
        DefaultGravityFalse()
    else
        DefaultAirMovement()
        DefaultGravityTrue()
    endif
endsub
)";

} // namespace kt
