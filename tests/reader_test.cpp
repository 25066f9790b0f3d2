#include <gtest/gtest.h>

#include <ctype.h>
#include <string.h>
#include <unistd.h>

#include <ostream>

#include "Pack.hpp"
#include "data/PackIndex.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"
#include "support/TestSupport.hpp"

namespace {

// Raw pack bytes from a directory table, for cases the pack writer would
// never produce.
struct RawDir {
    std::string name;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
};

void PutU32(std::vector<uint8_t> *out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out->push_back((uint8_t)(v >> (8 * i)));
}

std::vector<uint8_t> RawPack(const std::vector<RawDir> &dirs)
{
    std::vector<std::vector<uint8_t>> lists;
    for (auto &d : dirs) {
        std::vector<uint8_t> l;
        for (auto &f : d.files) {
            l.push_back((uint8_t)f.first.size());
            l.insert(l.end(), f.first.begin(), f.first.end());
            PutU32(&l, (uint32_t)f.second.size());
            for (uint8_t b : f.second) l.push_back((uint8_t)~b);
        }
        lists.push_back(l);
    }
    uint32_t header = 5;
    for (auto &d : dirs) header += 1 + (uint32_t)d.name.size() + 4;
    std::vector<uint8_t> out;
    PutU32(&out, header);
    out.push_back((uint8_t)dirs.size());
    uint32_t off = 0;
    for (size_t i = 0; i < dirs.size(); ++i) {
        out.push_back((uint8_t)dirs[i].name.size());
        out.insert(out.end(), dirs[i].name.begin(), dirs[i].name.end());
        PutU32(&out, off);
        off += (uint32_t)lists[i].size();
    }
    for (auto &l : lists) out.insert(out.end(), l.begin(), l.end());
    return out;
}

std::vector<uint8_t> Bytes(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

class ReaderTest : public ::testing::Test
{
protected:
    kt::ScopedGameDir game;
    std::string dir = game.Path();


    void UsePack(const std::vector<uint8_t> &pack)
    {
        kt::WriteFile(dir + "/Data.bin", pack);
        ASSERT_TRUE(CheckBinFile((dir + "/Data.bin").c_str()));
    }

    // Reads the whole current file through FileRead.
    std::vector<uint8_t> ReadAll(const char *path)
    {
        FileInfo info;
        if (!LoadFile(path, &info))
            return {};
        std::vector<uint8_t> out((size_t)info.fileSize);
        FileRead(out.data(), (int)out.size());
        CloseFile();
        return out;
    }
};

TEST(StrComp, FoldsCaseAndNothingElse)
{
    struct Case {
        const char *a, *b;
        bool equal;
    } cases[] = {
        { "abc", "ABC", true },     { "ABC", "abc", true },      { "abc", "abc ", false }, { "abc ", "abc", false },
        { "", "", true },           { "a", "", false },          { "Data/", "DATA/", true }, { "@", "`", true },
        { "abc", "abd", false },    { " ", "", false },
    };
    for (const Case &c : cases) EXPECT_EQ(StrComp(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

TEST_F(ReaderTest, PackServesFilesCaseBlindAndIdenticalToLooseFiles)
{
    std::vector<uint8_t> blob(20000);
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = (uint8_t)(i * 7 + 3);
    kt::WriteFile(dir + "/Data/Game/Blob.bin", blob);
    kt::WriteFile(dir + "/Data/Scripts/A.txt", std::string("hello"));

    std::vector<uint8_t> loose = ReadAll("Data/Game/Blob.bin");
    EXPECT_EQ(loose, blob);

    std::vector<tool::PackFile> files;
    std::string error;
    ASSERT_TRUE(tool::CollectDataTree(dir, &files, &error)) << error;
    std::vector<uint8_t> pack;
    ASSERT_TRUE(tool::BuildPack(files, &pack, &error)) << error;
    UsePack(pack);
    EXPECT_EQ(ReadAll("Data/Game/Blob.bin"), blob);
    EXPECT_EQ(ReadAll("data/game/blob.BIN"), blob);
    EXPECT_EQ(ReadAll("Data/Scripts/A.txt"), Bytes("hello"));
    FileInfo info;
    EXPECT_FALSE(LoadFile("Data/Scripts/B.txt", &info));
    EXPECT_FALSE(LoadFile("Data/Other/A.txt", &info));
}

TEST_F(ReaderTest, ZeroLengthLastFileOfADirectoryIsNotFound)
{
    UsePack(RawPack({ { "Data/A/", { { "x.bin", Bytes("xy") }, { "empty.bin", {} } } },
                      { "Data/B/", { { "empty.bin", {} }, { "last.bin", Bytes("end") } } } }));
    FileInfo info;
    EXPECT_FALSE(LoadFile("Data/A/empty.bin", &info));
    EXPECT_TRUE(LoadFile("Data/B/empty.bin", &info));
    EXPECT_EQ(info.fileSize, 0);
    // The last file of the last directory runs to the pack's end.
    EXPECT_EQ(ReadAll("Data/B/last.bin"), Bytes("end"));
    EXPECT_EQ(ReadAll("Data/A/x.bin"), Bytes("xy"));
}

TEST_F(ReaderTest, PackWriterKeepsEmptyFilesReachable)
{
    std::vector<tool::PackFile> files = { { "Data/A/z.bin", {} }, { "Data/A/a.bin", Bytes("a") },
                                          { "Data/B/only.bin", {} } };
    std::vector<uint8_t> pack;
    std::string error;
    ASSERT_TRUE(tool::BuildPack(files, &pack, &error)) << error;
    UsePack(pack);
    FileInfo info;
    EXPECT_TRUE(LoadFile("Data/A/z.bin", &info));
    EXPECT_TRUE(LoadFile("Data/B/only.bin", &info));
    EXPECT_EQ(ReadAll("Data/A/a.bin"), Bytes("a"));
    std::vector<tool::PackEntry> entries;
    EXPECT_TRUE(tool::ParsePack(pack, &entries, &error)) << error;
    EXPECT_EQ(entries.size(), 3u);
}

TEST_F(ReaderTest, SetFilePositionZeroReturnsToTheEntrysFirstByte)
{
    UsePack(RawPack({ { "Data/A/", { { "one.bin", Bytes("0123456789") }, { "two.bin", Bytes("abcdef") } } } }));
    FileInfo info;
    ASSERT_TRUE(LoadFile("Data/A/two.bin", &info));
    char buf[4] = {};
    FileRead(buf, 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_EQ(GetFilePosition(), 3u);
    SetFilePosition(0);
    FileRead(buf, 2);
    EXPECT_EQ(std::string(buf, 2), "ab");
    SetFilePosition(5);
    EXPECT_FALSE(ReachedEndOfFile());
    FileRead(buf, 1);
    EXPECT_EQ(buf[0], 'f');
    EXPECT_TRUE(ReachedEndOfFile());
    CloseFile();
}

// Interrupting a file with another and coming back must continue with the
// byte that would have come next, in both modes, also across a buffer refill.
TEST_F(ReaderTest, FileInfoSaveAndRestoreInterleavesFiles)
{
    std::vector<uint8_t> big(10000), small = Bytes("interrupting file");
    for (size_t i = 0; i < big.size(); ++i) big[i] = (uint8_t)(i % 251);
    kt::WriteFile(dir + "/Data/Game/Big.bin", big);
    kt::WriteFile(dir + "/Data/Game/Small.bin", small);

    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode ? "pack" : "loose");
        if (mode == 1) {
            std::vector<tool::PackFile> files;
            std::string error;
            std::vector<uint8_t> pack;
            ASSERT_TRUE(tool::CollectDataTree(dir, &files, &error));
            ASSERT_TRUE(tool::BuildPack(files, &pack, &error));
            UsePack(pack);
        }
        for (int at : { 5, 8191, 8192, 9000 }) {
            FileInfo info, saved, other;
            ASSERT_TRUE(LoadFile("Data/Game/Big.bin", &info));
            std::vector<uint8_t> head((size_t)at);
            FileRead(head.data(), at);
            GetFileInfo(&saved);
            CloseFile();
            ASSERT_TRUE(LoadFile("Data/Game/Small.bin", &other));
            std::vector<uint8_t> s(small.size());
            FileRead(s.data(), (int)s.size());
            EXPECT_EQ(s, small);
            CloseFile();
            SetFileInfo(&saved);
            uint8_t next[3];
            FileRead(next, 3);
            EXPECT_EQ(next[0], big[(size_t)at]) << "at " << at;
            EXPECT_EQ(next[2], big[(size_t)at + 2]) << "at " << at;
            EXPECT_EQ(GetFilePosition(), (size_t)at + 3);
            CloseFile();
        }
    }
}

TEST_F(ReaderTest, ActiveModRedirectsOneFileAndTheNextLoadReturnsToThePack)
{
    UsePack(RawPack({ { "Data/A/", { { "one.bin", Bytes("packed") }, { "two.bin", Bytes("second") } } } }));
    kt::WriteFile(dir + "/mod-one.bin", std::string("modded"));
    modList[0].active = true;
    modList[0].fileMap["data/a/one.bin"] = dir + "/mod-one.bin";
    modCount = 1;
    EXPECT_EQ(ReadAll("Data/A/ONE.bin"), Bytes("modded"));
    EXPECT_EQ(ReadAll("Data/A/two.bin"), Bytes("second"));
    modList[0].fileMap.clear();
    modList[0].active = false;
    modCount = 0;
}

TEST_F(ReaderTest, MissingLooseFileFails)
{
    FileInfo info;
    EXPECT_FALSE(LoadFile("Data/Game/Nothing.bin", &info));
    EXPECT_EQ(cFileHandle, nullptr);
}

TEST_F(ReaderTest, ReadingPastTheEndOfALooseFileGivesZeros)
{
    kt::WriteFile(dir + "/Data/Game/Short.bin", Bytes("ab"));
    FileInfo info;
    ASSERT_TRUE(LoadFile("Data/Game/Short.bin", &info));
    uint8_t buf[6];
    memset(buf, 0xEE, sizeof(buf));
    FileRead(buf, 6);
    EXPECT_EQ(buf[0], 'a');
    EXPECT_EQ(buf[1], 'b');
    for (int i = 2; i < 6; ++i) EXPECT_EQ(buf[i], 0);
    SetFilePosition(100000);
    FileRead(buf, 6);
    CloseFile();
}

// Damaged packs: every lookup must end, and nothing may be read outside the
// reader's own buffers (the sanitizer build checks the latter). Each case
// says what the lookup of Data/Game/GameConfig.bin must find.
TEST_F(ReaderTest, DamagedPacksFindNothingOrCutAndNeverHang)
{
    const std::vector<uint8_t> good =
        RawPack({ { "Data/Game/", { { "GameConfig.bin", Bytes("config") } } },
                  { "Data/Scripts/", { { "A.txt", Bytes("script") } } } });
    struct Case {
        std::string what;
        std::vector<uint8_t> pack;
        const char *found; // the file's contents, or null when it must not be found
    };
    std::vector<Case> cases;
    for (size_t n : { (size_t)0, (size_t)3, (size_t)5, (size_t)12 })
        cases.push_back({ "cut at " + std::to_string(n), std::vector<uint8_t>(good.begin(), good.begin() + (long)n),
                          nullptr });
    // Cut inside the last directory's file: the first directory is whole.
    cases.push_back({ "cut in the last file", std::vector<uint8_t>(good.begin(), good.end() - 3), "config" });
    {
        auto p = good;
        p[5 + 1 + 10] = 0xFF;
        p[5 + 1 + 10 + 3] = 0x7F;
        cases.push_back({ "directory offset far past the end", p, nullptr });
    }
    {
        auto p = good;
        p[3] = 0xF0;
        cases.push_back({ "header size past the end", p, nullptr });
    }
    {
        auto p = RawPack({ { "Data/Game/", { { "GameConfig.bin", Bytes("c") } } } });
        p[p.size() - 5] = 0xFF; // the size field's low byte ...
        p[p.size() - 2] = 0x7F; // ... and high byte: far past the end, cut to what is there
        cases.push_back({ "file size far past the end", p, "c" });
    }
    cases.push_back({ "no directories", { 5, 0, 0, 0, 0 }, nullptr });
    cases.push_back({ "200-character names before it",
                      RawPack({ { std::string(200, 'd') + "/", { { std::string(200, 'f'), Bytes("x") } } },
                                { "Data/Game/", { { "GameConfig.bin", Bytes("ok") } } } }),
                      "ok" });
    {
        // A region of zero-sized, zero-named entries up to the end.
        std::vector<uint8_t> p = RawPack({ { "Data/Game/", {} } });
        p.resize(p.size() + 100000, 0);
        cases.push_back({ "nameless entries to the end", p, nullptr });
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UseLooseFiles();
        UsePack(c.pack);
        FileInfo info;
        const bool found = LoadFile("Data/Game/GameConfig.bin", &info);
        EXPECT_EQ(found, c.found != nullptr);
        if (found) {
            ASSERT_LE(info.fileSize + info.virtualFileOffset, (int)c.pack.size());
            std::vector<uint8_t> buf((size_t)info.fileSize);
            FileRead(buf.data(), (int)buf.size());
            EXPECT_EQ(buf, Bytes(c.found));
            CloseFile();
        }
        char longPath[300];
        memset(longPath, 'a', sizeof(longPath));
        longPath[100] = '/';
        longPath[299] = 0;
        EXPECT_FALSE(LoadFile(longPath, &info));
    }
}

// The lookup's name buffers hold 79 characters: a directory path (with its
// '/') and a file name of exactly 79 are found, one more is refused.
// A pack replaced on disk while the game runs (as a new build is moved into
// place): one of another size is read from its own directory at once, one of
// the same size whose files moved once its directory is read again.
TEST_F(ReaderTest, APackReplacedOnDiskIsReadAtItsFilesNewPlaces)
{
    const auto pack = [](const char *one, const char *two) {
        return RawPack({ { "Data/A/", { { "one.bin", Bytes(one) }, { "two.bin", Bytes(two) } } } });
    };
    UsePack(pack("0123456789", "abcdef"));
    EXPECT_EQ(ReadAll("Data/A/two.bin"), Bytes("abcdef"));

    kt::WriteFile(dir + "/Data.bin", pack("01", "xyz"));
    EXPECT_EQ(ReadAll("Data/A/two.bin"), Bytes("xyz"));

    const std::vector<uint8_t> moved = pack("0123", "abcdefghijkl");
    ASSERT_EQ(moved.size(), pack("0123456789", "abcdef").size());
    UsePack(pack("0123456789", "abcdef"));
    kt::WriteFile(dir + "/Data.bin", moved);
    ReindexPack();
    EXPECT_EQ(ReadAll("Data/A/one.bin"), Bytes("0123"));
    EXPECT_EQ(ReadAll("Data/A/two.bin"), Bytes("abcdefghijkl"));
}

TEST_F(ReaderTest, PackNamesUpToTheBufferLimitAreFound)
{
    const std::string dir79 = "Data/" + std::string(73, 'd') + "/";
    const std::string name79 = std::string(75, 'n') + ".bin";
    ASSERT_EQ(dir79.size(), 79u);
    ASSERT_EQ(name79.size(), 79u);
    const std::string dir80 = "Data/" + std::string(74, 'e') + "/";
    const std::string name80 = std::string(76, 'm') + ".bin";
    UsePack(RawPack({ { dir79, { { name79, Bytes("long names") }, { "b.bin", Bytes("b") } } },
                      { dir80, { { "c.bin", Bytes("c") } } },
                      { "Data/Game/", { { name80, Bytes("x") } } } }));
    EXPECT_EQ(ReadAll((dir79 + name79).c_str()), Bytes("long names"));
    EXPECT_EQ(ReadAll((dir79 + "b.bin").c_str()), Bytes("b"));
    FileInfo info;
    EXPECT_FALSE(LoadFile((dir80 + "c.bin").c_str(), &info));
    EXPECT_FALSE(LoadFile(("Data/Game/" + name80).c_str(), &info));
}

// What a look-up finds: nothing, or where its bytes lie.
struct Found {
    bool found;
    int offset, size;
    bool operator==(const Found &o) const { return found == o.found && (!found || (offset == o.offset && size == o.size)); }
};

std::ostream &operator<<(std::ostream &out, const Found &f)
{
    return f.found ? out << "at " << f.offset << ", " << f.size << " bytes" : out << "not found";
}

Found LookUp(const std::string &path, bool walk)
{
    packLookupWalks = walk;
    FileInfo info;
    const bool found = LoadFile(path.c_str(), &info);
    packLookupWalks = false;
    CloseFile();
    return { found, info.virtualFileOffset, info.fileSize };
}

// The paths a test pack is asked for: each of its files as stored and with
// its letters' case turned, and a name missing from each directory; with
// `variants` also each file cut short, lengthened, in a missing directory,
// without its directory and with one character of its name moved by 32
// either way, and the directories alone.
std::vector<std::string> PathsToAsk(const std::vector<RawDir> &dirs, bool variants)
{
    std::vector<std::string> paths = { "noslash", "Data/Nope/one.bin", "", "/" };
    for (const RawDir &d : dirs) {
        paths.push_back(d.name + "missing.bin");
        if (variants)
            paths.push_back(d.name);
        for (const auto &f : d.files) {
            const std::string name = f.first.substr(0, f.first.find('\0'));
            const std::string path = d.name + name;
            std::string turned = path;
            for (char &c : turned)
                if (isalpha((unsigned char)c))
                    c = (char)(c ^ 32);
            paths.insert(paths.end(), { path, turned });
            if (!variants)
                continue;
            paths.insert(paths.end(), { path + "x", path.substr(0, path.size() - 1), "Data/Nope/" + name, name });
            for (size_t i = d.name.size(); i < path.size(); ++i)
                for (int delta : { 32, -32 }) {
                    std::string moved = path;
                    moved[i] = (char)(moved[i] + delta);
                    if (moved[i])
                        paths.push_back(moved);
                }
        }
    }
    return paths;
}

void ExpectIndexAgreesWithWalk(const std::vector<std::string> &paths)
{
    for (const std::string &path : paths) {
        const Found indexed = LookUp(path, false);
        const Found walked = LookUp(path, true);
        ASSERT_EQ(indexed, walked) << "'" << path << "'";
    }
}

// The index answers every path as the directory walk does, on packs with
// names that repeat exactly, by letter case or only by the 32 rule (which is
// not transitive: '!' matches 'A', 'A' matches 'a', '!' does not match 'a'),
// directories that repeat, names with a 0 inside, an empty directory name,
// one too long to ask for, bytes above 127, and cuts and damaged bytes of
// such a pack.
TEST_F(ReaderTest, IndexFindsWhatTheDirectoryWalkFinds)
{
    const std::vector<RawDir> dirs = {
        { "Data/A/",
          { { "one.bin", Bytes("1") }, { "One.bin", Bytes("case") }, { "one.bin", Bytes("again") },
            { "@x.bin", Bytes("at") }, { "`x.bin", Bytes("grave") }, { "[a", Bytes("bracket") },
            { "{a", Bytes("brace") }, { "!b", Bytes("bang") }, { "Ab", Bytes("Ab") }, { "ab", Bytes("ab") },
            { "\x80z", Bytes("high") }, { "`z", Bytes("low") }, { "empty.bin", {} } } },
        { "data/a/", { { "two.bin", Bytes("never: Data/A/ comes first") } } },
        { "Data/B/", { { "two.bin", Bytes("2") }, { "last.bin", {} } } },
        { "", { { "noslash", Bytes("root") } } },
        { "Data/A/", { { "three.bin", Bytes("never either") } } },
        { std::string("Data/C/\0hidden", 15), { { std::string("nul\0name", 8), Bytes("n") }, { "z", Bytes("z") } } },
        { "Data/!/", { { "x", Bytes("bang dir") } } },
        { "Data/" + std::string(74, 'e') + "/", { { "c.bin", Bytes("a directory name too long to ask for") } } },
        { "Data/A/", { { "one.bin", Bytes("third") } } },
    };
    const std::vector<uint8_t> good = RawPack(dirs);

    // Worked by hand from the first-match rules.
    UsePack(good);
    const struct {
        const char *path, *contents;
    } known[] = { { "Data/A/ONE.BIN", "1" }, { "data/a/One.bin", "1" }, { "Data/A/`X.bin", "at" },
                  { "Data/A/{A", "bracket" }, { "Data/A/ab", "Ab" }, { "Data/A/!b", "bang" },
                  { "Data/A/AB", "bang" }, { "Data/A/three.bin", nullptr }, { "Data/B/last.bin", nullptr },
                  { "Data/B/two.bin", "2" }, { "noslash", "root" }, { "Data/C/nul", "n" },
                  { "Data/C/z", "z" }, { "Data/A/x", nullptr }, { "Data/A/empty.bin", nullptr } };
    for (const auto &k : known) {
        SCOPED_TRACE(k.path);
        FileInfo info;
        ASSERT_EQ(LoadFile(k.path, &info), k.contents != nullptr);
        if (k.contents) {
            std::vector<uint8_t> got((size_t)info.fileSize);
            FileRead(got.data(), (int)got.size());
            EXPECT_EQ(got, Bytes(k.contents));
        }
        CloseFile();
    }

    ExpectIndexAgreesWithWalk(PathsToAsk(dirs, true));

    // Every cut through the directory table, every fourth through the file
    // lists, and damaged bytes through the header, the table and the first
    // file entries: lengths, offsets and sizes that point anywhere.
    const size_t table = good[0] | (good[1] << 8); // the header's size
    std::vector<std::pair<std::string, std::vector<uint8_t>>> packs;
    for (size_t n = 0; n <= good.size(); n += n < table ? 1 : 4)
        packs.push_back({ "cut at " + std::to_string(n), std::vector<uint8_t>(good.begin(), good.begin() + (long)n) });
    for (size_t i = 0; i < 130; ++i)
        for (int v : { 0x00, 0xFF, good[i] ^ 0x20 }) {
            std::vector<uint8_t> p = good;
            p[i] = (uint8_t)v;
            packs.push_back({ "byte " + std::to_string(i) + " = " + std::to_string(v), p });
        }
    const std::vector<std::string> paths = PathsToAsk(dirs, false);
    for (const auto &pack : packs) {
        SCOPED_TRACE(pack.first);
        UsePack(pack.second);
        ExpectIndexAgreesWithWalk(paths);
    }

    // More entries than the index holds: the walk serves.
    std::vector<uint8_t> crowded = RawPack({ { "Data/A/", { { "one.bin", Bytes("1") } } }, { "Data/Z/", {} } });
    crowded.resize(crowded.size() + 5 * (PACK_INDEX_CAPACITY + 10), 0);
    UsePack(crowded);
    ExpectIndexAgreesWithWalk({ "Data/A/one.bin", "Data/Z/", "Data/Z/x" });
    EXPECT_TRUE(LookUp("Data/A/one.bin", false).found);
}

// A pack of more files than the index once held (65,536) is still served by
// the index, which answers as the walk does: first and last files of each
// list, files on either side of ones too big to read through (past 64 KiB
// and past the index's 256 KiB reads), headers that straddle its reads.
TEST_F(ReaderTest, IndexServesAPackOfAHundredThousandFiles)
{
    std::vector<RawDir> dirs = { { "Data/Many/", {} }, { "Data/Big/", {} }, { "Data/Rest/", {} } };
    for (int i = 0; i < 100000; ++i) {
        RawDir &d = dirs[i < 90000 ? 0 : i < 90010 ? 1 : 2];
        const size_t size = d.name == "Data/Big/" ? (i % 2 ? 70000u : 300000u) : (size_t)(i * 7 % 41);
        d.files.push_back({ "F" + std::to_string(i) + ".bin", std::vector<uint8_t>(size, (uint8_t)i) });
    }
    const std::vector<uint8_t> pack = RawPack(dirs);
    UsePack(pack);
    EXPECT_EQ(PackIndexSize(), (long long)pack.size()) << "the index was given up";

    std::vector<std::string> paths = { "Data/Many/F0.bin", "Data/Many/F89999.bin", "Data/Big/F90000.bin",
                                       "Data/Big/F90009.bin", "Data/Rest/F90010.bin", "Data/Rest/F99999.bin",
                                       "DATA/MANY/f45000.BIN", "Data/Many/F100000.bin", "Data/Rest/F5.bin" };
    for (int i = 1; i < 90000; i += 4999) paths.push_back("Data/Many/F" + std::to_string(i) + ".bin");
    ExpectIndexAgreesWithWalk(paths);
    EXPECT_EQ(ReadAll("Data/Big/F90001.bin"), std::vector<uint8_t>(70000, (uint8_t)90001));
    EXPECT_EQ(ReadAll("Data/Rest/F99998.bin"), std::vector<uint8_t>(99998 * 7 % 41, (uint8_t)99998));
}

// A pack replaced by one of another size is indexed again at the next
// look-up, not walked from then on.
TEST_F(ReaderTest, APackOfAnotherSizeIsIndexedAgain)
{
    UsePack(RawPack({ { "Data/A/", { { "one.bin", Bytes("1") } } } }));
    const std::vector<uint8_t> bigger = RawPack({ { "Data/A/", { { "zero.bin", Bytes("00") }, { "one.bin", Bytes("11") } } } });
    kt::WriteFile(dir + "/Data.bin", bigger);
    EXPECT_EQ(ReadAll("Data/A/one.bin"), Bytes("11"));
    EXPECT_EQ(PackIndexSize(), (long long)bigger.size());
}

} // namespace
