#ifndef KESTAL_HOST_DEV_TILECOLLISION_HPP
#define KESTAL_HOST_DEV_TILECOLLISION_HPP

// A tile's collision as the sources give it and the tools show it: the
// tileset's per-tile properties "solid" (both planes), "solidA" and "solidB"
// with their values, read by the builder and the level editor, and the tints
// by solidity that `kestal-tool render --collision` and the editor draw.

#include <stdint.h>

#include <string>

#include "formats/ChunksFile.hpp"

namespace host {

// The tile properties that force a solidity, and the planes each sets.
struct SolidityProperty {
    const char *name;
    bool planeA, planeB;
};
constexpr SolidityProperty kSolidityProperties[3] = {
    {"solid", true, true}, {"solidB", false, true}, {"solidA", true, false}};

// "all", "top", "lrb" (or "sides") and "none", in any letter case.
inline bool ParseSolidity(const std::string &s, uint8_t *out)
{
    std::string l = s;
    for (char &c : l)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    if (l == "all")
        *out = SOLID_ALL;
    else if (l == "top")
        *out = SOLID_TOP;
    else if (l == "lrb" || l == "sides")
        *out = SOLID_LRB;
    else if (l == "none")
        *out = SOLID_NONE;
    else
        return false;
    return true;
}

// Tints of the collision view, by solidity: solid from every side, from
// above only (a platform to jump through), from the sides and below only.
constexpr uint32_t kSolidAllTint = 0xE03838u;
constexpr uint32_t kSolidTopTint = 0x30D040u;
constexpr uint32_t kSolidLrbTint = 0x3878F0u;
// Plane A is blended at this alpha; plane B hatched where it differs.
constexpr uint32_t kPlaneAAlpha = 0x90u << 24;

inline uint32_t SolidityColour(int solidity)
{
    switch (solidity) {
        case SOLID_ALL: return kSolidAllTint;
        case SOLID_TOP: return kSolidTopTint;
        case SOLID_LRB: return kSolidLrbTint;
        default: return 0;
    }
}

} // namespace host

#endif
