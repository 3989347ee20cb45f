/*
 * Animates weather on the back buffer. Streaks are drawn at random places by Update itself and not
 * remembered; snow and petals live in fixed slots that Update moves and revives and Draw paints.
 * Init needs a presenter and makes the surfaces, then Start copies the back buffer to the snapshot
 * and sets the type that the other methods branch on. The snapshot is what streaks are blended
 * with, what masks bring back and what Stop may restore. After StopSpawning, Draw ends the effect
 * once it finds no live particle.
 */
#include "effects/EnvEffect.h"

#include "app/AppContext.h"
#include "engine/DrawingSurface.h"
#include "engine/Presenter.h"
#include "message/MessageWindow.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/Window.h"

namespace {

constexpr EnvTypeInfo kNothing{EnvKind::None, 0, 0};
constexpr EnvTypeInfo kLines{EnvKind::Lines, 0, 10};

// Indexed by type, so a row's position is its number. The particle counts bound loops over flakes
// and petals and must not exceed kMaxParticles.
constexpr EnvTypeInfo kTypeTable[EnvEffect::kTypeCount] = {
    kNothing,                          // 0
    kLines, kLines,                    // 1, 2
    {EnvKind::Snow, 64, 20},           // 3
    {EnvKind::Snow, 64, 20},           // 4
    {EnvKind::Snow, 256, 20},          // 5
    {EnvKind::Petals, 64, 16},         // 6
    {EnvKind::Petals, 256, 16},        // 7
    kLines, kLines, kLines, kLines,    // 8 to 11
    kNothing, kNothing, kNothing, kNothing, kNothing, kNothing, kNothing, kNothing,  // 12 to 19
    kLines,                            // 20
    {EnvKind::Petals, 64, 16},         // 21
};

constexpr uint32_t kPaleStreak = 0xFFBB9999;
constexpr uint32_t kGreyStreak = 0xFF999999;
constexpr int32_t kScreenWidth = 800;
constexpr int32_t kScreenHeight = 600;

// "a is later than b" on a clock that wraps every 49.7 days.
bool After(uint32_t a, uint32_t b) { return int32_t(a - b) > 0; }

int32_t R() { return platform::Rand(); }

// The runtime's (rand() op n) * 0.1 is a double product stored in a float.
float Tenths(int32_t n) { return float(n * 0.1); }

// The remainder of a negative number is negative in C++, so 14 is added and the sum reduced again:
// -1 gives 13, and 15 gives 1.
int32_t FrameIndex(int32_t f) { return ((f % EnvEffect::kPetalFrames) + EnvEffect::kPetalFrames) % EnvEffect::kPetalFrames; }

// Toward zero, as a cast would; far-off values are held where the cast is defined.
int32_t Truncate(float v) {
    // Written as a negated test so that NaN, which fails every comparison, also ends here instead
    // of reaching the cast.
    if (!(v > -1.0e6f)) return -1000000;
    if (v > 1.0e6f) return 1000000;
    return int32_t(v);
}

// Init creates alphaImage without giving it a size, so a pointer test alone would not show that a
// mask has been loaded.
bool Usable(const DrawingSurface* s) { return s && s->GetWidth() > 0 && s->GetHeight() > 0; }

}  // namespace

EnvTypeInfo EnvEffect::Info(EnvEffectType t) {
    return t >= 0 && t < kTypeCount ? kTypeTable[t] : kNothing;
}

EnvEffect::EnvEffect() = default;

EnvEffect::~EnvEffect() { Release(); }

// Returns a surface filled with 0, or null without an owner, with an empty size or when Create
// fails. A failed surface goes back to the owner first.
DrawingSurface* EnvEffect::MakeSurface(int32_t width, int32_t height) {
    DrawingSurface* s = owner ? owner->CreateDrawingSurface(0) : nullptr;
    if (!s)
        return nullptr;
    if (width <= 0 || height <= 0 || s->Create(width, height) != 0) {
        owner->ReleaseSurface(s);
        return nullptr;
    }
    s->FillRect(0, nullptr);
    return s;
}

