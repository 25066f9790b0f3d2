/*
 * Gives test programs scratch folders, file access, ready-made game configurations, shell runs and
 * golden rewriting. Scratch folders all come from MakeTempDir, which records each path in one
 * process-wide list that an exit handler works through; the game builder, the working-directory
 * guard and the command runner get their folders there. Writing creates parent folders and throws
 * on failure, while reading ignores the failure result. A configuration is serialised in memory
 * first and then written as one file, so its byte order rests on the sequence of appends alone.
 */
#include "support/TestSupport.hpp"

#include <dirent.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Pack.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"

namespace kt {

namespace {

// Scratch folders of this process, removed when it ends: a suite run makes
// thousands, and left behind they fill the disk. KESTAL_KEEP_TEST_DIRS=1
// keeps them for a look after a failure.
std::vector<std::string> &ScratchDirs()
{
    static std::vector<std::string> dirs;
    return dirs;
}

// nftw calls this for every entry; remove() handles files as well as empty folders. FTW_DEPTH
// delivers a folder after its contents, so it is empty by then.
int RemoveEntry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

void RemoveScratchDirs()
{
    const char *keep = getenv("KESTAL_KEEP_TEST_DIRS");
    // A value that starts with '0' counts as off, so "01" still cleans up, whereas UpdatingGoldens
    // turns off for exactly "0".
    if (keep && *keep && *keep != '0')
        return;
    // FTW_PHYS: a link a test planted is removed, never followed.
    for (const std::string &dir : ScratchDirs()) nftw(dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace

std::string MakeTempDir()
{
    const char *base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kestal-test-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, zero-terminated copy of the
    // template.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    // The call to ScratchDirs() constructs the static list before atexit registers the handler.
    // Exit runs in reverse order, so the handler still finds the list alive.
    if (ScratchDirs().empty())
        atexit(RemoveScratchDirs);
    ScratchDirs().push_back(buf.data());
    return buf.data();
}

void WriteFile(const std::string &path, const std::vector<uint8_t> &data)
{
    if (!tool::MakeParentDirs(path) || !tool::WriteWholeFile(path, data))
        throw std::runtime_error("cannot write " + path);
}

void WriteFile(const std::string &path, const std::string &text)
{
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> ReadFile(const std::string &path)
{
    std::vector<uint8_t> data;
    tool::ReadWholeFile(path, &data);
    return data;
}

std::string ReadText(const std::string &path)
{
    std::vector<uint8_t> d = ReadFile(path);
    return std::string(d.begin(), d.end());
}

std::vector<std::string> ListDir(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return names;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

bool FileExists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

static void PutString(std::vector<uint8_t> *out, const std::string &s)
{
    // The length is a single byte, so a string may have at most 255 bytes; the same limit holds
    // for the list counts below.
    out->push_back((uint8_t)s.size());
    out->insert(out->end(), s.begin(), s.end());
}

std::vector<uint8_t> BuildGameConfig(const GameConfigSpec &spec)
{
    std::vector<uint8_t> out;
    PutString(&out, spec.windowText);
    PutString(&out, spec.secondText);
    PutString(&out, spec.description);
    out.push_back((uint8_t)spec.scripts.size());
    for (auto &s : spec.scripts) PutString(&out, s);
    out.push_back((uint8_t)spec.globals.size());
    for (auto &g : spec.globals) {
        PutString(&out, g.first);
        // Going through unsigned keeps the shifts well defined for negative values. The most
        // significant byte comes first: -2 is written as FF FF FF FE.
        uint32_t v = (uint32_t)g.second;
        out.push_back((uint8_t)(v >> 24));
        out.push_back((uint8_t)(v >> 16));
        out.push_back((uint8_t)(v >> 8));
        out.push_back((uint8_t)v);
    }
    out.push_back((uint8_t)spec.soundEffects.size());
    for (auto &s : spec.soundEffects) PutString(&out, s);
    out.push_back((uint8_t)spec.players.size());
    for (auto &p : spec.players) {
        PutString(&out, p.animation);
        PutString(&out, p.script);
        PutString(&out, p.name);
    }
    for (int l = 0; l < 4; ++l) {
        out.push_back((uint8_t)spec.lists[l].size());
        for (auto &s : spec.lists[l]) {
            PutString(&out, s.folder);
            PutString(&out, s.id);
            PutString(&out, s.name);
            out.push_back(s.highlight);
        }
    }
    return out;
}

void WriteGameConfig(const std::string &gameDir, const GameConfigSpec &spec)
{
    WriteFile(gameDir + "/Data/Game/GameConfig.bin", BuildGameConfig(spec));
}

std::string TinyGame()
{
    std::string dir = MakeTempDir();
    GameConfigSpec spec;
    spec.lists[0] = { { "Title", "1", "TITLE", 0 } };
    WriteGameConfig(dir, spec);
    return dir;
}

ScopedGameDir::ScopedGameDir()
{
    UseLooseFiles();
    dir_ = MakeTempDir();
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd)) || chdir(dir_.c_str()) != 0)
        throw std::runtime_error("cannot enter " + dir_);
    oldCwd_ = cwd;
}

ScopedGameDir::~ScopedGameDir()
{
    UseLooseFiles();
    // A destructor must not throw, so the result is only consumed. The folder itself stays until
    // the exit handler runs.
    if (chdir(oldCwd_.c_str()) != 0) {
    }
}

bool UpdatingGoldens()
{
    const char *v = getenv("KESTAL_UPDATE_GOLDENS");
    return v && *v && std::string(v) != "0";
}

void RewriteGolden(const std::string &path, const std::vector<uint8_t> &data)
{
    // The file is written before the failure is recorded, and ADD_FAILURE does not return, so one
    // run can rewrite several goldens.
    WriteFile(path, data);
    ADD_FAILURE() << "KESTAL_UPDATE_GOLDENS is set: rewrote " << path
                  << "; look at the change, commit it and run the tests again without the variable";
}

void RewriteGolden(const std::string &path, const std::string &text)
{
    RewriteGolden(path, std::vector<uint8_t>(text.begin(), text.end()));
}

RunResult Run(const std::string &command)
{
    std::string dir = MakeTempDir();
    std::string outPath = dir + "/out", errPath = dir + "/err";
    // The parentheses make the redirections cover a whole compound command such as "a; b". Input
    // from /dev/null keeps a program from waiting on the terminal.
    std::string full = "(" + command + ") >" + Quote(outPath) + " 2>" + Quote(errPath) + " </dev/null";
    int status = system(full.c_str());
    RunResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadText(outPath);
    r.err = ReadText(errPath);
    // Removed at once, not at exit; the handler later finds the recorded path missing.
    std::string cleanup = "rm -rf " + Quote(dir);
    if (system(cleanup.c_str()) != 0) {
    }
    return r;
}

std::string Quote(const std::string &s)
{
    std::string out = "'";
    for (char c : s) {
        // A single quote cannot stand inside single quotes, so the string is closed, an escaped
        // quote added and the string reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

void FixOggPageChecksum(std::vector<uint8_t> &b, size_t page)
{
    // An Ogg page is a 27-byte header, a table of segment sizes whose length is in byte 26, and
    // the segments. Two segments of 255 and 10 bytes give 27 + 2 + 265 = 294. The whole page must
    // lie inside the buffer.
    size_t size = 27 + b[page + 26];
    for (int s = 0; s < b[page + 26]; ++s) size += b[page + 27 + s];
    for (int i = 22; i < 26; ++i) b[page + i] = 0;
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= (uint32_t)b[page + i] << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    // Ogg stores the checksum with its least significant byte first.
    for (int i = 0; i < 4; ++i) b[page + 22 + i] = (uint8_t)(crc >> (8 * i));
}

} // namespace kt
