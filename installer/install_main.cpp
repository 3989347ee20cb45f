// The installer program: the arguments joined by blanks are its command line.
#include <string>

#include "installer/SetupMain.h"

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return SetupWinMain(line.c_str(), platform::SW_SHOWNORMAL);
}
