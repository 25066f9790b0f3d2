// kestal-tool edit: reads a command file (paint, fill, place, move, delete,
// property, undo, redo, save) and applies it to an act's map through the
// editor's core; any bad line leaves the map as it was.

#include "EditTool.hpp"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "Pack.hpp"

namespace tool {

namespace {

// A command file is a few lines a level; anything this large is not one.
constexpr long long kLargestCommandFile = 16 << 20;

// Words of a line: blanks between, "double quotes" around a word with
// blanks (a layer named "Tile Layer 1"), # to the end of the line a comment.
bool Words(const std::string &line, std::vector<std::string> *words, std::string *error)
{
    // Cleared first, so a blank or comment-only line succeeds with no words; the caller has to
    // check for that.
    words->clear();
    size_t p = 0;
    while (p < line.size()) {
        const char c = line[p];
        // A carriage return counts as a blank, so files with CRLF line ends read the same as those
        // with LF.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++p;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // There is no escape for a quote inside a quoted name. Within the quotes, blanks and #
            // are ordinary characters, and "" gives an empty word rather than none.
            const size_t close = line.find('"', p + 1);
            if (close == std::string::npos) {
                *error = "a quoted name is not closed";
                return false;
            }
            words->push_back(line.substr(p + 1, close - p - 1));
            p = close + 1;
        } else {
            // A bare word ends at a blank or at #, so "save#done" gives just "save". A quote
            // inside a bare word is an ordinary character: a"b c" splits into a"b and c".
            const size_t s = p;
            while (p < line.size() && line[p] != ' ' && line[p] != '\t' && line[p] != '\r' && line[p] != '#') ++p;
            words->push_back(line.substr(s, p - s));
        }
    }
    return true;
}

// Reads the whole word as a decimal number within lo to hi, both included. The output is written
// only on success; what names the argument in the error message.
bool Integer(const std::string &word, const char *what, long long lo, long long hi, long long *out, std::string *error)
{
    char *end = nullptr;
    // strtoll sets errno on overflow but never clears it, so a value left from an earlier call
    // would fail a good number.
    errno = 0;
    const long long v = strtoll(word.c_str(), &end, 10);
    // The empty word needs its own test: strtoll returns 0 for it with end at the terminator,
    // which looks like a clean parse. Testing *end refuses trailing text such as "12x".
    if (word.empty() || *end || errno || v < lo || v > hi) {
        *error = std::string(what) + " " + tiled::QuotedName(word) + " is not a whole number";
        if (!word.empty() && !*end && !errno)
            *error = std::string(what) + " " + word + " is out of range";
        return false;
    }
    *out = v;
    return true;
}

// A lone "-" is the one way to get -1. Typing "-1" goes through Integer, whose lower bound of 0
// refuses it as out of range.
bool Tile(const std::string &word, long long *out, std::string *error)
{
    if (word == "-") {
        *out = -1;
        return true;
    }
    return Integer(word, "tile", 0, 1 << 30, out, error);
}

// 2^30 fits in a 32-bit int, so the casts to int in Line lose nothing once Integer has accepted
// the value.
constexpr long long kBig = 1 << 30; // any position the act holds, and far beyond

// Runs one command. The words must not be empty, since w[0] is read at once. On false, error holds
// the message without file or line number, which RunEditCommands puts in front.
bool Line(tiled::MapEditor &ed, const std::vector<std::string> &w, EditRun *run, std::string *error)
{
    const std::string &cmd = w[0];
    // Counts the arguments without the command word, so paint with 4 arguments has 5 words. It has
    // to pass before any w[1] or later is read, as nothing else guards those indexes.
    auto arity = [&](size_t lo, size_t hi, const char *usage) {
        if (w.size() - 1 < lo || w.size() - 1 > hi) {
            *error = "usage: " + std::string(usage);
            return false;
        }
        return true;
    };
    long long a = 0, b = 0, c = 0, d = 0, t = 0;
    if (cmd == "paint") {
        if (!arity(4, 4, "paint LAYER X Y TILE"))
            return false;
        const int layer = tiled::FindTileLayer(ed, w[1], error);
        // The && chain runs left to right and stops at the first failure, so error describes the
        // leftmost bad argument and the map is touched only after all of them have parsed.
        return layer >= 0 && Integer(w[2], "x", -kBig, kBig, &a, error) && Integer(w[3], "y", -kBig, kBig, &b, error) &&
               Tile(w[4], &t, error) && tiled::Paint(ed, layer, (int)a, (int)b, (int)t, error);
    }
    if (cmd == "fill") {
        if (!arity(6, 6, "fill LAYER X Y W H TILE"))
            return false;
        const int layer = tiled::FindTileLayer(ed, w[1], error);
        return layer >= 0 && Integer(w[2], "x", -kBig, kBig, &a, error) && Integer(w[3], "y", -kBig, kBig, &b, error) &&
               Integer(w[4], "width", -kBig, kBig, &c, error) && Integer(w[5], "height", -kBig, kBig, &d, error) &&
               Tile(w[6], &t, error) && tiled::Fill(ed, layer, (int)a, (int)b, (int)c, (int)d, (int)t, error);
    }
    if (cmd == "place") {
        if (!arity(3, 4, "place TYPE X Y [PROPERTY]"))
            return false;
        long long id = 0;
        // The property is read only when a fifth word is present; otherwise c keeps its initial 0
        // and that is passed on.
        if (!Integer(w[2], "x", -kBig, kBig, &a, error) || !Integer(w[3], "y", -kBig, kBig, &b, error) ||
            (w.size() == 5 && !Integer(w[4], "property", -kBig, kBig, &c, error)) ||
            !tiled::Place(ed, w[1], (int)a, (int)b, c, &id, error))
            return false;
        run->output += std::to_string(id) + "\n";
        return true;
    }
    if (cmd == "move") {
        return arity(3, 3, "move ID X Y") && Integer(w[1], "id", 0, kBig, &a, error) &&
               Integer(w[2], "x", -kBig, kBig, &b, error) && Integer(w[3], "y", -kBig, kBig, &c, error) &&
               tiled::Move(ed, a, (int)b, (int)c, error);
    }
    if (cmd == "delete")
        return arity(1, 1, "delete ID") && Integer(w[1], "id", 0, kBig, &a, error) && tiled::Delete(ed, a, error);
    if (cmd == "property")
        return arity(2, 2, "property ID VALUE") && Integer(w[1], "id", 0, kBig, &a, error) &&
               Integer(w[2], "value", -kBig, kBig, &b, error) && tiled::SetProperty(ed, a, b, error);
    if (cmd == "undo" || cmd == "redo") {
        if (!arity(0, 0, cmd == "undo" ? "undo" : "redo"))
            return false;
        // Having nothing to undo or redo counts as a bad line, so it ends the run and nothing is
        // saved.
        if (!(cmd == "undo" ? tiled::Undo(ed) : tiled::Redo(ed))) {
            *error = "nothing to " + cmd;
            return false;
        }
        return true;
    }
    if (cmd == "save") {
        if (!arity(0, 0, "save"))
            return false;
        // Only a flag is set here; writing waits until every line has run. Edits after a save
        // command are therefore saved too, and a later bad line cancels the save.
        run->save = true;
        return true;
    }
    *error = "unknown command " + tiled::QuotedName(cmd) +
             " (paint, fill, place, move, delete, property, undo, redo, save)";
    return false;
}

} // namespace

