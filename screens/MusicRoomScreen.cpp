/*
 * Lets the player pick, hear and stop tracks from a list. Run loads and lays out the room in its
 * first call; later calls pass input to HandleInput, which moves the hover or has ChooseItem
 * change the track. The work surface keeps a bare copy of the top 800 by 600 pixels of the sheet,
 * and drawing copies from it to wipe old highlights before lit pictures from the sheet go on top.
 * ChooseItem sets playingRow, which DrawHover and DrawPlayMarker read to decide what to light.
 */
#include "screens/MusicRoomScreen.h"

#include "app/InputState.h"
#include "engine/DrawingSurface.h"
#include "screens/ScreenCalls.h"
#include "screens/ScreenInput.h"

namespace {

constexpr const char* kSheetName = "p_music";
constexpr int32_t kTransitionCrossFade = 20;
constexpr int32_t kRowX = 50;
constexpr int32_t kRowTop = 117;
constexpr int32_t kRowStep = 38;
constexpr int32_t kRowWidth = 720;
constexpr int32_t kRowHeight = 35;
constexpr int32_t kPlayingTop = 600;
constexpr int32_t kHoverTop = 1020;
// One mask at this height shapes both the playing and the hover picture, whichever row they belong
// to.
constexpr int32_t kRowMaskY = 1440;
constexpr int32_t kMarkerX = 15;
constexpr int32_t kMarkerTop = 1475;
constexpr int32_t kMarkerSize = 35;
constexpr uint32_t kButtonKey = 0xFFFFFF;
constexpr Rect kBackLit{720, 636, 796, 672};
constexpr Rect kStopLit{720, 600, 796, 636};
constexpr Rect kBackRect{694, 64, 694 + 76, 64 + 36};
constexpr Rect kStopRect{584, 64, 584 + 76, 64 + 36};

// Row -> track; rows with 0 play nothing.
constexpr int32_t kRowTracks[MusicRoomScreen::kRowCount] = {0, 2, 3, 0, 5, 6, 7, 0, 0, 10, 0, 0};
// The Up/Down ring: the playable rows, then back.
constexpr int32_t kRing[] = {1, 2, 4, 5, 6, 9, MusicRoomScreen::kItemBack};
constexpr int32_t kRingSize = int32_t(sizeof kRing / sizeof kRing[0]);

int32_t RingPosition(int32_t item) {
    for (int32_t i = 0; i < kRingSize; ++i)
        if (kRing[i] == item)
            return i;
    // Reached for stop and for the rows that play nothing, which NextKeyItem handles apart from
    // the ring.
    return -1;
}

}  // namespace

int32_t MusicRoomScreen::TrackOfRow(int32_t row) { return row >= 0 && row < kRowCount ? kRowTracks[row] : 0; }

int32_t MusicRoomScreen::NextKeyItem(int32_t item, bool down) {
    // With no item chosen yet (-1), both keys land on back.
    if (item < 0 || item > kItemStop)
        return kItemBack;
    // Stop lies outside the ring: Down enters it at row 1, Up at its last playable row, kRing[5] =
    // 9.
    if (item == kItemStop)
        return down ? kRing[0] : kRing[kRingSize - 2];
    const int32_t at = RingPosition(item);
    // Adding kRingSize - 1 steps back without a negative remainder: Up from row 1 gives (0 + 6) %
    // 7 = 6, the back button, and Down from back gives (6 + 1) % 7 = 0, row 1 again.
    if (at >= 0)
        return kRing[(at + (down ? 1 : kRingSize - 1)) % kRingSize];
    // A row that plays nothing: Down stays, Up goes one row up (row 0 to back).
    if (down)
        return item;
    return item == 0 ? kItemBack : item - 1;
}

Rect MusicRoomScreen::RowRect(int32_t row) {
    // Row 2 starts at 117 + 38 * 2 = 193 and ends at 228, which leaves 3 pixels before row 3 at
    // 231.
    const int32_t top = kRowTop + kRowStep * row;
    return Rect{kRowX, top, kRowX + kRowWidth, top + kRowHeight};
}

