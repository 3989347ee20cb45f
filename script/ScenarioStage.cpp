// The stage of the interpreter: background, layers, colour modes, work images, event
// rectangles, the script's text output, the save-slot queries and the rebuild of a
// loaded game's stage.
#include <cstdio>
#include <cstring>
#include <string>

#include "effects/TransitionParams.h"
#include "engine/DrawingSurface.h"
#include "engine/Presenter.h"
#include "engine/TextTypesetter.h"
#include "script/SaveData.h"
#include "script/Scenario.h"
#include "script/ScenarioOpcode.h"
#include "script/ScenarioServices.h"
#include "script/ScenarioUtil.h"

namespace {

// A rectangle from a corner and a size given by the program: sums that leave the 32-bit
// range wrap (the drawing clips them) rather than overflow.
Rect SpanRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    // Added as unsigned because signed overflow is undefined; x 10 with w 20 gives right 30.
    return Rect{x, y, int32_t(uint32_t(x) + uint32_t(w)), int32_t(uint32_t(y) + uint32_t(h))};
}

using scenario_util::CopyField;

// Surfaces exist before they hold an image, so a non-null pointer alone does not mean there is
// something to draw.
bool HasPixels(const DrawingSurface* s) { return s && s->GetWidth() > 0 && s->GetHeight() > 0; }

// Red goes in the low byte: 255, 128, 0 gives 0x0080FF.
uint32_t Colour(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

}  // namespace

// ---- surfaces ----

int Scenario::CreateStage(Presenter* presenter)
{
    // Gives back the surfaces of an earlier call first, so the stage can be created again without
    // leaking them.
    ReleaseStage();
    // Running without a presenter counts as success: the surface pointers stay null and the
    // drawing code tests for that.
    if (!presenter)
        return 1;
    stagePresenter = presenter;
    auto make = [&]() { return presenter->CreateDrawingSurface(kSurfaceKindMemory); };
    stage = make();
    background = make();
    shown = make();
    for (auto& s : workImages)
        s = make();
    for (auto& s : layerSurfaces)
        s = make();

    typesetter = std::make_unique<TextTypesetter>();
    TextStyle style;
    // These two calls report success as 0, while this method reports failure as 0. The surfaces
    // made so far stay with the stage until ReleaseStage runs.
    if (typesetter->Attach(presenter, 200, 200) != 0 || typesetter->GetDefaultStyle(&style) != 0)
        return 0;
    style.font.font.height = 20;
    style.font.font.width = 10;
    style.font.shadow = 1;
    style.font.doubleDraw = 1;
    style.font.textColour = 0xFFFFFF;
    style.font.shadowColour = 0;
    CopyField(style.font.font.faceName, sizeof style.font.font.faceName, services->MessageFaceName().c_str());
    typesetter->SetStyle(&style);

    // Only these three get the stage size here; work images and layers are left unsized until an
    // image is loaded into them.
    for (DrawingSurface* s : {stage, shown, background})
        if (s && s->Create(kStageWidth, kStageHeight) == 0)
            s->FillRect(0, nullptr);
    return 1;
}

void Scenario::ReleaseStage()
{
    // The typesetter gives its surface back to the presenter it was attached to.
    typesetter.reset();
    if (stagePresenter) {
        // Takes the pointer by reference and nulls it, so a second ReleaseStage has nothing to
        // give back twice.
        auto give = [&](DrawingSurface*& s) {
            if (s)
                stagePresenter->ReleaseSurface(s);
            s = nullptr;
        };
        give(stage);
        give(shown);
        give(background);
        for (auto& s : workImages)
            give(s);
        for (auto& s : layerSurfaces)
            give(s);
    }
    stagePresenter = nullptr;
}

// Drops the live layers and their pixels but keeps the surface objects for the next load. The save
// record is left alone on purpose of its callers: RebuildStageFromSave still has to read the saved
// layers after this call.
void Scenario::ClearStageLayers()
{
    for (int i = 0; i < kStageLayerCount; ++i) {
        layers[i] = StageLayer();
        if (layerSurfaces[i])
            layerSurfaces[i]->Destroy();
    }
}

