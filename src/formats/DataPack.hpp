// The data pack, Data.bin: every file of the Data/ tree in one file. Numbers
// are 4 bytes little-endian, names a length byte and their characters.
//
//   header      headerSize, the directory count (1 byte), then per directory
//               its full path with the trailing '/' and the start of its file
//               list, counted from headerSize
//   file lists  each from its start to the next list's (the last one's to the
//               end of the pack): per file its name without the directory,
//               its size and its contents
//
// Contents are stored complemented (255 minus each byte), except in the
// folders of kPackPlainFolders, whose loaders complement what the reader
// hands them once more.
#ifndef KESTAL_FORMATS_DATAPACK_HPP
#define KESTAL_FORMATS_DATAPACK_HPP

#include "formats/DataFolders.hpp"
#include "formats/Fields.hpp"

constexpr char kDataPackName[] = "Data.bin";

constexpr int kPackNumberBytes = 4;
constexpr int kPackHeaderBytes = kPackNumberBytes + 1;
constexpr int kPackMaxDirectories = kMaxByteCount;
constexpr int kPackMaxName = kMaxStringLength;
constexpr uint32_t kPackMaxFileSize = UINT32_MAX;

constexpr const char *kPackPlainFolders[] = { kDataSoundFX, kDataMusic };

// A number of the pack from its kPackNumberBytes bytes.
inline uint32_t PackNumber(const uint8_t *b)
{
    return (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24);
}

#endif
