#pragma once

#include <cstdint>
#include <optional>

#include "effects/TransitionParams.h"
#include "effects/TransitionType.h"
#include "engine/Rect.h"

class DrawingSurface;
class Transition;

// One effect routine: draws its steps onto the back buffer and returns when the effect
// is over. (x, y) is where the area's top-left of the new picture lands; params is never
// null (a caller's null becomes all zeros); dest may be null.
using TransitionEffect = void (Transition::*)(int32_t x, int32_t y, const TransitionParams* params,
                                              const Rect* dest);

// A row of the dispatch table. A null effect is the plain copy.
struct TransitionEntry {
    TransitionType reduced;  // the number level 1 runs instead (itself when unchanged)
    TransitionEffect effect;
};

// The dispatch table, indexed by transition number.
extern const TransitionEntry g_TransitionTable[kTransitionTypeCount];

// What a run of `type` at `level` does: the number whose table row runs, or nothing when
// the run draws nothing at all (shake and flash at level 2). Numbers outside 0..87
// resolve to themselves and run the plain copy.
std::optional<TransitionType> ResolveTransitionType(TransitionType type, int32_t level);

// Puts a new picture on the back buffer with a numbered effect, presenting after every
// step; returns when the effect is over.
class Transition {
public:
    static constexpr int32_t kDefaultStepInterval = 100;

    Transition();
    virtual ~Transition();
    Transition(const Transition&) = delete;
    Transition& operator=(const Transition&) = delete;

    // Creates the work surface through the application context's presenter.
    void Init();
    // image may be null (nothing happens, 0); params may be null; area and dest may be
    // null. 1 when the effect ran, 0 when nothing ran (no image, or a run is under way).
    int32_t Start(DrawingSurface* image, TransitionType type, const TransitionParams* params, const Rect* area,
                  const Rect* dest);
    int32_t Run(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest);
    void StartClock();
    // Between two steps: services the music stream, waits for the step's time and
    // dispatches at most one pending window message.
    void WaitStep();

    // Shared by the effects.
    void PlainCopy(int32_t x, int32_t y, const Rect* dest);
    // The new picture at (x, y), presented, and the work surface's pixels freed.
    void Finish(int32_t x, int32_t y);
    // The allocation-failure box, then the process ends.
    [[noreturn]] void FailAllocation();

    // The effect routines of the dispatch table; each reads `type` for its variant.
    void Dissolve(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest);
    void CrossFade(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest);
    void SingleBlend(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest);
    void BlurFade(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest);
    void SpinFade(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest);
    void MosaicFade(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest);
    void Interlace(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest);
    void RandomTiles(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest);
    void Stripes(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest);
    void CentreSplit(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest);
    void BandedSplit(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest);
    void DiagonalWipe(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest);
    void SoftWipe(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest);
    void ColumnWipe(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest);
    void BandFade(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest);
    void Slide(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest);
    void RuleImage(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest);
    void Shake(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest);
    void Flash(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest);
    void ColourFlash(int32_t x, int32_t y, const TransitionParams* params, const Rect* dest);

    // Helpers of the effects.
    DrawingSurface* Back() const;
    void Show(const Rect* rect);
    // The work surface at the back buffer's size holding the old picture; false when it
    // cannot be had.
    bool SnapshotToWork(int32_t x, int32_t y);
    // A temporary surface at the back buffer's size holding back's `from` at (x, y); null
    // when it cannot be had. Given back with ReleaseTemporary.
    DrawingSurface* SnapshotToTemporary(int32_t x, int32_t y, const Rect* from);
    // A surface the size of the back buffer: blank, or as it comes when the caller
    // overwrites it whole before reading it.
    DrawingSurface* CreateTemporary(bool overwritten = false);
    void ReleaseTemporary(DrawingSurface* surface);

    // The music service WaitStep calls; null is the application context's. For tests.
    void SetSoundTick(void (*tick)()) { soundTick = tick; }
    int32_t IsRunning() const { return running; }

    DrawingSurface* image = nullptr;
    DrawingSurface* work = nullptr;
    Rect area{0, 0, 800, 600};
    TransitionType type = 0;
    uint32_t nextStepTime = 0;
    int32_t stepInterval = kDefaultStepInterval;

private:
    void (*soundTick)() = nullptr;
    int32_t running = 0;
};

extern Transition g_Transition;
