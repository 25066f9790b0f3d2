// The desktop window as a player meets it: kestal in a real X server (a
// private Xvfb per test), driven with xdotool, looked at with ImageMagick's
// import. Without Xvfb these tests skip, except in CI, where they fail.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <stddef.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "Build.hpp"
#include "support/TestSupport.hpp"

namespace {

const std::string kKestal = KESTAL_BIN;
const std::string kDemo = std::string(KESTAL_BINARY_DIR) + "/demo";
const std::string kReplay = std::string(KESTAL_SOURCE_DIR) + "/demo/replays/acts.txt";
const int kScreenW = 1280, kScreenH = 800;

bool OnPath(const char *tool) { return kt::Run(std::string("command -v ") + tool).exitCode == 0; }

bool WaitUntil(const std::function<bool()> &done, double seconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds((long)(seconds * 1000));
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void Pause(double seconds) { std::this_thread::sleep_for(std::chrono::milliseconds((long)(seconds * 1000))); }

// A child process with its output in a file.
struct Child {
    pid_t pid = -1;
    int status = -1;
    std::string log;

    Child() = default;
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    ~Child() { Kill(); }

    void Start(const std::vector<std::string> &args, const std::vector<std::string> &env, const std::string &logPath)
    {
        log = logPath;
        pid = fork();
        if (pid == 0) {
            int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            for (const std::string &e : env) putenv(strdup(e.c_str()));
            std::vector<char *> argv;
            for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
    }
    bool Running()
    {
        if (pid <= 0)
            return false;
        int st = 0;
        pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid) {
            status = st;
            pid = -1;
            return false;
        }
        return true;
    }
    // The exit status once it ends within `seconds`; -1 when it does not.
    int Wait(double seconds)
    {
        if (!WaitUntil([&] { return !Running(); }, seconds))
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void Kill()
    {
        if (Running()) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    std::string Output() const { return kt::ReadText(log); }
};

struct Geometry {
    int x = -1, y = -1, w = -1, h = -1;
};

class WindowTest : public ::testing::Test
{
protected:
    std::string work;
    std::string display;
    Child server;

    void SetUp() override
    {
        const char *missing = nullptr;
        for (const char *tool : { "Xvfb", "xdotool", "import" })
            if (!missing && !OnPath(tool))
                missing = tool;
        if (missing) {
            if (getenv("CI"))
                FAIL() << missing << " is needed for the window tests (scripts/install-deps.sh installs it)";
            GTEST_SKIP() << "no " << missing << ": window tests skipped";
        }
        work = kt::MakeTempDir();
        for (int attempt = 0; attempt < 20 && display.empty(); ++attempt) {
            int n = 200 + (int)((getpid() * 7 + attempt * 131) % 700);
            if (!DisplayInUse(n))
                StartServer(n);
        }
        ASSERT_FALSE(display.empty()) << "no Xvfb could be started";
    }

    // Another X server may hold the number in the abstract socket space
    // alone (one started in another mount namespace leaves no lock file
    // here), and clients would reach that one first.
    static bool DisplayInUse(int n) { return kt::FileExists("/tmp/.X" + std::to_string(n) + "-lock") || Listening(n); }

    static bool Listening(int n)
    {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return true;
        sockaddr_un addr;
        memset(&addr, 0, sizeof(addr));
        addr.sun_family = AF_UNIX;
        std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
        memcpy(addr.sun_path + 1, name.c_str(), name.size());
        bool used = connect(fd, (sockaddr *)&addr, (socklen_t)(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0;
        close(fd);
        return used;
    }

    // Starts Xvfb on display n and waits until it takes connections; it
    // exits at once when it cannot have the display.
    void StartServer(int n)
    {
        server.pid = fork();
        if (server.pid == 0) {
            int log = open((work + "/xvfb.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            dup2(log, 1);
            dup2(log, 2);
            std::string number = ":" + std::to_string(n);
            std::string screen = std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24";
            execlp("Xvfb", "Xvfb", number.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
                   (char *)nullptr);
            _exit(127);
        }
        if (WaitUntil([&] { return !server.Running() || Listening(n); }, 20) && server.Running()) {
            display = ":" + std::to_string(n);
            return;
        }
        if (server.Running()) {
            kill(server.pid, SIGKILL);
            server.Wait(10);
        }
        server.pid = -1;
    }

    void TearDown() override
    {
        if (server.Running()) {
            kill(server.pid, SIGTERM);
            server.Wait(10);
        }
    }

    std::string Env() const { return "DISPLAY=" + display + " "; }

    kt::RunResult X(const std::string &command) { return kt::Run(Env() + command); }

    // kestal in the window, on the demo game, with its own home folder.
    void StartKestal(Child *c, const std::string &home, std::vector<std::string> args,
                     std::vector<std::string> env = {})
    {
        std::vector<std::string> argv = { kKestal, "--game", kDemo, "--home", home };
        argv.insert(argv.end(), args.begin(), args.end());
        env.push_back("DISPLAY=" + display);
        bool audio = false;
        for (const std::string &e : env) audio |= e.rfind("SDL_AUDIODRIVER=", 0) == 0;
        if (!audio)
            env.push_back("SDL_AUDIODRIVER=dummy");
        // In a sanitizer build, what D-Bus and the X libraries SDL loads and
        // unloads keep at exit reads as leaks that are none of ours (the
        // engine's own leaks are looked for by the in-process tests); every
        // other check stays on.
        const char *asan = getenv("ASAN_OPTIONS");
        env.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
        c->Start(argv, env, home + "/kestal.log");
    }

    // The window kestal opened, once it is mapped.
    std::string FindWindow(Child *c)
    {
        std::string id;
        WaitUntil(
            [&] {
                kt::RunResult r = X("xdotool search --onlyvisible --pid " + std::to_string(c->pid));
                id = r.out.substr(0, r.out.find('\n'));
                return !id.empty() || !c->Running();
            },
            30);
        if (id.empty())
            ADD_FAILURE() << "no window of pid " << c->pid << " (running: " << c->Running() << ") on " << display
                          << "; the server's log: " << kt::ReadText(work + "/xvfb.log");
        return id;
    }

    Geometry GetGeometry(const std::string &id)
    {
        Geometry g;
        kt::RunResult r = X("xdotool getwindowgeometry --shell " + id);
        sscanf(r.out.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &g.x, &g.y, &g.w, &g.h);
        return g;
    }

    bool WaitForSize(const std::string &id, int w, int h)
    {
        return WaitUntil(
            [&] {
                Geometry g = GetGeometry(id);
                return g.w == w && g.h == h;
            },
            10);
    }

    void Keys(const std::string &id, const std::string &keys)
    {
        ASSERT_EQ(X("xdotool windowfocus --sync " + id + " key --delay 120 " + keys).exitCode, 0);
    }

    // What the X server shows of a window (or the whole screen), as RGB.
    std::vector<uint8_t> Capture(const std::string &id, int w, int h)
    {
        std::string raw = work + "/capture.rgb";
        kt::RunResult r = X("import -window " + id + " -depth 8 rgb:" + raw);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<uint8_t> px = kt::ReadFile(raw);
        EXPECT_EQ(px.size(), (size_t)w * h * 3);
        px.resize((size_t)w * h * 3);
        return px;
    }

    std::string WaitForFile(const std::string &path)
    {
        WaitUntil([&] { return kt::FileExists(path) && kt::ReadFile(path).size() > 100; }, 10);
        Pause(0.2);
        return path;
    }
};

// RGB of a 400 x 240 screenshot PNG.
std::vector<uint8_t> ShotRgb(const std::string &path)
{
    tool::SourceImage img;
    std::string error;
    std::vector<uint8_t> rgb;
    if (!tool::ReadPng(path, &img, &error) || img.width != 400 || img.height != 240) {
        ADD_FAILURE() << path << ": " << error;
        return rgb;
    }
    for (size_t i = 0; i < img.rgba.size(); i += 4) rgb.insert(rgb.end(), &img.rgba[i], &img.rgba[i + 3]);
    return rgb;
}

// The picture must be the screenshot scaled by `scale` at (x0, y0), and
// everything else black.
void ExpectPicture(const std::vector<uint8_t> &out, int w, int h, const std::vector<uint8_t> &shot, int x0, int y0,
                   int scale)
{
    ASSERT_EQ(shot.size(), 400u * 240 * 3);
    long wrongPicture = 0, litBorder = 0, lit = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t *p = &out[((size_t)y * w + x) * 3];
            int px = x - x0, py = y - y0;
            if (px >= 0 && py >= 0 && px < 400 * scale && py < 240 * scale) {
                const uint8_t *s = &shot[((size_t)(py / scale) * 400 + px / scale) * 3];
                wrongPicture += p[0] != s[0] || p[1] != s[1] || p[2] != s[2];
                lit += s[0] | s[1] | s[2] ? 1 : 0;
            }
            else {
                litBorder += p[0] | p[1] | p[2] ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(wrongPicture, 0) << "pixels of the picture that differ from the screenshot scaled by " << scale;
    EXPECT_EQ(litBorder, 0) << "pixels outside the picture that are not black";
    EXPECT_GT(lit, 1000) << "the picture is black";
}

std::string SettingOf(const std::string &settings, const std::string &key)
{
    size_t at = settings.find("\n" + key + "=");
    if (at == std::string::npos)
        return "";
    at += key.size() + 2;
    return settings.substr(at, settings.find('\n', at) - at);
}

// The system menu (loose files: no pack in the home folder) stands still,
// so the window and an F12 screenshot can be compared pixel for pixel.
TEST_F(WindowTest, ResizedWindowShowsTheWholeFactorPictureCentredInBlack)
{
    Child k;
    StartKestal(&k, work, {});
    std::string id = FindWindow(&k);
    ASSERT_FALSE(id.empty()) << k.Output();
    EXPECT_TRUE(WaitForSize(id, 800, 480)) << "the settings' default WindowScale is 2";

    // At the top-left corner the whole window stays on the screen to be
    // captured.
    ASSERT_EQ(X("xdotool windowmove " + id + " 0 0").exitCode, 0);
    ASSERT_EQ(X("xdotool windowsize " + id + " 1000 700").exitCode, 0);
    ASSERT_TRUE(WaitForSize(id, 1000, 700));
    Pause(0.5);
    Keys(id, "F12");
    std::vector<uint8_t> shot = ShotRgb(WaitForFile(work + "/screenshot-000.png"));
    ExpectPicture(Capture(id, 1000, 700), 1000, 700, shot, 100, 110, 2);

    ASSERT_EQ(X("xdotool windowsize " + id + " 1280 760").exitCode, 0);
    ASSERT_TRUE(WaitForSize(id, 1280, 760));
    Pause(0.5);
    ExpectPicture(Capture(id, 1280, 760), 1280, 760, shot, 40, 20, 3);

    Keys(id, "Escape");
    ASSERT_EQ(k.Wait(20), 0) << k.Output();
    std::string settings = kt::ReadText(work + "/settings.ini");
    EXPECT_EQ(SettingOf(settings, "WindowScale"), "3");
    EXPECT_EQ(SettingOf(settings, "FullScreen"), "false");
}

TEST_F(WindowTest, ScreenshotsAreNumberedOnAcrossRuns)
{
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        std::vector<std::string> before = kt::ListDir(work);
        std::vector<std::vector<uint8_t>> kept;
        for (const std::string &n : before) kept.push_back(kt::ReadFile(work + "/" + n));
        Child k;
        StartKestal(&k, work, {});
        std::string id = FindWindow(&k);
        ASSERT_FALSE(id.empty()) << k.Output();
        Pause(0.3);
        Keys(id, run == 0 ? "F12 F12" : "F12");
        WaitForFile(work + (run == 0 ? "/screenshot-001.png" : "/screenshot-002.png"));
        Keys(id, "Escape");
        ASSERT_EQ(k.Wait(20), 0) << k.Output();
        for (size_t i = 0; i < before.size(); ++i) {
            if (before[i].rfind("screenshot-", 0) == 0) {
                EXPECT_EQ(kt::ReadFile(work + "/" + before[i]), kept[i]) << before[i] << " was overwritten";
            }
        }
    }
    std::vector<std::string> shots;
    for (const std::string &n : kt::ListDir(work))
        if (n.rfind("screenshot-", 0) == 0)
            shots.push_back(n);
    EXPECT_EQ(shots, (std::vector<std::string>{ "screenshot-000.png", "screenshot-001.png", "screenshot-002.png" }));
}

TEST_F(WindowTest, FullScreenTogglesAndIsRememberedAndAWindowTooLargeShrinks)
{
    Child k;
    StartKestal(&k, work, {});
    std::string id = FindWindow(&k);
    ASSERT_FALSE(id.empty()) << k.Output();
    ASSERT_TRUE(WaitForSize(id, 800, 480));
    Keys(id, "F11");
    ASSERT_TRUE(WaitForSize(id, kScreenW, kScreenH)) << "F11 gives the desktop's resolution";
    Pause(0.5);
    Keys(id, "F12");
    std::vector<uint8_t> shot = ShotRgb(WaitForFile(work + "/screenshot-000.png"));
    ExpectPicture(Capture("root", kScreenW, kScreenH), kScreenW, kScreenH, shot, 40, 40, 3);
    Keys(id, "alt+Return");
    ASSERT_TRUE(WaitForSize(id, 800, 480)) << "Alt+Enter goes back to the window";
    Keys(id, "F11");
    ASSERT_TRUE(WaitForSize(id, kScreenW, kScreenH));
    Keys(id, "Escape");
    ASSERT_EQ(k.Wait(20), 0) << k.Output();
    std::string settings = kt::ReadText(work + "/settings.ini");
    EXPECT_EQ(SettingOf(settings, "FullScreen"), "true");
    EXPECT_EQ(SettingOf(settings, "WindowScale"), "2");

    // The next run starts in full screen; --scale 4 cannot fit 1280 x 800,
    // so a window comes back at the largest scale that does, and says so.
    struct Case {
        std::vector<std::string> args;
        int w, h;
        const char *says;
    } cases[] = {
        { {}, kScreenW, kScreenH, nullptr },
        { { "--scale", "4" }, kScreenW, kScreenH, nullptr },
    };
    for (const Case &c : cases) {
        Child again;
        StartKestal(&again, work, c.args);
        std::string id2 = FindWindow(&again);
        ASSERT_FALSE(id2.empty()) << again.Output();
        EXPECT_TRUE(WaitForSize(id2, c.w, c.h));
        Keys(id2, "Escape");
        ASSERT_EQ(again.Wait(20), 0) << again.Output();
        EXPECT_EQ(again.Output().find("headless"), std::string::npos) << again.Output();
    }
    kt::WriteFile(work + "/settings.ini", std::string("[Window]\nFullScreen=false\n"));
    Child small;
    StartKestal(&small, work, { "--scale", "4" });
    std::string id3 = FindWindow(&small);
    ASSERT_FALSE(id3.empty()) << small.Output();
    EXPECT_TRUE(WaitForSize(id3, 1200, 720));
    Keys(id3, "Escape");
    ASSERT_EQ(small.Wait(20), 0);
    EXPECT_NE(small.Output().find("does not fit the 1280x800 desktop; opening 1200x720 (scale 3)"), std::string::npos)
        << small.Output();
}

// Eight taps, each pressed and released at once: every one reaches a logic
// step of its own.
TEST_F(WindowTest, ZeroLengthTapsEachCountAsAPress)
{
    Child k;
    StartKestal(&k, work, { "--record", work + "/taps.txt" });
    std::string id = FindWindow(&k);
    ASSERT_FALSE(id.empty()) << k.Output();
    Pause(0.5);
    // xdotool's own "key" holds each key for its delay; a press directly
    // followed by its release is what a quick finger gives between frames.
    std::string taps = "xdotool windowfocus --sync " + id;
    for (int i = 0; i < 8; ++i) taps += " keydown --delay 0 c keyup --delay 0 c sleep 0.15";
    ASSERT_EQ(X(taps).exitCode, 0);
    Pause(0.3);
    Keys(id, "Escape");
    ASSERT_EQ(k.Wait(20), 0) << k.Output();
    std::vector<uint32_t> held;
    std::string error;
    std::string text = kt::ReadText(work + "/taps.txt");
    int presses = 0;
    bool was = false;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        bool c = line.find(" C") != std::string::npos || line.find("+C") != std::string::npos;
        presses += c && !was;
        was = c;
    }
    EXPECT_EQ(presses, 8) << text;
}

// Losing focus stands the game still (the title screen's clouds stop) until
// the focus comes back.
TEST_F(WindowTest, TheGamePausesWhileTheWindowHasNoFocus)
{
    kt::WriteFile(work + "/Data.bin", kt::ReadFile(kDemo + "/Data.bin"));
    Child k;
    StartKestal(&k, work, {});
    std::string id = FindWindow(&k);
    ASSERT_FALSE(id.empty()) << k.Output();
    kt::RunResult root = X("xdotool search --maxdepth 0 --name ''");
    std::string rootId = root.out.substr(0, root.out.find('\n'));
    ASSERT_FALSE(rootId.empty()) << root.err;
    ASSERT_EQ(X("xdotool windowfocus --sync " + id).exitCode, 0);
    Pause(1.0);
    ASSERT_EQ(X("xdotool windowfocus " + rootId).exitCode, 0);
    Pause(0.6);
    // F12 still works while paused; it is sent to the window itself, as the
    // keyboard's focus is elsewhere.
    ASSERT_EQ(X("xdotool key --window " + id + " F12").exitCode, 0);
    WaitForFile(work + "/screenshot-000.png");
    Pause(0.8);
    ASSERT_EQ(X("xdotool key --window " + id + " F12").exitCode, 0);
    WaitForFile(work + "/screenshot-001.png");
    EXPECT_EQ(ShotRgb(work + "/screenshot-000.png"), ShotRgb(work + "/screenshot-001.png"));
    ASSERT_EQ(X("xdotool windowfocus --sync " + id).exitCode, 0);
    Pause(0.8);
    Keys(id, "F12");
    WaitForFile(work + "/screenshot-002.png");
    EXPECT_NE(ShotRgb(work + "/screenshot-001.png"), ShotRgb(work + "/screenshot-002.png"));
    Keys(id, "Escape");
    EXPECT_EQ(k.Wait(20), 0) << k.Output();
}

TEST_F(WindowTest, LosingTheWindowOrTheDisplayEndsThroughTheNormalShutdown)
{
    for (bool killServer : { false, true }) {
        SCOPED_TRACE(killServer ? "display lost" : "window destroyed");
        std::string home = kt::MakeTempDir();
        Child k;
        StartKestal(&k, home, {});
        std::string id = FindWindow(&k);
        ASSERT_FALSE(id.empty()) << k.Output();
        Pause(0.5);
        if (killServer) {
            kill(server.pid, SIGKILL);
            server.Wait(10);
        }
        else {
            ASSERT_EQ(X("xdotool windowclose " + id).exitCode, 0);
        }
        EXPECT_EQ(k.Wait(20), 0) << k.Output();
        // The desktop's keys are written after the engine's settings, last
        // of the shutdown.
        std::string settings = kt::ReadText(home + "/settings.ini");
        EXPECT_EQ(SettingOf(settings, "PauseOnFocusLoss"), "true") << settings;
        EXPECT_NE(settings.find("[Keyboard 1]"), std::string::npos);
    }
}

// With the settings' DevMenu on, Escape opens the system menu (as the
// settings file's own comment says) instead of ending the program; closing
// the window still ends it.
TEST_F(WindowTest, EscapeOpensTheSystemMenuWhenDevMenuIsOn)
{
    kt::WriteFile(work + "/settings.ini", std::string("[Dev]\nDevMenu=true\n"));
    Child k;
    StartKestal(&k, work, {});
    std::string id = FindWindow(&k);
    ASSERT_FALSE(id.empty()) << k.Output();
    Pause(0.5);
    // The main menu; Enter leads on to the character screen; Escape comes
    // back to the main menu.
    Keys(id, "F12");
    std::vector<uint8_t> menu = ShotRgb(WaitForFile(work + "/screenshot-000.png"));
    Keys(id, "Return");
    Pause(0.3);
    Keys(id, "F12");
    EXPECT_NE(ShotRgb(WaitForFile(work + "/screenshot-001.png")), menu);
    Keys(id, "Escape");
    Pause(0.5);
    EXPECT_TRUE(k.Running()) << "Escape ended the program: " << k.Output();
    Keys(id, "F12");
    EXPECT_EQ(ShotRgb(WaitForFile(work + "/screenshot-002.png")), menu);
    ASSERT_EQ(X("xdotool windowclose " + id).exitCode, 0);
    EXPECT_EQ(k.Wait(20), 0) << k.Output();
    EXPECT_EQ(SettingOf(kt::ReadText(work + "/settings.ini"), "DevMenu"), "true");
}

// Title and act 1 with SDL's disk audio driver: loud effects over the music
// must not reach full scale.
TEST_F(WindowTest, TheMixOfTitleAndActOneNeverReachesFullScale)
{
    kt::WriteFile(work + "/Data.bin", kt::ReadFile(kDemo + "/Data.bin"));
    std::string mix = work + "/mix.raw";
    Child k;
    // 1080 steps at 60 a second; the disk driver writes a 1024-frame buffer
    // each 23 ms, keeping pace with the game.
    StartKestal(&k, work, { "--frames", "1080", "--input", kReplay },
                { "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + mix, "SDL_DISKAUDIODELAY=22" });
    ASSERT_EQ(k.Wait(120), 0) << k.Output();
    std::vector<uint8_t> bytes = kt::ReadFile(mix);
    ASSERT_GT(bytes.size(), 15u * 44100 * 4) << "less than 15 s of sound";
    long full = 0;
    int peak = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        int v = (int16_t)(bytes[i] | bytes[i + 1] << 8);
        full += v >= 32767 || v <= -32767;
        peak = std::max(peak, abs(v));
    }
    EXPECT_EQ(full, 0) << "samples at full scale";
    EXPECT_GT(peak, 20000) << "the mix is too quiet to tell";
}

// kestal --dev in a window: F1 lays the debug overlay over the picture,
// while an F12 screenshot (as every frame hash and recording) keeps the
// frame alone. F2 stands the game still, so that the picture can be
// compared with the screenshot pixel for pixel.
TEST_F(WindowTest, TheDevOverlayIsShownOverThePictureAndNeverInScreenshots)
{
    const std::string src = work + "/src", tmp = work + "/tmp";
    ASSERT_EQ(kt::Run(std::string(KESTAL_TOOL_BIN) + " new " + kt::Quote(src)).exitCode, 0);
    ASSERT_EQ(kt::Run("mkdir -p " + kt::Quote(tmp)).exitCode, 0);
    Child k;
    std::vector<std::string> env = { "DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", "TMPDIR=" + tmp };
    const char *asan = getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    // Started in its own folder, where its F12 screenshots are kept.
    k.Start({ "/bin/sh", "-c", "cd " + kt::Quote(work) + " && exec " + kt::Quote(kKestal) + " --dev " + kt::Quote(src) +
                                   " --scale 1" },
            env, work + "/kestal.log");
    std::string id = FindWindow(&k);
    ASSERT_FALSE(id.empty()) << k.Output();
    ASSERT_TRUE(WaitForSize(id, 400, 240));
    ASSERT_EQ(X("xdotool windowmove " + id + " 0 0").exitCode, 0);
    Pause(1.0);
    Keys(id, "F2");
    Pause(0.3);
    Keys(id, "F12");
    ASSERT_EQ(kt::ListDir(tmp).size(), 1u) << "one scratch folder";
    std::vector<uint8_t> shot = ShotRgb(WaitForFile(work + "/screenshot-000.png"));
    ASSERT_EQ(shot.size(), 400u * 240 * 3);

    // Paused, the window shows the frame with only the pause line over it.
    std::vector<uint8_t> paused = Capture(id, 400, 240);
    long outsideLabel = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 400; ++x)
            if (y < 36 || y > 50)
                outsideLabel += memcmp(&paused[(y * 400 + x) * 3], &shot[(y * 400 + x) * 3], 3) != 0;
    EXPECT_EQ(outsideLabel, 0) << "pixels away from the pause line that differ from the screenshot";
    EXPECT_NE(paused, shot) << "no pause line";

    Keys(id, "F1");
    Pause(0.3);
    std::vector<uint8_t> overlay = Capture(id, 400, 240);
    long differing = 0, numbers = 0;
    for (int i = 0; i < 400 * 240; ++i) {
        const uint8_t *o = &overlay[i * 3], *s0 = &shot[i * 3];
        differing += memcmp(o, s0, 3) != 0;
        // The numbers line: white text at the top left.
        if (i / 400 >= 2 && i / 400 < 9 && i % 400 < 240 && o[0] == 255 && o[1] == 255 && o[2] == 255 &&
            !(s0[0] == 255 && s0[1] == 255 && s0[2] == 255))
            ++numbers;
    }
    EXPECT_GT(differing, 2000) << "the overlay is not shown";
    EXPECT_GT(numbers, 100) << "no line of numbers";
    Keys(id, "F12");
    EXPECT_EQ(ShotRgb(WaitForFile(work + "/screenshot-001.png")), shot) << "the overlay reached a screenshot";

    Keys(id, "F1 F2 Escape");
    EXPECT_EQ(k.Wait(20), 0) << k.Output();
    EXPECT_TRUE(kt::ListDir(tmp).empty()) << "the scratch folder is left behind";
}

// kestal --dev's level editor, driven as a creator would: Tab opens it on
// the paused act, a drag paints a stroke of tiles, a click places a Gem and
// Ctrl+Z takes it back, Ctrl+S saves; Tab again plays on once the map is
// built. The map holds exactly the stroke, and the reloaded act shows it:
// where the stroke lies the frame is the built act's own foreground (as
// kestal-tool render draws it), where it was sky before.
TEST_F(WindowTest, TheLevelEditorPaintsPlacesUndoesSavesAndTheReloadedActShowsIt)
{
    const std::string src = work + "/src", tmp = work + "/tmp";
    ASSERT_EQ(kt::Run(std::string(KESTAL_TOOL_BIN) + " new " + kt::Quote(src)).exitCode, 0);
    ASSERT_EQ(kt::Run("mkdir -p " + kt::Quote(tmp)).exitCode, 0);
    const std::string map = src + "/stages/Valley/Act1.tmj";
    const std::string before = kt::ReadText(map);
    Child k;
    std::vector<std::string> env = { "DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", "TMPDIR=" + tmp };
    const char *asan = getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    k.Start({ "/bin/sh", "-c", "cd " + kt::Quote(work) + " && exec " + kt::Quote(kKestal) + " --dev " + kt::Quote(src) +
                                   " --scale 1 --trace " + kt::Quote(work + "/trace.txt") },
            env, work + "/kestal.log");
    std::string id = FindWindow(&k);
    ASSERT_FALSE(id.empty()) << k.Output();
    ASSERT_TRUE(WaitForSize(id, 400, 240));
    ASSERT_EQ(X("xdotool windowmove " + id + " 0 0").exitCode, 0);
    Pause(1.0);
    // Paused, the camera stands where the last trace line has it.
    auto camera = [&](int *camx, int *camy) {
        const std::string trace = kt::ReadText(work + "/trace.txt");
        const size_t last = trace.rfind("camx=");
        ASSERT_NE(last, std::string::npos);
        ASSERT_EQ(2, sscanf(trace.c_str() + last, "camx=%d camy=%d", camx, camy));
    };
    Keys(id, "F2");
    Pause(0.3);
    Keys(id, "F12");
    std::vector<uint8_t> shot0 = ShotRgb(WaitForFile(work + "/screenshot-000.png"));
    ASSERT_EQ(shot0.size(), 400u * 240 * 3);
    int camx = 0, camy = 0;
    camera(&camx, &camy);
    ASSERT_TRUE(camx <= 128 && camy <= 80) << "the stroke's cells are off the screen";
    Keys(id, "F2"); // the editor pauses the game itself, and plays on after it

    Keys(id, "Tab");
    Pause(0.3);
    std::vector<uint8_t> editor = Capture(id, 400, 240);
    long statusBlack = 0;
    for (int x = 0; x < 400; ++x) statusBlack += editor[(size_t)x * 3] == 0 && editor[(size_t)x * 3 + 1] == 0;
    EXPECT_GT(statusBlack, 300) << "no status line: the editor is not shown";
    // Its view starts where the camera is, one pixel of the act for one of
    // the window, below the 10-pixel status line.
    const std::string y = std::to_string(10 + 5 * 16 + 8 - camy); // row 5
    auto click = [&](int x, int y) {
        ASSERT_EQ(X("xdotool mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y) +
                    " click 1").exitCode, 0);
        Pause(0.15);
    };
    click(344, 28); // the picker: the eraser, then tile 0
    auto x = [&](int cell) { return std::to_string(cell * 16 + 8 - camx); };
    ASSERT_EQ(X("xdotool mousemove --window " + id + " " + x(8) + " " + y + " mousedown 1 mousemove --window " + id +
                " " + x(10) + " " + y + " mousemove --window " + id + " " + x(12) + " " + y + " mouseup 1").exitCode,
              0); // cells 8 to 12 of row 5, one stroke
    Pause(0.15);
    click(330, 182);                        // the palette: Player, HUD, Gem
    click(260, 60);                         // a Gem at (260, 50)
    Keys(id, "ctrl+z ctrl+s");
    Pause(0.5);
    Keys(id, "Tab");
    ASSERT_TRUE(WaitUntil([&] { return k.Output().find("stage reloaded") != std::string::npos; }, 20)) << k.Output();
    Pause(1.5); // the reloaded stage fades in
    Keys(id, "F2");
    Pause(0.3);
    Keys(id, "F12");
    camera(&camx, &camy);
    std::vector<uint8_t> shot1 = ShotRgb(WaitForFile(work + "/screenshot-001.png"));
    ASSERT_EQ(shot1.size(), 400u * 240 * 3);

    // The map: the old one with the stroke and nothing else.
    nlohmann::ordered_json want = nlohmann::ordered_json::parse(before), got = nlohmann::ordered_json::parse(kt::ReadText(map));
    for (int x = 8; x <= 12; ++x) want["layers"][0]["data"][5 * 128 + x] = 1;
    EXPECT_EQ(want, got);
    EXPECT_EQ(before.size(), kt::ReadText(map).size()) << "each painted 0 became a 1, nothing more";

    // The frame: the built act's own tiles where the stroke is.
    const std::string built = work + "/built";
    ASSERT_EQ(kt::Run(std::string(KESTAL_TOOL_BIN) + " build " + kt::Quote(src) + " " + kt::Quote(built)).exitCode, 0);
    ASSERT_EQ(kt::Run(std::string(KESTAL_TOOL_BIN) + " render " + kt::Quote(built) + " Valley 1 " +
                      kt::Quote(work + "/act.png")).exitCode, 0);
    tool::SourceImage act;
    std::string error;
    ASSERT_TRUE(tool::ReadPng(work + "/act.png", &act, &error)) << error;
    long drawn = 0, same = 0, changed = 0;
    for (int y = 80; y < 96; ++y)
        for (int x = 128; x < 208; ++x) {
            const int sx = x - camx, sy = y - camy;
            ASSERT_TRUE(sx >= 0 && sy >= 0 && sx < 400 && sy < 240) << "the stroke is off the screen";
            const uint8_t *r = &act.rgba[((size_t)y * act.width + x) * 4];
            if (r[0] == 255 && r[1] == 0 && r[2] == 255)
                continue; // the tile's transparent pixels, the render's magenta
            const uint8_t *p = &shot1[((size_t)sy * 400 + sx) * 3], *q = &shot0[((size_t)sy * 400 + sx) * 3];
            ++drawn;
            same += p[0] == r[0] && p[1] == r[1] && p[2] == r[2];
            changed += memcmp(p, q, 3) != 0;
        }
    EXPECT_GT(drawn, 80 * 16 / 2) << "the render has no tiles where the stroke is";
    EXPECT_EQ(same, drawn) << "the reloaded act does not show the painted tiles";
    EXPECT_GT(changed, drawn * 9 / 10) << "the stroke's cells looked the same before";

    Keys(id, "F2 Escape");
    EXPECT_EQ(k.Wait(20), 0) << k.Output();
    EXPECT_TRUE(kt::ListDir(tmp).empty()) << "the scratch folder is left behind";
}

} // namespace
