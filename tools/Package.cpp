// kestal-tool package: the Linux bundle and the web zip of a built game,
// written with libarchive into one file each, which replaces an older one
// only by way of a scratch file of its own renamed over it.

#include "Package.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>
#include <time.h>

#include <filesystem>

#include "Build.hpp"
#include "Pack.hpp"
#include "WebSite.hpp"
#include "formats/DataPack.hpp"
#include "formats/GameConfigFile.hpp"

namespace fs = std::filesystem;

namespace tool {
namespace {

// The player program's name, in a build tree, an installation and a bundle.
const char kPlayerName[] = "kestal";

const char kUsage[] = "usage: kestal-tool package GAME OUTDIR --target linux|web [--engine DIR]\n";

// Text for a desktop entry or a README: control bytes become spaces and a
// byte that is not part of valid UTF-8 becomes '?'.
std::string CleanText(const std::string &text)
{
    // The loop header has no step of its own: each branch moves i on, by one byte for ASCII or a
    // rejected byte and by the whole sequence for a valid one.
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = (unsigned char)text[i];
        if (c < 0x80) {
            // Newlines fall under the control bytes, so a title stays on one line. In the launcher
            // it sits in a shell comment, where a line break would turn the rest of the title into
            // commands.
            out += (c < 0x20 || c == 0x7f) ? ' ' : (char)c;
            ++i;
            continue;
        }
        // The lead byte's high bits give the sequence length: 0xC3 gives 2, 0xE2 gives 3, 0xF0
        // gives 4. A stray continuation byte such as 0x80 gives 0 and is rejected.
        const size_t length = (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 0;
        // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 lie past the end of
        // Unicode. The size test comes before the loop below, which reads the continuation bytes
        // without a bounds check.
        bool valid = length > 0 && c >= 0xc2 && c <= 0xf4 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) valid = ((unsigned char)text[i + k] & 0xc0) == 0x80;
        if (valid) {
            out.append(text, i, length);
            i += length;
        }
        else {
            // One byte is replaced and decoding resumes at the next, so a broken sequence does not
            // swallow the text after it: 0xE2 followed by "A" gives "?A".
            out += '?';
            ++i;
        }
    }
    return out;
}

// The play launcher: finds its own folder through any links to it and plays
// the game there, passing every argument on. The player keeps the game's
// settings in the user's data folder (a game beside its player is shipped).
std::string Launcher(const std::string &title)
{
    // A relative link is resolved against the folder of the link itself, an absolute one replaces
    // the path, and the loop repeats for a link to a link. The program name in the exec line must
    // stay equal to kPlayerName, under which LinuxBundle stores the player, and "$@" keeps
    // arguments with spaces whole.
    return "#!/bin/sh\n"
           "# Plays " + CleanText(title) + " with the Kestal player beside this script; every\n"
           "# argument goes on to the player (./play --help lists them). Settings, saved\n"
           "# states and screenshots go to ${XDG_DATA_HOME:-~/.local/share}/kestal/<this\n"
           "# folder's name>/.\n"
           "self=$0\n"
           "while [ -h \"$self\" ]; do\n"
           "  link=$(readlink \"$self\") || exit 1\n"
           "  case $link in\n"
           "    /*) self=$link ;;\n"
           "    *) self=${self%/*}/$link ;;\n"
           "  esac\n"
           "done\n"
           "case $self in\n"
           "  */*) here=${self%/*} ;;\n"
           "  *) here=. ;;\n"
           "esac\n"
           "here=$(cd -- \"$here\" && pwd -P) || exit 1\n"
           "exec \"$here/kestal\" --game \"$here\" \"$@\"\n";
}

// The name must come from PackageName, as it goes into the file unescaped. Exec and Icon hold bare
// names here; the sed command in PlayerReadme finds these two lines by their keys and puts full
// paths in, so the keys must stay at the start of their lines.
std::string DesktopEntry(const std::string &name, const std::string &title, const std::string &description)
{
    // Both texts pass through CleanText because a line break in one would start a new key in the
    // entry. Without a description the Comment line is left out altogether.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + CleanText(title) + "\n" +
           (description.empty() ? std::string() : "Comment=" + CleanText(description) + "\n") +
           "Exec=play\n"
           "Icon=" + name + "\n"
           "Terminal=false\n"
           "Categories=Game;ActionGame;\n";
}

// The name is pasted into a sed command and into file names without quoting, which works because
// PackageName yields ASCII letters, digits and '-' alone. The file names given here must match the
// entries LinuxBundle makes.
std::string PlayerReadme(const std::string &name, const std::string &title, const std::string &description,
                         const std::string &arch)
{
    const std::string heading = CleanText(title);
    return heading + "\n" + std::string(heading.size(), '=') + "\n\n" +
           (description.empty() ? std::string() : CleanText(description) + "\n\n") +
           "Playing\n"
           "-------\n"
           "Run ./play in this folder (from a file manager or a terminal; a link to it\n"
           "anywhere works too). The game opens in a window; without a display it says\n"
           "so and runs without one.\n"
           "\n"
           "It needs Linux on " + arch + " with SDL2 and SDL2_mixer for the window and the\n"
           "sound (Debian and Ubuntu: sudo apt install libsdl2-2.0-0 libsdl2-mixer-2.0-0)\n"
           "and libpng.\n"
           "\n"
           "To add the game to your desktop's applications menu, run this in this folder:\n"
           "\n"
           "    sed \"s|^Exec=.*|Exec=\\\"$PWD/play\\\"|; s|^Icon=.*|Icon=$PWD/" + name + ".png|\" \\\n"
           "      " + name + ".desktop > ~/.local/share/applications/" + name + ".desktop\n"
           "\n"
           "Keys\n"
           "----\n"
           "    arrows          move; up looks up, down crouches\n"
           "    Z, X, C         the A, B and C buttons\n"
           "    Enter           START\n"
           "    Escape          quit\n"
           "    F11, Alt+Enter  full screen on and off\n"
           "    F12             a screenshot, into the settings folder\n"
           "\n"
           "A game controller works too: the d-pad or left stick, its face buttons and\n"
           "its start button.\n"
           "\n"
           "Options\n"
           "-------\n"
           "    ./play --fullscreen     start in full screen\n"
           "    ./play --scale 3        a window three times 400x240\n"
           "    ./play --help           every option\n"
           "\n"
           "Settings\n"
           "--------\n"
           "settings.ini (keys, window, volumes), log.txt, saved states and screenshots\n"
           "live in ~/.local/share/kestal/" + name + "/ ($XDG_DATA_HOME/kestal/" + name + "/ when\n"
           "XDG_DATA_HOME is set; the last part is this folder's name), never in this\n"
           "folder. Keys are remapped in settings.ini's [Keyboard 1] section, one line\n"
           "a button by SDL's key names, for example A=Space.\n"
           "\n"
           "Made with the Kestal engine.\n";
}

long long ArchiveTime()
{
    // A fixed date makes the same game give the same bytes (reproducible
    // builds set it).
    const char *epoch = getenv("SOURCE_DATE_EPOCH");
    // A variable that is set but empty counts as unset.
    if (epoch && *epoch) {
        char *end = nullptr;
        const long long t = strtoll(epoch, &end, 10);
        // The number must reach the end of the text: "12x" stops at the x and, like a negative
        // value, falls back to the clock.
        if (!*end && t >= 0)
            return t;
    }
    return (long long)time(nullptr);
}

// libarchive's write callback: client is the vector MakeArchive hands to archive_write_open.
// Returning the full length tells libarchive that the whole block was taken.
la_ssize_t AppendToVector(struct archive *, void *client, const void *buffer, size_t length)
{
    auto *out = static_cast<std::vector<uint8_t> *>(client);
    const uint8_t *bytes = static_cast<const uint8_t *>(buffer);
    out->insert(out->end(), bytes, bytes + length);
    return (la_ssize_t)length;
}

bool IsDir(const fs::path &p)
{
    // With an error_code the test does not throw on a file system error; a path that cannot be
    // examined counts as no folder.
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// The folder kestal-tool runs from.
fs::path ToolFolder()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read the path is empty, and LinuxBundle then looks for the player in
    // the current folder.
    return ec ? fs::path() : exe.parent_path();
}

// Reads an unsigned number of width bytes, at most 4. There is no bounds check, so the caller must
// make sure that at + width lies within b.
uint32_t Field(const std::vector<uint8_t> &b, size_t at, size_t width, bool bigEndian)
{
    uint32_t v = 0;
    for (size_t k = 0; k < width; ++k) {
        // The most significant byte is taken first in either order. For the little-endian bytes 3E
        // 00, k = 0 reads the 00 and k = 1 the 3E, which gives 62.
        const uint32_t byte = b[at + (bigEndian ? k : width - 1 - k)];
        v = (v << 8) | byte;
    }
    return v;
}

} // namespace