// ---- background and layers ----

int Scenario::LoadBackground(const char* name)
{
    // An empty name changes nothing here: the old background and the layers stay.
    if (!name || !*name)
        return 0;
    if (background)
        background->Destroy();
    CopyField(backgroundName, sizeof backgroundName, name);
    // On a failed load the background is already destroyed, but the layers and their saved entries
    // are still in place, because they are cleared further down.
    if (!background || !services->LoadImage(background, name))
        return 0;
    int cg = services->FindCgNameIndex(name);
    ScenarioSettings s = services->Settings();
    // The settings come by value but hold pointers, so the mark lands in the real array. Testing
    // for 0 first means the settings are saved only when a picture is seen for the first time.
    if (cg >= 0 && cg < 600 && s.cgSeenFlags && s.cgSeenFlags[cg] == 0) {
        s.cgSeenFlags[cg] = 1;
        services->SaveSettings();
    }
    ClearStageLayers();
    services->OverlayStopMepachi(-1);
    // The record has to follow the live layers, or a game saved now would bring the old ones back
    // on loading.
    SaveRecord& r = Current();
    for (int i = 0; i < kStageLayerCount; ++i) {
        r.layerKinds[i] = 0;
        r.layerNames[i][0] = 0;
        r.layerX[i] = 0;
    }
    return 1;
}

// Layers and stage pixels are not touched. With no background pixels left, RedrawStageBase copies
// nothing, so the stage keeps what was on it.
void Scenario::ClearBackground()
{
    SaveRecord& r = Current();
    r.backgroundName[0] = 0;
    r.backgroundIsColour = 0;
    if (background)
        background->Destroy();
    services->OverlayStopFullAnime();
}

// Stands a picture on the bottom edge: one 50 lines shorter than the stage gets top 50, and one
// taller than the stage starts at 0. A blink record overrides this, and its source y takes the
// place of the height.
int32_t Scenario::LayerTop(const char* name, int32_t height)
{
    int32_t sourceY = 0;
    if (services->FindMepachiSourceY(name, &sourceY))
        return kStageHeight - sourceY;
    return height > kStageHeight ? 0 : kStageHeight - height;
}

void Scenario::LoadMidLayer(int n, int x, const char* name)
{
    if (n < 0 || n >= kStageLayerCount || !name || !*name || !layerSurfaces[n])
        return;
    DrawingSurface* s = layerSurfaces[n];
    s->Destroy();
    if (!services->LoadImage(s, name))
        return;
    // A layer image holds the picture in its left half and the mask in its right half, so the
    // visible width is half. x is the centre line: an image 400 wide at x 300 has a picture 200
    // wide and gets left edge 200.
    int32_t pw = s->GetWidth() / 2;
    StageLayer& l = layers[n];
    l.x = int32_t(uint32_t(x) - uint32_t(pw / 2));  // a place from a damaged save wraps, as rectangles do
    l.y = LayerTop(name, s->GetHeight());
    CopyField(l.name, sizeof l.name, name);
}

int32_t Scenario::AutoLayerX(int slot, int32_t pw)
{
    // Centre line of each slot; slot 2 centres the picture on the screen.
    static constexpr int32_t kCentres[10] = {175, 287, 0, 512, 625, 200, 327, 466, 600, 700};
    if (pw > kStageWidth)
        return 0;
    if (slot == 2)
        return (kStageWidth - pw) >> 1;
    // Slots from 10 up share the centre 600. Slot 0 with a picture 100 wide gives 175 - 50 = 125.
    int32_t centre = slot >= 0 && slot < 10 ? kCentres[slot] : 600;
    return centre - (pw >> 1);
}

