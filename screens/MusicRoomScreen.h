#pragma once

#include <cstdint>

#include "app/Screen.h"
#include "engine/Rect.h"

class DrawingSurface;

// Screen 5: twelve rows on "p_music", six of which play a looped track, with stop and back.
class MusicRoomScreen : public Screen {
public:
    static constexpr int32_t kStateSetUp = 0;
    static constexpr int32_t kStateLayout = 1;
    static constexpr int32_t kStateIdle = 3;
    static constexpr int32_t kRowCount = 12;
    static constexpr int32_t kItemBack = 12;
    static constexpr int32_t kItemStop = 13;
    static constexpr uint32_t kMarkerFrameMs = 60;
    static constexpr int32_t kMarkerFrames = 6;
    static constexpr Rect kListRect{50, 0, 800, 600};

    // The track row r plays, 0 for the rows that play nothing.
    static int32_t TrackOfRow(int32_t row);
    // The keyboard ring of Up (forward 0) and Down (forward 1).
    static int32_t NextKeyItem(int32_t item, bool down);
    // Where row r lies on the screen.
    static Rect RowRect(int32_t row);

    MusicRoomScreen() = default;
    ~MusicRoomScreen() override;

    void Reset() override { state = kStateSetUp; }
    void Release() override;
    int32_t Run() override;
    void Init();
    void SetHitAreas();
    void HandleInput();
    void ChooseItem(int32_t item);
    void DrawHover();
    void DrawPlayMarker();

    int32_t state = kStateSetUp;
    int32_t hovered = -1;
    int32_t keyItem = -1;
    int32_t previous = -1;
    int32_t playingRow = -1;
    DrawingSurface* work = nullptr;
    DrawingSurface* sheet = nullptr;
    int32_t markerFrame = 0;
    uint32_t markerDeadline = 0;
};
