// A plain main for a fuzz target: every file named on the command line, or
// found in a folder named there, goes once through the target. Builds
// without libFuzzer (another compiler, another CPU) replay the corpora so.

#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static bool ReadWhole(const std::string &path, std::vector<uint8_t> *out)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out->clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    const bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// The files of a folder in name order, so runs repeat exactly; a plain file
// stands for itself.
static std::vector<std::string> Inputs(const std::string &path)
{
    std::vector<std::string> files;
    DIR *d = opendir(path.c_str());
    if (!d) {
        files.push_back(path);
        return files;
    }
    while (dirent *e = readdir(d)) {
        const std::string full = path + "/" + e->d_name;
        struct stat st;
        if (e->d_name[0] != '.' && stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            files.push_back(full);
    }
    closedir(d);
    std::sort(files.begin(), files.end());
    return files;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    int count = 0;
    for (int a = 1; a < argc; ++a) {
        for (const std::string &file : Inputs(argv[a])) {
            std::vector<uint8_t> data;
            if (!ReadWhole(file, &data)) {
                fprintf(stderr, "%s: cannot read %s\n", argv[0], file.c_str());
                return 1;
            }
            LLVMFuzzerTestOneInput(data.data(), data.size());
            ++count;
        }
    }
    if (count == 0) {
        fprintf(stderr, "%s: no inputs\n", argv[0]);
        return 1;
    }
    printf("%d inputs ran\n", count);
    return 0;
}
