/*
 * Plays the logo movie as a small state machine that Run steps through: clear the back buffer and
 * start the movie, poll it, then hand over to screen 1. The steps are separate ifs, so a single
 * call can pass through all of them when the movie is already over.
 */
#include "screens/LogoScreen.h"

#include "app/InputState.h"
#include "engine/DrawingSurface.h"
#include "screens/ScreenCalls.h"

LogoScreen::~LogoScreen() = default;

void LogoScreen::Release() {
    CurrentScreenCalls().ReleaseSurface(surface);
    surface = nullptr;
}

int32_t LogoScreen::PollInput() {
    InputState& in = CurrentScreenCalls().Input();
    in.Update();
    return in.GetCode();
}

int32_t LogoScreen::Run() {
    ScreenCalls& calls = CurrentScreenCalls();
    if (state == 0) {
        Release();
        if (DrawingSurface* back = calls.BackBuffer())
            back->FillRect(0, nullptr);
        calls.Present(nullptr);
        calls.MovieAttach();
        calls.PlayMovie(kMovieName);
        state = 1;
    }
    if (state == 1) {
        // Input does not shorten the logo; a missing movie reports its end at once.
        if (calls.MoviePoll())
            return 0;
        state = 2;
        calls.StopAllMovies();
        calls.ReleaseMovieAndForget();
        calls.SleepMs(10);
        calls.Input().Consume();
    }
    if (state == 2) {
        calls.SetScreen(1);
        Release();
    }
    return 0;
}
