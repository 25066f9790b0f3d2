#ifndef KESTAL_TOOLS_NEARESTNAME_HPP
#define KESTAL_TOOLS_NEARESTNAME_HPP

// The name a creator most likely meant when one is unknown: the builder and
// `kestal-tool script check` suggest it in their messages.

#include <string>
#include <vector>

namespace tool {

// The candidate closest to name by edits (insert, delete, replace, swap two
// neighbours), letter case counting as no edit; among equally close ones the
// one whose case matches best, then the first. Empty when none is close
// enough to be a slip rather than another name, and for names of more than
// 96 characters.
std::string NearestName(const std::string &name, const std::vector<std::string> &candidates);

// "; did you mean 'X'?" for NearestName, or empty.
std::string DidYouMean(const std::string &name, const std::vector<std::string> &candidates);

} // namespace tool

#endif