bool RunEditCommands(tiled::MapEditor &ed, const std::string &text, const std::string &file, EditRun *run)
{
    size_t p = 0;
    int number = 0;
    while (p < text.size()) {
        size_t end = text.find('\n', p);
        // The last line may lack a newline. For "undo\nsave" the first pass ends at 4 and p
        // becomes 5; the second finds no newline, ends at 9, and p = 10 stops the loop.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(p, end - p);
        p = end + 1;
        // Blank and comment lines are counted too, so the number in an error matches what a text
        // editor shows.
        ++number;
        std::vector<std::string> words;
        std::string error;
        if (!Words(line, &words, &error) || (!words.empty() && !Line(ed, words, run, &error))) {
            run->error = file + ":" + std::to_string(number) + ": error: " + error;
            return false;
        }
    }
    // Edits are saved even if the file has no save command; an explicit save asks for a write even
    // when nothing is pending.
    run->save = run->save || tiled::Unsaved(ed);
    return true;
}

int EditCommand(const std::vector<std::string> &args)
{
    // Returns 2 for wrong usage, 1 for any failure while reading, opening, editing or saving, and
    // 0 on success.
    if (args.size() != 4) {
        fputs("usage: kestal-tool edit SRC STAGE ACT COMMANDS\n", stderr);
        return 2;
    }
    // Opened once and judged on what was opened: a pipe swapped in for the
    // file is refused, not waited on.
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadWholeFile(args[3], &bytes, &why, kLargestCommandFile)) {
        fprintf(stderr, "kestal-tool edit: %s: %s\n", args[3].c_str(), why.c_str());
        return 1;
    }
    const std::string text(bytes.begin(), bytes.end());
    tiled::MapEditor ed;
    std::string error;
    if (!tiled::OpenAct(args[0], args[1], args[2], &ed, &error)) {
        fprintf(stderr, "kestal-tool edit: %s\n", error.c_str());
        return 1;
    }
    EditRun run;
    if (!RunEditCommands(ed, text, args[3], &run)) {
        fprintf(stderr, "%s\nkestal-tool edit: nothing saved\n", run.error.c_str());
        return 1;
    }
    if (run.save && !tiled::Save(ed, &error)) {
        fprintf(stderr, "kestal-tool edit: %s\n", error.c_str());
        return 1;
    }
    // Printed last, so the ids of placed objects reach stdout only once any needed save has
    // succeeded.
    fputs(run.output.c_str(), stdout);
    return 0;
}

} // namespace tool
