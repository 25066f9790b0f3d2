// The token search the script compiler splits lines with: where a token
// occurs in a line of script text.
#ifndef KESTAL_STRING_HPP
#define KESTAL_STRING_HPP

// Position of the stopID-th occurrence of token in string, or -1.
// Case-sensitive.
int FindStringToken(const char *string, const char *token, char stopID);

#endif
