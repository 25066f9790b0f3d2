// Keeps the source folders in the order src/LAYERS writes down (every
// #include points down or within its folder) and every file of src/ and
// tools/ opening with a comment that says what it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <filesystem>

#include "support/TestSupport.hpp"

namespace fs = std::filesystem;

namespace {

// Folders named on one line of the list share a rank, and a smaller rank lies lower. An include
// may lead to a smaller rank or stay in its own folder; an equal rank in another folder counts as
// across.
struct Layers {
    std::map<std::string, int> rank; // folder (from the root) -> line
};

// The first listed line is the lowest layer, rank 0, and each later one that names folders ranks
// one higher.
Layers ReadLayers(const fs::path &file)
{
    Layers layers;
    std::ifstream in(file);
    std::string line;
    int level = 0;
    while (std::getline(in, line)) {
        // Skipped before the level is raised, so blank lines and comments leave no gap in the
        // ranks. Only a '#' in the first column makes a comment.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string folder;
        while (words >> folder) layers.rank[folder] = level;
        ++level;
    }
    return layers;
}

// The listed folder a path (from the root) belongs to: the longest prefix.
std::string FolderOf(const Layers &layers, const std::string &path)
{
    // Stays empty when no listed folder holds the path; IncludeViolations takes that as "not
    // ranked".
    std::string best;
    for (const auto &entry : layers.rank) {
        const std::string &folder = entry.first;
        // The slash is part of the comparison, so src/low does not claim src/lower/A.cpp. With
        // both src/a and src/a/b listed, src/a/b/X.cpp goes to the longer one.
        if (path.compare(0, folder.size() + 1, folder + "/") == 0 && folder.size() > best.size())
            best = folder;
    }
    return best;
}

bool IsSource(const fs::path &p)
{
    const std::string ext = p.extension().string();
    return ext == ".cpp" || ext == ".hpp" || ext == ".h" || ext == ".c";
}

// Forward slashes on every platform, since FolderOf compares with the folder names as src/LAYERS
// spells them.
std::string Relative(const fs::path &root, const fs::path &p) { return fs::relative(p, root).generic_string(); }

// Where a quoted include leads: beside the including file, else under src/.
std::string ResolveInclude(const fs::path &root, const fs::path &file, const std::string &name)
{
    const fs::path beside = file.parent_path() / name;
    if (fs::exists(beside))
        return Relative(root, fs::weakly_canonical(beside));
    const fs::path underSrc = root / "src" / name;
    if (fs::exists(underSrc))
        return Relative(root, fs::weakly_canonical(underSrc));
    // Found in neither place, such as a library's header in quotes; the caller passes over it.
    return "";
}

std::vector<fs::path> SourcesUnder(const fs::path &root, const Layers &layers)
{
    std::vector<fs::path> files;
    for (const auto &entry : layers.rank) {
        const fs::path dir = root / entry.first;
        // A listed folder that is absent is passed over, as the directory iterator would throw on
        // it.
        if (!fs::is_directory(dir))
            continue;
        for (const auto &f : fs::recursive_directory_iterator(dir)) {
            if (!f.is_regular_file() || !IsSource(f.path()))
                continue;
            // Each file once, under the folder it belongs to.
            if (FolderOf(layers, Relative(root, f.path())) == entry.first)
                files.push_back(f.path());
        }
    }
    // Directory iteration has no set order; sorting keeps the reports the same from run to run,
    // which the exact texts expected in the last test need.
    std::sort(files.begin(), files.end());
    return files;
}

// One line per include that points up or across: "file:line: what".
std::vector<std::string> IncludeViolations(const fs::path &root)
{
    const Layers layers = ReadLayers(root / "src" / "LAYERS");
    std::vector<std::string> found;
    for (const fs::path &file : SourcesUnder(root, layers)) {
        const std::string rel = Relative(root, file);
        // Never empty here: SourcesUnder returns only files that belong to a listed folder, so the
        // rank lookup of own below cannot throw.
        const std::string own = FolderOf(layers, rel);
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            const size_t at = line.find("#include \"");
            // The directive must be the first thing on its line after blanks, which leaves out
            // commented-out includes. Those in angle brackets never match the search.
            if (at == std::string::npos || line.find_first_not_of(" \t") != at)
                continue;
            // 10 is the length of #include, the space and the opening quote, so start is the first
            // letter of the name.
            const size_t start = at + 10;
            const size_t end = line.find('"', start);
            if (end == std::string::npos)
                continue;
            const std::string target = ResolveInclude(root, file, line.substr(start, end - start));
            const std::string other = target.empty() ? "" : FolderOf(layers, target);
            if (other.empty() || other == own)
                continue;
            const int ownRank = layers.rank.at(own);
            const int otherRank = layers.rank.at(other);
            // A smaller rank matches neither branch: pointing down is allowed.
            if (otherRank > ownRank)
                found.push_back(rel + ":" + std::to_string(number) + ": includes " + target + ", which lies above (" +
                                other + " is above " + own + ")");
            else if (otherRank == ownRank)
                found.push_back(rel + ":" + std::to_string(number) + ": includes " + target + ", which lies across (" +
                                other + " and " + own + " are side by side)");
        }
    }
    return found;
}

