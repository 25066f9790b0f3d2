// The searches the script compiler splits and names lines with: where a token
// occurs in a line of script text, and which entry of a name table a name is.
//
// A compile asks these for every line and operand, so none of them scans a
// whole table: tokens are found in one pass over the line, names through
// buckets built once per table. Each answers exactly what the plain scan
// would (the first or last entry in table order that StrComp takes as equal),
// which tests/script_string_test.cpp holds them to.
//
// StrComp is no equivalence (it pairs characters 32 apart, so '!' matches 'A'
// and 'A' matches 'a', but '!' not 'a'), so names cannot be folded to one
// spelling. Two characters it pairs agree in their low five bits, though,
// and two names it pairs have the same length; a name's bucket is a hash of
// those, and StrComp decides among the few entries that share it.
#ifndef KESTAL_STRING_HPP
#define KESTAL_STRING_HPP

#include <stdint.h>

// Position of the stopID-th occurrence of token in string, or -1.
// Case-sensitive.
int FindStringToken(const char *string, const char *token, char stopID);

// FindStringToken(string, token, 1) == 0, without looking past the token's
// length.
inline bool StringBeginsWith(const char *string, const char *token)
{
    if (!token[0])
        return string[0] != 0;
    for (int i = 0; token[i]; ++i)
        if (string[i] != token[i])
            return false;
    return true;
}

// A table of tokens to look for all at once.
#define TOKEN_SET_CAPACITY 32
struct TokenSet {
    const char *tokens[TOKEN_SET_CAPACITY];
    int count;
    // Bit k set: token k begins with this character.
    uint32_t startingWith[256];
};

// count tokens, each stride bytes after the one before (a column of a table).
void BuildTokenSet(TokenSet *set, const char *firstToken, int stride, int count);
// firstAt[k] = FindStringToken(string, token k, 1) for every token of the
// set, in one pass over string.
void FindEachToken(const TokenSet &set, const char *string, int *firstAt);

// What a name's bucket is made of: its length and the hash of its
// characters' low five bits.
struct NameKey {
    uint32_t hash;
    int length;
};
NameKey MakeNameKey(const char *name);

// A name table's buckets: entry i's name lies at names + i * stride. Entries
// are only ever added at the end, so each bucket lists its entries in table
// order.
#define NAME_TABLE_CAPACITY 256
#define NAME_TABLE_BUCKETS  512
struct NameTable {
    const char *names;
    int stride;
    int count;
    int16_t head[NAME_TABLE_BUCKETS];
    int16_t tail[NAME_TABLE_BUCKETS];
    int16_t next[NAME_TABLE_CAPACITY];
    uint32_t hash[NAME_TABLE_CAPACITY];
    uint8_t length[NAME_TABLE_CAPACITY];
};

// Indexes the first count entries (at most NAME_TABLE_CAPACITY) of the table
// at names.
void IndexNameTable(NameTable *table, const char *names, int stride, int count);
// Indexes the entry after the last indexed one, once its name is written.
// False when the table is full.
bool AddToNameTable(NameTable *table);
// The first entry after entry `after` (-1: the first of all) whose name
// StrComp takes as equal to name, whose key is key; -1 when there is none.
int FindName(const NameTable &table, const char *name, NameKey key, int after);
inline int FindName(const NameTable &table, const char *name) { return FindName(table, name, MakeNameKey(name), -1); }
// The last such entry of all, or -1.
int FindLastName(const NameTable &table, const char *name, NameKey key);

#endif
