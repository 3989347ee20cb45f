#include <string>

#include "app/WinMain.h"

// The command line is the arguments joined by spaces, as the game's one decimal number.
int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    return WinMain(nullptr, nullptr, commandLine.c_str(), platform::SW_SHOWNORMAL);
}
