#include <gtest/gtest.h>

#include <algorithm>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "3ds/Log.hpp"
#include "Pack.hpp"
#include "data/Reader.hpp"
#include "gfx/SpriteSheets.hpp"
#include "support/GifWriter.hpp"
#include "support/ReferenceGif.hpp"
#include "support/TestSupport.hpp"

#include <gif_lib.h>

namespace {

const int kPool = GFXDATA_MAX;

class SheetStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseLooseFiles();
        ClearGraphicsData();
        memset(gfxSurface, 0, sizeof(gfxSurface));
        memset(graphicData, 0, sizeof(graphicData));
        dir = kt::MakeTempDir();
        char cwd[1024];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        oldCwd = cwd;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        snprintf(basePath, sizeof(basePath), "%s/", dir.c_str());
        forceDebugLog = true;
    }
    void TearDown() override
    {
        UseLooseFiles();
        forceDebugLog = false;
        EXPECT_EQ(chdir(oldCwd.c_str()), 0);
    }
    void Sprite(const std::string &name, const std::vector<uint8_t> &data)
    {
        kt::WriteFile(dir + "/Data/Sprites/" + name, data);
    }
    std::string Log() { return kt::FileExists(dir + "/log.txt") ? kt::ReadText(dir + "/log.txt") : ""; }
    std::vector<uint8_t> Pixels(int sheet)
    {
        const GFXSurface &s = gfxSurface[sheet];
        return std::vector<uint8_t>(graphicData + s.dataPosition,
                                    graphicData + s.dataPosition + (size_t)s.width * s.height);
    }

    std::string dir, oldCwd;
};

std::vector<uint8_t> Fill(int n, uint8_t v) { return std::vector<uint8_t>((size_t)n, v); }

// The corpus of pictures real encoders wrote (tests/data/images/), each next
// to <name>.idx, its palette indices as giflib decodes them.
const std::string kCorpus = std::string(KESTAL_SOURCE_DIR) + "/tests/data/images/";