// Returns the left edge it chose. A failure also returns 0, which is a valid edge for a picture
// wider than the stage, so the result does not tell the two apart.
int Scenario::LoadMidLayerAuto(int n, const char* name)
{
    if (n < 0 || n >= kStageLayerCount || !name || !*name || !layerSurfaces[n])
        return 0;
    services->OverlayResetKuti();
    DrawingSurface* s = layerSurfaces[n];
    s->Destroy();
    if (!services->LoadImage(s, name))
        return 0;
    int32_t pw = s->GetWidth() / 2;
    StageLayer& l = layers[n];
    l.x = AutoLayerX(n, pw);
    l.y = LayerTop(name, s->GetHeight());
    CopyField(l.name, sizeof l.name, name);
    return l.x;
}

// Goes before DrawLayers, because the background copy would cover layers already drawn.
void Scenario::RedrawStageBase()
{
    services->StartFullAnimeGroup(backgroundName, background);
    if (stage && HasPixels(background))
        stage->Blit(0, 0, background, nullptr);
}

void Scenario::DrawMidLayer(int n, int x)
{
    if (n < 0 || n >= kStageLayerCount)
        return;
    DrawingSurface* s = layerSurfaces[n];
    if (stage && HasPixels(s)) {
        // Both branches draw the left half and take the mask from the right half, which starts at
        // column half.
        int32_t w = s->GetWidth(), h = s->GetHeight(), half = w / 2;
        if (x < 0) {
            // Wholly off the left edge it draws nothing (and far off, -x would overflow).
            if (x > -half) {
                // Cuts the hidden columns off picture and mask alike. With an image 400 wide and x
                // -50, columns 50 to 200 are drawn at 0 and the mask is read from 250, which is
                // half - x.
                Rect src{-x, 0, half, h};
                stage->BlitMultiplyMasked(0, layers[n].y, s, &src, s, half - x, 0);
            }
        } else {
            Rect src{0, 0, half, h};
            stage->BlitMultiplyMasked(x, layers[n].y, s, &src, s, half, 0);
        }
    }
    // A cleared layer has an empty name, so no blinking is started for it.
    if (layers[n].name[0])
        services->OverlayStartMepachi(n, layers[n].name, s, x);
}

void Scenario::DrawLayers()
{
    // The order is the stacking order: a higher slot covers a lower one.
    for (int i = 0; i < kStageLayerCount; ++i)
        DrawMidLayer(i, layers[i].x);
}

// ---- colour ----

void Scenario::ApplyColorMode(DrawingSurface* surface, int mode, uint8_t red, uint8_t green, uint8_t blue)
{
    // Works on the pixels as they are now, so a second call tints them again, and going back to
    // mode 0 does not undo a tint; that takes a redraw of the stage.
    if (!HasPixels(surface))
        return;
    uint32_t c = Colour(red, green, blue);
    // Modes 3 and 4 ignore the colour, and values outside 1 to 4 leave the surface as it is.
    switch (mode) {
    case 1: surface->MultiplyColour(c, nullptr); break;
    case 2: surface->ScreenColour(c, nullptr); break;
    case 3: surface->Sepia(nullptr); break;
    case 4: surface->GreyWeighted(nullptr); break;
    default: break;
    }
}

void Scenario::GreyStage(int flag)
{
    if (!HasPixels(stage))
        return;
    if (flag)
        stage->GreyAverage(nullptr);
    else
        stage->GreyWeighted(nullptr);
}

bool Scenario::SkipMode()
{
    // Asked again at each transition; callers then use type 0, or for opcode 79 a fixed parameter.
    return services->ScreenGetMode() == 6;
}

void Scenario::StartTransition(DrawingSurface* image, int type, const TransitionParams* params)
{
    // The service takes a reference, so a missing parameter block is replaced by a zeroed one.
    TransitionParams none{};
    services->TransitionStart(image, type, params ? *params : none);
}

