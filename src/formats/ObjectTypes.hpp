// Object type numbers as the files store them: one byte per placed object in
// an act file, so 256 types, of which 0 is the blank object and 1 the player;
// the game configuration's scripts and then the stage's are the types from 2
// on, in the order the files list them.
#ifndef KESTAL_FORMATS_OBJECTTYPES_HPP
#define KESTAL_FORMATS_OBJECTTYPES_HPP

#include "formats/Fields.hpp"

// Every type a type byte can name.
constexpr int kObjectTypeCount = kMaxByteValue + 1;

enum ObjectTypes {
    OBJ_TYPE_BLANKOBJECT = 0,
    OBJ_TYPE_PLAYER = 1,
};

// The type the first listed script is compiled as.
constexpr int kFirstScriptType = OBJ_TYPE_PLAYER + 1;

#endif
