// An act's layout, Act<id>.bin in its stage folder: the foreground layer and
// the objects placed on it.
//
//   title          a string; the title card breaks it after its last '-'
//   draw slots     4 bytes: the layer each of the renderer's slots draws (0
//                  the foreground, 1-8 the background layers, any higher
//                  number none)
//   midpoint       1 byte: slots before it draw low-plane tiles, the rest high
//   width, height  1 byte each, in chunks
//   chunks         height rows of width chunk numbers, 2 bytes big-endian each
//   type names     count byte, then strings; for readers of the file only,
//                  the engine skips them
//   object count   2 bytes big-endian
//   objects        type, property, X, Y: 1, 1, 2 and 2 bytes, big-endian,
//                  positions in pixels
#ifndef KESTAL_FORMATS_ACTFILE_HPP
#define KESTAL_FORMATS_ACTFILE_HPP

#include "formats/Fields.hpp"
#include "formats/ObjectTypes.hpp"

constexpr char kActFilePrefix[] = "Act";
constexpr char kActFileExtension[] = ".bin";

constexpr int kActDrawSlots = 4;
constexpr int kActChunkBytes = 2;
constexpr int kActObjectBytes = 6;
constexpr int kMaxActSide = kMaxByteValue;
constexpr int kMaxActObjects = kMaxWordValue;
constexpr int kMaxObjectPosition = kMaxWordValue;

#endif
