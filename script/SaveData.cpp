#include "script/SaveData.h"

#include <cstring>

#include "app/FailureReport.h"
#include "engine/MemoryStream.h"
#include "engine/StreamScrambler.h"
#include "platform/FileSystem.h"
#include "script/Scenario.h"
#include "script/ScenarioServices.h"

namespace {
ScenarioServices g_NoSaveServices;

template <size_t N>
void Terminate(char (&s)[N]) { s[N - 1] = 0; }
}  // namespace

SaveData::SaveData()
    : current(new SaveRecord), slots(new SaveRecord[kSaveSlotCount])
{
    services = &g_NoSaveServices;
    ClearRecord(*current);
    current->fullAnimeSwitch = 1;
    for (int i = 0; i < kSaveSlotCount; ++i)
        ClearRecord(slots[i]);
}

SaveData::~SaveData() = default;

void SaveData::ClearRecord(SaveRecord& r)
{
    std::memset(&r, 0, sizeof r);
}

// A file may have been damaged or edited: every string ends inside its field and
// the change list holds no more than its room.
void SaveData::TerminateStrings(SaveRecord& r)
{
    Terminate(r.title);
    Terminate(r.memo);
    Terminate(r.comment);
    Terminate(r.backgroundName);
    for (auto& n : r.layerNames)
        Terminate(n);
    Terminate(r.loopSoundName);
    for (auto& n : r.workImageNames)
        Terminate(n);
    Terminate(r.movieName);
    for (auto& s : r.stringFlags)
        Terminate(s);
    if (r.changeList.count < 0)
        r.changeList.count = 0;
    if (r.changeList.count > kFlagChangeListSize)
        r.changeList.count = kFlagChangeListSize;
}

void SaveData::ResetCurrent()
{
    ClearRecord(*current);
    current->fullAnimeSwitch = 1;
}

int SaveData::ResetSlot(int i)
{
    if (i < 0 || i >= kSaveSlotCount)
        return 0;
    ClearRecord(slots[i]);
    slots[i].fullAnimeSwitch = 1;
    return 1;
}

std::string SaveData::FilePath()
{
    return (folder.empty() ? services->ProgramFolder() : folder) + services->SaveFileName();
}

int SaveData::WriteFile()
{
    MemoryStream plain;
    plain.SetBufferSize(int32_t(kSaveFilePlainSize));
    if (size_t(plain.GetBufferSize()) != kSaveFilePlainSize)
        return 0;
    std::memcpy(plain.GetBuffer(), slots.get(), kSaveFilePlainSize);
    MemoryStream scrambled;
    StreamScrambler scrambler;
    if (scrambler.EncodeFile(&plain, &scrambled) != 0)
        return 0;
    std::string path = FilePath();
    // A file that could not be read and could not be moved aside then may still give back
    // the player's games: it is never written over.
    if (damaged) {
        if (!SetDamagedFileAside(path, DamagedFile::Saves, &told)) {
            ReportWriteFailure(path);
            return 0;
        }
        damaged = false;
    }
    // One file holds every game: the stream's save writes beside it and renames, so
    // the old file is replaced whole or not at all.
    const bool written =
        writeHook ? writeHook(path, reinterpret_cast<const uint8_t*>(scrambled.GetBuffer()),
                              size_t(scrambled.GetBufferPosition()))
                  : scrambled.SaveToFile(path.c_str(), 0) == 0;
    if (!written) {
        // The player must know the game was not saved.
        ReportWriteFailure(path);
        return 0;
    }
    loaded = 1;
    return 1;
}

int SaveData::ReadFile()
{
    const std::string path = FilePath();
    // What a killed write left beside the file is never taken for it.
    platform::RemoveLeftoverTemporaries(path);
    MemoryStream file;
    MemoryStream plain;
    StreamScrambler scrambler;
    if (file.LoadFromFile(path.c_str(), 0) != 0 || scrambler.DecodeFile(&file, &plain) != 0 || !plain.GetBuffer() ||
        !LoadPlain(reinterpret_cast<const uint8_t*>(plain.GetBuffer()), size_t(plain.GetBufferSize()))) {
        damaged = !SetDamagedFileAside(path, DamagedFile::Saves, &told);
        return 0;
    }
    // A cut or overlong file still gives what it holds, but is not the file as written.
    damaged = size_t(plain.GetBufferSize()) != kSaveFilePlainSize && !SetDamagedFileAside(path, DamagedFile::Saves, &told);
    loaded = 1;
    return 1;
}

int SaveData::LoadPlain(const uint8_t* data, size_t size)
{
    if (!data || size == 0)
        return 0;
    size_t n = size < kSaveFilePlainSize ? size : kSaveFilePlainSize;
    std::memcpy(static_cast<void*>(slots.get()), data, n);
    for (int i = 0; i < kSaveSlotCount; ++i)
        TerminateStrings(slots[i]);
    return 1;
}

int SaveData::SaveToSlot(int i)
{
    if (i < 0 || i >= kSaveSlotCount)
        return 0;
    ScenarioLocalTime t = services->LocalTime();
    current->year = t.year;
    current->month = t.month;
    current->day = t.day;
    current->hour = t.hour;
    current->minute = t.minute;
    std::unique_ptr<SaveRecord> previous(new SaveRecord(slots[i]));
    slots[i] = *current;
    slots[i].used = 1;
    if (!WriteFile()) {
        // The slots in memory stay equal to the file.
        slots[i] = *previous;
        return kWriteFailed;
    }
    return 1;
}

// The slots in memory equal the file as last read or written, so a copy is taken
// from memory; the file is read only when it never was.
int SaveData::CopySlotToCurrent(int i)
{
    if (i < 0 || i >= kSaveSlotCount)
        return 0;
    if (!loaded && !ReadFile())
        return 0;
    *current = slots[i];
    return 1;
}

int SaveData::LoadFromSlot(int i)
{
    if (i < 0 || i >= kSaveSlotCount || slots[i].used != 1)
        return kLoadRefused;
    // The slot that was checked is the one copied: a file read now is checked again
    // before the current game is replaced.
    if (!loaded && (!ReadFile() || slots[i].used != 1))
        return kLoadRefused;
    *current = slots[i];
    Scenario& sc = scenario ? *scenario : g_Scenario;
    SaveRecord& r = *current;

    services->ClearHistory();
    int track = r.musicTrack;
    r.musicTrack = 0;
    services->StopMusic();
    services->PlayMusic(track, 1);
    services->ScreenSetMode(17);
    services->RebuildStageFromSave();
    if (r.loopSoundName[0]) {
        services->PlaySE(r.loopSoundName, 1);
    } else {
        // A loop of the scene left behind must not go on in the loaded one.
        services->StopSE();
        services->StopLoopSE();
    }
    services->ForgetWaitIcon();
    services->GameScreenSetMode(1);
    services->GameScreenSetShownEntry(0);
    if (i >= 90 && r.movieName[0]) {
        services->MovieAttach();
        services->PlayMovieRemember(r.movieName, r.movieRect, 0);
    }

    // A game saved before its first text line or choice resumes at the first
    // instruction, never in the header.
    uint32_t resume = r.resumePos < 12 ? 12 : r.resumePos;
    int result;
    if (r.trainer == 1) {
        result = 2;
    } else if (r.currentOpcodePos != r.resumePos && r.resumePos != 0) {
        result = 1;
    } else {
        services->SelectClose();
        services->ScreenClearSelection();
        result = 2;
    }
    sc.Seek(resume);
    sc.Run(0);
    sc.RefreshFlagWindow();
    return result;
}
