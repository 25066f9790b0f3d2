// The token search the script compiler splits lines with (String.hpp):
// a plain scan, case-sensitive, that never reads past either string's end.

#include "script/String.hpp"

int FindStringToken(const char *string, const char *token, char stopID)
{
    int tokenCharID = 0;
    bool tokenMatch = true;
    int stringCharID = 0;
    int foundTokenID = 0;

    while (string[stringCharID]) {
        tokenCharID = 0;
        tokenMatch = true;
        while (token[tokenCharID]) {
            if (!string[tokenCharID + stringCharID])
                return -1;
            if (string[tokenCharID + stringCharID] != token[tokenCharID])
                tokenMatch = false;
            ++tokenCharID;
        }
        if (tokenMatch && ++foundTokenID == stopID)
            return stringCharID;
        ++stringCharID;
    }
    return -1;
}
