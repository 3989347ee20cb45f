#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/SystemData.h"

class DrawingSurface;
class Presenter;
class Surface;
struct SaveRecord;
struct HitRect;

// What the message and choice windows reach outside themselves: the screens, the
// overlay's wait icon, voices, settings, the current game record, flags and aliases,
// the definition data's system messages, images and click rectangles. The game binds
// the global objects (DefaultMessageWindowHost); tests bind fakes.
class MessageWindowHost {
public:
    virtual ~MessageWindowHost() = default;

    // Screens: the current screen's mode, the game screen's glyph wait.
    virtual void SetCurrentScreenMode(int32_t mode) = 0;
    // The current screen's mode after a request (auto and skip refuse a pause).
    virtual int32_t CurrentScreenMode() = 0;
    virtual void SetGameLineWait(int32_t wait) = 0;
    // 1 while the game screen is the current one.
    virtual int32_t GameScreenIsCurrent() = 0;
    // Overlay: the click-wait icon.
    virtual void SetWaitIconPos(int32_t x, int32_t y) = 0;
    virtual void RestartWaitIcon() = 0;
    virtual void ShowWaitIcon(DrawingSurface* target) = 0;
    // Application context.
    virtual void PlayVoice(const char* name) = 0;
    virtual int32_t AntiAliasText() = 0;
    virtual void SetAntiAliasText(int32_t on) = 0;
    virtual Presenter* GetPresenter() = 0;
    virtual DrawingSurface* BackBuffer() = 0;
    virtual int32_t LoadImage(Surface* surface, const char* name) = 0;
    virtual std::string WindowCaption() = 0;
    virtual std::string ProgramFolder() = 0;
    // ownerMain 1: owned by the main window. Shift-JIS texts.
    virtual void MessageBox(int32_t ownerMain, const char* text, const char* caption) = 0;
    // Settings block, current game record (null: none), flags and aliases.
    virtual const SystemDataBlock& Settings() = 0;
    virtual SaveRecord* CurrentRecord() = 0;
    virtual int32_t GlobalFlag(int32_t index) = 0;
    virtual const char* ResolveAlias(const char* name) = 0;
    virtual void DumpAliasLog() = 0;
    // System message i of the definition data ("" when there is none).
    virtual const char* SystemMessage(int32_t index) = 0;
    // Click rectangles (null: none) and the cursor's y in client coordinates.
    virtual HitRect* HitRects(int32_t* count) = 0;
    virtual int32_t CursorClientY() = 0;
    // 1 while the choice window is open.
    virtual int32_t SelectWindowOpen() = 0;
};

// The binding to the game's global objects.
class DefaultMessageWindowHost : public MessageWindowHost {
public:
    void SetCurrentScreenMode(int32_t mode) override;
    int32_t CurrentScreenMode() override;
    void SetGameLineWait(int32_t wait) override;
    int32_t GameScreenIsCurrent() override;
    void SetWaitIconPos(int32_t x, int32_t y) override;
    void RestartWaitIcon() override;
    void ShowWaitIcon(DrawingSurface* target) override;
    void PlayVoice(const char* name) override;
    int32_t AntiAliasText() override;
    void SetAntiAliasText(int32_t on) override;
    Presenter* GetPresenter() override;
    DrawingSurface* BackBuffer() override;
    int32_t LoadImage(Surface* surface, const char* name) override;
    std::string WindowCaption() override;
    std::string ProgramFolder() override;
    void MessageBox(int32_t ownerMain, const char* text, const char* caption) override;
    const SystemDataBlock& Settings() override;
    SaveRecord* CurrentRecord() override;
    int32_t GlobalFlag(int32_t index) override;
    const char* ResolveAlias(const char* name) override;
    void DumpAliasLog() override;
    const char* SystemMessage(int32_t index) override;
    HitRect* HitRects(int32_t* count) override;
    int32_t CursorClientY() override;
    int32_t SelectWindowOpen() override;

private:
    std::string systemMessage;
};

DefaultMessageWindowHost& GameMessageWindowHost();

// A host bound to nothing: fixed default colours, no screens, no record; presenter and
// back buffer as set. For tools, benchmarks and fuzzing.
class NullMessageWindowHost : public MessageWindowHost {
public:
    NullMessageWindowHost();
    void SetCurrentScreenMode(int32_t) override {}
    int32_t CurrentScreenMode() override { return 0; }
    void SetGameLineWait(int32_t) override {}
    int32_t GameScreenIsCurrent() override { return 1; }
    void SetWaitIconPos(int32_t, int32_t) override {}
    void RestartWaitIcon() override {}
    void ShowWaitIcon(DrawingSurface*) override {}
    void PlayVoice(const char*) override {}
    int32_t AntiAliasText() override { return antiAlias; }
    void SetAntiAliasText(int32_t on) override { antiAlias = on; }
    Presenter* GetPresenter() override { return presenter; }
    DrawingSurface* BackBuffer() override { return backBuffer; }
    int32_t LoadImage(Surface*, const char*) override { return 0; }
    std::string WindowCaption() override { return std::string(); }
    std::string ProgramFolder() override { return std::string(); }
    void MessageBox(int32_t, const char*, const char*) override {}
    const SystemDataBlock& Settings() override { return *settings; }
    SaveRecord* CurrentRecord() override { return nullptr; }
    int32_t GlobalFlag(int32_t) override { return 0; }
    const char* ResolveAlias(const char* name) override { return name; }
    void DumpAliasLog() override {}
    const char* SystemMessage(int32_t) override { return ""; }
    HitRect* HitRects(int32_t* count) override {
        *count = 0;
        return nullptr;
    }
    int32_t CursorClientY() override { return 0; }
    int32_t SelectWindowOpen() override { return 0; }

    int32_t antiAlias = 0;
    Presenter* presenter = nullptr;
    DrawingSurface* backBuffer = nullptr;
    std::unique_ptr<SystemDataBlock> settings;
};
