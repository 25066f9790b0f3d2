// kestal-tool: data packs, scripts, images, game building and packages for
// players.

#include <stdio.h>

#include <string>
#include <vector>

#include "Build.hpp"
#include "EditTool.hpp"
#include "Image.hpp"
#include "NewGame.hpp"
#include "Pack.hpp"
#include "Package.hpp"
#include "Render.hpp"
#include "ScriptTool.hpp"
#include "WebSite.hpp"

#ifndef KESTAL_VERSION
// Fallback for a build that does not define the version itself. A definition from the build must
// also be a string literal, because --version hands it to printf for a %s.
#define KESTAL_VERSION "0.1.0"
#endif

// Printed with fputs, so a percent sign added here needs no escaping. Nothing ties this text to
// the dispatch in main: a command added or renamed there has to be changed here by hand.
static const char kUsage[] =
    "Usage: kestal-tool COMMAND ...\n"
    "  pack create OUT.bin DIR     pack DIR/Data/ into a data pack\n"
    "  pack extract PACK OUTDIR    write every file of a pack under OUTDIR\n"
    "  pack list PACK              '<size> <logical path>' per file\n"
    "  script check [--globals A,B,...] [--config GameConfig.bin] FILE...\n"
    "                              report what the compiler drops or misreads\n"
    "  script check --game SRC FILE...\n"
    "                              the same, with the global variables and object types of\n"
    "                              the game source folder SRC (its game.json and stages)\n"
    "  script dump [--globals A,B,...] [--config GameConfig.bin] [--player FILE] FILE...\n"
    "                              print the compiled script stores\n"
    "  script reference            print the script language reference (Markdown)\n"
    "  image decode FILE OUT.raw   decode a sheet with the engine's loader, write its indices\n"
    "  new DIR [--title TEXT]      write a starter game source folder into DIR\n"
    "  build SRC OUT               build a game source folder into OUT/Data/ and OUT/Data.bin\n"
    "  edit SRC STAGE ACT COMMANDS apply the level editor's commands from a file to an act's map\n"
    "  render GAME STAGEFOLDER ACT OUT.png [--collision] [--objects]\n"
    "                              draw a whole act of a built game as one picture\n"
    "  web [--engine DIR] GAME OUTDIR\n"
    "                              write a built game as a static web site (needs scripts/build-web.sh)\n"
    "  package GAME OUTDIR --target linux|web [--engine DIR]\n"
    "                              a built game for players: OUTDIR/<name>-linux-<arch>.tar.gz\n"
    "                              (player, launcher, desktop entry) or OUTDIR/<name>-web.zip\n"
    "  --help, --version\n";

// The exit status is 0 for help and version, 2 when the command is absent or unknown, and
// otherwise whatever the chosen command function returns.
int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // Has to come before args[0] and args.begin() + 1 below, which are both invalid on an empty
    // vector.
    if (args.empty()) {
        fputs(kUsage, stderr);
        return 2;
    }
    const std::string cmd = args[0];
    // The command functions never see their own name: "web GAME OUTDIR" reaches WebCommand as {
    // "GAME", "OUTDIR" }.
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // Recognised only as the first word; in "pack --help" the option is passed on to PackCommand.
    if (cmd == "--help" || cmd == "-h") {
        fputs(kUsage, stdout);
        return 0;
    }
    if (cmd == "--version") {
        printf("kestal-tool %s\n", KESTAL_VERSION);
        return 0;
    }
    // Names match exactly, including case, and each match returns at once, so the order of these
    // tests does not matter.
    if (cmd == "pack")
        return tool::PackCommand(rest);
    if (cmd == "image")
        return tool::ImageCommand(rest);
    if (cmd == "new")
        return tool::NewCommand(rest);
    if (cmd == "build")
        return tool::BuildCommand(rest);
    if (cmd == "script")
        return tool::ScriptCommand(rest);
    if (cmd == "edit")
        return tool::EditCommand(rest);
    if (cmd == "render")
        return tool::RenderCommand(rest);
    if (cmd == "web")
        return tool::WebCommand(rest);
    if (cmd == "package")
        return tool::PackageCommand(rest);
    // Reached only when no name matched, which includes an empty first argument.
    fprintf(stderr, "kestal-tool: unknown command '%s'\n", cmd.c_str());
    fputs(kUsage, stderr);
    return 2;
}