int Scenario::FillColor(uint8_t red, uint8_t green, uint8_t blue, int patternTime, int transition)
{
    uint32_t c = Colour(red, green, blue);
    if (HasPixels(stage))
        stage->FillRect(c, nullptr);
    // The background becomes a plain picture of the same colour; otherwise the next
    // RedrawStageBase would paint the old image over the fill.
    if (background) {
        background->Destroy();
        if (background->Create(kStageWidth, kStageHeight) == 0)
            background->FillRect(c, nullptr);
    }
    // A pattern time above 0 replaces the requested transition: the colour arrives in 16 steps and
    // type 0 finishes it.
    if (patternTime <= 0) {
        StartTransition(stage, SkipMode() ? 0 : transition, nullptr);
    } else {
        DrawingSurface* back = services->BackBuffer();
        for (int i = 0; i < 16; ++i) {
            if (back && HasPixels(stage))
                back->BlitPattern(0, 0, stage, nullptr, i);
            services->PresentAll();
            // Integer division: 100 ms gives 16 pauses of 6 ms, 96 in all, and a time below 16
            // gives no pause.
            services->SleepMs(uint32_t(patternTime / 16));
        }
        StartTransition(stage, 0, nullptr);
    }
    RecaptureWindowAreas(nullptr);
    return 1;
}

void Scenario::RecaptureWindowAreas(DrawingSurface* surface)
{
    // Null stands for the back buffer. RebuildStageFromSave passes the stage instead, because it
    // captures before its transition has started.
    DrawingSurface* from = surface ? surface : services->BackBuffer();
    services->MessageCaptureBackground(from);
    services->OverlaySaveVolumeArea(from);
    services->OverlaySaveNoticeArea(from);
}

DrawingSurface* Scenario::GetCgSurface(int n)
{
    if (n < 0 || n >= kWorkImageCount)
        return nullptr;
    // Number 0 is the stage itself, and so is a slot that never got a surface. A work image that
    // is still empty is returned as it is, so callers check HasPixels.
    return n != 0 && workImages[n] ? workImages[n] : stage;
}

void Scenario::ApplyEventRects()
{
    // All rectangles go off first, or those of a longer, earlier event list would stay active.
    services->InputDisableHitRects();
    for (int i = 0; i < eventCount && i < kEventRecordCount; ++i) {
        const StageEvent& e = events[i];
        if (e.hotSpot >= 0 && e.hotSpot < 550)
            services->InputSetHitRect(e.hotSpot, e.x, e.y, e.width, e.height);
    }
}

void Scenario::SetMessageFrameStyle(int style)
{
    if (style >= 0 && style < 5)
        services->MessageSetFrameStyle(style);
    // The setting takes any value, even one the window was not given, which is why
    // RebuildStageFromSave checks the range again.
    if (int32_t* f = services->Settings().frameStyle)
        *f = style;
    services->MessageCaptureBackground(stage);
}

// Rebuilds in the order the live commands would paint: base, fill or grey, layers, colour mode,
// then the transition. Returns 1 when the background image could not be loaded, but still finishes
// the stage; otherwise 0.
int Scenario::RebuildStageFromSave()
{
    SaveRecord& r = Current();
    ClearStageLayers();
    services->OverlayStopMepachi(-1);
    services->OverlayResetKuti();
    int result = 0;
    // The names come from a save, so an end is forced before they are used as strings.
    r.backgroundName[sizeof r.backgroundName - 1] = 0;
    if (r.backgroundName[0] && background) {
        background->Destroy();
        CopyField(backgroundName, sizeof backgroundName, r.backgroundName);
        if (!services->LoadImage(background, r.backgroundName)) {
            // The game goes on over black, as a live CgFull with a missing image does.
            result = 1;
            if (HasPixels(stage))
                stage->FillRect(0, nullptr);
        }
    }
    // Has to come before the loop, because the fill and grey entries work on the base already
    // painted on the stage.
    RedrawStageBase();
    for (int i = 0; i < kStageLayerCount; ++i) {
        int k = r.layerKinds[i];
        r.layerNames[i][sizeof r.layerNames[i] - 1] = 0;
        // A picture layer is marked by a kind equal to its own slot, and this test comes first, so
        // kind 11 in slot 11 and kind 12 in slot 12 are pictures too. A cleared slot 0 also
        // passes, but its empty name makes LoadMidLayer return at once.
        if (k == i) {
            LoadMidLayer(i, r.layerX[i], r.layerNames[i]);
            // LoadMidLayer took the saved x for a centre line, while the record holds the left
            // edge. The call is needed for pixels and name; the saved position then replaces the
            // computed one.
            layers[i].x = r.layerX[i];
            layers[i].y = r.layerY[i];
        } else if (k == 12 && i == 0) {
            // For a colour fill the name field carries red, green and blue in its first three
            // bytes, as opcode 86 stored them.
            const uint8_t* c = reinterpret_cast<const uint8_t*>(r.layerNames[0]);
            FillColor(c[0], c[1], c[2], 0, 0);
        } else if (k == 11) {
            GreyStage(uint8_t(r.layerNames[i][0]));
        }
    }
    DrawLayers();
    // After the layers, so that they are tinted along with the background, as opcode 77 does.
    ApplyColorMode(stage, r.colourMode, r.colourRgb[0], r.colourRgb[1], r.colourRgb[2]);
    if (int32_t* f = services->Settings().frameStyle)
        if (*f >= 0 && *f < 5)
            services->MessageSetFrameStyle(*f);
    RecaptureWindowAreas(stage);
    StartTransition(stage, 0, nullptr);
    return result;
}

