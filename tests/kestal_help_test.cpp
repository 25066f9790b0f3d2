// kestal's --help, printed from its option table, against the option table
// players read in README.md: every option there is listed, with the word
// its value is given as.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.hpp"

namespace {

// The first column of README's `kestal` option table: "--scale N", ...
std::vector<std::string> ReadmeOptions()
{
    const std::string readme = kt::ReadText(std::string(KESTAL_SOURCE_DIR) + "/README.md");
    const size_t table = readme.find("| option | meaning |", readme.find("## Running a game"));
    std::vector<std::string> options;
    if (table == std::string::npos)
        return options;
    std::istringstream lines(readme.substr(table));
    std::string line;
    std::getline(lines, line); // header
    std::getline(lines, line); // rule
    while (std::getline(lines, line) && line.rfind("| ", 0) == 0) {
        // Options are in backquotes, most in the first column, some in the
        // meaning of another ("`--dump-every K` keeps every Kth"); a quoted
        // pair of options ("`--dev --headless`") names no new one.
        for (size_t at = line.find('`'); at != std::string::npos; at = line.find('`', at)) {
            const size_t end = line.find('`', at + 1);
            if (end == std::string::npos)
                break;
            const std::string quoted = line.substr(at + 1, end - at - 1);
            if (quoted.rfind("--", 0) == 0 && quoted.find("--", 2) == std::string::npos)
                options.push_back(quoted);
            at = end + 1;
        }
    }
    return options;
}

// Whether the help lists `option` at the start of one of its lines.
bool Lists(const std::string &help, const std::string &option)
{
    for (size_t at = help.find("\n  " + option); at != std::string::npos; at = help.find("\n  " + option, at + 1)) {
        const char next = help[at + 3 + option.size()];
        if (next == ' ' || next == ',')
            return true;
    }
    return false;
}

TEST(KestalHelp, ListsEveryOptionOfTheReadmeWithItsValue)
{
    const std::vector<std::string> options = ReadmeOptions();
    ASSERT_GE(options.size(), 20u) << "README's option table was not found";
    const kt::RunResult r = kt::Run(std::string(KESTAL_BIN) + " --help");
    ASSERT_EQ(r.exitCode, 0);
    for (const std::string &option : options) {
        // "--screenshot N:FILE.png" is listed as "--screenshot N:FILE".
        const std::string listed = option.substr(0, option.find(".png"));
        EXPECT_TRUE(Lists(r.out, listed)) << listed << " is not in:\n" << r.out;
    }
}

} // namespace
