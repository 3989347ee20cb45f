/*
 * Runs hand-built programs against a real Scenario, SaveData and presenter, while the calls around
 * them go to a fake that logs them. StageFixture wires these together: SetUpStage makes the
 * window, presenter and back buffer and then the scenario, RunAll loads and steps a program, and
 * TearDownStage takes things down again. StageServices supplies the presenter, the images and the
 * lookup results that the scenario asks for. Afterwards a test can check the shared log, the
 * current save record or the pixels, which PixelAt and AllPixels read in either format.
 */
#pragma once
// A recording fake of the stage's and the media commands' collaborators, with images
// made from painters instead of files, a manual clock, and a fixture that runs small
// programs on a scenario with a stage in either pixel family.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "ScriptTestSupport.h"
#include "engine/DrawingSurface.h"
#include "engine/Presenter16.h"
#include "engine/Presenter32.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"
#include "script/SaveData.h"
#include "script/Scenario.h"

using Painter = std::function<void(DrawingSurface*)>;

class StageServices : public RecordingServices {
public:
    Presenter* presenter = nullptr;
    DrawingSurface* back = nullptr;
    int mode = 1;
    // Keyed by the exact name passed to LoadImage; the value holds width and height, then the
    // painter.
    std::map<std::string, std::pair<std::pair<int, int>, Painter>> images;
    std::map<std::string, int32_t> blinkY;
    std::map<std::string, int> cgIndex;
    int32_t frameStyle = 0, blink = 0, mouth = 0;
    int32_t sceneStart[100] = {};
    char sceneBg[100][20] = {};
    uint8_t sceneBgm[100] = {};
    int pollTrueAfter = -1;  // MoviePoll answers 1 from this call on (-1: never)
    int polls = 0;
    bool logLoads = false;

    // An image w x h painted by p (null: black).
    void Image(const std::string& name, int w, int h, Painter p = nullptr) { images[name] = {{w, h}, p}; }

