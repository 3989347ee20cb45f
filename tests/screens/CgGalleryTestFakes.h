#pragma once
// The gallery calls recorded into the screen test's log, with tables the test fills.
#include <string>
#include <vector>

#include "ScreenFakes.h"
#include "screens/CgGalleryScreen.h"

struct FakeGalleryCalls : GalleryCalls {
    explicit FakeGalleryCalls(RecordingCalls& c) : calls(c) {}
    int32_t CgCount() override { return cgCount; }
    std::string CgName(int32_t n) override { return "cg" + std::to_string(n); }
    int32_t SceneCount() override { return sceneCount; }
    std::string SceneCaption(int32_t s, int32_t which) override {
        const auto& t = which == 0 ? captionA : captionB;
        return size_t(s) < t.size() ? t[size_t(s)] : std::string();
    }
    void StartFullAnimeGroup(const char* name, DrawingSurface*) override { calls.Log(std::string("anime ") + name); }
    void StopFullAnime() override { calls.Log("stop anime"); }
    void DrawFullAnime() override { calls.Log("draw anime"); }
    void ResetEnvEffect() override { calls.Log("env reset"); }
    int32_t IsEnvEffectActive() override { return envActive; }
    void UpdateEnvEffect() override { calls.Log("env update"); }
    void DrawEnvEffect() override { calls.Log("env draw"); }
    void SetResumePosition(uint32_t p) override { calls.Log("resume " + std::to_string(p)); }
    void ClearStageBackground() override { calls.Log("clear background"); }
    void Seek(uint32_t p) override { calls.Log("seek " + std::to_string(p)); }
    void LoadBackground(const char* name) override { calls.Log(std::string("background ") + name); }

    RecordingCalls& calls;
    int32_t cgCount = 0, sceneCount = 0, envActive = 0;
    std::vector<std::string> captionA, captionB;
};

// Digit d's mask is white on row d + 1 only (normal) or row d + 15 (lit), so the
// drawn digit can be read back from which row took the colour.
inline void PaintDigitMasks(DrawingSurface* s) {
    for (int32_t d = 0; d < 10; ++d) {
        const Rect normal{400 + 20 * d, 601 + d, 420 + 20 * d, 602 + d};
        const Rect lit{200 + 20 * d, 615 + d, 220 + 20 * d, 616 + d};
        s->FillRect(0x00FFFFFF, &normal);
        s->FillRect(0x00FFFFFF, &lit);
    }
}

// The digit drawn in the 20x31 box at (x, y): -1 when none, -3 when the rows mix. The
// box's first row is black in every mask, so it gives the colour beneath.
inline int32_t ReadDigit(DrawingSurface* s, int32_t x, int32_t y, bool lit) {
    const uint32_t* p = static_cast<const uint32_t*>(s->LockPixels());
    auto at = [&](int32_t row) { return p[size_t(row) * size_t(s->GetPitch()) + size_t(x + 10)] & 0xFFFFFF; };
    const uint32_t background = at(y);
    int32_t found = -1;
    for (int32_t d = 0; d < 10; ++d)
        if (at(y + (lit ? 15 : 1) + d) != background)
            found = found == -1 ? d : -3;
    s->UnlockPixels();
    return found;
}