DrawingSurface* EnvEffect::LoadSheet(const char* name) {
    DrawingSurface* s = owner->CreateDrawingSurface(0);
    // A missing sheet leaves its sprites undrawn.
    if (s && g_AppContext.LoadImage(s, name) != 1) {
        // The drawing code tests only the pointer, so a sheet that failed to load must become
        // null. The next Init then tries it again.
        owner->ReleaseSurface(s);
        s = nullptr;
    }
    return s;
}

// May be called again: only null members are filled. windowSaveUnder takes the size the message
// window has when it is made and does not follow later changes.
void EnvEffect::Init() {
    if (!g_AppContext.presenter)
        return;
    // Must come before owner is replaced: Give compares the old owner with the current presenter
    // and, as they differ, drops the pointers without releasing through it.
    if (owner && owner != g_AppContext.presenter)
        Release();
    owner = g_AppContext.presenter;
    const Rect& w = g_MessageWindow.windowRect;
    if (!snapshot) snapshot = MakeSurface(kScreenWidth, kScreenHeight);
    if (!windowSaveUnder) windowSaveUnder = MakeSurface(w.right - w.left, w.bottom - w.top);
    if (!snowImage) snowImage = LoadSheet("ef_snow");
    if (!roseLarge) roseLarge = LoadSheet("p_rosel");
    if (!roseSmall) roseSmall = LoadSheet("p_roses");
    if (!alphaImage) alphaImage = owner->CreateDrawingSurface(0);
}

void EnvEffect::Give(DrawingSurface*& surface) {
    // Surfaces of a presenter that is gone went with it.
    if (surface && owner && owner == g_AppContext.presenter)
        owner->ReleaseSurface(surface);
    surface = nullptr;
}

void EnvEffect::Release() {
    Give(snapshot);
    Give(windowSaveUnder);
    Give(snowImage);
    Give(roseLarge);
    Give(roseSmall);
    Give(alphaImage);
    // Cleared last, because Give needs it to decide whether a surface can be handed back.
    owner = nullptr;
}

void EnvEffect::ClearParticles() {
    for (EnvFlake& f : flakes) f = EnvFlake{};
    for (EnvPetal& p : petals) p = EnvPetal{};
}

void EnvEffect::Start(EnvEffectType newType) {
    if (snapshot && g_AppContext.backBuffer)
        snapshot->Blit(0, 0, g_AppContext.backBuffer, nullptr);
    snapshotKept = 0;
    if (newType == -1)
        return;
    // nextPeriod is left alone, so a start over a running effect first waits out the old period.
    // After Stop or Reset it is 0 and the first Update acts at once.
    type = newType;
    stopping = 0;
    ClearParticles();
    platform::SetTimer(g_AppContext.mainWindow, kFrameTimerId, kRunningTimerMs);
}

void EnvEffect::Stop() {
    if (type == 0)
        return;
    type = 0;
    // In the story nothing draws the effect, and the screen has moved on since the
    // snapshot: putting it back would show an older picture.
    if (snapshotKept && g_AppContext.backBuffer && snapshot) {
        g_AppContext.backBuffer->Blit(0, 0, snapshot, nullptr);
        if (g_AppContext.presenter)
            g_AppContext.presenter->Present(nullptr);
    }
    snapshotKept = 0;
    nextPeriod = 0;
    ClearParticles();
    stopping = 0;
    platform::SetTimer(g_AppContext.mainWindow, kFrameTimerId, kIdleTimerMs);
}

// Unlike Stop, this leaves the screen as it is and does not return early, so the idle timer is set
// even when no effect was running.
void EnvEffect::Reset() {
    type = 0;
    snapshotKept = 0;
    nextPeriod = 0;
    ClearParticles();
    stopping = 0;
    platform::SetTimer(g_AppContext.mainWindow, kFrameTimerId, kIdleTimerMs);
}