MusicRoomScreen::~MusicRoomScreen() = default;

void MusicRoomScreen::Release() {
    ScreenCalls& calls = CurrentScreenCalls();
    calls.ReleaseSurface(work);
    calls.ReleaseSurface(sheet);
    // Init creates a surface only where the pointer is null, so both must be cleared here.
    work = sheet = nullptr;
}

void MusicRoomScreen::Init() {
    ScreenCalls& calls = CurrentScreenCalls();
    if (!work)
        work = calls.CreateSurface(0, 800, 600);
    if (!sheet)
        sheet = calls.CreateSurface(0, 0, 0);
    if (sheet)
        calls.LoadImage(sheet, kSheetName);
    if (work && sheet) {
        const Rect whole{0, 0, 800, 600};
        work->Blit(0, 0, sheet, &whole);
    }
}

void MusicRoomScreen::SetHitAreas() {
    InputState& in = CurrentScreenCalls().Input();
    in.ClearHitRects();
    for (int32_t r = 0; r < kRowCount; ++r)
        in.SetHitRect(r, kRowX, kRowTop + kRowStep * r, kRowWidth, kRowHeight);
    in.SetHitRect(kItemBack, kBackRect.left, kBackRect.top, 76, 36);
    in.SetHitRect(kItemStop, kStopRect.left, kStopRect.top, 76, 36);
}

int32_t MusicRoomScreen::Run() {
    ScreenCalls& calls = CurrentScreenCalls();
    // The layout test below is a separate if, so set-up and layout run in the same call; input
    // waits for the next one.
    if (state == kStateSetUp) {
        calls.ClearMusicRestart();
        calls.FadeMusic(1);
        Init();
        state = kStateLayout;
    }
    if (state == kStateLayout) {
        SetHitAreas();
        calls.StartTransition(work, kTransitionCrossFade);
        hovered = previous = playingRow = -1;
        state = kStateIdle;
        // The room starts silent.
        calls.StopMusic();
    } else if (state == kStateIdle) {
        HandleInput();
    }
    // The input step may have switched screens. In that case the surfaces are let go and no marker
    // is drawn.
    if (calls.CurrentScreen() == kScreenMusicRoom)
        DrawPlayMarker();
    else
        Release();
    calls.Present(nullptr);
    return 0;
}

void MusicRoomScreen::HandleInput() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    const platform::WindowHandle window = calls.MainWindow();
    in.Update();
    // A moved cursor ends the step before the input code is read.
    if (in.CursorMoved(window)) {
        if (screen_input::FollowCursor(in, window, {hovered, keyItem, previous}))
            DrawHover();
        return;
    }
    switch (const InputCode code = in.GetCode()) {
    case kInputLeftButton:
    case 13:
        ChooseItem(hovered);
        DrawHover();
        return;
    case kInputRightButton:
    case 27:
        calls.SetScreen(kScreenTitle);
        calls.StopMusic();
        return;
    // Paging keys and the wheel have no use in a single list; they are caught here so that they
    // don't reach the hover handling in the default branch.
    case 33:
    case 34:
    case kInputWheelUp:
    case kInputWheelDown:
        return;
    // Left and Right have nowhere to go in one column, so they only bring the highlight back to
    // the keyboard item.
    case 37:
    case 39:
        hovered = keyItem;
        DrawHover();
        return;
    case 38:
    case 40:
        keyItem = NextKeyItem(keyItem, code == 40);
        hovered = keyItem;
        DrawHover();
        return;
    case 'F':
    case 'W':
        screen_input::SwitchDisplay(calls, code);
        return;
    default:
        // While a keyboard item is set, a resting cursor does not take the highlight from it.
        if (keyItem != -1) {
            previous = keyItem;
        } else {
            // Only the hover follows the cursor here: the keyboard item stays unset.
            previous = hovered;
            hovered = in.HitTest(window);
            if (hovered != previous)
                DrawHover();
        }
        return;
    }
}

