/*
 * Builds and frees the state the game's parts share: program paths, screens, display surfaces and
 * the places that images and sounds come from. Init comes first, because it sets the folder and
 * archive names that the image and sound set-up read; InitDisplay then supplies the window that is
 * handed to the sound device. Archives are sought in the program folder and then on the game disc,
 * and the outcome is kept in looseImages and looseSounds, which decide where later loads look.
 */
#include "app/AppContext.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "app/AppTexts.h"
#include "app/Screen.h"
#include "engine/CwpCodec.h"
#include "engine/DrawingSurface.h"
#include "engine/MemoryFile.h"
#include "engine/Presenter16.h"
#include "engine/Presenter32.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Sjis.h"
#include "platform/Volumes.h"

namespace {

// Tests by really opening the file, so one that exists but cannot be opened for reading counts as
// absent and the caller goes on to its next place.
bool Readable(const std::string& path) {
    if (path.empty())
        return false;
    const platform::FileHandle f = platform::OpenFile(path, platform::FileAccess::Read, platform::FileCreation::OpenExisting);
    if (f == 0)
        return false;
    platform::CloseFile(f);
    return true;
}

// size must be at least 1. Zeroing the field and copying at most size - 1 characters keeps the
// last byte as terminator, which strncpy alone leaves out for a text that is too long.
void CopyName(char* field, size_t size, const char* text) {
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

// Position after the last separator outside a double-byte character (表 is 95 5C).
size_t FileNameStart(const std::string& path) {
    size_t start = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<uint8_t>(path[i]);
        if (platform::IsSjisLeadByte(c)) {
            ++i;
            continue;
        }
        if (c == '\\' || c == '/')
            start = i + 1;
    }
    return start;
}

std::string Cat(const String& folder, const char* a, const char* b = "", const char* c = "") {
    return std::string(folder.c_str()) + a + b + c;
}

} // namespace

AppContext::AppContext() { CreateMediaObjects(); }

AppContext::~AppContext() {
    // Release deletes the screens while the sound device and movie player still exist, so a
    // screen's destructor can still reach them.
    Release();
    DestroyMediaObjects();
}

int32_t AppContext::Init(void* inst, void* previousInstance, const char* cmd, int32_t showCommand) {
    instance = inst;
    const char* text = cmd ? cmd : "";
    // A second Init replaces the earlier copy; on the first the pointer is null and this does
    // nothing.
    delete[] commandLine;
    commandLine = new (std::nothrow) char[std::strlen(text) + 1];
    if (!commandLine) {
        platform::MessageBox(0, kTextOutOfMemory, caption.c_str(), platform::MB_ICONWARNING);
        // A failure, reported as one.
        std::exit(EXIT_FAILURE);
    }
    std::strcpy(commandLine, text);

    const std::string folder = platform::ProgramFolder();
    if (!folder.empty()) {
        const std::string module = platform::ModulePath();
        programFile.Assign(module.substr(FileNameStart(module)).c_str());
        programFolder.Assign(folder.c_str());
        discLabel.Assign(kDiscLabel);
        CopyName(waveArchiveName, sizeof waveArchiveName, "tovu_wave.pck");
        CopyName(imageArchiveName, sizeof imageArchiveName, "tovu_gra.pck");
        caption.Assign(kTextCaption);
        CopyName(saveFileName, sizeof saveFileName, "tovu_save.sav");
    }

    const ScreenFactory factory = screenFactory ? screenFactory : CreateGameScreen;
    // The loop stops short of kScreenQuit, so that index gets no screen, and RunScreenSteps
    // returns 0 when it starts on it.
    for (ScreenIndex i = 0; i < kScreenQuit; ++i) {
        delete screens[i];
        screens[i] = factory(i);
        if (screens[i])
            screens[i]->Reset();
    }
    currentScreen = 0;
    // Must follow the assignments above: it reads programFolder and imageArchiveName.
    OpenImageArchive();
    return 1;
}

int32_t AppContext::InitDisplay(platform::WindowHandle window, int32_t width, int32_t height) {
    if (window == 0 || width < 1 || height < 1)
        return 0;
    mainWindow = window;
    PresenterDesc desc;
    desc.width = width;
    desc.height = height;
    desc.window = window;
    // The work surface came from the old presenter, so it is handed back before that presenter is
    // deleted.
    if (presenter && workSurface)
        presenter->ReleaseSurface(workSurface);
    workSurface = nullptr;
    delete presenter;
    // A desktop of 16 bits or fewer gets the 16-bit presenter without text smoothing; a 32-bit one
    // gets the other, with colourDepth 24.
    const bool lowColour = platform::DesktopBitsPerPixel() <= 16;
    if (lowColour) {
        colourDepth = 16;
        presenter = new (std::nothrow) Presenter16;
        desc.bitsPerPixel = 16;
        antiAliasText = 0;
    } else {
        colourDepth = 24;
        presenter = new (std::nothrow) Presenter32;
        desc.bitsPerPixel = 24;
        antiAliasText = 1;
    }
    // Init returns 0 for success. On failure backBuffer is cleared too, since it may still point
    // into the presenter deleted above.
    if (!presenter || presenter->Init(&desc) != 0) {
        delete presenter;
        presenter = nullptr;
        backBuffer = nullptr;
        return 0;
    }
    if (lowColour)
        platform::MessageBox(window, kTextLowColourWarning, caption.c_str(), platform::MB_ICONWARNING);
    backBuffer = presenter->GetPrimarySurface();
    workSurface = presenter->CreateDrawingSurface(kSurfaceKindMemory);
    // The work surface is always 800 by 600, whatever width and height were passed. If it cannot
    // be made, the presenter and back buffer stay but the result is 0.
    if (workSurface && workSurface->Create(kWorkWidth, kWorkHeight) != 0) {
        presenter->ReleaseSurface(workSurface);
        workSurface = nullptr;
    }
    return backBuffer && workSurface ? 1 : 0;
}