std::string PackageName(const std::string &title)
{
    std::string name;
    // A '-' is held back until another letter or digit follows, so a run gives one and a trailing
    // run gives none. "Sky Run: 2" becomes "Sky-Run-2".
    bool gap = false;
    for (char c : title) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            // Nothing is noted while the name is still empty, which keeps a '-' off the front.
            gap = !name.empty();
            continue;
        }
        if (gap)
            name += '-';
        gap = false;
        name += c;
    }
    // The cut can fall right after a '-', so trimming the end has to come after it.
    if (name.size() > kPackageNameMax)
        name.resize(kPackageNameMax);
    while (!name.empty() && name.back() == '-') name.pop_back();
    return name.empty() ? "game" : name;
}

// The pack's tables are parsed anew on each call. False stands for a damaged pack as well as for a
// missing file, since the parse error is dropped here.
bool PackFileData(const std::vector<uint8_t> &pack, const std::string &logicalPath, std::vector<uint8_t> *data)
{
    std::vector<PackEntry> entries;
    std::string error;
    if (!ParsePack(pack, &entries, &error))
        return false;
    for (const PackEntry &e : entries) {
        if (strcasecmp(e.path.c_str(), logicalPath.c_str()) != 0)
            continue;
        PackEntryData(pack, e, data);
        // With two entries of the same name the first in table order wins.
        return true;
    }
    return false;
}