// Files whose opening lines (after an include guard) are not a comment.
std::vector<std::string> FilesWithoutOpeningComment(const fs::path &root)
{
    const Layers layers = ReadLayers(root / "src" / "LAYERS");
    std::vector<std::string> found;
    for (const fs::path &file : SourcesUnder(root, layers)) {
        std::ifstream in(file);
        std::string line;
        bool commented = false;
        while (std::getline(in, line)) {
            // Blank lines and guard lines are passed over; the first line of another kind decides,
            // and the loop ends there. A file with nothing else keeps commented false and is
            // reported.
            if (line.empty() || line.rfind("#ifndef ", 0) == 0 || line.rfind("#define ", 0) == 0 ||
                line.rfind("#pragma once", 0) == 0)
                continue;
            commented = line.rfind("//", 0) == 0 || line.rfind("/*", 0) == 0;
            break;
        }
        if (!commented)
            found.push_back(Relative(root, file));
    }
    return found;
}

std::string Joined(const std::vector<std::string> &lines)
{
    std::string all;
    for (const std::string &l : lines) all += l + "\n";
    return all;
}

void WriteText(const fs::path &path, const std::string &text)
{
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // check reads it.
    std::ofstream(path) << text;
}

TEST(Layering, EveryIncludeFollowsTheFolderOrder)
{
    const std::vector<std::string> found = IncludeViolations(KESTAL_SOURCE_DIR);
    EXPECT_TRUE(found.empty()) << Joined(found);
}

TEST(Layering, EveryFileOpensWithWhatItHolds)
{
    const std::vector<std::string> found = FilesWithoutOpeningComment(KESTAL_SOURCE_DIR);
    EXPECT_TRUE(found.empty()) << "no opening comment:\n" << Joined(found);
}

// The checks themselves, on a small tree: an include up, one across, one
// down, one within the folder, and a file without its opening comment.
TEST(Layering, TheChecksNameTheFileAndLineOfEachFault)
{
    const fs::path root = kt::MakeTempDir();
    // The comment line takes no rank: src/low is 0, src/left and src/right are both 1, src/high is
    // 2 and tools is 3.
    WriteText(root / "src/LAYERS", "# order\nsrc/low\nsrc/left src/right\nsrc/high\ntools\n");
    // Not beside Low.hpp, so the name resolves under src/, from rank 0 up to rank 2: the include
    // up.
    WriteText(root / "src/low/Low.hpp", "// low\n#include \"high/High.hpp\"\n");
    WriteText(root / "src/left/Left.cpp", "// left\n#include \"low/Low.hpp\"\n#include \"left/Left.hpp\"\n"
                                          "#include \"right/Right.hpp\"\n");
    WriteText(root / "src/left/Left.hpp", "#ifndef LEFT\n#define LEFT\n\n// left\n#endif\n");
    // Once the guard is passed over, the first line is a declaration, so this is the one file
    // without an opening comment.
    WriteText(root / "src/right/Right.hpp", "#ifndef RIGHT\n#define RIGHT\nint right;\n#endif\n");
    WriteText(root / "src/high/High.hpp", "// high\n#include <vector>\n#include \"left/Left.hpp\"\n");
    // Tool.hpp is found beside the including file, as it would not be under src/; tools ranks
    // highest, so its include of src/high points down.
    WriteText(root / "tools/Tool.cpp", "// tool\n#include \"Tool.hpp\"\n#include \"high/High.hpp\"\n");
    WriteText(root / "tools/Tool.hpp", "// tool\n");

    EXPECT_EQ(Joined(IncludeViolations(root)),
              "src/left/Left.cpp:4: includes src/right/Right.hpp, which lies across (src/right and src/left are side "
              "by side)\n"
              "src/low/Low.hpp:2: includes src/high/High.hpp, which lies above (src/high is above src/low)\n");
    EXPECT_EQ(Joined(FilesWithoutOpeningComment(root)), "src/right/Right.hpp\n");
}

} // namespace
