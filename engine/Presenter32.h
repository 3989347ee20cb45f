#pragma once

#include "engine/Presenter.h"

// Makes 0x00RRGGBB surfaces and copies its primary to the window directly.
class Presenter32 : public Presenter {
public:
    Presenter32() = default;
    ~Presenter32() override = default;

    EngineError Init(const PresenterDesc* desc) override;
    EngineError Term() override;
    Surface* CreateSurface(int32_t kind) override;
    DrawingSurface* CreateDrawingSurface(int32_t kind) override;
    EngineError Present(const Rect* rect) override;
};
