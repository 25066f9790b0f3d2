// The searches the script compiler splits and names lines with (String.hpp):
// tokens found in one pass over a line, names through per-table buckets.
// Nothing here reads past the end of a string or of a table.

#include "script/String.hpp"

#include "data/Reader.hpp"

int FindStringToken(const char *string, const char *token, char stopID)
{
    int foundTokenID = 0;
    for (int stringCharID = 0; string[stringCharID]; ++stringCharID) {
        int tokenCharID = 0;
        for (; token[tokenCharID]; ++tokenCharID) {
            const char c = string[stringCharID + tokenCharID];
            // Fewer characters left than the token has: no later position
            // can hold it either.
            if (!c)
                return -1;
            if (c != token[tokenCharID])
                break;
        }
        if (!token[tokenCharID] && ++foundTokenID == stopID)
            return stringCharID;
    }
    return -1;
}

void BuildTokenSet(TokenSet *set, const char *firstToken, int stride, int count)
{
    if (count > TOKEN_SET_CAPACITY)
        count = TOKEN_SET_CAPACITY;
    set->count = count;
    for (int c = 0; c < 256; ++c) set->startingWith[c] = 0;
    for (int k = 0; k < count; ++k) {
        const char *token = firstToken + k * stride;
        set->tokens[k] = token;
        set->startingWith[(uint8_t)token[0]] |= 1u << k;
    }
}

void FindEachToken(const TokenSet &set, const char *string, int *firstAt)
{
    uint32_t left = 0;
    for (int k = 0; k < set.count; ++k) {
        firstAt[k] = -1;
        // An empty token is found wherever the string has a character.
        if (!set.tokens[k][0]) {
            if (string[0])
                firstAt[k] = 0;
        }
        else {
            left |= 1u << k;
        }
    }
    for (int i = 0; string[i] && left; ++i) {
        uint32_t candidates = set.startingWith[(uint8_t)string[i]] & left;
        while (candidates) {
            const int k = __builtin_ctz(candidates);
            candidates &= candidates - 1;
            const char *token = set.tokens[k];
            int t = 1;
            while (token[t] && string[i + t] == token[t]) ++t;
            if (!token[t]) {
                firstAt[k] = i;
                left &= ~(1u << k);
            }
        }
    }
}

NameKey MakeNameKey(const char *name)
{
    uint32_t h = 2166136261u;
    int n = 0;
    for (; name[n]; ++n) h = (h ^ (uint32_t)(name[n] & 31)) * 16777619u;
    NameKey key;
    key.hash = (h ^ (uint32_t)n) * 16777619u;
    key.length = n;
    return key;
}

static int BucketOf(uint32_t hash) { return (int)((hash ^ (hash >> 16)) & (NAME_TABLE_BUCKETS - 1)); }

void IndexNameTable(NameTable *table, const char *names, int stride, int count)
{
    table->names = names;
    table->stride = stride;
    table->count = 0;
    for (int b = 0; b < NAME_TABLE_BUCKETS; ++b) table->head[b] = table->tail[b] = -1;
    if (count > NAME_TABLE_CAPACITY)
        count = NAME_TABLE_CAPACITY;
    while (table->count < count) AddToNameTable(table);
}

bool AddToNameTable(NameTable *table)
{
    const int i = table->count;
    if (i >= NAME_TABLE_CAPACITY)
        return false;
    const NameKey key = MakeNameKey(table->names + i * table->stride);
    table->hash[i] = key.hash;
    // Longer than any name can be: such an entry matches no look-up of a
    // shorter name, and the length check below is then left to StrComp.
    table->length[i] = (uint8_t)(key.length < 255 ? key.length : 255);
    table->next[i] = -1;
    const int b = BucketOf(key.hash);
    if (table->tail[b] < 0)
        table->head[b] = (int16_t)i;
    else
        table->next[table->tail[b]] = (int16_t)i;
    table->tail[b] = (int16_t)i;
    table->count = i + 1;
    return true;
}

static bool SameName(const NameTable &table, int i, const char *name, NameKey key)
{
    if (table.hash[i] != key.hash)
        return false;
    if (table.length[i] != (key.length < 255 ? key.length : 255))
        return false;
    return StrComp(table.names + i * table.stride, name);
}

int FindName(const NameTable &table, const char *name, NameKey key, int after)
{
    for (int i = table.head[BucketOf(key.hash)]; i >= 0; i = table.next[i]) {
        if (i > after && SameName(table, i, name, key))
            return i;
    }
    return -1;
}

int FindLastName(const NameTable &table, const char *name, NameKey key)
{
    int last = -1;
    for (int i = table.head[BucketOf(key.hash)]; i >= 0; i = table.next[i]) {
        if (SameName(table, i, name, key))
            last = i;
    }
    return last;
}
