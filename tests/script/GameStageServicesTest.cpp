/*
 * Runs a small script through the game's own services and checks what it leaves behind in the
 * global settings block and the global click rectangles. The script is stepped to its end first;
 * ApplyEventRects then turns the events it recorded into rectangles.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ScriptTestSupport.h"
#include "app/InputState.h"
#include "app/SystemData.h"
#include "script/GameScenarioServices.h"
#include "script/SaveData.h"
#include "script/Scenario.h"

namespace {

int32_t I32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Through the game's binding the recollection tables, switches and frame style land
// at their places in the settings block, and event records become click rectangles.
TEST(GameStageServices, SettingsFieldsAndClickRectangles)
{
    g_SystemData.SetDefaults();
    GameScenarioServices svc;
    auto sc = std::make_unique<Scenario>();
    auto save = std::make_unique<SaveData>();
    sc->SetServices(&svc);
    sc->SetSaveData(save.get());
    std::strcpy(save->Current().backgroundName, "bg07");
    save->Current().musicTrack = 5;
    ProgramBuilder b;
    b.Op(103).Op(106).Op(119).B(3);
    // The position expected in the settings lies two bytes further on, just behind the opcode.
    uint32_t before = b.Here();
    b.Op(2).B(7);
    // Two records that differ only in their number: 549 gets a rectangle, 550 is ignored.
    b.Op(121).Op(122).D(1).D(2).D(3).D(4).D(549).D(0).Op(122).D(1).D(2).D(3).D(4).D(550).D(0);
    std::vector<uint8_t> img = b.Build();
    sc->program.SetBufferSize(int32_t(img.size()));
    std::memcpy(sc->program.GetBuffer(), img.data(), img.size());
    ASSERT_EQ(sc->LoadTables(), 1);
    // The settings save is not wanted here: a folder that cannot be written.
    g_SystemData.SetFolder("/nonexistent-folder/");
    // These start opposite to the values expected below, so a command without effect would show.
    g_SystemData.block.sceneFlags[7] = 0;
    g_SystemData.block.blinkAnimations = 0;
    g_SystemData.block.mouthAnimations = 1;
    sc->Seek(12);
    while (sc->Step(0) != 1) {
    }
    // Read by byte offset, since the places in the block are what is tested; entry 7 of the table
    // at 48 is at 76.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&g_SystemData.block);
    EXPECT_EQ(I32(p + 8148 + 4 * 7), 1);
    EXPECT_EQ(I32(p + 48 + 4 * 7), int32_t(before + 2));
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 448 + 20 * 7), "bg07");
    EXPECT_EQ(p[2448 + 7], 5);
    EXPECT_EQ(I32(p + 58552), 1);
    EXPECT_EQ(I32(p + 58556), 0);
    EXPECT_EQ(I32(p + 44), 3);

    // All are switched on first, so a total of 1 proves that the others were switched off.
    for (HitRect& h : g_InputState.hitRects) h.enabled = 1;
    sc->ApplyEventRects();
    int enabled = 0;
    for (const HitRect& h : g_InputState.hitRects) enabled += h.enabled;
    EXPECT_EQ(enabled, 1);
    const HitRect& h = g_InputState.hitRects[549];
    EXPECT_EQ(h.x, 1);
    EXPECT_EQ(h.height, 4);
    EXPECT_EQ(h.enabled, 1);
    EXPECT_EQ(h.flag, 0);
}

}  // namespace