// Live particles fall on while free slots stay empty. Line effects have no particles, so their
// next Draw stops them at once.
void EnvEffect::StopSpawning() { stopping = 1; }

void EnvEffect::LoadAlpha(const char* name) {
    if (alphaImage && name)
        g_AppContext.LoadImage(alphaImage, name);
}

// --- update -------------------------------------------------------------------------

void EnvEffect::Line(DrawingSurface* back, int32_t x, int32_t y, int32_t length, uint32_t colour, uint32_t alpha) {
    // The same rectangle serves as the place on the back buffer and as the source in the snapshot,
    // which has screen coordinates. The alpha goes to the snapshot's blit, not to the colour.
    const Rect r{x, y, x + 1, y + length};
    back->FrameRect(colour, &r);
    if (snapshot)
        back->BlitAlpha(x, y, snapshot, &r, alpha);
}

void EnvEffect::UpdateLines(DrawingSurface* back) {
    switch (type) {
    case 1:
        for (int32_t i = 0; i < 10; ++i) {
            const int32_t x = R() % 800;
            // From -50 to 499, so some streaks begin above the top edge.
            const int32_t y = R() % 550 - 50;
            Line(back, x, y, 120, kPaleStreak, 125);
        }
        break;
    case 2:
        for (int32_t i = 0; i < 100; ++i) {
            const int32_t x = R() % 800;
            const int32_t y = R() % 550 - 50;
            const int32_t length = (R() & 127) + 40;
            const uint32_t a = uint32_t((R() & 127) + 100);
            Line(back, x, y, length, kGreyStreak, a);
        }
        break;
    case 8:
    case 9:
        for (int32_t i = 0; i < 10; ++i) {
            const int32_t x = R() % 800;
            const int32_t g = R() % 550;
            for (int32_t k = 0; k < 6; ++k) {
                // Six pieces of 20 pixels form one slanted streak 120 high. Going down, type 8
                // moves right from x to x + 5 and type 9 moves left from x + 5 to x.
                const int32_t sx = type == 8 ? x + k : x + 5 - k;
                Line(back, sx, g - 50 + 20 * k, 20, kPaleStreak, 125);
            }
        }
        break;
    case 10:
    case 11:
        for (int32_t i = 0; i < 100; ++i) {
            // Lengths of 40 to 167 become 2 to 8 pieces of 20 pixels.
            const int32_t n = ((R() & 127) + 40) / 20;
            const uint32_t a = uint32_t((R() & 127) + 100);
            const int32_t x = R() % 800;
            const int32_t y = R() % 550 - 50;
            for (int32_t k = 0; k < n; ++k) {
                // Type 11 stacks its pieces upward as x grows, so it leans the other way: with n =
                // 3 they start at y + 60, y + 40 and y + 20.
                const int32_t sy = type == 10 ? y + 20 * k : y + 20 * n - 20 * k;
                Line(back, x + k, sy, 20, kGreyStreak, a);
            }
        }
        // One masked blit of the whole snapshot after all streaks, where type 20 masks pixel by
        // pixel.
        if (type == 11 && snapshot && Usable(alphaImage))
            back->BlitMasked(0, 0, snapshot, nullptr, alphaImage, 0, 0);
        break;
    case 20:
        for (int32_t i = 0; i < 30; ++i) {
            int32_t x = R() % 800;
            // 47 lacks the bit for 16, so the mask yields 0 to 15 or 32 to 47, and lengths of 20
            // to 35 or 52 to 67.
            const int32_t length = (R() & 47) + 20;
            const uint32_t a = uint32_t((R() & 127) + 60);
            // The streak is drawn from its lower left end upward. Adding the length here puts its
            // top pixel between -49 and 500, whatever the length.
            int32_t y = R() % 550 + length - 50;
            for (int32_t p = 0; p < length && x < kScreenWidth; ++p, ++x, --y) {
                Line(back, x, y, 1, kGreyStreak, a);
                if (snapshot && Usable(alphaImage)) {
                    const Rect r{x, y, x + 1, y + 1};
                    back->BlitMasked(x, y, snapshot, &r, alphaImage, x, y);
                }
            }
        }
        break;
    default:
        break;
    }
}

