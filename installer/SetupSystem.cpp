/*
 * Turns what the platform reports into small codes for the set-up to branch on. Capability flags
 * become a runtime version, and ProbeDirectXVersion compares it with the required one.
 * CheckOsVersion fills osCode, nt5 and vista of the controller and returns 0 only for an unknown
 * platform id; a failed query leaves these fields untouched.
 */
#include "installer/SetupSystem.h"

#include "installer/SetupController.h"
#include "installer/SetupTexts.h"
#include "installer/SubProg.h"
#include "platform/Shell.h"

int32_t FindGraphicsRuntimeVersion() {
    // The ladder of the probe: each step that fails settles the version.
    const platform::GraphicsRuntimeCaps caps = platform::GetGraphicsRuntimeCaps();
    if (!caps.drawLibrary || !caps.drawObject) return 0;
    if (!caps.drawInterface2) return 0x100;
    if (!caps.inputLibrary) return 0x200;
    if (!caps.cooperativeLevel || !caps.primarySurface) return 0;
    if (!caps.surfaceInterface3) return 0x300;
    if (!caps.surfaceInterface4) return 0x500;
    if (!caps.musicObject) return 0x600;
    if (!caps.drawCreateEx) return 0x601;
    // Reached only when all the flags above are set, so library3d8 alone never gives 0x800.
    return caps.library3d8 ? 0x800 : 0x700;
}

int ProbeDirectXVersion(int32_t required) {
    const int32_t found = FindGraphicsRuntimeVersion();
    if (found == 0) return 2;
    return found >= required ? 0 : 1;
}

int SetupController::CheckOsVersion() {
    platform::OsVersionInfo v;
    if (!platform::GetOsVersion(&v)) return 1;
    auto warn = [](const char* text, uint32_t icon) { SetupMessageBox(0, SJ(text), SJ("警告"), icon); };
    switch (v.platformId) {
    case 0:
        warn("Windows 3.1は動作保証外です！", platform::MB_ICONWARNING);
        osCode = 5;
        return 1;
    case 1:
        // Windows 9x keeps its version in the high word of the build, so only the low word is
        // compared: 0x040A08AE gives 2222, hence osCode 1.
        if (v.minor == 0) osCode = 0;
        else if ((v.build & 0xFFFF) >= 3000) osCode = 2;
        else if ((v.build & 0xFFFF) > 1997) osCode = 1;
        else osCode = 5;
        return 1;
    case 2:
        if (v.major == 5) {
            nt5 = 1;
            osCode = v.minor == 0 ? 3 : 4;
        } else if (v.major == 6) {
            vista = 1;
        } else {
            warn("Windows NTは動作保証外です！", platform::MB_ICONWARNING);
            osCode = 5;
        }
        return 1;
    default:
        warn("OSが判別できません！", platform::MB_ICONERROR);
        osCode = 5;
        return 0;
    }
}
