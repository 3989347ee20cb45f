// Sound, movie, animation, font and message commands of the interpreter, the text
// lines and the recollection-scene marks.
#include <cstring>
#include <string>

#include "script/SaveData.h"
#include "script/Scenario.h"
#include "script/ScenarioOpcode.h"
#include "script/ScenarioServices.h"
#include "script/ScenarioUtil.h"

namespace {

using scenario_util::CopyField;

constexpr int kMovieStartWaitMs = 500;
constexpr int kSceneCount = 100;

// Pending sound-effect frequencies of SoundEffectPitchDefault 0..4; any other value
// clears the pending frequency.
constexpr int32_t kPitchPresets[5] = {30000, 34000, 38000, 50000, 100000};

}  // namespace

// Records a scene only the first time it is reached: once its flag is nonzero, the stored track,
// position and background are left alone.
void Scenario::VideoStart(uint8_t scene)
{
    // The recollection tables hold 100 scenes.
    if (scene >= kSceneCount)
        return;
    // The settings come back by value, but their members point at the real tables, so the writes
    // below last. A table pointer may be null, and that part is then left out.
    ScenarioSettings s = services->Settings();
    if (!s.sceneFlags || s.sceneFlags[scene] != 0)
        return;
    SaveRecord& r = Current();
    s.sceneFlags[scene] = 1;
    if (s.sceneBgmTracks)
        s.sceneBgmTracks[scene] = r.musicTrack;
    if (s.sceneStartPositions)
        s.sceneStartPositions[scene] = int32_t(pos);
    if (s.sceneBackgrounds) {
        // The name comes from the save record, so it is terminated by force before being read as a
        // string.
        r.backgroundName[sizeof r.backgroundName - 1] = 0;
        CopyField(s.sceneBackgrounds[scene], sizeof s.sceneBackgrounds[scene], r.backgroundName);
    }
    services->SaveSettings();
}

void Scenario::TextLine(uint8_t op, int mode, uint32_t at, const Operand* o)
{
    SaveRecord& r = Current();
    // Index of the read-mark operand; the text sits just before it. The layouts are 230: voice,
    // speaker, text, mark; 231: speaker, text, mark; 232: voice, text, mark; 233: text, mark.
    const int n = op == 230 ? 3 : op == 233 ? 1 : 2;
    // Position and read mark are set in a scan too; JumpToChosenCase relies on restoring the
    // resume position afterwards.
    r.resumePos = at;
    MarkRead(o[n].value);
    if (mode != 0)
        return;
    const char* voice = op == 230 || op == 232 ? Text(o[0].value) : nullptr;
    const char* speaker = op == 230 ? Text(o[1].value) : op == 231 ? Text(o[0].value) : nullptr;
    const char* text = Text(o[n - 1].value);

    services->OverlayResetKuti();
    std::string expanded;
    // The push has to precede the voice and group calls, which take the string it is given here.
    // Without a speaker that string stays empty.
    services->MessagePushLine(voice, speaker, text, speaker ? &expanded : nullptr);
    services->MessageRenderEntry(0);
    services->MessageRestartText(0);
    const bool skip = SkipMode();
    if (op == 230) {
        if (!skip)
            services->PlayVoiceIfAllowed(voice, expanded.c_str(), 0);
    } else if (op == 232) {
        if (!skip)
            services->PlayVoice(voice, 0);
    } else {
        // Lines without a voice operand stop the running voice even while skipping, whereas a
        // skipped voiced line neither plays nor stops one here.
        services->StopVoice();
    }
    if (speaker)
        services->StartKutiGroup(expanded.c_str());
}

