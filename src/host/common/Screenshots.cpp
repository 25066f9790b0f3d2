// Screenshot numbering in the home folder: the highest number already
// there, and the next free name claimed by creating it (see Screenshots.hpp).

#include "host/common/Screenshots.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace host {

namespace {

const char kPrefix[] = "screenshot-";
const char kSuffix[] = ".png";
// Numbers stay within nine digits; a name past that is not one of ours.
const long kMaxNumber = 999999999;
// A folder that refuses this many names in a row is not going to take one.
const int kMaxClaims = 64;

long NumberOf(const char *name)
{
    const size_t prefix = sizeof(kPrefix) - 1, suffix = sizeof(kSuffix) - 1;
    size_t len = strlen(name);
    if (len <= prefix + suffix || strncmp(name, kPrefix, prefix) != 0 || strcmp(name + len - suffix, kSuffix) != 0)
        return -1;
    size_t digits = len - prefix - suffix;
    if (digits > 9)
        return -1;
    long n = 0;
    for (size_t i = 0; i < digits; ++i) {
        char c = name[prefix + i];
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

long HighestScreenshotNumber(const std::string &dir)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        return -1;
    long highest = -1;
    while (struct dirent *e = readdir(d)) {
        long n = NumberOf(e->d_name);
        if (n > highest)
            highest = n;
    }
    closedir(d);
    return highest;
}

std::string ClaimScreenshotPath(const std::string &dir, long *next)
{
    if (*next < 0)
        *next = HighestScreenshotNumber(dir) + 1;
    for (int tries = 0; tries < kMaxClaims && *next <= kMaxNumber; ++tries) {
        char name[64];
        snprintf(name, sizeof(name), "%s%03ld%s", kPrefix, (*next)++, kSuffix);
        std::string path = dir + "/" + name;
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}

} // namespace host
