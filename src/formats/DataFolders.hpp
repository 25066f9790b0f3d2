// The folders of a game's Data/ tree: the prefix of every logical path the
// engine asks the reader for and the builder writes. Every reader and the
// builder take the prefixes from this table; the macros let fixed paths be
// spelt at compile time (DATA_GAME "GameConfig.bin").
#ifndef KESTAL_FORMATS_DATAFOLDERS_HPP
#define KESTAL_FORMATS_DATAFOLDERS_HPP

#include <stddef.h>

#define DATA_ROOT_NAME "Data"
#define DATA_ROOT DATA_ROOT_NAME "/"
#define DATA_GAME DATA_ROOT "Game/"             // the game configuration, the system font
#define DATA_PALETTES DATA_ROOT "Palettes/"     // the master palette, palettes scripts load
#define DATA_SPRITES DATA_ROOT "Sprites/"       // sprite sheets and videos
#define DATA_ANIMATIONS DATA_ROOT "Animations/" // player animation files
#define DATA_SCRIPTS DATA_ROOT "Scripts/"       // object and player scripts
#define DATA_SOUNDFX DATA_ROOT "SoundFX/"       // sound effects
#define DATA_MUSIC DATA_ROOT "Music/"           // music tracks
#define DATA_STAGES DATA_ROOT "Stages/"         // one folder per stage folder

// The same for code: kDataRootName is the tree's own name in a game's folder,
// the others are prefixes of logical paths.
constexpr char kDataRootName[] = DATA_ROOT_NAME;
constexpr char kDataRoot[] = DATA_ROOT;
constexpr char kDataGame[] = DATA_GAME;
constexpr char kDataPalettes[] = DATA_PALETTES;
constexpr char kDataSprites[] = DATA_SPRITES;
constexpr char kDataAnimations[] = DATA_ANIMATIONS;
constexpr char kDataScripts[] = DATA_SCRIPTS;
constexpr char kDataSoundFX[] = DATA_SOUNDFX;
constexpr char kDataMusic[] = DATA_MUSIC;
constexpr char kDataStages[] = DATA_STAGES;

// A fixed name's length in characters, for path buffers sized around it.
template <size_t N> constexpr int TextLength(const char (&)[N]) { return (int)N - 1; }

#endif