    // Starts from the base settings and adds the stage's fields. The pointers lead into this
    // object, so it must outlive every ScenarioSettings it returns, and a change to a field such
    // as blink is seen through them at once.
    ScenarioSettings Settings() override
    {
        ScenarioSettings s = RecordingServices::Settings();
        s.frameStyle = &frameStyle;
        s.sceneStartPositions = sceneStart;
        s.sceneBackgrounds = sceneBg;
        s.sceneBgmTracks = sceneBgm;
        s.blinkSwitch = &blink;
        s.mouthSwitch = &mouth;
        return s;
    }
    Presenter* StagePresenter() override { return presenter; }
    DrawingSurface* BackBuffer() override { return back; }
    void PresentRect(const Rect& r) override
    {
        Add("PresentRect " + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
            "," + std::to_string(r.bottom));
    }
    void PresentAll() override { Add("PresentAll"); }
    int LoadImage(Surface* s, const char* name) override
    {
        // Logged before the lookup, so a load that fails is recorded as well.
        if (logLoads) Add(std::string("LoadImage ") + name);
        auto it = images.find(name);
        auto* d = dynamic_cast<DrawingSurface*>(s);
        // An unknown name, a null surface or one that is not a DrawingSurface counts as a failed
        // load, and the surface is left untouched.
        if (it == images.end() || !d) return 0;
        if (d->Create(it->second.first.first, it->second.first.second) != 0) return 0;
        // The whole surface is cleared first, so pixels the painter doesn't touch are 0 and not
        // leftovers from an earlier image.
        d->FillRect(0, nullptr);
        if (it->second.second) it->second.second(d);
        return 1;
    }
    int ScreenGetMode() override { return mode; }
    // Any surface other than the back buffer is reported as "stage", without checking which one it
    // is.
    const char* Which(DrawingSurface* s) const { return s == back ? "back" : s ? "stage" : "null"; }
    void TransitionStart(DrawingSurface* image, int type, const TransitionParams& p) override
    {
        // Only the first value is logged, and the name with its space only when there is one: type
        // 3 with value 500 and no name gives "Transition 3 500".
        Add("Transition " + std::to_string(type) + " " + std::to_string(p.value[0]) + (p.name[0] ? " " : "") + p.name);
    }
    void SleepMs(uint32_t ms) override
    {
        Add("Sleep " + std::to_string(ms));
        // Sleeping moves the manual clock instead of waiting, so code that sleeps until a given
        // NowMs gets there without real time passing.
        now += ms;
    }
    void OverlayStopFullAnime() override { Add("StopFullAnime"); }
    void OverlayStopMepachi(int l) override { Add("StopMepachi " + std::to_string(l)); }
    void OverlayStartMepachi(int l, const char* n, Surface*, int x) override
    {
        Add("StartMepachi " + std::to_string(l) + " " + n + " " + std::to_string(x));
    }
    void OverlayResetKuti() override { Add("ResetKuti"); }
    void OverlaySaveVolumeArea(DrawingSurface* s) override { Add(std::string("SaveVolumeArea ") + Which(s)); }
    void OverlaySaveNoticeArea(DrawingSurface* s) override { Add(std::string("SaveNoticeArea ") + Which(s)); }
    void OverlaySetMepachiTime(int a, int b, int c) override
    {
        Add("SetMepachiTime " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    }
    void EnvEffectStart(int t) override { Add("EnvStart " + std::to_string(t)); }
    void EnvEffectStop() override { Add("EnvStop"); }
    void EnvEffectStopSpawning() override { Add("EnvStopSpawning"); }
    void EnvEffectLoadAlpha(const char* n) override { Add(std::string("EnvLoadAlpha ") + n); }
    int FindCgNameIndex(const char* n) override
    {
        auto it = cgIndex.find(n);
        return it == cgIndex.end() ? -1 : it->second;
    }
    int FindMepachiSourceY(const char* n, int32_t* y) override
    {
        auto it = blinkY.find(n);
        // On a miss *y is not written, so the caller must look at the result before using it.
        if (it == blinkY.end()) return 0;
        *y = it->second;
        return 1;
    }
    void StartFullAnimeGroup(const char* bg, Surface*) override { Add(std::string("StartFullAnimeGroup ") + bg); }
    void StartKutiGroup(const char* s) override { Add(std::string("StartKutiGroup ") + s); }
    void MessageCaptureBackground(DrawingSurface* s) override
    {
        Add(std::string("CaptureBackground ") + Which(s));
    }
    void MessageSetFrameStyle(int s) override { Add("SetFrameStyle " + std::to_string(s)); }
    void MessagePushLine(const char* v, const char* s, const char* t, std::string* out) override
    {
        Add(std::string("PushLine ") + (v ? v : "(null)") + "|" + (s ? s : "(null)") + "|" + t +
            (out ? "|out" : ""));
        // The angle brackets mark the text as having come back through out: "abc" returns as
        // "<abc>". With a null s, *out keeps its old value.
        if (out && s) *out = std::string("<") + s + ">";
    }
    void MessageRenderEntry(int e) override { Add("RenderEntry " + std::to_string(e)); }
    void MessageRestartText(int e) override { Add("RestartText " + std::to_string(e)); }
    void MessageSetFontSize(int s) override { Add("SetFontSize " + std::to_string(s)); }
    void MessageApplyFont() override { Add("ApplyFont"); }
    void MessageSetFaceName(const char* n) override { Add(std::string("SetFaceName ") + n); }
    void MessageAddFace(const char* n) override { Add(std::string("AddFace ") + n); }
    void InputDisableHitRects() override { Add("DisableHitRects"); }
    void InputSetHitRect(int i, int x, int y, int w, int h) override
    {
        Add("SetHitRect " + std::to_string(i) + " " + std::to_string(x) + "," + std::to_string(y) + "," +
            std::to_string(w) + "," + std::to_string(h));
    }
    void PlayVoice(const char* n, int loop) override { Add(std::string("PlayVoice ") + n + " " + std::to_string(loop)); }
    void PlayVoiceIfAllowed(const char* n, const char* s, int loop) override
    {
        Add(std::string("PlayVoiceIfAllowed ") + n + " " + s + " " + std::to_string(loop));
    }
    void StopVoice() override { Add("StopVoice"); }
    int PlayMovie(const char* n, const int32_t r[4], int slot) override
    {
        Add(std::string("PlayMovie ") + n + " " + std::to_string(r[0]) + "," + std::to_string(r[1]) + "," +
            std::to_string(r[2]) + "," + std::to_string(r[3]) + " " + std::to_string(slot));
        return 1;
    }
    // Calls are counted from zero: with pollTrueAfter at 2 the first two calls answer 0 and the
    // third and later ones 1. While it is negative the && stops early and polls doesn't advance,
    // so setting it later starts the count from where polls stands.
    int MoviePoll() override { return pollTrueAfter >= 0 && polls++ >= pollTrueAfter ? 1 : 0; }
    void SetMovieRate(int slot, int v) override { Add("SetMovieRate " + std::to_string(slot) + " " + std::to_string(v)); }
    void ToggleMoviePause(int slot) override { Add("ToggleMoviePause " + std::to_string(slot)); }
    void StopAllMovies(int n) override { Add("StopAllMovies " + std::to_string(n)); }
    void ReleaseMovieAndForget() override { Add("ReleaseMovieAndForget"); }
    void StartWaitTimer(int ms) override { Add("StartWaitTimer " + std::to_string(ms)); }
    void SetWaitActive(int on) override { Add("SetWaitActive " + std::to_string(on)); }
    void SetPendingFrequency(int f) override { Add("SetPendingFrequency " + std::to_string(f)); }
    // Without a presenter this answers 24.
    int DisplayDepth() override { return presenter && presenter->GetFormat() == kPixelFormatRgb555 ? 16 : 24; }
    void SetAntiAlias(int on) override { Add("SetAntiAlias " + std::to_string(on)); }
};

// Native pixel of a surface of either family.
inline uint32_t PixelAt(DrawingSurface* s, int x, int y)
{
    // The pixels may be read only between LockPixels and UnlockPixels. The position is not
    // checked, so x and y must lie inside the surface.
    auto* p = static_cast<uint8_t*>(s->LockPixels());
    uint32_t v = 0;
    if (s->GetFormat() == kPixelFormatRgb555) {
        // The pointer is cast before indexing, so the pitch is counted in pixels and not in bytes.
        // With a pitch of 800, pixel (3, 2) is element 1603.
        v = reinterpret_cast<uint16_t*>(p)[size_t(y) * s->GetPitch() + x];
    } else {
        v = reinterpret_cast<uint32_t*>(p)[size_t(y) * s->GetPitch() + x];
    }
    s->UnlockPixels();
    return v;
}

// Returns the pixels row by row without the padding a pitch may add, so pixel (x, y) is element y
// * width + x, and surfaces of equal size and format compare directly even if their pitches
// differ.
inline std::vector<uint32_t> AllPixels(DrawingSurface* s)
{
    std::vector<uint32_t> out;
    auto* p = static_cast<uint8_t*>(s->LockPixels());
    for (int y = 0; y < s->GetHeight(); ++y)
        for (int x = 0; x < s->GetWidth(); ++x)
            out.push_back(s->GetFormat() == kPixelFormatRgb555
                              ? reinterpret_cast<uint16_t*>(p)[size_t(y) * s->GetPitch() + x]
                              : reinterpret_cast<uint32_t*>(p)[size_t(y) * s->GetPitch() + x]);
    s->UnlockPixels();
    return out;
}

// The colour goes to FillRect unconverted, so it must already be in the surface's own format.
inline void Fill(DrawingSurface* s, uint32_t colour, int l, int t, int r, int b)
{
    Rect rc{l, t, r, b};
    s->FillRect(colour, &rc);
}

// A scenario with its save store and a stage made by a 32-bit (bits 24) or 16-bit
// presenter on a headless window.
class StageFixture {
public:
    // The ASSERT checks return from this function only, not from the test that called it; after a
    // failure the remaining members stay unset. Callers that go on regardless need to check for a
    // fatal failure first.
    void SetUpStage(int bits)
    {
        platform::UseBackend(platform::BackendKind::Headless);
        // Clears what an earlier test left in the headless backend before the new window is made.
        platform::headless::Reset();
        window = platform::CreateMainWindow("stage test", &StageFixture::Proc);
        // Every value except 16 takes the 32-bit presenter, yet bitsPerPixel below still gets the
        // number as given.
        if (bits == 16)
            presenter = std::make_unique<Presenter16>();
        else
            presenter = std::make_unique<Presenter32>();
        PresenterDesc desc;
        desc.width = 800;
        desc.height = 600;
        desc.bitsPerPixel = bits;
        desc.window = window;
        ASSERT_EQ(presenter->Init(&desc), 0);
        svc.presenter = presenter.get();
        svc.back = presenter->CreateDrawingSurface(kSurfaceKindMemory);
        ASSERT_EQ(svc.back->Create(800, 600), 0);
        NewScenario();
    }
    // Can be called again within a test for a fresh scenario and save store. The services,
    // presenter and window stay, so the log and flags gathered so far carry over.
    void NewScenario()
    {
        sc = std::make_unique<Scenario>();
        save = std::make_unique<SaveData>();
        // Scenario and save store hold each other and the services, and all of these links are
        // made before CreateStage, which may already call on them.
        sc->SetServices(&svc);
        sc->SetSaveData(save.get());
        save->SetServices(&svc);
        save->SetScenario(sc.get());
        ASSERT_EQ(sc->CreateStage(presenter.get()), 1);
    }
    void TearDownStage()
    {
        // The scenario goes before the presenter its stage was made with, and the presenter before
        // the window it was set up on. The window test covers a setup that stopped before creating
        // one.
        sc.reset();
        presenter.reset();
        if (window) platform::DestroyWindow(window);
        platform::headless::Reset();
    }
    // Loads the program and runs it to its end (every yield is stepped over).
    void RunAll(ProgramBuilder& b, int mode = 0)
    {
        img = b.Build();
        // The buffer must have the image's size before the copy, since memcpy checks no bounds.
        sc->program.SetBufferSize(int32_t(img.size()));
        std::memcpy(sc->program.GetBuffer(), img.data(), img.size());
        ASSERT_EQ(sc->LoadTables(), 1);
        // The code begins right after the 12-byte header, the same 12 that ProgramBuilder adds to
        // its offsets.
        sc->Seek(12);
        // A result of 1 from Step ends the run and any other result just leads to the next step.
        // The limit of 10000 steps keeps a program that loops forever from hanging the test.
        for (int i = 0; i < 10000 && sc->Step(mode) != 1; ++i) {
        }
    }
    SaveRecord& rec() { return save->Current(); }
    // The record is looked up anew on each call; the byte view suits comparing or searching it by
    // offset.
    const uint8_t* recBytes() { return reinterpret_cast<const uint8_t*>(&save->Current()); }

    static platform::LResult Proc(platform::WindowHandle w, uint32_t m, platform::WParam wp, platform::LParam lp)
    {
        return platform::DefWindowProc(w, m, wp, lp);
    }

    // Declared first and so destroyed last: the scenario and the save store hold pointers to it
    // and must not outlive it.
    StageServices svc;
    platform::WindowHandle window = 0;
    std::unique_ptr<Presenter> presenter;
    std::unique_ptr<Scenario> sc;
    std::unique_ptr<SaveData> save;
    std::vector<uint8_t> img;
};