void EnvEffect::UpdateSnow(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        EnvFlake& f = flakes[i];
        if (f.alive) {
            f.x += f.dx;
            f.y += f.dy;
            if (f.y >= 600 || f.x >= 800 || (type != 3 && f.x < -15)) {
                f.alive = 0;
            } else if (type == 3 && f.x < 0) {
                f.dx = 0.1f;
            } else if (type == 4 && f.x < 1) {
                f.dx = 0.1f;
            }
            continue;
        }
        // The draw comes first, so a stopping effect still uses up the same numbers.
        const int32_t chance = R();
        // A free slot revives with a chance of 1 in 8 for type 5 and 1 in 256 otherwise. With all
        // 64 slots free, that is about one new flake every four periods.
        const bool revive = type == 5 ? (chance & 255) < 32 : (chance & 255) == 0;
        if (!revive || stopping)
            continue;
        f.alive = 1;
        f.x = float(R() % 800);
        // Flakes are 16 pixels high, so a new one starts just out of sight.
        f.y = -16;
        if (type == 5) {
            f.dx = Tenths(R() % 30);
            f.dy = float((R() % 70) * 0.1 + 10);
        } else {
            f.dx = Tenths(R() % 10 - 5);
            f.dy = float((R() % 20) * 0.1 + (type == 3 ? 1 : 0.7));
            f.big = type == 3 ? 1 : 0;
        }
    }
}

void EnvEffect::UpdatePetals(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        EnvPetal& p = petals[i];
        if (p.alive) {
            p.x += p.dx;
            p.y += p.dy;
            if (type == 7) {
                if (p.y >= 600 || p.x >= 800) {
                    p.alive = 0;
                } else {
                    if (p.x < 0) p.dx = 0.1f;
                    p.frame = (p.frame + 1) % kPetalFrames;
                }
                continue;
            }
            // Counts 14 frames times 8 periods for small petals and times 2 for large ones.
            // DrawPetals divides again, so a small petal at 57 shows frame 7.
            p.frame = (p.frame + 1) % (p.small ? 112 : 28);
            if (p.y >= 600 || p.x >= 800)
                p.alive = 0;
            else if (p.x < 1)
                p.dx = 0.1f;
            continue;
        }
        const int32_t chance = R();
        const bool revive = type == 7 ? (chance & 255) < 16 : (chance & 255) == 0;
        if (!revive || stopping)
            continue;
        p.alive = 1;
        p.x = float(R() % 800);
        p.y = -16;
        if (type == 7) {
            p.dx = Tenths(R() % 30 - 15);
            p.dy = float((R() % 30) * 0.1 + 8);
            p.frame = R() % 14;
            p.small = (R() & 3) == 0 ? 1 : 0;
            if (p.small) p.dy += 1;
        } else {
            p.dx = Tenths(R() % 50 - 25);
            p.dy = float((R() % 20) * 0.1 + 5);
            p.frame = R() % 14;
            p.small = (R() & 3) == 0 ? 1 : 0;
            if (p.small) {
                // Replaces the speeds just drawn: small petals fall at 1 to 1.9 a period instead
                // of 5 to 6.9. The earlier draws are still used up.
                p.dx = Tenths(R() % 6 - 3);
                p.dy = float((R() % 10) * 0.1 + 1);
            }
        }
    }
}

