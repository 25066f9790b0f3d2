// A stage's background layers, Backgrounds.bin, shared by every act of the
// folder. All numbers are single bytes.
//
//   layer count L (the layers 1 to L)
//   horizontal parallax: count H, then H entries of factor, speed, deform
//   vertical parallax: count V, then V entries the same
//   per layer: width and height in chunks, type (TileLayerTypes), parallax
//     factor, scroll speed; its line-scroll table, run-length coded; then
//     height rows of width chunk numbers, one byte each
//
// A stored speed is in 1024ths of a pixel. The line-scroll code: a byte
// other than 0xFF is one entry, 0xFF 0xFF ends the table, 0xFF v n writes
// n - 1 entries of v.
#ifndef KESTAL_FORMATS_BACKGROUNDSFILE_HPP
#define KESTAL_FORMATS_BACKGROUNDSFILE_HPP

#include "formats/Fields.hpp"

constexpr char kBackgroundsFile[] = "Backgrounds.bin";

constexpr int kParallaxEntryBytes = 3;
constexpr int kBackgroundLayerHeaderBytes = 5;
constexpr int kScrollSpeedShift = 10;

constexpr int kLineScrollEscape = 0xFF;
// A literal entry cannot be the escape byte, and a run's count byte stores
// its length plus one.
constexpr int kMaxLineScrollEntry = kLineScrollEscape - 1;
constexpr int kMaxLineScrollRun = kMaxByteValue - 1;

// A background layer's chunk numbers are bytes.
constexpr int kMaxBackgroundChunk = kMaxByteValue;

enum TileLayerTypes {
    LAYER_NOSCROLL = 0,
    LAYER_HSCROLL = 1,
    LAYER_VSCROLL = 2,
    LAYER_3DCLOUD = 3,
    LAYER_3DSKY = 4,
};

#endif
