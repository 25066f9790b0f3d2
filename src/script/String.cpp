// FindStringToken: the compiler's search for a token in a line.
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
