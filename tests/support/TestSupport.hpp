#ifndef KESTAL_TEST_SUPPORT_HPP
#define KESTAL_TEST_SUPPORT_HPP

// Helpers shared by the test programs: scratch folders, files, game
// configurations written from tables, running the programs.

#include <stdint.h>

#include <string>
#include <vector>

namespace kt {

// A fresh, empty folder for one test (under $TMPDIR or /tmp).
std::string MakeTempDir();

void WriteFile(const std::string &path, const std::vector<uint8_t> &data);
void WriteFile(const std::string &path, const std::string &text);
std::vector<uint8_t> ReadFile(const std::string &path);
std::string ReadText(const std::string &path);
bool FileExists(const std::string &path);
// The names in a folder, without the hidden ones, sorted; empty when it
// cannot be read.
std::vector<std::string> ListDir(const std::string &dir);

struct GameConfigSpec {
    struct Player {
        std::string animation, script, name;
    };
    struct Stage {
        std::string folder, id, name;
        uint8_t highlight = 0;
    };
    std::string windowText = "Test Game";
    std::string secondText = "";
    std::string description = "A game for tests";
    std::vector<std::string> scripts;
    std::vector<std::pair<std::string, int32_t>> globals;
    std::vector<std::string> soundEffects;
    std::vector<Player> players;
    // In file order: presentation, regular, special, bonus.
    std::vector<Stage> lists[4];
};

// The bytes of a GameConfig.bin as the reader delivers them.
std::vector<uint8_t> BuildGameConfig(const GameConfigSpec &spec);

// Writes <dir>/Data/Game/GameConfig.bin.
void WriteGameConfig(const std::string &gameDir, const GameConfigSpec &spec);

// A fresh folder holding the smallest game that starts: a configuration
// whose first list has one stage.
std::string TinyGame();

// A fresh folder that is the working directory while this object lives (the
// engine reads loose Data/ files relative to it), with the reader reset when
// it starts and ends. Fixtures hold one as a member.
class ScopedGameDir
{
public:
    ScopedGameDir();
    ~ScopedGameDir();
    ScopedGameDir(const ScopedGameDir &) = delete;
    ScopedGameDir &operator=(const ScopedGameDir &) = delete;
    const std::string &Path() const { return dir_; }

private:
    std::string dir_;
    std::string oldCwd_;
};

// Goldens (reference frames, screenshots, hashes) are rewritten from the
// current build when KESTAL_UPDATE_GOLDENS is set (to anything but "0").
bool UpdatingGoldens();
// Writes a golden and fails the running test, naming the file: a run that
// rewrote goldens never passes, so their new contents get looked at.
void RewriteGolden(const std::string &path, const std::vector<uint8_t> &data);
void RewriteGolden(const std::string &path, const std::string &text);

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};
// Runs a shell command, capturing standard output and standard error.
RunResult Run(const std::string &command);
// Quotes a string for the shell.
std::string Quote(const std::string &s);

// Rewrites the checksum of the Ogg page starting at byte `page` (CRC-32 with
// polynomial 0x04C11DB7, not reflected, the checksum field counted as
// zeros), for tests that change a field inside a page.
void FixOggPageChecksum(std::vector<uint8_t> &bytes, size_t page);

} // namespace kt

#endif
