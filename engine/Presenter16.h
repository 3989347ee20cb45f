#pragma once

#include "engine/Presenter.h"

// Makes RGB555 surfaces. On a desktop deeper than 16 bits it converts the primary to
// 0x00RRGGBB on the way to the window (mode 32).
class Presenter16 : public Presenter {
public:
    static constexpr int32_t kMode16 = 16;
    static constexpr int32_t kMode32 = 32;

    Presenter16() = default;
    ~Presenter16() override;

    EngineError Init(const PresenterDesc* desc) override;
    EngineError Term() override;
    Surface* CreateSurface(int32_t kind) override;
    DrawingSurface* CreateDrawingSurface(int32_t kind) override;
    EngineError Present(const Rect* rect) override;
    EngineError OnPaint() override;

    EngineError CreateConversionBuffer();
    EngineError FreeConversionBuffer();
    EngineError SyncDesktopDepth();

    int32_t GetPresentMode() const { return m_mode; }
    const uint32_t* GetConversionTable() const { return m_table; }
    const platform::Dib* GetConversionBuffer() const { return m_conversionDc; }

private:
    int32_t m_mode = kMode16;
    platform::Dib* m_conversionDc = nullptr;
    uint32_t* m_conversionBits = nullptr;
    uint32_t* m_table = nullptr;
};
