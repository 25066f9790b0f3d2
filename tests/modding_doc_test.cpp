// The worked example of docs/modding.md, run as written: its shell blocks
// make the mod from the bundled demo, and the mod must change the title only
// while it is on, through each of its two files.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.hpp"

namespace {

const std::string kSource = KESTAL_SOURCE_DIR;
const std::string kGame = std::string(KESTAL_BINARY_DIR) + "/demo";

// The ```sh blocks of the section that starts with heading, in order.
std::string ShellBlocks(const std::string &doc, const std::string &heading)
{
    size_t start = doc.find("\n" + heading);
    if (start == std::string::npos)
        return "";
    size_t end = doc.find("\n## ", start + 1);
    std::istringstream in(doc.substr(start, end == std::string::npos ? std::string::npos : end - start));
    std::string line, script;
    bool inBlock = false;
    while (std::getline(in, line)) {
        if (!inBlock && line == "```sh")
            inBlock = true;
        else if (inBlock && line == "```")
            inBlock = false;
        else if (inBlock)
            script += line + "\n";
    }
    return script;
}

// A python3 that has Pillow, as the example needs; empty when there is none.
std::string PythonWithPillow()
{
    for (const char *candidate : { "/usr/bin/python3", "python3" }) {
        kt::RunResult r = kt::Run(std::string("command -v ") + candidate + " && " + candidate + " -c 'import PIL'");
        if (r.exitCode == 0)
            return r.out.substr(0, r.out.find('\n'));
    }
    return "";
}

class ModdingDoc : public ::testing::Test
{
protected:
    std::string dir;

    // Frame hashes of the demo's replay from a home folder under dir.
    std::string Play(const std::string &home, const std::string &replay)
    {
        kt::WriteFile(dir + "/replay.txt", replay);
        const std::string cmd = std::string(KESTAL_BIN) + " --game " + kt::Quote(kGame) + " --home " +
                                kt::Quote(dir + "/" + home) + " --headless --frames 90 --input " +
                                kt::Quote(dir + "/replay.txt") + " --hash " + kt::Quote(dir + "/h.txt");
        kt::RunResult r = kt::Run(cmd);
        EXPECT_EQ(0, r.exitCode) << cmd << "\n" << r.err;
        return kt::ReadText(dir + "/h.txt");
    }

    void Move(const std::string &from, const std::string &to)
    {
        ASSERT_EQ(0, rename((dir + "/" + from).c_str(), (dir + "/" + to).c_str())) << from;
    }
};

TEST_F(ModdingDoc, TheWorkedExampleChangesTheTitleOnlyWhileItIsOn)
{
    if (!kt::FileExists(kGame + "/Data.bin"))
        GTEST_SKIP() << "the demo was not built";
    const std::string python = PythonWithPillow();
    if (python.empty())
        GTEST_SKIP() << "no python3 with Pillow";

    const std::string script =
        ShellBlocks(kt::ReadText(kSource + "/docs/modding.md"), "## A worked example");
    ASSERT_NE(std::string::npos, script.find("kestal-tool pack extract")) << script;

    // The example runs from the repository's top folder with the programs
    // on the PATH; a scratch folder stands in for it.
    dir = kt::MakeTempDir();
    ASSERT_EQ(0, mkdir((dir + "/bin").c_str(), 0755));
    ASSERT_EQ(0, symlink(KESTAL_BIN, (dir + "/bin/kestal").c_str()));
    ASSERT_EQ(0, symlink(KESTAL_TOOL_BIN, (dir + "/bin/kestal-tool").c_str()));
    ASSERT_EQ(0, symlink(python.c_str(), (dir + "/bin/python3").c_str()));
    ASSERT_EQ(0, symlink(KESTAL_BINARY_DIR, (dir + "/build").c_str()));
    kt::WriteFile(dir + "/example.sh", "set -e\n" + script);
    kt::RunResult r = kt::Run("cd " + kt::Quote(dir) + " && PATH=" + kt::Quote(dir + "/bin") +
                              ":\"$PATH\" sh example.sh");
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_EQ("", r.err);

    const std::string mod = "myhome/mods/SilverTitle/Data/";
    ASSERT_TRUE(kt::FileExists(dir + "/" + mod + "sprites/demo/title.gif"));
    ASSERT_NE(kt::ReadText(dir + "/original/Data/Scripts/Demo/TitleScreen.txt"),
              kt::ReadText(dir + "/" + mod + "Scripts/Demo/TitleScreen.txt"))
        << "the script edit found nothing to change";

    const std::string replay = kt::ReadText(kSource + "/demo/replays/acts.txt");
    kt::WriteFile(dir + "/plain/Data.bin", kt::ReadFile(kGame + "/Data.bin"));
    const std::string plain = Play("plain", replay);
    const std::string full = Play("myhome", replay);
    EXPECT_NE(plain, full);

    Move(mod + "Scripts", "script-aside");
    const std::string spriteOnly = Play("myhome", replay);
    Move("script-aside", mod + "Scripts");
    Move(mod + "sprites", "sprites-aside");
    const std::string scriptOnly = Play("myhome", replay);
    Move("sprites-aside", mod + "sprites");
    EXPECT_NE(plain, spriteOnly);
    EXPECT_NE(full, spriteOnly);
    EXPECT_NE(plain, scriptOnly);
    EXPECT_NE(full, scriptOnly);

    kt::WriteFile(dir + "/myhome/mods/modconfig.ini", std::string("[Mods]\nSilverTitle=false\n"));
    EXPECT_EQ(plain, Play("myhome", replay));

    // The same mod over the loose files, started from the system menu.
    kt::WriteFile(dir + "/loose/x", std::string());
    const std::string plainLoose = Play("loose", "5 -\n1 B\n");
    ASSERT_EQ(0, kt::Run("cp -r " + kt::Quote(dir + "/myhome/mods") + " " + kt::Quote(dir + "/loose/")).exitCode);
    kt::WriteFile(dir + "/loose/mods/modconfig.ini", std::string("[Mods]\nSilverTitle=true\n"));
    EXPECT_NE(plainLoose, Play("loose", "5 -\n1 B\n"));
}

} // namespace