// ---- text output ----

std::string Scenario::OperandText(const Operand& o)
{
    if (o.kind == 'S' && o.prefix == kPrefixStringFlag) {
        // An index past the last string flag reads as empty text.
        const char* f = o.value < uint32_t(kStringFlagCount) ? Current().stringFlags[o.value] : "";
        // The length is bounded by the field size, so a flag filled to its last byte without an
        // end mark is not read past.
        return std::string(f, strnlen(f, kStringFlagSize));
    }
    return ResolveStringFlag(Text(o.value));
}

void Scenario::TextOutput(int32_t x, int32_t y, int32_t w, int32_t h, const std::string& text)
{
    if (!typesetter)
        return;
    // The text is drawn on the typesetter's own surface and copied with a key colour, so the
    // picture behind stays visible around it. It goes to the back buffer only; opcodes 144 to 146
    // bring it to the window.
    typesetter->ClearAndPrint(text.c_str());
    DrawingSurface* back = services->BackBuffer();
    DrawingSurface* s = typesetter->GetSurface();
    if (back && HasPixels(s)) {
        Rect src{0, 0, w, h};
        back->BlitKeyed(x, y, s, &src, kStageKeyColour);
    }
}

// ---- opcodes ----

uint8_t Scenario::ExecuteStage(uint8_t op, int mode, uint32_t at, const Operand* o, bool& handled)
{
    handled = true;
    // This first list decides which opcodes belong here, in a scan as well as in execution. A case
    // added only to the second switch would never be reached.
    switch (op) {
    case 70: case 71: case 72: case 73: case 74: case 75: case 76: case 77: case 78: case 79: case 80:
    case 81: case 83: case 84: case 85: case 86: case 87: case 88: case 121: case 122:
    case 140: case 141: case 142: case 143: case 144: case 145: case 146: case 147: case 148:
    case 149: case 150: case 151: case 152: case 153: case 154: case 155: case 156: case 157:
        break;
    default:
        handled = false;
        return op;
    }
    // In a scan the stage commands only pass over their operands.
    if (mode != 0)
        return op;
    SaveRecord& r = Current();
    auto d = [&](int i) { return int32_t(o[i].value); };
    // The comparison is unsigned, so a negative number fails as well: -1 reads as 4294967295.
    auto layerOk = [&](int i) { return o[i].value < uint32_t(kStageLayerCount); };
    TransitionParams params{};
    switch (op) {
    case 70: {
        std::string name = ResolveStringFlag(Text(o[0].value));
        // Stored before loading, so the record names the picture even if the load fails. The stage
        // is not repainted until opcode 77, 81 or 148.
        CopyField(r.backgroundName, sizeof r.backgroundName, name.c_str());
        r.backgroundIsColour = 0;
        LoadBackground(name.c_str());
        break;
    }
    case 71: ClearBackground(); break;
    case 72: case 73: {
        if (!layerOk(0))
            break;
        int b = d(0);
        const char* name = Text(op == 72 ? o[2].value : o[1].value);
        int32_t x;
        if (op == 72) {
            // Operand 1 is the centre line; x is then read back as the computed left edge, which
            // is the form the record keeps.
            LoadMidLayer(b, d(1), name);
            x = layers[b].x;
        } else {
            x = LoadMidLayerAuto(b, name);
        }
        // The slot number is the mark RebuildStageFromSave looks for in a picture layer.
        r.layerKinds[b] = uint8_t(b);
        CopyField(r.layerNames[b], sizeof r.layerNames[b], name);
        r.layerX[b] = x;
        // The computed top edge too, so a loaded game shows the layer where it stood.
        r.layerY[b] = layers[b].y;
        break;
    }
    case 74:
        if (!layerOk(0))
            break;
        // Here the operand is the left edge itself, not a centre line as in opcode 72, and the top
        // edge stays as it was.
        layers[d(0)].x = d(1);
        r.layerKinds[d(0)] = uint8_t(d(0));
        r.layerX[d(0)] = d(1);
        break;
    case 75:
        if (!layerOk(0))
            break;
        layers[d(0)].x = d(1);
        layers[d(0)].y = d(2);
        r.layerKinds[d(0)] = uint8_t(d(0));
        r.layerX[d(0)] = d(1);
        r.layerY[d(0)] = d(2);
        break;
    case 76: {
        if (!layerOk(0))
            break;
        int b = d(0);
        // The live layer, its blinking, its pixels and the saved entry all go together, or the
        // layer would return on the next draw or load.
        layers[b] = StageLayer();
        services->OverlayStopMepachi(b);
        if (layerSurfaces[b])
            layerSurfaces[b]->Destroy();
        r.layerKinds[b] = 0;
        r.layerNames[b][0] = 0;
        r.layerX[b] = 0;
        break;
    }
    case 77:
        // Composes the whole picture from scratch, so the colour mode acts on untinted pixels.
        RedrawStageBase();
        DrawLayers();
        ApplyColorMode(stage, r.colourMode, r.colourRgb[0], r.colourRgb[1], r.colourRgb[2]);
        StartTransition(stage, SkipMode() ? 0 : d(0), nullptr);
        // Keeps a copy of the finished picture; opcode 149 restores parts of the stage from it.
        if (shown && HasPixels(stage))
            shown->Blit(0, 0, stage, nullptr);
        RecaptureWindowAreas(nullptr);
        break;
    case 78:
        // The last operand moves to the front: operands 1 2 3 4 5 6 7 become values 7 1 2 3 4 5 6.
        for (int i = 0; i < 6; ++i)
            params.value[i + 1] = d(i);
        params.value[0] = d(6);
        StartTransition(stage, SkipMode() ? 0 : 72, &params);
        break;
    case 79:
        // Skip mode keeps this effect type but puts 10 in place of the script's value.
        params.value[0] = SkipMode() ? 10 : d(0);
        StartTransition(stage, 71, &params);
        break;
    case 80:
        for (int i = 0; i < 4; ++i)
            params.value[i] = d(i);
        StartTransition(stage, SkipMode() ? 0 : 70, &params);
        break;
    case 81:
        // Unlike opcode 77, this applies no colour mode and does not refresh shown, so opcode 149
        // still restores the picture of the last 77.
        RedrawStageBase();
        DrawLayers();
        CopyField(params.name, sizeof params.name, Text(o[0].value));
        StartTransition(stage, SkipMode() ? 0 : 50, &params);
        RecaptureWindowAreas(nullptr);
        break;
    case 83: services->EnvEffectStart(d(0)); r.envType = d(0); break;
    case 84: services->EnvEffectStop(); r.envType = 0; break;
    case 85: services->EnvEffectStopSpawning(); r.envType = 0; break;
    case 86:
        services->OverlayStopFullAnime();
        FillColor(uint8_t(d(0)), uint8_t(d(1)), uint8_t(d(2)), d(3), d(4));
        // Written in the form RebuildStageFromSave reads: kind 12 in slot 0 with the colour in the
        // name bytes. A colour byte may be 0, so this field is not a string here.
        r.layerKinds[0] = 12;
        r.layerNames[0][0] = char(d(0));
        r.layerNames[0][1] = char(d(1));
        r.layerNames[0][2] = char(d(2));
        r.layerNames[0][3] = 0;
        r.backgroundIsColour = 1;
        break;
    case 87:
        // Only remembered here; opcodes 77, 150 and 151 apply it to the stage.
        r.colourMode = d(0);
        r.colourRgb[0] = uint8_t(d(1));
        r.colourRgb[1] = uint8_t(d(2));
        r.colourRgb[2] = uint8_t(d(3));
        break;
    case 88: services->EnvEffectLoadAlpha(Text(o[0].value)); break;
    // Forgets the list only; the active click rectangles change when ApplyEventRects runs.
    case 121: eventCount = 0; break;
    case 122:
        // The list holds 20; later records are refused.
        if (eventCount >= 0 && eventCount < kEventRecordCount)
            events[eventCount++] = StageEvent{d(0), d(1), d(2), d(3), d(4), d(5)};
        break;
    case 140:
        if (typesetter && stagePresenter) {
            // The old surface is given up before attaching at the new size, and the style is reset
            // only once that worked.
            typesetter->Release();
            if (typesetter->Attach(stagePresenter, d(0), d(1)) == 0)
                typesetter->ResetStyle();
        }
        break;
    case 141:
        for (int i = 0; i < 4; ++i)
            textRect[i] = d(i);
        break;
    case 142: TextOutput(d(0), d(1), d(2), d(3), OperandText(o[4])); break;
    case 143: TextOutput(textRect[0], textRect[1], textRect[2], textRect[3], OperandText(o[0])); break;
    case 144: services->PresentRect(SpanRect(d(0), d(1), d(2), d(3))); break;
    case 145:
        services->PresentRect(SpanRect(textRect[0], textRect[1], textRect[2], textRect[3]));
        break;
    case 146: {
        for (int i = 0; i < 2; ++i) {
            // An immediate is no flag index, so it skips the check. A bad flag number ends the
            // command before any value is read.
            if (o[i].prefix == kPrefixImmediate)
                continue;
            if (!CheckFlagNumber(int(o[i].value)))
                return op;
            if (debug)
                services->FlagWindowOnFlagChanged(o[i].prefix, int(o[i].value));
        }
        int32_t x = ValueOf(o[0]), y = ValueOf(o[1]);
        services->PresentRect(SpanRect(x, y, d(2), d(3)));
        break;
    }
    case 147: {
        if (o[0].value >= uint32_t(kWorkImageCount))
            break;
        std::string name = ResolveStringFlag(Text(o[1].value));
        CopyField(r.workImageNames[d(0)], sizeof r.workImageNames[0], name.c_str());
        if (workImages[d(0)])
            services->LoadImage(workImages[d(0)], name.c_str());
        break;
    }
    case 148:
        // Only composes the stage; the pictures of opcodes 152 to 154 can then be added before 150
        // or 151 shows the result.
        RedrawStageBase();
        DrawLayers();
        break;
    case 149: {
        int32_t x = ValueOf(o[0]), y = ValueOf(o[1]), w = ValueOf(o[2]), h = ValueOf(o[3]);
        const Rect src = SpanRect(x, y, w, h);
        // Puts back the same rectangle from the last finished picture, wiping what was drawn there
        // since.
        if (stage && HasPixels(shown))
            stage->Blit(x, y, shown, &src);
        break;
    }
    case 150:
        ApplyColorMode(stage, r.colourMode, r.colourRgb[0], r.colourRgb[1], r.colourRgb[2]);
        StartTransition(stage, SkipMode() ? 0 : d(0), nullptr);
        break;
    case 151: {
        ApplyColorMode(stage, r.colourMode, r.colourRgb[0], r.colourRgb[1], r.colourRgb[2]);
        int32_t x = ValueOf(o[0]), y = ValueOf(o[1]), w = ValueOf(o[2]), h = ValueOf(o[3]);
        const Rect rect = SpanRect(x, y, w, h);
        // Copies and presents only this rectangle, without a transition, so the rest of the window
        // stays as it is.
        if (DrawingSurface* back = services->BackBuffer())
            if (HasPixels(stage))
                back->Blit(x, y, stage, &rect);
        services->PresentRect(rect);
        break;
    }
    case 152: case 153: case 154: {
        // v holds the target x and y, then the source x, y, width and height; for opcode 154 the
        // mask's x and y follow.
        int32_t v[9];
        int count = op == 154 ? 8 : 6;
        for (int i = 0; i < count; ++i)
            v[i] = op == 154 ? d(i + 1) : ValueOf(o[i + 1]);
        // A number out of range gives null and ends the command at the next test, so workImages is
        // not indexed with it below.
        DrawingSurface* src = GetCgSurface(d(0));
        if (!stage || !HasPixels(src))
            break;
        Rect rect = SpanRect(v[2], v[3], v[4], v[5]);
        // The stage drawn onto itself goes through a copy of the source rectangle.
        DrawingSurface* copy = nullptr;
        if (src == stage && stagePresenter) {
            Rect clip = rect;
            stage->ClipRect(&clip);
            copy = stagePresenter->CreateDrawingSurface(kSurfaceKindMemory);
            // Nothing is drawn when the source lies wholly outside the stage or the copy cannot be
            // made.
            if (!copy || clip.right <= clip.left || clip.bottom <= clip.top ||
                copy->Create(clip.right - clip.left, clip.bottom - clip.top) != 0) {
                if (copy)
                    stagePresenter->ReleaseSurface(copy);
                break;
            }
            copy->Blit(0, 0, stage, &clip);
            // The copy's origin is the clipped rectangle's corner.
            v[0] += clip.left - rect.left;
            v[1] += clip.top - rect.top;
            if (op == 154) {
                // The mask origin moves by the same amount to stay in line with the picture.
                v[6] += clip.left - rect.left;
                v[7] += clip.top - rect.top;
            }
            rect = Rect{0, 0, clip.right - clip.left, clip.bottom - clip.top};
            src = copy;
        }
        if (op == 152)
            stage->BlitKeyed(v[0], v[1], src, &rect, kStageKeyColour);
        else if (op == 153)
            stage->BlitDodge(v[0], v[1], src, &rect);
        else if (HasPixels(workImages[d(0)]))
            stage->BlitMasked(v[0], v[1], src, &rect, workImages[d(0)], v[6], v[7]);
        // The copy lives for this one draw; leaving the case without this step would leak a
        // surface.
        if (copy)
            stagePresenter->ReleaseSurface(copy);
        break;
    }
    case 155: case 156: case 157: {
        if (o[0].value >= uint32_t(kStringFlagCount))
            break;
        char* f = r.stringFlags[o[0].value];
        // A slot number out of range, negative ones included, or no save store gives an empty
        // string rather than leaving the old text.
        if (o[1].value >= uint32_t(kSaveSlotCount) || !saveData) {
            f[0] = 0;
            break;
        }
        const SaveRecord& s = saveData->Slot(int(o[1].value));
        if (op == 155) {
            char date[64];
            // Padded with zeros to a fixed width: month 3 prints as 03, and a four-digit year
            // gives 16 characters.
            std::snprintf(date, sizeof date, "%04u/%02u/%02u %02u:%02u", unsigned(s.year), unsigned(s.month),
                          unsigned(s.day), unsigned(s.hour), unsigned(s.minute));
            CopyField(f, kStringFlagSize, date);
        } else {
            // One byte longer than the saved field, because a title may fill that field without an
            // end mark.
            char title[sizeof s.title + 1];
            std::memcpy(title, s.title, sizeof s.title);
            title[sizeof s.title] = 0;
            CopyField(f, kStringFlagSize, title);
        }
        break;
    }
    default: break;
    }
    (void)at;
    return op;
}