// Reads the strings at the very start of the configuration, each a length byte and its characters.
// On failure the texts before the broken one may already be filled in.
bool PackTexts(const std::vector<uint8_t> &pack, std::string texts[kGameConfigTexts])
{
    std::vector<uint8_t> config;
    if (!PackFileData(pack, kGameConfigPath, &config))
        return false;
    size_t at = 0;
    for (int i = 0; i < kGameConfigTexts; ++i) {
        // The first test guards the read of the length byte in the second. With 10 bytes and at =
        // 6, a length of 3 ends exactly at 10 and passes, while 4 is refused.
        if (at >= config.size() || at + 1 + config[at] > config.size())
            return false;
        texts[i].assign(config.begin() + (long)at + 1, config.begin() + (long)at + 1 + config[at]);
        at += 1 + config[at];
    }
    return true;
}

std::string ProgramArch(const std::vector<uint8_t> &program)
{
    // 52 bytes is the size of a 32-bit ELF header, which covers every offset read below; the
    // furthest is the four bytes from 36.
    if (program.size() < 52 || program[0] != 0x7f || program[1] != 'E' || program[2] != 'L' || program[3] != 'F')
        return std::string();
    // Byte 4 tells 32 from 64 bits and byte 5 the byte order, which has to be known before any
    // wider field can be read.
    const bool is64 = program[4] == 2, bigEndian = program[5] == 2;
    if ((program[4] != 1 && !is64) || (program[5] != 1 && !bigEndian))
        return std::string();
    // Type and machine lie at the same offsets in 32-bit and 64-bit headers, so is64 plays no part
    // in reading them.
    const uint32_t type = Field(program, 16, 2, bigEndian);
    const uint32_t machine = Field(program, 18, 2, bigEndian);
    if (type != 2 && type != 3) // an executable or a position-independent one
        return std::string();
    switch (machine) {
        case 3: return "i386";
        case 62: return "x86_64";
        case 183: return "aarch64";
        case 40: {
            // e_flags: the hard-float calling convention of Debian's armhf.
            const uint32_t flags = Field(program, 36, 4, bigEndian);
            return (flags & 0x400) ? "armhf" : "armel";
        }
        case 243: return is64 ? "riscv64" : "riscv32";
        case 21: return bigEndian ? "ppc64" : "ppc64le";
        case 22: return "s390x";
        case 258: return "loongarch64";
        // An unlisted machine still gets a name, for example "elf8", because LinuxBundle takes an
        // empty result to mean that the file is no program.
        default: return "elf" + std::to_string(machine);
    }
}