std::vector<std::string> CorpusImages(const char *only = nullptr)
{
    std::vector<std::string> names;
    for (const std::string &name : kt::ListDir(kCorpus)) {
        const std::string ext = name.size() < 4 ? std::string() : name.substr(name.size() - 4);
        if ((ext == ".gif" || ext == ".bmp") && (!only || ext == only))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(SheetStore, RealEncoderImagesDecodeToTheReferenceIndices)
{
    int checked = 0;
    for (const std::string &name : CorpusImages()) {
        SCOPED_TRACE(name);
        ClearGraphicsData();
        std::string path = kCorpus + name;
        int ok = name.back() == 'f' ? LoadGIFFile(path.c_str(), 3) : LoadBMPFile(path.c_str(), 3);
        ASSERT_EQ(ok, 1);
        EXPECT_EQ(Pixels(3), kt::ReadFile(path + ".idx"));
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

// The reference indices are giflib's: an independent decoder agrees with
// every one of them, whoever wrote the file and whatever blocks it holds.
TEST(ImageCorpus, TheReferenceIndicesAreGiflibs)
{
    int checked = 0;
    for (const std::string &name : CorpusImages(".gif")) {
        SCOPED_TRACE(name);
        int error = 0;
        GifFileType *gif = DGifOpenFileName((kCorpus + name).c_str(), &error);
        ASSERT_NE(gif, nullptr) << error;
        ASSERT_EQ(DGifSlurp(gif), GIF_OK);
        ASSERT_GE(gif->ImageCount, 1);
        const SavedImage &first = gif->SavedImages[0];
        EXPECT_EQ(first.ImageDesc.Width, gif->SWidth);
        EXPECT_EQ(first.ImageDesc.Height, gif->SHeight);
        const std::vector<uint8_t> giflib(first.RasterBits,
                                          first.RasterBits + (size_t)first.ImageDesc.Width * first.ImageDesc.Height);
        EXPECT_EQ(giflib, kt::ReadFile(kCorpus + name + ".idx"));
        DGifCloseFile(gif, &error);
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

// Each kind of block an encoder may put around the picture is in the corpus.
TEST(ImageCorpus, HoldsEveryWayEncodersWriteTheBlocksAroundThePicture)
{
    bool local256 = false, local64 = false, localOnly = false, control44 = false, commentComma = false;
    for (const std::string &name : CorpusImages(".gif")) {
        const std::vector<uint8_t> f = kt::ReadFile(kCorpus + name);
        ASSERT_GT(f.size(), 13u) << name;
        const bool global = f[10] & 0x80;
        size_t at = 13 + (global ? 3 * (2u << (f[10] & 7)) : 0);
        while (at + 2 < f.size() && f[at] == 0x21) {
            const uint8_t label = f[at + 1];
            std::vector<uint8_t> body;
            for (at += 2; at < f.size() && f[at]; at += 1 + f[at])
                body.insert(body.end(), f.begin() + (long)at + 1, f.begin() + (long)std::min(f.size(), at + 1 + f[at]));
            ++at;
            if (label == 0xF9 && body.size() == 4 && (body[1] == ',' || body[3] == ','))
                control44 = true;
            if (label == 0xFE && std::find(body.begin(), body.end(), ',') != body.end())
                commentComma = true;
        }
        ASSERT_LT(at + 9, f.size()) << name;
        ASSERT_EQ(f[at], ',') << name;
        const uint8_t flags = f[at + 9];
        if (flags & 0x80) {
            local256 = local256 || (flags & 7) == 7;
            local64 = local64 || (flags & 7) == 5;
            localOnly = localOnly || !global;
        }
    }
    EXPECT_TRUE(local256 && local64 && localOnly && control44 && commentComma);
}

TEST_F(SheetStore, AddFindsByNameIgnoringCaseAndLoadsOnce)
{
    Sprite("Player.gif", kt::GifOfPixels(4, 2, Fill(8, 3)));
    EXPECT_EQ(AddGraphicsFile("Player.gif"), 0);
    EXPECT_STREQ(gfxSurface[0].fileName, "Data/Sprites/Player.gif");
    EXPECT_EQ(gfxDataPosition, 8);
    EXPECT_EQ(AddGraphicsFile("PLAYER.GIF"), 0);
    EXPECT_EQ(gfxDataPosition, 8);
    EXPECT_EQ(Pixels(0), Fill(8, 3));
}

TEST_F(SheetStore, SearchStopsAtFirstFreeSlotAndRemovalByNameTakesTheLastMatch)
{
    Sprite("a.gif", kt::GifOfPixels(2, 2, Fill(4, 1)));
    Sprite("b.gif", kt::GifOfPixels(3, 1, Fill(3, 2)));
    ASSERT_EQ(AddGraphicsFile("a.gif"), 0);
    ASSERT_EQ(AddGraphicsFile("b.gif"), 1);
    RemoveGraphicsFile("", 0);
    // Slot 0 is free again and comes before the slot holding b: b loads twice.
    EXPECT_EQ(AddGraphicsFile("b.gif"), 0);
    EXPECT_STREQ(gfxSurface[0].fileName, "Data/Sprites/b.gif");
    EXPECT_EQ(gfxDataPosition, 6);

    RemoveGraphicsFile("data/sprites/B.GIF", -1);
    EXPECT_STREQ(gfxSurface[0].fileName, "Data/Sprites/b.gif");
    EXPECT_EQ(gfxSurface[1].fileName[0], 0);

    // Another extension: the first free slot's number, nothing loaded.
    Sprite("c.png", { 1, 2, 3 });
    EXPECT_EQ(AddGraphicsFile("c.png"), 1);
    EXPECT_EQ(gfxSurface[1].fileName[0], 0);
    // A missing file leaves the slot free too.
    EXPECT_EQ(AddGraphicsFile("missing.gif"), 1);
    EXPECT_EQ(gfxSurface[1].fileName[0], 0);
}

TEST_F(SheetStore, AllSlotsTakenReturnsSheetZero)
{
    Sprite("x.gif", kt::GifOfPixels(1, 1, { 9 }));
    for (int i = 0; i < SURFACE_MAX; ++i) snprintf(gfxSurface[i].fileName, 64, "Data/Sprites/s%d.gif", i);
    EXPECT_EQ(AddGraphicsFile("x.gif"), 0);
    EXPECT_EQ(gfxDataPosition, 0);
}

TEST_F(SheetStore, RemovalCompactsThePoolAndLowersLaterSheets)
{
    Sprite("a.gif", kt::GifOfPixels(2, 2, Fill(4, 1)));
    Sprite("b.gif", kt::GifOfPixels(3, 2, Fill(6, 2)));
    Sprite("c.gif", kt::GifOfPixels(5, 1, { 5, 6, 7, 8, 9 }));
    AddGraphicsFile("a.gif");
    AddGraphicsFile("b.gif");
    AddGraphicsFile("c.gif");
    ASSERT_EQ(gfxSurface[2].dataPosition, 10);
    RemoveGraphicsFile("Data/Sprites/b.gif", -1);
    EXPECT_EQ(gfxDataPosition, 9);
    EXPECT_EQ(gfxSurface[2].dataPosition, 4);
    EXPECT_EQ(Pixels(2), (std::vector<uint8_t>{ 5, 6, 7, 8, 9 }));
    EXPECT_EQ(Pixels(0), Fill(4, 1));
    // The removed slot keeps its size and place; only its name is gone.
    EXPECT_EQ(gfxSurface[1].fileName[0], 0);
    EXPECT_EQ(gfxSurface[1].dataPosition, 4);
    EXPECT_EQ(gfxSurface[1].width, 3);
    // Removing an empty slot changes nothing.
    RemoveGraphicsFile("", 1);
    EXPECT_EQ(gfxDataPosition, 9);
}

TEST_F(SheetStore, GfxRunLengthStream)
{
    // FF 05 00 writes nothing, FF 07 03 three 7s, FF FF ends the image.
    Sprite("r.gfx", kt::GfxFile(3, 2, { 1, 2, 0xFF, 5, 0, 0xFF, 7, 3, 4, 0xFF, 0xFF, 9, 9 }));
    ASSERT_EQ(AddGraphicsFile("r.gfx"), 0);
    EXPECT_EQ(gfxSurface[0].width, 3);
    EXPECT_EQ(gfxSurface[0].height, 2);
    EXPECT_EQ(Pixels(0), (std::vector<uint8_t>{ 1, 2, 7, 7, 7, 4 }));
    EXPECT_EQ(gfxDataPosition, 6);
}

TEST_F(SheetStore, BmpRowsStoredBottomUpComeOutUpright)
{
    std::vector<uint8_t> px = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    Sprite("u.bmp", kt::BmpFile(4, 3, px));
    ASSERT_EQ(AddGraphicsFile("u.bmp"), 0);
    EXPECT_EQ(gfxSurface[0].width, 4);
    EXPECT_EQ(Pixels(0), px);
}

TEST_F(SheetStore, InterlacedRowsArriveInPassOrder)
{
    const int h = 19;
    std::vector<uint8_t> stream;
    for (int k = 0; k < h; ++k) {
        std::vector<uint8_t> row = Fill(3, (uint8_t)(k + 1));
        stream.insert(stream.end(), row.begin(), row.end());
    }
    Sprite("i.gif", kt::GifFile(3, h, true, kt::LzwStream(8, kt::LiteralCodes(stream))));
    ASSERT_EQ(AddGraphicsFile("i.gif"), 0);
    std::vector<int> order;
    for (int y = 0; y < h; y += 8) order.push_back(y);
    for (int y = 4; y < h; y += 8) order.push_back(y);
    for (int y = 2; y < h; y += 4) order.push_back(y);
    for (int y = 1; y < h; y += 2) order.push_back(y);
    ASSERT_EQ(order.size(), (size_t)h);
    for (int k = 0; k < h; ++k) EXPECT_EQ(graphicData[order[k] * 3], k + 1) << "stream row " << k;
}

// A local colour table is passed over by the size its flags give, 2 to 256
// entries: the pixels come out whatever its size.
TEST_F(SheetStore, LocalColourTableIsSkippedByItsSize)
{
    std::vector<uint8_t> px;
    for (int i = 0; i < 24; ++i) px.push_back((uint8_t)(i * 9 + 1));
    for (int bits : { 0, 5, 6, 7 }) {
        SCOPED_TRACE(bits);
        Sprite("l.gif", kt::GifFile(6, 4, false, kt::LzwStream(8, kt::LiteralCodes(px)), bits));
        ClearGraphicsData();
        ASSERT_EQ(AddGraphicsFile("l.gif"), 0);
        EXPECT_EQ(gfxSurface[0].width, 6);
        EXPECT_EQ(Pixels(0), px);
    }
}

TEST_F(SheetStore, SheetEndingExactlyAtThePoolEndIsNotDecoded)
{
    Sprite("e.gif", kt::GifOfPixels(8, 8, Fill(64, 5)));
    memset(graphicData + kPool - 128, 0xAA, 128);
    gfxDataPosition = kPool - 64;
    ASSERT_EQ(AddGraphicsFile("e.gif"), 0);
    EXPECT_EQ(gfxSurface[0].dataPosition, kPool - 64);
    EXPECT_EQ(gfxDataPosition, 0);
    EXPECT_EQ(graphicData[kPool - 1], 0xAA);
    EXPECT_NE(Log().find("WARNING: Exceeded max gfx surface size!"), std::string::npos);

    // One byte more room and it fits.
    gfxDataPosition = kPool - 65;
    ASSERT_EQ(LoadGIFFile("Data/Sprites/e.gif", 1), 1);
    EXPECT_EQ(gfxDataPosition, kPool - 1);
    EXPECT_EQ(Pixels(1), Fill(64, 5));
}

TEST_F(SheetStore, BmpAndGfxNeverWritePastThePool)
{
    Sprite("big.gfx", kt::GfxFile(4, 4, { 0xFF, 3, 16, 0xFF, 0xFF }));
    Sprite("big.bmp", kt::BmpFile(4, 4, Fill(16, 3)));
    for (const char *name : { "big.gfx", "big.bmp" }) {
        SCOPED_TRACE(name);
        ClearGraphicsData();
        graphicData[kPool - 12] = 0;
        gfxDataPosition = kPool - 10;
        ASSERT_EQ(AddGraphicsFile(name), 0);
        EXPECT_EQ(gfxDataPosition, 0);
        EXPECT_NE(Log().find("WARNING: Exceeded max gfx size!"), std::string::npos);
        EXPECT_EQ(graphicData[kPool - 12], 0);
    }
}

TEST_F(SheetStore, DamagedLzwStreamEndsTheLineAndLaterLinesGoOn)
{
    // Row 0 meets code 999, which is neither defined nor the next to be.
    std::vector<int> codes = { 256, 1, 2, 999, 3, 4, 5, 6, 257 };
    Sprite("d.gif", kt::GifFile(4, 2, false, kt::LzwStream(8, codes)));
    memset(graphicData, 0xEE, 8);
    ASSERT_EQ(AddGraphicsFile("d.gif"), 0);
    EXPECT_EQ(Pixels(0), (std::vector<uint8_t>{ 1, 2, 0xEE, 0xEE, 3, 4, 5, 6 }));
}

TEST_F(SheetStore, StringCodesAndTheCodeBeingDefined)
{
    // 1, 1 defines 258 = "1 1"; 258 writes it; 260 is the code being defined
    // (prefix 258 + its first pixel) so it spells "1 1 1".
    std::vector<int> codes = { 256, 1, 1, 258, 260, 2, 257 };
    Sprite("k.gif", kt::GifFile(8, 1, false, kt::LzwStream(8, codes)));
    ASSERT_EQ(AddGraphicsFile("k.gif"), 0);
    EXPECT_EQ(Pixels(0), (std::vector<uint8_t>{ 1, 1, 1, 1, 1, 1, 1, 2 }));
}

// The decoder writes strings straight into the rows, running them on into the
// next rows; a plain row-by-row decoder pushing every string through its
// stack must give the same pixels for every stream, sound or damaged: codes
// the table does not hold yet, end codes inside and at the end of rows, a
// table left full, streams cut short, rows narrower and wider than the
// strings, both row orders.
TEST_F(SheetStore, DecoderAgreesWithARowByRowDecoder)
{
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 8) % (uint32_t)range);
    };
    const size_t lzwAt = 6 + 4 + 3 + 768 + 8 + 1 + 8 + 1; // where kt::GifFile puts the stream
    for (int round = 0; round < 400; ++round) {
        // One round in four fills the table and goes on without a clear:
        // mostly literals over a picture larger than the table, strings again
        // as it fills.
        const bool fillTable = round % 4 == 3;
        const int depth = fillTable ? 2 + next(7) : 1 + next(8);
        const int clear = 1 << depth;
        const int widths[] = { 1, 2, 3, 7, 16, 33, 64, 256 };
        const int width = fillTable ? 2 + next(7) : widths[next(8)];
        const int height = fillTable ? 6000 / width : 1 + next(width > 64 ? 6 : 40);
        const bool interlaced = next(3) == 0;
        const int damage = next(4); // 0: a sound stream
        // Codes as an encoder would write them, the table tracked as the
        // decoder grows it: literals, defined codes and the code being defined.
        std::vector<int> codes = { clear };
        int running = clear + 2;
        bool havePrev = false;
        const int count = fillTable ? 5000 : 1 + next(width * height + 20);
        for (int k = 0; k < count; ++k) {
            int code;
            const int kind = next(100);
            if (damage && kind < 2)
                code = running + next(64); // not defined yet
            else if (damage && kind < 4)
                code = clear + 1; // end code
            else if (kind < 5 && !fillTable)
                code = clear;
            else if (kind < (fillTable && running < 3900 ? 97 : 45) || !havePrev)
                code = next(clear);
            else
                code = clear + 2 + next(running - clear - 1); // defined, or the one being defined
            if (code > 4095)
                code = 4095;
            codes.push_back(code);
            if (code == clear) {
                running = clear + 2;
                havePrev = false;
            }
            else {
                if (havePrev && running < 4096)
                    ++running;
                havePrev = code != clear + 1 || havePrev;
            }
        }
        codes.push_back(clear + 1);
        std::vector<uint8_t> lzw = kt::LzwStream(depth, codes);
        if (damage == 3)
            lzw.resize((size_t)next((int)lzw.size()) + 1);
        const std::vector<uint8_t> file = kt::GifFile(width, height, interlaced, lzw);
        SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(width) + "x" + std::to_string(height) +
                     (interlaced ? " interlaced" : "") + " depth " + std::to_string(depth) + " damage " +
                     std::to_string(damage));

        std::vector<uint8_t> want((size_t)width * height, 0xEE);
        kt::ReferenceGif(file, lzwAt).Decode(width, height, interlaced, want.data());
        Sprite("r.gif", file);
        ClearGraphicsData();
        memset(graphicData, 0xEE, want.size());
        ASSERT_EQ(AddGraphicsFile("r.gif"), 0);
        ASSERT_EQ(Pixels(0), want);
    }
}

TEST_F(SheetStore, BadFilesLoadNothingOrStaySafe)
{
    std::vector<uint8_t> good = kt::ReadFile(std::string(KESTAL_SOURCE_DIR) + "/tests/data/images/pil-sheet48.gif");
    // Every cut of a real file, and a few wrong headers.
    for (size_t cut : { (size_t)0, (size_t)5, (size_t)13, (size_t)400, (size_t)790, (size_t)800, good.size() / 2 }) {
        Sprite("t.gif", std::vector<uint8_t>(good.begin(), good.begin() + cut));
        ClearGraphicsData();
        AddGraphicsFile("t.gif");
    }
    // Sizes whose product overflows 32 bits, and an LZW size beyond 12 bits.
    std::vector<uint8_t> huge = kt::GifOfPixels(0xFFFF, 0xFFFF, Fill(16, 1));
    Sprite("h.gif", huge);
    ClearGraphicsData();
    EXPECT_EQ(AddGraphicsFile("h.gif"), 0);
    EXPECT_EQ(gfxDataPosition, 0);
    std::vector<uint8_t> wide = kt::GifFile(4, 1, false, { 13, 2, 0xFF, 0xFF, 0 });
    Sprite("w.gif", wide);
    ClearGraphicsData();
    memset(graphicData, 0x44, 4);
    EXPECT_EQ(AddGraphicsFile("w.gif"), 0);
    EXPECT_EQ(Pixels(0), Fill(4, 0x44));

    // A BMP claiming more pixels than the file holds is refused.
    std::vector<uint8_t> bmp = kt::BmpFile(4, 4, Fill(16, 1));
    bmp[22] = 0x40;
    bmp[23] = 0x10;
    Sprite("b.bmp", bmp);
    ClearGraphicsData();
    EXPECT_EQ(LoadBMPFile("Data/Sprites/b.bmp", 0), 0);
    EXPECT_EQ(gfxSurface[0].fileName[0], 0);
    bmp[22] = 0xFC; // negative height
    bmp[23] = bmp[24] = bmp[25] = 0xFF;
    Sprite("b.bmp", bmp);
    EXPECT_EQ(LoadBMPFile("Data/Sprites/b.bmp", 0), 0);

    // A GFX stream that never ends, or runs past its sheet, is cut at the sheet.
    std::vector<uint8_t> runs;
    for (int i = 0; i < 50; ++i) runs.insert(runs.end(), { 0xFF, 6, 200 });
    Sprite("g.gfx", kt::GfxFile(2, 2, runs));
    ClearGraphicsData();
    graphicData[4] = 0x77;
    EXPECT_EQ(AddGraphicsFile("g.gfx"), 0);
    EXPECT_EQ(Pixels(0), Fill(4, 6));
    EXPECT_EQ(graphicData[4], 0x77);

    // Slot numbers beyond the table.
    EXPECT_EQ(LoadGIFFile("Data/Sprites/w.gif", 24), 0);
    RemoveGraphicsFile("", 30);
}

// However large a sheet file is, no loader walks through it looking for a
// picture: a GIF is judged by its signature first, its search for the image
// separator ends after a megabyte, and a GFX sheet's stream is read no
// further than the sheet once it is full. Each file is 256 MiB of zeros but
// for its first bytes; each loader must read at most a few megabytes of it.
TEST_F(SheetStore, HugeSheetsAreJudgedFromTheirStartNotReadThrough)
{
    const long long huge = 256ll << 20;
    std::vector<uint8_t> gifHeader = { 'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0 };
    std::vector<uint8_t> gfxHeader = { 0, 2, 0, 2 };
    gfxHeader.resize(4 + 255 * 3, 0);
    struct Case {
        const char *name;
        std::vector<uint8_t> start;
        bool loaded;
        const char *logged;
    } cases[] = {
        { "Zero.gif", {}, false, "Sheet 'Data/Sprites/Zero.gif' refused: it does not start with a GIF signature" },
        { "NoImage.gif", gifHeader, false, "Sheet 'Data/Sprites/NoImage.gif' refused: no image in the first megabyte" },
        { "Long.gfx", gfxHeader, true, "GFX 'Data/Sprites/Long.gfx': pixel stream longer than the sheet, cut" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Sprite(c.name, c.start);
        ASSERT_EQ(truncate((dir + "/Data/Sprites/" + c.name).c_str(), huge), 0);
        readPos = 0;
        const int sheet = AddGraphicsFile(c.name);
        EXPECT_LE(readPos, 2 << 20) << "bytes read of the file";
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        EXPECT_EQ(gfxSurface[sheet].fileName[0] != 0, c.loaded);
        if (c.loaded) {
            EXPECT_EQ(gfxSurface[sheet].width, 2);
            EXPECT_EQ(Pixels(sheet), Fill(4, 0));
        }
    }
}

} // namespace

namespace {

// `kestal-tool image decode` gives giflib's indices for every picture of the
// corpus, and its size.
TEST(ImageDecodeTool, GivesTheReferenceIndicesForTheWholeCorpus)
{
    const std::string dir = kt::MakeTempDir();
    for (const std::string &name : CorpusImages()) {
        SCOPED_TRACE(name);
        const std::string raw = dir + "/" + name + ".raw";
        kt::RunResult r =
            kt::Run(kt::Quote(KESTAL_TOOL_BIN) + " image decode " + kt::Quote(kCorpus + name) + " " + kt::Quote(raw));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        int w = 0, h = 0;
        ASSERT_EQ(sscanf(r.out.c_str(), "%d %d", &w, &h), 2) << r.out;
        const std::vector<uint8_t> want = kt::ReadFile(kCorpus + name + ".idx");
        EXPECT_EQ((size_t)w * h, want.size());
        EXPECT_EQ(kt::ReadFile(raw), want);
    }
}

TEST(ImageDecodeTool, WritesTheSheetIndicesAndPrintsTheSize)
{
    std::string dir = kt::MakeTempDir();
    std::string img = std::string(KESTAL_SOURCE_DIR) + "/tests/data/images/im-sheet64.gif";
    std::string tool = kt::Quote(KESTAL_TOOL_BIN);
    kt::RunResult r = kt::Run(tool + " image decode " + kt::Quote(img) + " " + kt::Quote(dir + "/o.raw"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "256 256\n");
    EXPECT_EQ(kt::ReadFile(dir + "/o.raw"), kt::ReadFile(img + ".idx"));

    kt::WriteFile(dir + "/r.gfx", kt::GfxFile(2, 1, { 4, 0xFF, 9, 1, 0xFF, 0xFF }));
    r = kt::Run(tool + " image decode " + kt::Quote(dir + "/r.gfx") + " " + kt::Quote(dir + "/g.raw"));
    EXPECT_EQ(r.out, "2 1\n");
    EXPECT_EQ(kt::ReadFile(dir + "/g.raw"), (std::vector<uint8_t>{ 4, 9 }));

    // What cannot be decoded, empty or cut files among them, fails with the
    // reason rather than handing out a picture of zeros.
    const std::vector<uint8_t> gif = kt::ReadFile(img);
    const std::vector<uint8_t> gfx = kt::GfxFile(2, 2, { 4, 0xFF, 9, 1, 0xFF, 0xFF });
    kt::WriteFile(dir + "/r.png", std::string("x"));
    kt::WriteFile(dir + "/empty.gif", std::string());
    kt::WriteFile(dir + "/cut.gif", std::vector<uint8_t>(gif.begin(), gif.begin() + 800));
    kt::WriteFile(dir + "/cut.gfx", std::vector<uint8_t>(gfx.begin(), gfx.end() - 3));
    kt::WriteFile(dir + "/header.gfx", std::vector<uint8_t>(gfx.begin(), gfx.begin() + 10));
    ASSERT_EQ(mkdir((dir + "/folder.gif").c_str(), 0700), 0);
    FILE *huge = fopen((dir + "/huge.gif").c_str(), "wb");
    ASSERT_NE(huge, nullptr);
    ASSERT_EQ(ftruncate(fileno(huge), (off_t)tool::kSourceFileMax + 1), 0);
    fclose(huge);
    struct Case {
        const char *file, *why;
    } cases[] = {
        { "/missing.gif", "cannot be read" },    { "/r.png", "unknown image type" },
        { "/empty.gif", "the file is empty" },   { "/cut.gif", "truncated" },
        { "/cut.gfx", "truncated" },             { "/header.gfx", "truncated" },
        { "/folder.gif", "not a regular file" },  { "/huge.gif", "is larger than" },
    };
    for (const Case &c : cases) {
        r = kt::Run(tool + " image decode " + kt::Quote(dir + c.file) + " " + kt::Quote(dir + "/b.raw"));
        EXPECT_EQ(r.exitCode, 1) << c.file;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(kt::Run(tool + " image decode " + kt::Quote(img)).exitCode, 2);
}

} // namespace
