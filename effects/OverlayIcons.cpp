// The overlay's set-up, the click-wait icon, the volume indicator, the notice area's
// save-under and the colour filter of its sprites.
#include "app/AppContext.h"
#include "app/SystemData.h"
#include "effects/Overlay.h"
#include "engine/DrawingSurface.h"
#include "engine/Presenter.h"
#include "platform/Clock.h"
#include "script/DefineData.h"
#include "script/SaveData.h"
#include "script/SaveRecord.h"

namespace {

// The signed difference keeps the order right across the wrap: 5 against 0xFFFFFFFB gives 10, so 5
// counts as later. It holds while the two times are less than about 24.8 days apart.
bool AtOrAfter(uint32_t a, uint32_t b) { return int32_t(a - b) >= 0; }

// The width and height, 512 by 64 here and 400 by 22 below, are repeated as literals in HideVolume
// and HideNotice; change them together.
constexpr Rect kVolumeArea{Overlay::kVolumeX, Overlay::kVolumeY, Overlay::kVolumeX + 512, Overlay::kVolumeY + 64};
constexpr Rect kNoticeArea{10, 10, 410, 32};

}  // namespace

// Returns null without an owner or when creation fails, and callers treat a null save-under as
// nothing to save or restore. The result belongs to the presenter and goes back through Give.
DrawingSurface* Overlay::MakeSurface(int32_t width, int32_t height) {
    DrawingSurface* s = owner ? owner->CreateDrawingSurface(0) : nullptr;
    if (!s)
        return nullptr;
    if (s->Create(width, height) != 0) {
        owner->ReleaseSurface(s);
        return nullptr;
    }
    // Save-unders may be restored before anything was saved: start them black.
    s->FillRect(0, nullptr);
    return s;
}

// Can be called again: surfaces that exist are kept and missing ones are retried. One owner is
// remembered for all surfaces, so Release has to come before an Init with another presenter.
void Overlay::Init() {
    timing = &g_DefineData.timing;
    if (!g_AppContext.presenter)
        return;
    owner = g_AppContext.presenter;
    auto load = [this](DrawingSurface*& image, const char* name) {
        // In loose mode a failed load shows a box: a missing picture is to stay quiet.
        if (image || (g_AppContext.looseImages == 1 && !g_AppContext.ImageExists(name)))
            return;
        image = owner->CreateDrawingSurface(0);
        // A surface without its picture is given back, so the null pointer alone tells the draw
        // methods that there is no image.
        if (image && g_AppContext.LoadImage(image, name) != 1) {
            owner->ReleaseSurface(image);
            image = nullptr;
        }
    };
    load(iconImage, "anime_cursor");
    load(volumeImage, "p_volume");
    // One row taller than the icon, matching the area ShowWaitIcon copies; the restoring copies
    // use the icon's own 23 rows.
    if (!iconSaveUnder) iconSaveUnder = MakeSurface(kIconWidth, kIconHeight + 1);
    if (!volumeSaveUnder) volumeSaveUnder = MakeSurface(656, 64);
    if (!noticeSaveUnder) noticeSaveUnder = MakeSurface(656, 64);
}

void Overlay::Give(DrawingSurface*& surface) {
    // Surfaces of a presenter that is gone went with it.
    if (surface && owner && owner == g_AppContext.presenter)
        owner->ReleaseSurface(surface);
    // Cleared even when nothing was released, so a second Release finds nothing left to give back.
    surface = nullptr;
}

void Overlay::Release() {
    Give(iconImage);
    Give(iconSaveUnder);
    Give(volumeImage);
    Give(volumeSaveUnder);
    Give(noticeSaveUnder);
    iconShown = 0;
    volumeShown = 0;
    // Has to come last, because Give compares the owner with the current presenter before it
    // releases.
    owner = nullptr;
}

// --- click-wait icon -----------------------------------------------------------------

