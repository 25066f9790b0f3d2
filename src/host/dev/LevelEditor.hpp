#ifndef KESTAL_HOST_DEV_LEVELEDITOR_HPP
#define KESTAL_HOST_DEV_LEVELEDITOR_HPP

// kestal --dev's level editor in the window: the running act's Tiled map
// drawn from its sources (tiles, collision, objects), with a tile picker, an
// object palette, mouse and keys that edit it through the editor's core
// (MapEditor), and a status line. It draws onto the canvas the window lays
// over the picture, so it never reaches a frame hash or a screenshot.

#include <string>

#include "host/common/Canvas.hpp"

namespace host {

struct WindowInput;

// Opens the editor on an act of the source folder src, its view's top-left
// at (viewX, viewY) in the act's pixels (where the game's camera is). False
// with *error (one line) when the map cannot be edited.
bool EditorOpen(const std::string &src, const std::string &stage, const std::string &act, int viewX, int viewY,
                std::string *error);
void EditorClose();
bool EditorIsOpen();
// Edits not yet saved.
bool EditorUnsaved();
// Saves the map; false with *error when the save was refused.
bool EditorSave(std::string *error);
// Whether a save happened since the last call.
bool EditorTakeSaved();

// A key, a mouse event or a close of the window while the editor is open;
// true when the editor took it. A close with unsaved edits is taken and asks
// what to do; EditorQuitChosen then tells that the answer was to quit.
bool EditorInput(const WindowInput &input);
bool EditorQuitChosen();

// Draws the editor over the whole canvas (TOP_SCREEN_WIDTH x TOP_SCREEN_HEIGHT).
void EditorDraw(Canvas *canvas);

// A line for the status bar from outside (the build's progress).
void EditorNote(const std::string &text);

} // namespace host

#endif
