// The demo game as a user meets it: start to the first presented frame and peak memory
// of headless runs of the program itself, and the idle game frame (button panel,
// overlay and present, nothing left to type) in this process with the game's own
// objects on the demo's archives.
//
// The game folder is <build>/demo/game (target demo_game), found beside this program's
// <build>/bench/ folder, or named by VELM_DEMO_GAME. Every benchmark works on a copy of
// it, as the program writes its files into its folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/AppContext.h"
#include "app/FrameCalls.h"
#include "app/SystemData.h"
#include "app/WinMain.h"
#include "message/MessageWindow.h"
#include "message/SelectWindow.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/ProcessStats.h"
#include "platform/Random.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"
#include "screens/GameScreen.h"
#include "DemoGame.h"

namespace {

namespace fs = std::filesystem;
using bench::FreshGame;
using bench::HeadlessRun;
using bench::ReadAll;

// ---------------------------------------------------------------- start to first frame

// Wall time from starting the program to its first presented frame, read from the
// headless log as the program writes it. The input script is empty, so the first wait
// afterwards closes the window and the program ends through its own shutdown (exit_ms).
// Mode 0 plays the compiled story; mode 3 compiles it first, as the README's command does.
void BM_DemoStartToFirstPresent(benchmark::State& state) {
    const std::string mode = std::to_string(state.range(0));
    std::string error;
    const fs::path game = FreshGame("start_" + mode, &error);
    if (game.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    platform::MeasuredRunSpec spec = HeadlessRun(game, mode, "", "input.txt");
    spec.lineFileVariable = "VELM_HEADLESS_LOG";
    // The first whole picture: in mode 3 the compiler presents its progress line first.
    spec.mark = " rect=0,0,800,600 ";
    // The first run writes the settings file every later run reads, and warms the caches.
    platform::RunMeasured(spec);
    double exitMs = 0;
    int64_t peak = 0;
    for (auto _ : state) {
        const platform::MeasuredRun run = platform::RunMeasured(spec);
        if (run.exitCode != 0 || run.markMs < 0) {
            state.SkipWithError(run.started ? "the program ended without a present" : "the program did not start");
            return;
        }
        state.SetIterationTime(run.markMs / 1000.0);
        exitMs += run.wallMs;
        peak = std::max(peak, run.peakResidentKb);
    }
    state.counters["exit_ms"] = benchmark::Counter(exitMs, benchmark::Counter::kAvgIterations);
    state.counters["peak_kB"] = double(peak);
}
BENCHMARK(BM_DemoStartToFirstPresent)->ArgName("mode")->Arg(0)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- peak memory of a play

// The presents of a headless log: virtual time and frame hash.
std::vector<std::pair<uint64_t, std::string>> Presents(const std::string& log) {
    std::vector<std::pair<uint64_t, std::string>> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("hash=");
        if (line.rfind("t=", 0) == 0 && line.find(" present ") != std::string::npos && at != std::string::npos)
            out.emplace_back(std::stoull(line.substr(2)), line.substr(at + 5));
    }
    return out;
}

// Past the logo, the title's new game; then clicks every 0.4 s (one of them takes the
// choice) from 3.5 s until `until`.
constexpr uint64_t kNewGameAt = 3200;
std::string ClickScript(uint64_t until) {
    std::string s = "3000 press DOWN\n" + std::to_string(kNewGameAt) + " press RETURN\n";
    for (uint64_t t = 3500; t < until; t += 400) s += std::to_string(t) + " click left 400 300\n";
    return s;
}

// Peak resident memory of the program playing the demo from its start through the whole
// story back to the title, where it is closed. A first run clicks on for up to two
// minutes and shows when the title comes back; the measured runs click until then and
// close the window there (their last event is a move at that time, after which the
// empty script closes the window).
void BM_DemoPlayPeakMemory(benchmark::State& state) {
    std::string error;
    const fs::path game = FreshGame("play", &error);
    if (game.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    platform::MeasuredRunSpec title = HeadlessRun(game, "0", "3000 move 1 1\n+1000 move 2 2\n", "title.txt");
    title.environment.push_back("VELM_HEADLESS_LOG=title.log");
    platform::RunMeasured(title);
    const auto titleFrames = Presents(ReadAll(game / "title.log"));
    if (titleFrames.empty()) {
        state.SkipWithError("the title run presented nothing");
        return;
    }
    const std::string titleHash = titleFrames.back().second;
    // The first plain title frame after the new game.
    auto titleBack = [&](const std::string& log) -> uint64_t {
        for (const auto& [t, hash] : Presents(log))
            if (t > kNewGameAt && hash == titleHash) return t;
        return 0;
    };

    platform::MeasuredRunSpec probe = HeadlessRun(game, "0", ClickScript(120000), "probe.txt");
    probe.environment.push_back("VELM_HEADLESS_LOG=probe.log");
    platform::RunMeasured(probe);
    const uint64_t back = titleBack(ReadAll(game / "probe.log"));
    if (back == 0) {
        state.SkipWithError("the story did not come back to the title within two minutes of clicks");
        return;
    }

    const std::string script = ClickScript(back) + std::to_string(back) + " move 1 1\n";
    platform::MeasuredRunSpec spec = HeadlessRun(game, "0", script, "play.txt");
    spec.environment.push_back("VELM_HEADLESS_LOG=play.log");
    int64_t peak = 0;
    size_t presents = 0;
    for (auto _ : state) {
        const platform::MeasuredRun run = platform::RunMeasured(spec);
        const std::string log = ReadAll(game / "play.log");
        const auto frames = Presents(log);
        if (run.exitCode != 0 || titleBack(log) != back || frames.back().first > back + 1000) {
            state.SkipWithError("the scripted play did not end on the title");
            return;
        }
        state.SetIterationTime(run.wallMs / 1000.0);
        peak = std::max(peak, run.peakResidentKb);
        presents = frames.size();
    }
    state.counters["peak_kB"] = double(peak);
    state.counters["presents"] = double(presents);
    state.counters["story_s"] = double(back) / 1000.0;
}
BENCHMARK(BM_DemoPlayPeakMemory)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the idle game frame

// The program's start-up, as WinMain makes it, in this process on the headless backend.
// The program's globals are made for one run (a second start-up would find the first
// one's released surfaces), so the game starts once per process and is kept to its end.
struct InProcessGame {
    explicit InProcessGame(const fs::path& folder) : calls(ProgramCalls()) {
        const fs::path previousFolder = fs::current_path();
        fs::current_path(folder);
        platform::UseBackend(platform::BackendKind::Headless);
        const bool sixteen = platform::DesktopBitsPerPixel() <= 16;  // VELM_FORCE_16BPP
        platform::headless::Reset();
        platform::SetForce16BitDesktop(sixteen);
        platform::SetProgramFolderForTest(folder.string() + "/");
        SetFrameCalls(nullptr);
        started = Start();
        platform::SetProgramFolderForTest("");
        std::error_code ec;
        fs::current_path(previousFolder, ec);
    }

    bool Start() {
        platform::SRand(platform::TimeGetTime());
        if (calls.InitApp(nullptr, nullptr, "0", platform::SW_SHOWNORMAL) == 0) return false;
        window = platform::CreateMainWindow(calls.Caption(), WndProc);
        if (window == 0) return false;
        g_MainWindow = window;
        SetDisplayWindow(window);
        platform::ShowWindow(window, platform::SW_SHOWNORMAL);
        platform::UpdateWindow(window);
        platform::SetFocus(window);
        if (calls.InitDisplay(window, platform::kClientWidth, platform::kClientHeight) == 0) return false;
        calls.InitSound();
        calls.ReadSaveFile();
        calls.LoadSettings();
        calls.CentreWindow();
        if (calls.LoadDefines("tovu_define", 0) != 1 || calls.LoadScenario("tovu_sce", 0) != 1) return false;
        calls.InitOverlay();
        calls.InitEnvEffect();
        calls.InitMessageWindow();
        calls.InitTransition();
        calls.SetFrameStyle(calls.Settings().frameStyle);
        calls.CentreWindow();
        platform::SetTimer(window, kFrameTimerId, kFrameTimerPeriod);
        return true;
    }

    // One turn of the frame loop: a message (waiting for one), then the current screen.
    void Turn() {
        platform::Message msg{};
        if (platform::GetMessage(&msg) >= 0) {
            platform::TranslateMessage(&msg);
            platform::DispatchMessage(&msg);
        }
        calls.RunScreen();
        platform::Message more{};
        if (platform::PeekMessage(&more, platform::PM_REMOVE)) {
            platform::TranslateMessage(&more);
            platform::DispatchMessage(&more);
        }
        if (platform::headless::Log().size() > 4096) platform::headless::ClearLog();
    }

    // The game screen with its message typed out, no choice, no wait and no box.
    bool Idle() {
        auto* game = dynamic_cast<GameScreen*>(g_AppContext.GetScreen(kScreenGame));
        return game && calls.CurrentScreen() == kScreenGame && game->state == GameScreen::kStatePlay &&
               game->mode == kModeNormal && !g_MessageWindow.Glyphs().empty() && g_MessageWindow.Cursor() < 0 &&
               !g_SelectWindow.open && !g_AppContext.IsWaitTimerRunning();
    }

    FrameCalls& calls;
    platform::WindowHandle window = 0;
    bool started = false;
};

// The game of this process at its first line; null with the reason in *error.
InProcessGame* GameAtFirstLine(std::string* error) {
    static InProcessGame* game = nullptr;
    static std::string failure;
    if (!game && failure.empty()) {
        const fs::path folder = FreshGame("idle", &failure);
        if (folder.empty()) {
            *error = failure;
            return nullptr;
        }
        game = new InProcessGame(folder);
        if (game->started) {
            // Past the logo, the title's new game; the first line is then typed out.
            std::string scriptError;
            platform::headless::SetLogTimerDispatch(false);
            platform::headless::SetCloseWhenExhausted(false);
            platform::headless::LoadScript("3000 press DOWN\n+200 press RETURN\n+8000 move 1 1\n", &scriptError);
            while (platform::headless::Elapsed() < 11300) game->Turn();
        }
        if (!game->started)
            failure = "the game did not start";
        else if (!game->Idle())
            failure = "the game did not reach its first line";
    }
    if (!failure.empty()) {
        *error = failure;
        return nullptr;
    }
    return game;
}

// The frame's own work with time standing still (no timer, mixer or movie runs): the
// game screen's input step, the button panel, the overlay and the present. The drawing
// family is the desktop's: VELM_FORCE_16BPP=1 runs the 16-bit one.
void BM_GameIdleFrame(benchmark::State& state) {
    std::string error;
    InProcessGame* game = GameAtFirstLine(&error);
    if (!game) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.SetLabel("bpp:" + std::to_string(g_AppContext.colourDepth));
    platform::headless::SetPollStep(0);
    const uint32_t before = platform::headless::PresentCount();
    for (auto _ : state) {
        game->calls.RunScreen();
        if (platform::headless::Log().size() > 4096) platform::headless::ClearLog();
    }
    platform::headless::SetPollStep(1);
    if (!game->Idle() || platform::headless::PresentCount() - before < state.iterations())
        state.SkipWithError("the idle frame changed the game's state or did not present");
}
BENCHMARK(BM_GameIdleFrame)->Unit(benchmark::kMicrosecond);

} // namespace