// Runs as a chain on ok: after the first failure the remaining steps are skipped, but the archive
// is still closed and freed. *error should be empty on entry, since a failure found at closing
// only fills it when it is.
bool MakeArchive(ArchiveKind kind, const std::vector<ArchiveEntry> &entries, long long mtime,
                 std::vector<uint8_t> *out, std::string *error)
{
    out->clear();
    struct archive *a = archive_write_new();
    bool ok = a != nullptr;
    if (ok && kind == ArchiveKind::TarGz)
        // No date in the gzip header: the entries carry theirs.
        ok = archive_write_add_filter_gzip(a) == ARCHIVE_OK &&
             archive_write_set_options(a, "gzip:!timestamp") == ARCHIVE_OK &&
             archive_write_set_format_pax_restricted(a) == ARCHIVE_OK;
    else if (ok)
        ok = archive_write_set_format_zip(a) == ARCHIVE_OK;
    // The output is a file of its own, not a tape: no padding to a block.
    ok = ok && archive_write_set_bytes_in_last_block(a, 1) == ARCHIVE_OK &&
         archive_write_open(a, out, nullptr, AppendToVector, nullptr) == ARCHIVE_OK;
    for (size_t i = 0; ok && i < entries.size(); ++i) {
        const ArchiveEntry &e = entries[i];
        // The trailing '/' alone makes an entry a folder; its data is then ignored and its size
        // written as 0.
        const bool folder = !e.path.empty() && e.path.back() == '/';
        struct archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.c_str());
        archive_entry_set_filetype(entry, folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, folder || e.executable ? 0755 : 0644);
        // The size goes into the header ahead of the data, so it must equal the number of bytes
        // written below.
        archive_entry_set_size(entry, folder ? 0 : (la_int64_t)e.data.size());
        archive_entry_set_mtime(entry, (time_t)mtime, 0);
        ok = archive_write_header(a, entry) == ARCHIVE_OK;
        if (ok && !folder && !e.data.empty())
            ok = archive_write_data(a, e.data.data(), e.data.size()) == (la_ssize_t)e.data.size();
        // Reached on failure too, since a failed step only clears ok and the loop ends at its next
        // test.
        archive_entry_free(entry);
    }
    if (a) {
        if (!ok) {
            // The text belongs to the archive, so it is copied into *error before
            // archive_write_free.
            const char *why = archive_error_string(a);
            *error = std::string("cannot make the archive: ") + (why ? why : "libarchive failed");
        }
        // Closing writes the end of the archive through AppendToVector, so *out is complete only
        // after it. It stands before "&& ok" so that it runs after a failure as well.
        ok = archive_write_close(a) == ARCHIVE_OK && ok;
        archive_write_free(a);
        if (!ok && error->empty())
            *error = "cannot make the archive";
    }
    else {
        *error = "cannot make the archive: out of memory";
    }
    return ok;
}

