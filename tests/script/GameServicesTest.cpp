#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ScriptTestSupport.h"
#include "app/SystemData.h"
#include "script/GameScenarioServices.h"
#include "script/SaveData.h"
#include "script/Scenario.h"

namespace {

// Global and CG flag changes reach "tovu_system.dat" at once; FlagSet's global copy
// and TimeGet wait for the next settings save.
TEST(GameServices, FlagChangesAndTheSettingsFile)
{
    std::string folder = TestFolder("settings-file");
    g_SystemData.SetFolder(folder.c_str());
    g_SystemData.SetDefaults();
    GameScenarioServices svc;
    auto sc = std::make_unique<Scenario>();
    auto save = std::make_unique<SaveData>();
    sc->SetServices(&svc);
    sc->SetSaveData(save.get());
    ProgramBuilder b;
    b.Op(30).Global(150).D(7);   // saved at once
    b.Op(30).Local(120).D(5);    // global copy, not saved
    b.Op(123).Global(3);         // not saved
    b.Op(35).B(9);               // CG flag: saved with everything before it
    std::vector<uint8_t> img = b.Build();
    sc->program.SetBufferSize(int32_t(img.size()));
    std::memcpy(sc->program.GetBuffer(), img.data(), img.size());
    ASSERT_EQ(sc->LoadTables(), 1);
    sc->Seek(12);

    auto onDisk = [&] {
        auto d = std::make_unique<SystemData>();
        d->SetFolder(folder.c_str());
        EXPECT_EQ(d->Load(), 1);
        return d;
    };
    sc->Step(0);
    EXPECT_EQ(onDisk()->block.globalFlags[150], 7);
    sc->Step(0);
    sc->Step(0);
    EXPECT_EQ(g_SystemData.block.globalFlags[120], 5);
    EXPECT_EQ(onDisk()->block.globalFlags[120], 0);
    sc->Step(0);
    auto d = onDisk();
    EXPECT_EQ(d->block.globalFlags[120], 5);
    EXPECT_EQ(d->block.cgSeenFlags[9], 1);
    EXPECT_EQ(d->block.globalFlags[3], g_SystemData.block.globalFlags[3]);
    g_SystemData.SetFolder("");
}

}  // namespace
