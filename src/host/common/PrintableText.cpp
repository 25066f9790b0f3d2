// Text from a file made fit for a one-line message: control bytes as \xNN,
// cut after a length (see PrintableText.hpp).

#include "host/common/PrintableText.hpp"

#include <stdio.h>

namespace host {

std::string PrintableText(const std::string &text, size_t max)
{
    std::string out;
    for (size_t i = 0; i < text.size() && i < max; ++i) {
        const unsigned char c = (unsigned char)text[i];
        if (c < 0x20 || c == 0x7F) {
            char buf[8];
            snprintf(buf, sizeof(buf), "\\x%02x", c);
            out += buf;
        }
        else {
            out += (char)c;
        }
    }
    return text.size() > max ? out + "..." : out;
}

} // namespace host