void Overlay::SetWaitIconPos(int32_t x, int32_t y) {
    // Set the position before ShowWaitIcon. Moving a shown icon would make the next restore paste
    // the saved pixels at the new place.
    iconX = x;
    iconY = y;
}

// The pixels must be copied while the icon is not on the surface, or it would become part of its
// own background. Null means the back buffer.
void Overlay::ShowWaitIcon(DrawingSurface* surface) {
    if (!surface)
        surface = g_AppContext.backBuffer;
    if (iconSaveUnder && surface) {
        const Rect area{iconX, iconY, iconX + kIconWidth, iconY + kIconHeight + 1};
        iconSaveUnder->Blit(0, 0, surface, &area);
    }
    iconFrame = 0;
    iconNextFrame = platform::TimeGetTime() + kIconFrameMs;
    iconShown = 1;
}

void Overlay::RestartWaitIcon() { ShowWaitIcon(nullptr); }

void Overlay::DrawWaitIcon() {
    // Returning before the clock is read freezes the animation while the message window is hidden;
    // the late check below then restarts its timing.
    if (!services->MessageWindowVisible() || !iconShown || !iconImage)
        return;
    const uint32_t now = platform::TimeGetTime();
    if (AtOrAfter(now, iconNextFrame)) {
        iconFrame = (iconFrame + 1) % kIconFrames;
        // Far behind: start again from now rather than catching up frame by frame.
        if (int32_t(now - iconNextFrame) > kIconFrameMs)
            iconNextFrame = now + kIconFrameMs;
        else
            iconNextFrame += kIconFrameMs;
    }
    DrawingSurface* back = g_AppContext.backBuffer;
    if (!back)
        return;
    // The background goes back first, since the masked copy would otherwise leave parts of the
    // previous frame visible around the new one.
    const Rect under{0, 0, kIconWidth, kIconHeight};
    if (iconSaveUnder)
        back->Blit(iconX, iconY, iconSaveUnder, &under);
    const int32_t k = iconFrame;
    // Five pictures 21 wide are followed by their five masks, starting at 105: frame 2 takes
    // columns 42 to 63 and its mask begins at 147.
    const Rect src{kIconWidth * k, 0, kIconWidth * k + kIconWidth, kIconHeight};
    back->BlitMasked(iconX, iconY, iconImage, &src, iconImage, kIconMaskX + kIconWidth * k, 0);
}

// Leaves the pixels alone, unlike HideWaitIcon, so it suits a picture that has already been
// replaced.
void Overlay::ForgetWaitIcon() { iconShown = 0; }

void Overlay::HideWaitIcon(DrawingSurface* surface) {
    if (!surface)
        surface = g_AppContext.backBuffer;
    if (iconSaveUnder && surface) {
        const Rect under{0, 0, kIconWidth, kIconHeight};
        surface->Blit(iconX, iconY, iconSaveUnder, &under);
    }
    iconShown = 0;
}

// --- volume indicator ----------------------------------------------------------------

int32_t Overlay::VolumeBarLength(int32_t volume) {
    // Left to right in double, truncated: 29 gives 115, not 116.
    return int32_t(double(volume) * 0.01 * 400);
}

// Call this while the indicator is not on the surface; ShowVolume does not save anything itself. A
// null surface is ignored here rather than replaced by the back buffer.
void Overlay::SaveVolumeArea(DrawingSurface* surface) {
    if (volumeSaveUnder && surface)
        volumeSaveUnder->Blit(0, 0, surface, &kVolumeArea);
}

// Calling it again while the indicator is up moves the deadline, so it stays for 3 seconds after
// the last call.
void Overlay::ShowVolume() {
    volumeHideTime = platform::TimeGetTime() + kVolumeShowMs;
    volumeShown = 1;
}

