#ifndef KESTAL_HOST_DESKTOP_GAME_HOME_HPP
#define KESTAL_HOST_DESKTOP_GAME_HOME_HPP

// Which game `kestal` plays when none is named, and which folder becomes its
// home (settings, log, saved states, screenshots): the game folder itself
// for a game in a build tree or a creator's folder, the user's data folder
// for a game installed or shipped with the player, or one kestal cannot write.

#include <string>

namespace host {

// The folder holding the running program, resolved; empty when unknown.
std::string ProgramFolder();

// The game a run without --game plays: the game in the program's own folder
// (a bundle made by `kestal-tool package`), else the build tree's demo
// (demoFromProgram, relative to the program's folder), else the installed
// demo (share/kestal/demo beside the program's bin/), else ".".
std::string DefaultGameFolder(const std::string &programDir, const std::string &demoFromProgram);

// A game that ships with the player: the player's own folder (a bundle), or
// a folder under share/kestal/ of the installation the player belongs to.
// Both paths resolved.
bool IsShippedGame(const std::string &gameAbs, const std::string &programDir);

// The user's data folder for Kestal games: $XDG_DATA_HOME/kestal when that
// is an absolute path, else $HOME/.local/share/kestal (HOME from the
// password database when unset). Empty when neither can be had.
std::string UserDataFolder();

// The game's folder name under the user's data folder: the game folder's
// own name, cut to letters, digits, '.', '_' and '-' ("game" when nothing
// is left).
std::string DataFolderName(const std::string &gameAbs);

// The home of a game played without --home: the game folder when the game
// is not shipped with the player and kestal may write there, else
// UserDataFolder()/DataFolderName(), created (mode 0700) and given a link to
// the game's data pack (see LinkGamePack). False with one line in *error
// when that folder cannot be made or written.
bool ChooseHome(const std::string &gameAbs, const std::string &programDir, std::string *home, std::string *error);

// The engine looks for the data pack in the home: a home apart from the game
// gets <home>/Data.bin as a symbolic link to <game>/Data.bin, made under a
// fresh name and renamed into place. A regular file or folder there is the
// player's own and is left alone; a link is pointed at this game's pack, or
// removed when the game has none.
bool LinkGamePack(const std::string &home, const std::string &gameAbs, std::string *error);

} // namespace host

#endif