void EnvEffect::Update() {
    DrawingSurface* back = g_AppContext.backBuffer;
    if (!back)
        return;
    // The snapshot follows the message window, so a stop puts back its current text.
    const Rect& w = g_MessageWindow.windowRect;
    // Runs ahead of the period test, so the text stays current even on calls that move nothing.
    if (windowSaveUnder && snapshot) {
        windowSaveUnder->Blit(0, 0, back, &w);
        snapshot->Blit(w.left, w.top, windowSaveUnder, nullptr);
    }
    snapshotKept = 1;
    const uint32_t now = platform::TimeGetTime();
    if (nextPeriod != 0 && !After(now, nextPeriod))
        return;
    const EnvTypeInfo info = Info(type);
    switch (info.kind) {
    case EnvKind::Lines: UpdateLines(back); break;
    case EnvKind::Snow: UpdateSnow(info.particles); break;
    case EnvKind::Petals: UpdatePetals(info.particles); break;
    case EnvKind::None: break;
    }
    // Counted from now and not from the missed deadline, so a late call causes no burst of
    // catch-up steps.
    if (info.periodMs)
        nextPeriod = now + info.periodMs;
}

// --- draw ---------------------------------------------------------------------------

int32_t EnvEffect::DrawFlakes(DrawingSurface* back, int32_t count) {
    static constexpr Rect kSmall{16, 0, 32, 16}, kBig{16, 16, 32, 32};
    int32_t drawn = 0;
    for (int32_t i = 0; i < count; ++i) {
        const EnvFlake& f = flakes[i];
        if (!f.alive)
            continue;
        // Counted before the sheet test, so flakes without a sheet still delay the stop until they
        // have left the screen.
        ++drawn;
        if (!snowImage)
            continue;
        // Type 5 never sets big and goes by speed: dy is 10 to 16.9, and draws 50 to 69 of 0 to 69
        // give 15 or more.
        const bool big = type == 5 ? f.dy >= 15 : f.big != 0;
        const Rect& src = big ? kBig : kSmall;
        // The sheet holds its own mask: the picture is at x 16 and its mask at x 0 of the same
        // row.
        back->BlitMasked(Truncate(f.x), Truncate(f.y), snowImage, &src, snowImage, 0, src.top);
    }
    return drawn;
}

int32_t EnvEffect::DrawPetals(DrawingSurface* back, int32_t count) {
    int32_t drawn = 0;
    for (int32_t i = 0; i < count; ++i) {
        const EnvPetal& p = petals[i];
        if (!p.alive)
            continue;
        ++drawn;
        const int32_t x = Truncate(p.x), y = Truncate(p.y);
        const int32_t size = p.small ? 16 : 24;
        DrawingSurface* sheet = p.small ? roseSmall : roseLarge;
        const int32_t frame = FrameIndex(type == 7 ? p.frame : p.frame / (p.small ? 8 : 2));
        if (sheet) {
            // Frames lie side by side, each with its mask directly below, at y = size.
            const Rect src{size * frame, 0, size * frame + size, size};
            back->BlitMasked(x, y, sheet, &src, sheet, src.left, size);
        }
        // Lays the snapshot back over small petals through alphaImage. The mask is read at the
        // screen position, so its shape stays put while petals pass.
        if (type == 21 && p.small && snapshot && Usable(alphaImage)) {
            const Rect under{x, y, x + 16, y + 16};
            back->BlitMasked(x, y, snapshot, &under, alphaImage, x, y);
        }
    }
    return drawn;
}

void EnvEffect::Draw() {
    if (type == 0)
        return;
    DrawingSurface* back = g_AppContext.backBuffer;
    if (!back)
        return;
    const EnvTypeInfo info = Info(type);
    int32_t drawn = 0;
    if (info.kind == EnvKind::Snow)
        drawn = DrawFlakes(back, info.particles);
    else if (info.kind == EnvKind::Petals)
        drawn = DrawPetals(back, info.particles);
    if (stopping && drawn == 0)
        Stop();
}