void AppContext::CentreWindow() { platform::SetClientSizeCentred(mainWindow, kWorkWidth, kWorkHeight); }

int32_t AppContext::DriveTypeIs(char letter, int32_t type) {
    return platform::GetDriveType(letter) == static_cast<uint32_t>(type) ? 1 : 0;
}

char AppContext::FindDisc() {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        // The type is checked first, so only CD drives are asked for their label.
        if (!DriveTypeIs(letter, platform::DRIVE_CDROM))
            continue;
        std::string label;
        if (platform::GetVolumeLabel(letter, &label) && platform::CompareNoCase(label.c_str(), discLabel.c_str()) == 0)
            return letter;
    }
    return 0;
}

std::string AppContext::DiscPath(const char* folder, const char* name) {
    const char letter = FindDisc();
    // No disc is no path, never a path with a NUL where its drive letter would be.
    if (letter == 0)
        return std::string();
    // The letter is made a string first, because adding a char to a literal would only move the
    // pointer. Letter e with "cg" and "a.pck" gives e:\setup\cg\a.pck; whether the file exists is
    // left to the caller.
    return std::string(1, letter) + ":\\setup\\" + folder + "\\" + name;
}

void AppContext::OpenImageArchive() {
    const std::string folder = Cat(programFolder, "\\cg\\");
    std::string path = folder + imageArchiveName;
    if (!Readable(path))
        path = DiscPath("cg", imageArchiveName);
    // Stays the program's own folder even when the archive is on the disc, so loose images are not
    // looked for there.
    imageFolder.Assign(folder.c_str());
    // An archive that does not open is no archive: images then come from loose files,
    // with the box for a missing one, instead of all going missing in silence.
    looseImages = path.empty() || imageArchive.OpenArchive(path.c_str()) != 0 ? 1 : 0;
}

void AppContext::InitSound() {
    const std::string folder = Cat(programFolder, "\\voice\\");
    std::string path = folder + waveArchiveName;
    if (!Readable(path))
        path = DiscPath("voice", waveArchiveName);
    // Loose mode needs both conditions: no readable archive in the program folder and no disc
    // found.
    looseSounds = path.empty() ? 1 : 0;
    voiceFolder.Assign(folder.c_str());
    waveArchivePath.Assign(path.c_str());
    // Comes last because it reads looseSounds and waveArchivePath.
    InitSoundDevice();
}

int32_t AppContext::ImageExists(const char* name) {
    if (!name)
        return 0;
    if (looseImages == 1)
        return Readable(Cat(imageFolder, name, ".bmp")) || Readable(Cat(imageFolder, name, ".cwp")) ? 1 : 0;
    // With the archive open only its entry is asked about, not the loose files that LoadImage can
    // fall back on.
    return imageArchive.EntryIntact(imageArchive.FindByName((std::string(name) + ".cwp").c_str())) ? 1 : 0;
}

// Returns 1 with the picture in surface. On failure the surface is left destroyed, so the earlier
// picture is gone either way.
int32_t AppContext::LoadImage(Surface* surface, const char* name) {
    if (!surface || !name)
        return 0;
    surface->Destroy();
    CwpCodec codec;
    const auto missing = [&] {
        surface->Destroy();
        const std::string text = std::string(kTextMissingImageHead) + name + kTextMissingImageTail;
        platform::MessageBox(0, text.c_str(), caption.c_str(), platform::MB_ICONWARNING);
        return 0;
    };
    if (looseImages == 1) {
        if (codec.LoadFile(surface, Cat(imageFolder, name, ".cwp").c_str()) == 0 ||
            codec.LoadFile(surface, Cat(imageFolder, name, ".bmp").c_str()) == 0)
            return 1;
        return missing();
    }
    MemoryFile entry;
    const std::string entryName = std::string(name) + ".cwp";
    if (imageArchive.ReadByNameToFile(entryName.c_str(), &entry) == 0) {
        // A damaged entry is a failed load, not a success with an empty picture.
        if (codec.LoadStream(surface, &entry) == 0)
            return 1;
        surface->Destroy();
        return 0;
    }
    // Reached when the entry could not be read from the archive. Here a loose .bmp wins over a
    // .cwp, the reverse of loose mode.
    if (codec.LoadFile(surface, Cat(imageFolder, name, ".bmp").c_str()) == 0 ||
        codec.LoadFile(surface, Cat(imageFolder, name, ".cwp").c_str()) == 0)
        return 1;
    // An entry the archive lists but lost (a file cut short) is a picture that should be
    // there: the player is told, as for a missing loose image.
    if (imageArchive.FindByName(entryName.c_str()) >= 0)
        return missing();
    // A name that is neither in the archive nor a loose file fails without a message box.
    surface->Destroy();
    return 0;
}

// Frees the work surface before the presenter that made it. Each pointer is nulled, so the
// destructor may call this again after an explicit call. backBuffer belongs to the presenter and
// is only forgotten.
void AppContext::Release() {
    delete[] commandLine;
    commandLine = nullptr;
    if (presenter && workSurface)
        presenter->ReleaseSurface(workSurface);
    workSurface = nullptr;
    for (Screen*& s : screens) {
        delete s;
        s = nullptr;
    }
    delete presenter;
    presenter = nullptr;
    backBuffer = nullptr;
}
