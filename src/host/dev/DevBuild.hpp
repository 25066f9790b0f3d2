#ifndef KESTAL_HOST_DEV_BUILD_HPP
#define KESTAL_HOST_DEV_BUILD_HPP

// One run of `kestal-tool build SRC OUT` for kestal --dev, as a process of
// its own, with what the builder writes on its error output collected line
// by line.
//
// The builder checks scripts with the engine's compiler, whose stores are
// global, so inside the playing game it would overwrite the game's compiled
// scripts. A process also lets the game go on while it builds.

#include <sys/types.h>

#include <string>
#include <vector>

namespace host {

class BuildRun
{
public:
    BuildRun() = default;
    BuildRun(const BuildRun &) = delete;
    BuildRun &operator=(const BuildRun &) = delete;
    ~BuildRun();

    // Starts the builder; false (with why in lines()) when it cannot run.
    bool Start(const std::string &tool, const std::string &source, const std::string &out);
    bool Running() const { return pid_ > 0; }
    // Reads what is there to read; true once the builder has ended.
    bool Poll();
    // Blocks until the builder has ended.
    void Wait();
    bool Succeeded() const { return done_ && status_ == 0; }
    // The builder's messages, without its "kestal-tool build: " prefix.
    const std::vector<std::string> &Lines() const { return lines_; }
    // The messages that refuse the build, before its notes (warnings and
    // skipped files); all of them when none looks like a refusal.
    std::vector<std::string> Refusals() const;

    // Messages past this many bytes are not kept (the builder names one line
    // per problem, and a broken source can have a great many).
    static const size_t kMaxKeptBytes = 64 * 1024;

private:
    void Read(bool all);
    void TakeLine(const std::string &line);
    void Ended(pid_t r, int st, int waitErrno);
    pid_t pid_ = -1;
    int pipe_ = -1;
    bool done_ = false;
    int status_ = -1;
    size_t kept_ = 0;
    std::string partial_;
    std::vector<std::string> lines_;
};

} // namespace host

#endif
