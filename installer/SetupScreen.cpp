// The background picture and the window's repaint.
#include "installer/SetupController.h"

// Loads the background into images[3], trying the first launch folder before the launch folder,
// and copies it to the working image images[0]. That image gets tinted, so DrawBackground has to
// start from the untouched picture again.
int SetupController::LoadBackground() {
    SetupImageBuffer& back = images[3];
    const std::string name(backgroundName.view());
    if (!firstLaunchFolder.empty() && back.Load(std::string(firstLaunchFolder.view()) + name)) return 1;
    return back.Load(std::string(launchFolder.view()) + name);
}

void SetupController::DrawBackground(int present) {
    images[3].CopyToPicture(images[0], 0, 0, windowWidth, windowHeight, 0, 0);
    images[0].CopyToSurface(surface, 0, 0, windowWidth, windowHeight, 0, 0);
    if (present) surface.ShowAll();
}

void SetupController::RepaintSurface() { surface.Paint(window); }
