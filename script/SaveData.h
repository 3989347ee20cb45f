#pragma once
// The current game state and the 100 saved games, all kept in memory and in one
// scrambled file, "tovu_save.sav", in the program folder.
#include <cstdint>
#include <memory>
#include <string>

#include "script/SaveRecord.h"

class Scenario;
class ScenarioServices;

inline constexpr int kSaveSlotCount = 100;
inline constexpr size_t kSaveFilePlainSize = size_t(kSaveSlotCount) * sizeof(SaveRecord);

class SaveData {
public:
    // LoadFromSlot results besides 1 and 2.
    static constexpr int kLoadRefused = -1;
    // SaveToSlot result when the file could not be written (the slot is unchanged).
    static constexpr int kWriteFailed = -1;

    SaveData();
    virtual ~SaveData();
    SaveData(const SaveData&) = delete;
    SaveData& operator=(const SaveData&) = delete;

    SaveRecord& Current() { return *current; }
    SaveRecord& Slot(int i) { return slots[i]; }

    void ResetCurrent();
    int ResetSlot(int i);
    // 1 written, 0 failed (the previous file stays as it was).
    int WriteFile();
    // 1 when the file was read and unscrambled into the 100 slots, else 0. A file that is
    // there but not whole is renamed beside itself (the player told once); what could be
    // read of it stays in the slots.
    int ReadFile();
    // Copies a plain slots image (up to 100 records; a shorter one replaces the
    // first slots) and makes every record safe to use; 1, or 0 for no data.
    int LoadPlain(const uint8_t* data, size_t size);
    // 1 saved, 0 bad index, kWriteFailed when the file could not be written.
    int SaveToSlot(int i);
    int CopySlotToCurrent(int i);
    int LoadFromSlot(int i);

    // Bindings: the scenario that resumes, the services, and the folder of the file
    // (empty: the services' program folder).
    void SetScenario(Scenario* s) { scenario = s; }
    void SetServices(ScenarioServices* s) { services = s; }
    void SetFolder(const std::string& f) { folder = f; }
    std::string FilePath();
    // Test hook: when set, called instead of writing the finished file; returns 1/0.
    int (*writeHook)(const std::string& path, const uint8_t* data, size_t size) = nullptr;

    int loaded = 0;

private:
    static void ClearRecord(SaveRecord& r);
    static void TerminateStrings(SaveRecord& r);
    std::unique_ptr<SaveRecord> current;
    std::unique_ptr<SaveRecord[]> slots;
    Scenario* scenario = nullptr;
    ScenarioServices* services = nullptr;
    std::string folder;
    // A file that could not be read whole is moved aside when it is found; when it could
    // not be, it stays and no write replaces it.
    bool damaged = false;
    bool told = false;  // the player knows of the damaged file
};

extern SaveData g_SaveData;
