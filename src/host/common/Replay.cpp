// Input replay files (read and written), frame hashes, trace lines and the
// output files a run names.
#include "host/common/Replay.hpp"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>

#include <sstream>

#include "3ds/Console.hpp"
#include "3ds/Platform.hpp"
#include "input/Input.hpp"
#include "host/common/PrintableText.hpp"

namespace host {

namespace {

// The replay format's names of the logical buttons, in the engine's order
// (input/Input's kLogicalButtonBits gives what each presses).
const char *const kButtonNames[INPUT_DEVICE_ENTRIES] = { "UP", "DOWN", "LEFT", "RIGHT", "A", "B", "C", "START" };

// Text from the file quoted in a message: a damaged line's first bytes.
std::string QuoteCut(const std::string &s) { return PrintableText(s, 40); }

std::string Trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

} // namespace

uint32_t LogicalButtonBits(const std::string &name, bool *ok)
{
    for (int i = 0; i < INPUT_DEVICE_ENTRIES; ++i) {
        if (strcasecmp(kButtonNames[i], name.c_str()) == 0) {
            *ok = true;
            return kLogicalButtonBits[i].press;
        }
    }
    *ok = false;
    return 0;
}

int LogicalButtonCount() { return INPUT_DEVICE_ENTRIES; }

const char *LogicalButtonName(int index)
{
    return index >= 0 && index < LogicalButtonCount() ? kButtonNames[index] : nullptr;
}

uint32_t LogicalButtonBitsAt(int index)
{
    return index >= 0 && index < LogicalButtonCount() ? kLogicalButtonBits[index].press : 0;
}

namespace {

// Appends count steps of held, merged into the last run when it holds the
// same buttons, keeping no more than keep steps in all (0: no limit).
void AddRun(std::vector<ReplayRun> *runs, long *kept, long count, uint32_t held, long keep)
{
    if (keep > 0) {
        if (*kept >= keep)
            return;
        if (count > keep - *kept)
            count = keep - *kept;
    }
    *kept += count;
    if (!runs->empty() && runs->back().held == held)
        runs->back().count += count;
    else
        runs->push_back({ count, held });
}

} // namespace

bool ParseReplayText(const std::string &text, const std::string &name, std::vector<ReplayRun> *runs,
                     std::string *error, long keepSteps)
{
    runs->clear();
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    long total = 0, kept = 0;
    // Beyond this many steps (19 days at 60 per second) a replay is
    // certainly damaged.
    const long kMaxSteps = 100000000;
    while (std::getline(in, line)) {
        ++lineNo;
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        line = Trim(line);
        if (line.empty())
            continue;
        auto fail = [&](const std::string &msg) {
            *error = name + ":" + std::to_string(lineNo) + ": " + msg;
            runs->clear();
            return false;
        };
        std::istringstream fields(line);
        std::string countText, buttons, extra;
        fields >> countText >> buttons;
        if (fields >> extra)
            return fail("expected '<count> <buttons>', found extra text '" + QuoteCut(extra) + "'");
        if (countText.empty() || buttons.empty())
            return fail("expected '<count> <buttons>'");
        char *end = nullptr;
        errno = 0;
        long count = strtol(countText.c_str(), &end, 10);
        if (*end || count < 1 || errno == ERANGE)
            return fail("count '" + QuoteCut(countText) + "' is not a number of steps >= 1");
        if (count > kMaxSteps - total)
            return fail("replay longer than " + std::to_string(kMaxSteps) + " steps");
        total += count;
        uint32_t bits = 0;
        if (buttons != "-") {
            size_t start = 0;
            while (start <= buttons.size()) {
                size_t plus = buttons.find('+', start);
                std::string part = buttons.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
                bool ok = false;
                uint32_t b = LogicalButtonBits(part, &ok);
                if (!ok)
                    return fail("unknown button '" + QuoteCut(part) + "' (use UP DOWN LEFT RIGHT A B C START or -)");
                bits |= b;
                if (plus == std::string::npos)
                    break;
                start = plus + 1;
            }
        }
        AddRun(runs, &kept, count, bits, keepSteps);
    }
    return true;
}

bool LoadReplayFile(const std::string &path, std::vector<ReplayRun> *runs, std::string *error, long keepSteps)
{
    // A pipe, a device or a folder is no replay: /dev/zero would be read
    // without end, and opening a pipe waits for a writer.
    long long size = 0;
    int kind = PLATFORM_ENTRY_NONE;
    FILE *f = PlatformOpenFile(path.c_str(), &size, &kind);
    if (!f) {
        *error = path + (kind == PLATFORM_ENTRY_FOLDER || kind == PLATFORM_ENTRY_OTHER
                             ? ": the replay is not a regular file"
                             : ": cannot read the replay file");
        return false;
    }
    // The file may grow while it is read; the limit holds anyway.
    std::string text;
    char block[65536];
    size_t got = 0;
    bool tooLarge = size > kReplayFileMax;
    while (!tooLarge && (got = fread(block, 1, sizeof(block), f)) > 0) {
        text.append(block, got);
        tooLarge = (long long)text.size() > kReplayFileMax;
    }
    const bool failed = ferror(f) != 0;
    fclose(f);
    if (tooLarge) {
        *error = path + ": the replay is larger than " + std::to_string(kReplayFileMax) + " bytes";
        return false;
    }
    if (failed) {
        *error = path + ": cannot read the replay file";
        return false;
    }
    return ParseReplayText(text, path, runs, error, keepSteps);
}

void ReplayPlayer::Set(std::vector<ReplayRun> runs)
{
    runs_ = std::move(runs);
    index_ = 0;
    first_ = 1;
}

uint32_t ReplayPlayer::HeldAt(long step)
{
    if (step < first_) {
        index_ = 0;
        first_ = 1;
    }
    while (index_ < runs_.size() && step >= first_ + runs_[index_].count) {
        first_ += runs_[index_].count;
        ++index_;
    }
    return index_ < runs_.size() && step >= 1 ? runs_[index_].held : 0;
}

std::string ButtonsText(uint32_t held)
{
    std::string out;
    for (int i = 0; i < INPUT_DEVICE_ENTRIES; ++i) {
        if (held & kLogicalButtonBits[i].held) {
            if (!out.empty())
                out += "+";
            out += kButtonNames[i];
        }
    }
    return out.empty() ? "-" : out;
}

void ReplayRecorder::Add(uint32_t held)
{
    std::string text = ButtonsText(held);
    if (!runs.empty() && runs.back().second == text)
        ++runs.back().first;
    else
        runs.emplace_back(1, text);
}

std::string ReplayRecorder::Text() const
{
    std::string out = "# kestal input recording\n";
    for (const auto &r : runs) out += std::to_string(r.first) + " " + r.second + "\n";
    return out;
}

bool ReplayRecorder::WriteTo(const std::string &path, std::string *why) const
{
    // Written whole at the end, so through a new file put in its place: a
    // pipe or device of that name is refused rather than opened.
    long long size = 0;
    const int kind = PlatformPathKind(path.c_str(), &size);
    if (kind == PLATFORM_ENTRY_FOLDER || kind == PLATFORM_ENTRY_OTHER) {
        *why = "not a regular file";
        return false;
    }
    const std::string text = Text();
    switch (PlatformReplaceFile(path.c_str(), text.data(), (int)text.size())) {
        case PLATFORM_WRITE_DONE: return true;
        case PLATFORM_WRITE_NOT_CREATED: *why = "no new file can be made beside it"; return false;
        case PLATFORM_WRITE_NOT_WRITTEN: *why = "its bytes could not be written (is the disk full?)"; return false;
        default: *why = "the new file could not take its place"; return false;
    }
}

uint64_t FrameHash(const uint16_t *pixels, size_t count)
{
    uint64_t h = kFrameHashBasis;
    for (size_t i = 0; i < count; ++i) h = FrameHashStep(h, pixels[i]);
    return h;
}

std::string HashLineText(long step, uint64_t hash) { return std::to_string(step) + " " + HashText(hash); }

std::string TraceLineText(long step, const char *fields) { return "step=" + std::to_string(step) + " " + fields; }

std::string HashText(uint64_t hash)
{
    char buf[17];
    snprintf(buf, sizeof(buf), "%016llx", (unsigned long long)hash);
    return buf;
}

} // namespace host
