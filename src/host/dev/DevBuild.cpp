// The game builder run as a child process for kestal --dev: started with
// its error output on a pipe, read without blocking, waited for or stopped.

#include "host/dev/DevBuild.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace host {

namespace {
const char kPrefix[] = "kestal-tool build: ";
}

BuildRun::~BuildRun()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (pipe_ >= 0)
        close(pipe_);
}

bool BuildRun::Start(const std::string &tool, const std::string &source, const std::string &out)
{
    lines_.clear();
    partial_.clear();
    kept_ = 0;
    done_ = false;
    status_ = -1;
    // A parent that ignores SIGCHLD (some shells, editors and job runners
    // do) hands that on, and then the builder is reaped by the kernel before
    // its exit code can be read: every build would fail without a word.
    signal(SIGCHLD, SIG_DFL);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        lines_.push_back(std::string("cannot start the builder: ") + strerror(errno));
        done_ = true;
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<std::string> args = { tool, "build", source, out };
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = -1;
    // A tool named without a folder is looked for on the PATH.
    const int rc = tool.find('/') == std::string::npos
                       ? posix_spawnp(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ)
                       : posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        lines_.push_back("cannot run " + tool + ": " + strerror(rc));
        done_ = true;
        return false;
    }
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    pipe_ = fds[0];
    pid_ = pid;
    return true;
}

void BuildRun::TakeLine(const std::string &line)
{
    std::string text = line.compare(0, sizeof(kPrefix) - 1, kPrefix) == 0 ? line.substr(sizeof(kPrefix) - 1) : line;
    fprintf(stderr, "kestal-tool build: %s\n", text.c_str());
    if (kept_ + text.size() > kMaxKeptBytes)
        return;
    kept_ += text.size();
    lines_.push_back(text);
}

void BuildRun::Read(bool all)
{
    if (pipe_ < 0)
        return;
    char buffer[4096];
    for (;;) {
        if (all) {
            pollfd p = { pipe_, POLLIN, 0 };
            if (poll(&p, 1, -1) < 0 && errno == EINTR)
                continue;
        }
        const ssize_t n = read(pipe_, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN && all)
            continue;
        if (n <= 0) {
            if (n == 0) {
                close(pipe_);
                pipe_ = -1;
                if (!partial_.empty())
                    TakeLine(partial_);
                partial_.clear();
            }
            return;
        }
        partial_.append(buffer, (size_t)n);
        size_t nl;
        while ((nl = partial_.find('\n')) != std::string::npos) {
            TakeLine(partial_.substr(0, nl));
            partial_.erase(0, nl + 1);
        }
        // A line without an end is kept to a bound too.
        if (partial_.size() > kMaxKeptBytes) {
            TakeLine(partial_.substr(0, 1000));
            partial_.clear();
        }
    }
}

bool BuildRun::Poll()
{
    if (done_)
        return true;
    Read(false);
    if (pid_ <= 0)
        return true;
    int st = 0;
    const pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == 0)
        return false;
    const int waitErrno = errno;
    Read(true);
    Ended(r, st, waitErrno);
    return true;
}

void BuildRun::Wait()
{
    if (done_)
        return;
    Read(true);
    int st = 0;
    pid_t r;
    while ((r = waitpid(pid_, &st, 0)) < 0 && errno == EINTR) {
    }
    Ended(r, st, errno);
}

// A builder that ends without a message still says why in one line.
void BuildRun::Ended(pid_t r, int st, int waitErrno)
{
    status_ = r == pid_ && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::string why;
    if (r != pid_)
        why = std::string("cannot see how the builder ended: ") + strerror(waitErrno);
    else if (WIFSIGNALED(st))
        why = "the builder was stopped by signal " + std::to_string(WTERMSIG(st));
    else if (status_ != 0 && lines_.empty())
        why = "the builder ended with code " + std::to_string(status_) + " and no message";
    if (!why.empty()) {
        fprintf(stderr, "kestal: %s\n", why.c_str());
        lines_.push_back(why);
    }
    pid_ = -1;
    done_ = true;
}

std::vector<std::string> BuildRun::Refusals() const
{
    std::vector<std::string> out;
    for (const std::string &l : lines_) {
        const bool note = l.find(": warning: ") != std::string::npos || l.find("warning: ") == 0 ||
                          l.find(": skipped") != std::string::npos || l.find("skipped: ") == 0;
        if (!note)
            out.push_back(l);
    }
    return out.empty() ? lines_ : out;
}

} // namespace host