void MusicRoomScreen::ChooseItem(int32_t item) {
    ScreenCalls& calls = CurrentScreenCalls();
    if (item == kItemBack) {
        calls.SetScreen(kScreenTitle);
        calls.Input().Consume();
        return;
    }
    if (item == kItemStop) {
        calls.FadeMusic(1);
        playingRow = -1;
        return;
    }
    const int32_t track = TrackOfRow(item);
    // Choosing the row that already plays leaves its music running and does not restart it.
    if (track == 0 || item == playingRow)
        return;
    calls.FadeMusic(1);
    // With playingRow at -1, DrawPlayMarker wipes the old marker and zeroes its frame and
    // deadline, so the new row's marker is drawn at once by the call at the end of Run.
    playingRow = -1;
    DrawPlayMarker();
    playingRow = item;
    // Queued: it starts when the fade has ended.
    calls.PlayMusic(track, 1);
}

void MusicRoomScreen::DrawHover() {
    DrawingSurface* target = CurrentScreenCalls().BackBuffer();
    if (!target || !work)
        return;
    // The list area starts at x 50, to the right of the marker column, so wiping it leaves the
    // marker standing.
    target->Blit(kListRect.left, kListRect.top, work, &kListRect);
    if (!sheet)
        return;
    if (playingRow >= 0 && playingRow < kRowCount) {
        const Rect from{0, kPlayingTop + kRowHeight * playingRow, kRowWidth,
                        kPlayingTop + kRowHeight * (playingRow + 1)};
        target->BlitMasked(kRowX, kRowTop + kRowStep * playingRow, sheet, &from, sheet, 0, kRowMaskY);
    }
    if (hovered == kItemBack) {
        target->BlitKeyed(kBackRect.left, kBackRect.top, sheet, &kBackLit, kButtonKey);
    } else if (hovered == kItemStop) {
        target->BlitKeyed(kStopRect.left, kStopRect.top, sheet, &kStopLit, kButtonKey);
    } else if (TrackOfRow(hovered) != 0) {
        const Rect from{0, kHoverTop + kRowHeight * hovered, kRowWidth, kHoverTop + kRowHeight * (hovered + 1)};
        target->BlitMasked(kRowX, kRowTop + kRowStep * hovered, sheet, &from, sheet, 0, kRowMaskY);
    }
}

void MusicRoomScreen::DrawPlayMarker() {
    ScreenCalls& calls = CurrentScreenCalls();
    DrawingSurface* target = calls.BackBuffer();
    if (playingRow < 0) {
        markerFrame = 0;
        markerDeadline = 0;
        if (target && work) {
            // The column ends at 570 because the last row starts at 117 + 38 * 11 = 535 and is 35
            // high.
            const Rect column{kMarkerX, kRowTop, kRowX, 570};
            target->Blit(column.left, column.top, work, &column);
        }
        return;
    }
    const uint32_t now = calls.NowMs();
    // Compared by difference so a clock wrap does not hold the marker.
    if (markerDeadline != 0 && int32_t(now - markerDeadline) < 0)
        return;
    // The frame advances before drawing, so a fresh marker begins with frame 1. Only the mask
    // moves between frames: frame 1 reads it at x 35 + 35 = 70 and frame 5 at 210, while the
    // picture stays the cell at x 0.
    markerFrame = (markerFrame + 1) % kMarkerFrames;
    const int32_t y = kRowTop + kRowStep * playingRow;
    if (target && work) {
        const Rect cell{kMarkerX, y, kRowX, y + kMarkerSize};
        target->Blit(cell.left, cell.top, work, &cell);
    }
    if (target && sheet) {
        const Rect marker{0, kMarkerTop, kMarkerSize, kMarkerTop + kMarkerSize};
        target->BlitMasked(kMarkerX, y, sheet, &marker, sheet, kMarkerSize + kMarkerSize * markerFrame, kMarkerTop);
    }
    // Counted from now and not from the old deadline, so a late step skips time and does not rush
    // through frames.
    markerDeadline = now + kMarkerFrameMs;
}
