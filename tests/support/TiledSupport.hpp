#ifndef KESTAL_TEST_TILEDSUPPORT_HPP
#define KESTAL_TEST_TILEDSUPPORT_HPP

// Tests that need the real Tiled (Debian's `tiled`, run headless): whether it
// is there, and a stage folder of a game source re-saved by it in one of its
// formats and tile layer encodings.

#include <string>

namespace kt {

// Tiled can be run. Callers skip without it, except in CI (see NeedTiled).
bool HaveTiled();

// For a test's SetUp or body: skips when Tiled is missing, fails in CI.
#define KT_NEED_TILED()                                                                         \
    do {                                                                                        \
        if (!kt::HaveTiled()) {                                                                 \
            if (getenv("CI") && *getenv("CI"))                                                  \
                FAIL() << "tiled is not installed (scripts/install-deps.sh); CI is set, so this " \
                          "is a failure";                                                       \
            GTEST_SKIP() << "tiled is not installed (scripts/install-deps.sh installs it)";     \
        }                                                                                       \
    } while (0)

// Runs Tiled's own export (QT_QPA_PLATFORM=offscreen): format "tmx", "tsx" or
// "json". Returns "" or what went wrong.
std::string TiledExport(bool tileset, const std::string &format, const std::string &in, const std::string &out);

// Re-saves stages/<stage>/ of the source folder src with Tiled: its tileset
// and every map (acts and background) in format ("tmx": .tmx/.tsx, replacing
// the JSON files; "json": Tiled's JSON writer, same names), tile layers in
// compression ("csv", or base64 with "none", "zlib", "gzip", "zstd");
// stage.json names the new files. Returns "" or what went wrong.
std::string ResaveStageWithTiled(const std::string &src, const std::string &stage, const std::string &format,
                                 const std::string &compression);

} // namespace kt

#endif