// Works in two passes: the first switch sorts out foreign opcodes and runs those that also act in
// a scan, the second runs the rest in play mode only. A new play-only opcode must be listed in
// both, or it is reported as not handled.
uint8_t Scenario::ExecuteMedia(uint8_t op, int mode, uint32_t at, const Operand* o, bool& handled)
{
    handled = true;
    switch (op) {
    case 2: case 3: case 4:
    case 90: case 91: case 92: case 93: case 94: case 95: case 96: case 97:
    case 100: case 101: case 102: case 103: case 104: case 105: case 106: case 107:
    case 111: case 112: case 113: case 114: case 115: case 118: case 119: case 120:
        break;
    case 230: case 231: case 232: case 233:
        TextLine(op, mode, at, o);
        return op;
    // The face and the reset act in a scan too, so a skipped branch's font change
    // still holds after the choice.
    case 108: services->MessageSetFaceName(Text(o[0].value)); return op;
    case 109: services->MessageAddFace(Text(o[0].value)); return op;
    case 110:
        services->MessageSetFontSize(20);
        services->MessageApplyFont();
        return op;
    default:
        handled = false;
        return op;
    }
    if (mode != 0)
        return op;
    SaveRecord& r = Current();
    ScenarioSettings s;
    // Gives the raw operand value. Only the wait command reads its number through ValueOf, so only
    // there can a flag supply it.
    auto d = [&](int i) { return int32_t(o[i].value); };
    // Polls until the movie answers or 500 ms have passed, then goes on either way, so a movie
    // that never starts cannot hang the script.
    auto movieWait = [&]() {
        uint32_t start = services->NowMs();
        while (!services->MoviePoll() && services->NowMs() - start < uint32_t(kMovieStartWaitMs))
            services->SleepMs(1);
    };
    switch (op) {
    case 2: VideoStart(uint8_t(d(0))); break;
    case 3:
        VideoStart(uint8_t(d(0)));
        // The mark comes first because it stores the program position, which Return changes. The
        // depth test keeps Return from showing its message box when no subroutine is active or the
        // stack has overflowed.
        if (!replay && r.gosubDepth >= 1 && r.gosubDepth <= kGosubLimit)
            Return();
        break;
    case 4:
        // Only a replay ends here; the caller then gets 180, the value of a choice opcode, instead
        // of 4.
        if (replay) {
            services->SetScreen(4);
            return 180;
        }
        break;
    case 90: services->PlayMusic(d(0), 1); break;
    case 91: services->StopMusic(); break;
    // Integer division with a floor of 1: 2500 gives 2, 700 gives 1.
    case 92: services->FadeMusic(d(0) / 1000 > 1 ? d(0) / 1000 : 1); break;
    case 93:
        if (!SkipMode())
            services->PlaySE(ResolveStringFlag(Text(o[0].value)).c_str(), 0);
        break;
    case 94: {
        std::string name = ResolveStringFlag(Text(o[0].value));
        // The resolved name is stored, not the flag reference, so later changes to the string flag
        // do not alter the recorded loop sound.
        CopyField(r.loopSoundName, sizeof r.loopSoundName, name.c_str());
        services->PlaySE(r.loopSoundName, 1);
        break;
    }
    case 95:
        r.loopSoundName[0] = 0;
        services->StopLoopSE();
        break;
    case 96: services->SetPendingFrequency(d(0)); break;
    // The range test guards the table index: 2 gives 38000, while 5 or a negative number gives -1.
    case 97: services->SetPendingFrequency(d(0) >= 0 && d(0) < 5 ? kPitchPresets[d(0)] : -1); break;
    case 100:
        if (SkipMode()) {
            services->StartWaitTimer(1);
        } else {
            services->SetWaitActive(1);
            services->StartWaitTimer(ValueOf(o[0]));
        }
        break;
    case 101: r.fullAnimeSwitch = 1; break;
    case 102: r.fullAnimeSwitch = 0; break;
    case 103: case 104:
        s = services->Settings();
        if (s.blinkSwitch)
            *s.blinkSwitch = op == 103 ? 1 : 0;
        break;
    case 105: case 106:
        s = services->Settings();
        if (s.mouthSwitch)
            *s.mouthSwitch = op == 105 ? 1 : 0;
        break;
    case 107:
        services->MessageSetFontSize(d(0));
        services->MessageApplyFont();
        break;
    case 111: case 112: {
        const int32_t rect[4] = {d(1), d(2), d(3), d(4)};
        services->MovieAttach();
        if (op == 111)
            services->PlayMovie(Text(o[5].value), rect, d(0));
        else
            services->PlayMovieRemember(Text(o[5].value), rect, d(0));
        movieWait();
        // Only the remembered movie recaptures the message background from the stage; the plain
        // one changes the screen mode instead.
        if (op == 111)
            services->ScreenSetMode(9);
        else
            services->MessageCaptureBackground(stage);
        break;
    }
    case 113: services->SetMovieRate(d(0), d(1)); break;
    case 114: services->ToggleMoviePause(d(0)); break;
    case 115:
        services->StopAllMovies(-1);
        services->ReleaseMovieAndForget();
        services->MessageCaptureBackground(stage);
        break;
    // Turned on only when the operand is exactly 1 and the display depth is 24; every other
    // combination turns it off.
    case 118: services->SetAntiAlias(services->DisplayDepth() == 24 && d(0) == 1 ? 1 : 0); break;
    case 119:
        services->MessageSetFrameStyle(d(0));
        s = services->Settings();
        if (s.frameStyle)
            *s.frameStyle = d(0);
        services->MessageCaptureBackground(stage);
        break;
    case 120: services->OverlaySetMepachiTime(d(0), d(1), d(2)); break;
    default: break;
    }
    return op;
}
