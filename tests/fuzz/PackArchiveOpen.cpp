// Opens arbitrary bytes as a pack archive, then looks names and ids up and reads entries.
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzFolder.h"
#include "engine/PackArchive.h"

// Writes the input to a single file in the fuzz folder, overwritten on each run because the
// archive opens by path, then feeds names and ids taken from the archive back into its own
// lookups.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static const std::string path = FuzzFolder() + "archive.pck";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    PackArchive pack;
    pack.OpenArchive(path.c_str());
    char buffer[256];
    MemoryFile file;
    PackEntry entry;
    // Stops at 64 entries however many the archive reports, which bounds the work of one input.
    for (int32_t i = 0; i < pack.GetCount() && i < 64; ++i) {
        const char* name = pack.GetEntryName(i);
        pack.FindByName(name);
        pack.GetEntryByName(name, &entry);
        pack.ReadByName(name, buffer, sizeof buffer);
        pack.ReadByNameToFile(name, &file);
        pack.ReadById(pack.GetEntry(i)->id, buffer, sizeof buffer);
    }
    pack.FindByName("a.cwp");
    pack.ReadByIdToFile(0, &file);
    pack.CloseArchive();
    // Repeats the read by name after the close, to exercise the closed state.
    pack.ReadByName("a.cwp", buffer, sizeof buffer);
    return 0;
}
