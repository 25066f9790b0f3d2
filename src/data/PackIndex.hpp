// An index of a data pack's directory, built once when the pack opens, so
// that looking a file up costs the same for the pack's first and last file.
#ifndef KESTAL_PACKINDEX_HPP
#define KESTAL_PACKINDEX_HPP

#include <stdio.h>

// A look-up's directory part and file name are each held in a buffer of this
// size, terminator included; longer ones are refused, and longer names in a
// pack can never match.
#define PACK_NAME_BUFFER 80

// Entries the index holds at most (every entry of every directory counts,
// whatever its name): some twenty times a large game's files, and about
// 100 MiB of index. Only a pack with more (a damaged one, whose list is a run
// of empty entries, or worse) is looked up by walking its directory, one
// line logged, rather than claim memory without end.
#define PACK_INDEX_CAPACITY 0x200000

// Reads the directory of the pack open as `pack` (packSize bytes; bytes past
// the end read as 0, as the reader delivers them) and indexes it. False, with
// one line logged, when it does not fit the capacity or the memory; there is
// then no index.
bool BuildPackIndex(FILE *pack, long long packSize);
void ClearPackIndex();

// The size of the pack the index was built for, taken when it opened; -1 when
// there is no index.
long long PackIndexSize();

// The entry the directory walk of the format finds for directory + name: the
// first directory whose name matches (StrComp), and in its file list the
// first file whose name matches, accepted only when its data starts before
// the list's end.
bool FindInPackIndex(const char *directory, const char *name, long long *dataStart, long long *dataSize);

#endif
