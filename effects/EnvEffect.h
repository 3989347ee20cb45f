#pragma once

#include <cstdint>

class DrawingSurface;
class Presenter;

// 0 none; 1, 2, 8 to 11, 20 line effects; 3 to 5 snow; 6, 7, 21 petals; the rest do
// nothing. -1 passed to Start only refreshes the snapshot.
using EnvEffectType = int32_t;

struct EnvFlake {
    float x = 0, y = 0, dx = 0, dy = 0;
    int32_t big = 0;
    int32_t alive = 0;
};

struct EnvPetal {
    float x = 0, y = 0, dx = 0, dy = 0;
    int32_t frame = 0;
    int32_t small = 0;
    int32_t alive = 0;
};

enum class EnvKind : int32_t { None, Lines, Snow, Petals };

// What each type does: its family, how many particle slots it uses and its period
// (0: the period time is left alone).
struct EnvTypeInfo {
    EnvKind kind;
    int32_t particles;
    uint32_t periodMs;
};

// Weather drawn over a snapshot of the screen: streaks of rain, falling snow and rose
// petals. The script starts and stops it; only the gallery's viewer updates and draws it.
class EnvEffect {
public:
    static constexpr int32_t kMaxParticles = 256;
    static constexpr int32_t kTypeCount = 22;  // types 0..21 have a row in the table
    static constexpr int32_t kPetalFrames = 14;
    static constexpr uint32_t kFrameTimerId = 0;
    static constexpr uint32_t kRunningTimerMs = 10;
    static constexpr uint32_t kIdleTimerMs = 25;

    EnvEffect();
    virtual ~EnvEffect();
    EnvEffect(const EnvEffect&) = delete;
    EnvEffect& operator=(const EnvEffect&) = delete;

    void Init();
    void Release();
    void Start(EnvEffectType newType);
    void Stop();
    void Reset();
    void StopSpawning();
    void LoadAlpha(const char* name);
    void Update();
    void Draw();

    // The row of a type; types outside the table behave as the types that do nothing.
    static EnvTypeInfo Info(EnvEffectType t);

    EnvEffectType type = 0;
    DrawingSurface* snapshot = nullptr;
    DrawingSurface* windowSaveUnder = nullptr;
    DrawingSurface* snowImage = nullptr;
    DrawingSurface* roseLarge = nullptr;
    DrawingSurface* roseSmall = nullptr;
    DrawingSurface* alphaImage = nullptr;
    uint32_t nextPeriod = 0;
    EnvFlake flakes[kMaxParticles];
    EnvPetal petals[kMaxParticles];
    int32_t stopping = 0;
    // 1 once Update has drawn over the snapshot since it was taken: only then is it the
    // picture under the effect, which a stop may put back.
    int32_t snapshotKept = 0;

private:
    void ClearParticles();
    void UpdateLines(DrawingSurface* back);
    void UpdateSnow(int32_t count);
    void UpdatePetals(int32_t count);
    // A one-pixel-wide line: its outline in colour, then the snapshot blended over it.
    void Line(DrawingSurface* back, int32_t x, int32_t y, int32_t length, uint32_t colour, uint32_t alpha);
    int32_t DrawFlakes(DrawingSurface* back, int32_t count);
    int32_t DrawPetals(DrawingSurface* back, int32_t count);
    DrawingSurface* MakeSurface(int32_t width, int32_t height);
    DrawingSurface* LoadSheet(const char* name);
    void Give(DrawingSurface*& surface);

    Presenter* owner = nullptr;  // the presenter the surfaces came from
};

extern EnvEffect g_EnvEffect;