bool LinuxBundle(const std::string &playerDir, const std::string &gameDir, std::vector<ArchiveEntry> *entries,
                 std::string *archiveName, std::string *error)
{
    const std::string playerPath = (fs::path(playerDir) / kPlayerName).string();
    std::vector<uint8_t> player;
    std::string why;
    if (!ReadWholeFile(playerPath, &player, &why, kSourceFileMax)) {
        *error = "the player is not there (" + playerPath + " " + why +
                 "); build it with scripts/build.sh or name its folder with --engine DIR";
        return false;
    }
    // The architecture is read from the player file, not from the machine the tool runs on, so a
    // player built for another machine names its bundle correctly.
    const std::string arch = ProgramArch(player);
    if (arch.empty()) {
        *error = playerPath + ": not a Linux program";
        return false;
    }
    std::vector<uint8_t> pack;
    // BuiltGamePack gets the caller's error and supplies its own message.
    if (!BuiltGamePack(gameDir, &pack, error))
        return false;
    std::string texts[kGameConfigTexts];
    if (!PackTexts(pack, texts)) {
        *error = gameDir + ": the game's " + kGameConfigPath + " is cut short";
        return false;
    }
    // The title's name serves as the folder, the desktop entry, the icon and the archive name,
    // which the texts made below rely on.
    const std::string name = PackageName(texts[0]);
    std::vector<uint8_t> icon;
    if (!PackFileData(pack, kGameIconPath, &icon))
        icon.assign(kEngineIcon, kEngineIcon + kEngineIconSize);

    const std::string top = name + "/";
    auto text = [](const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // The entries are touched only now, with every check passed, so a failure leaves the caller's
    // list as it was.
    entries->clear();
    // The folder comes before the files in it, so unpacking creates it with its own mode and date.
    entries->push_back({ top, {}, false });
    entries->push_back({ top + "play", text(Launcher(texts[0])), true });
    entries->push_back({ top + kPlayerName, std::move(player), true });
    // The pack is moved out here, so the texts and the icon have to be read from it before this
    // line.
    entries->push_back({ top + kDataPackName, std::move(pack), false });
    entries->push_back({ top + name + ".desktop", text(DesktopEntry(name, texts[0], texts[2])), false });
    entries->push_back({ top + name + ".png", std::move(icon), false });
    entries->push_back({ top + "README.txt", text(PlayerReadme(name, texts[0], texts[2], arch)), false });
    *archiveName = name + "-linux-" + arch + ".tar.gz";
    return true;
}

bool WebBundle(const std::string &engineDir, const std::string &gameDir, std::vector<ArchiveEntry> *entries,
               std::string *archiveName, std::string *error)
{
    std::vector<PackFile> files;
    if (!WebSiteFiles(engineDir, gameDir, &files, error))
        return false;
    std::string texts[kGameConfigTexts];
    // Relies on WebSiteFiles putting the data pack last in its list. The texts must be read before
    // the loop below moves the contents out.
    if (!PackTexts(files.back().data, texts)) {
        *error = gameDir + ": the game's " + kGameConfigPath + " is cut short";
        return false;
    }
    entries->clear();
    for (PackFile &f : files) entries->push_back({ f.path, std::move(f.data), false });
    *archiveName = PackageName(texts[0]) + "-web.zip";
    return true;
}

int PackageCommand(const std::vector<std::string> &args)
{
    std::string target, engine;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        // An option given last, without its value, fails this test and ends up as an unknown
        // option, hence a usage error.
        if (args[i] == "--target" && i + 1 < args.size())
            target = args[++i];
        else if (args[i] == "--engine" && i + 1 < args.size())
            engine = args[++i];
        else if (args[i].size() > 1 && args[i][0] == '-')
            rest.push_back(std::string()); // an unknown option: a usage error below
        else
            rest.push_back(args[i]);
    }
    // The empty string pushed for an unknown option is caught either by the count or by the empty
    // tests: "GAME --x" gives two items, the second empty.
    if (rest.size() != 2 || rest[0].empty() || rest[1].empty() || (target != "linux" && target != "web")) {
        fputs(kUsage, stderr);
        return 2;
    }
    const std::string &game = rest[0], &outDir = rest[1];
    std::vector<ArchiveEntry> entries;
    std::string name, error;
    bool ok;
    if (target == "linux") {
        // Without --engine the player is expected beside kestal-tool itself.
        ok = LinuxBundle(engine.empty() ? ToolFolder().string() : engine, game, &entries, &name, &error);
    }
    else {
        std::string engineDir;
        ok = FindWebEngine(engine, &engineDir, &error) && WebBundle(engineDir, game, &entries, &name, &error);
    }
    std::vector<uint8_t> archive;
    // The whole archive is made in memory before the output folder is touched, so a failure up to
    // here leaves an older package as it was.
    ok = ok && MakeArchive(target == "linux" ? ArchiveKind::TarGz : ArchiveKind::Zip, entries, ArchiveTime(),
                           &archive, &error);
    if (ok) {
        std::error_code ec;
        // The error code is not looked at; the IsDir test below decides, which also accepts a
        // folder that was there already.
        fs::create_directories(outDir, ec);
        const std::string path = (fs::path(outDir) / name).string();
        if (!IsDir(outDir))
            error = outDir + ": cannot create the folder";
        else if (!ReplaceFile(path, archive))
            error = path + ": cannot write";
        else
            printf("%s\n", path.c_str());
        // The error is still empty when the steps above succeeded, so text in it now can only come
        // from creating the folder or writing the file.
        ok = error.empty();
    }
    if (!ok) {
        fprintf(stderr, "kestal-tool: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

} // namespace tool
