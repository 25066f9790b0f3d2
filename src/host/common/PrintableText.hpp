#ifndef KESTAL_HOST_PRINTABLE_TEXT_HPP
#define KESTAL_HOST_PRINTABLE_TEXT_HPP

// Text from a file quoted in a message (a replay's line, a name in a data
// pack): control bytes shown as \xNN, cut with "..." after a length.

#include <stddef.h>

#include <string>

namespace host {

// A control byte written raw could rewrite what a terminal shows, and a
// damaged file's text could flood it; the first max bytes are kept.
std::string PrintableText(const std::string &text, size_t max);

} // namespace host

#endif