void Overlay::HideVolume() {
    // Only an indicator on the screen is taken away: an old save-under pasted over a
    // new picture would leave a stale band.
    const int32_t wasShown = volumeShown;
    // Cleared before the early return, so the indicator ends even when there is nothing to restore
    // from or to.
    volumeShown = 0;
    DrawingSurface* back = g_AppContext.backBuffer;
    if (!wasShown || !volumeSaveUnder || !back)
        return;
    const Rect under{0, 0, 512, 64};
    back->Blit(kVolumeX, kVolumeY, volumeSaveUnder, &under);
}

// Returns 1 if the indicator was up when the call began, including the call that takes it down.
int32_t Overlay::DrawVolume() {
    if (!volumeShown || !volumeImage)
        return 0;
    DrawingSurface* back = g_AppContext.backBuffer;
    if (back) {
        const int32_t v = VolumeBarLength(g_SystemData.block.voiceVolume);
        const int32_t m = VolumeBarLength(g_SystemData.block.musicVolume);
        const Rect labels{0, 0, 112, 64};
        back->BlitKeyed(kVolumeX, kVolumeY, volumeImage, &labels, kVolumeKey);
        // The image holds filled bars in its upper 32 rows and empty ones below, both from column
        // 112. Volume 29 gives 115: filled columns 112 to 227 go to x 256, and empty columns 227
        // to 512 continue at x 371. The volume must be 0 to 100 to stay inside the image; at
        // either end one part has no width.
        const Rect voiceFilled{112, 0, 112 + v, 32}, voiceEmpty{112 + v, 32, 512, 64};
        back->BlitKeyed(256, 10, volumeImage, &voiceFilled, kVolumeKey);
        back->BlitKeyed(256 + v, 10, volumeImage, &voiceEmpty, kVolumeKey);
        const Rect musicFilled{112, 0, 112 + m, 32}, musicEmpty{112 + m, 32, 512, 64};
        back->BlitKeyed(256, 42, volumeImage, &musicFilled, kVolumeKey);
        back->BlitKeyed(256 + m, 42, volumeImage, &musicEmpty, kVolumeKey);
    }
    // Checked after drawing, so on the last call the restored background covers the bars just
    // drawn.
    if (AtOrAfter(platform::TimeGetTime(), volumeHideTime))
        HideVolume();
    return 1;
}

// --- notice area ---------------------------------------------------------------------

void Overlay::SaveNoticeArea(DrawingSurface* surface) {
    if (noticeSaveUnder && surface)
        noticeSaveUnder->Blit(0, 0, surface, &kNoticeArea);
}

// There is no shown flag here: each call pastes the last saved area, so the save must still match
// the picture around it.
void Overlay::HideNotice() {
    DrawingSurface* back = g_AppContext.backBuffer;
    if (!noticeSaveUnder || !back)
        return;
    const Rect under{0, 0, 400, 22};
    back->Blit(kNoticeArea.left, kNoticeArea.top, noticeSaveUnder, &under);
}

// --- colour filter -------------------------------------------------------------------

void Overlay::ApplyColorModeToRect(const SaveRecord* record, const Rect* rect) {
    DrawingSurface* back = g_AppContext.backBuffer;
    if (!record || !back)
        return;
    // The first component goes into the lowest byte: 0x11, 0x22, 0x33 becomes 0x332211.
    const uint32_t colour = uint32_t(record->colourRgb[0]) | uint32_t(record->colourRgb[1]) << 8 |
                            uint32_t(record->colourRgb[2]) << 16;
    // Modes 3 and 4 ignore the colour, and any other value leaves the pixels unchanged.
    switch (record->colourMode) {
    case 1: back->MultiplyColour(colour, rect); break;
    case 2: back->ScreenColour(colour, rect); break;
    case 3: back->Sepia(rect); break;
    case 4: back->GreyWeighted(rect); break;
    default: break;
    }
}

// Takes the mode from the current save record on each call. Call it once per repaint of a
// rectangle, since multiplying the same pixels twice darkens them twice.
void Overlay::ApplyColorMode(const Rect& rect) { ApplyColorModeToRect(&g_SaveData.Current(), &rect); }
