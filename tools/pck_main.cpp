// pck: builds, lists and unpacks the game's ".pck" archives.
//   pck create OUT.pck FILE...      entries named after the files (converted to Shift-JIS)
//   pck list ARCHIVE                 index, name, id, offset and size of every entry
//   pck extract ARCHIVE NAME OUT     one entry (NAME in UTF-8, matched without case)
// Paths are host paths in UTF-8.
#include <cstdio>
#include <fstream>
#include <string>

#include "engine/PackArchive.h"
#include "platform/Sjis.h"

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "pck: %s\n", message.c_str());
    return 1;
}

int Usage() {
    return Fail("usage: pck create OUT.pck FILE... | pck list ARCHIVE | pck extract ARCHIVE NAME OUTFILE");
}

// The engine's file names are Shift-JIS; a host path must survive the trip there and back.
bool ToSjis(const std::string& utf8, std::string* sjis) {
    *sjis = platform::Utf8ToSjis(utf8);
    return platform::SjisToUtf8(*sjis) == utf8;
}

int Create(int argc, char** argv) {
    std::string out;
    if (!ToSjis(argv[2], &out)) return Fail(std::string(argv[2]) + ": name has no Shift-JIS form");
    PackArchive pack;
    if (pack.BeginBuild(argc - 3) != 0) return Fail("cannot start the archive");
    for (int i = 3; i < argc; ++i) {
        std::string path;
        if (!ToSjis(argv[i], &path)) return Fail(std::string(argv[i]) + ": name has no Shift-JIS form");
        if (const EngineError e = pack.AddFile(path.c_str()))
            return Fail(std::string(argv[i]) + ": cannot add (code " + std::to_string(e) + ")");
    }
    if (const EngineError e = pack.WriteArchive(out.c_str()))
        return Fail(std::string(argv[2]) + ": cannot write (code " + std::to_string(e) + ")");
    return 0;
}

int Open(PackArchive* pack, const char* utf8) {
    std::string path;
    if (!ToSjis(utf8, &path)) return Fail(std::string(utf8) + ": name has no Shift-JIS form");
    if (const EngineError e = pack->OpenArchive(path.c_str()))
        return Fail(std::string(utf8) + ": not a readable archive (code " + std::to_string(e) + ")");
    return 0;
}

int List(const char* archive) {
    PackArchive pack;
    if (int r = Open(&pack, archive)) return r;
    for (int32_t i = 0; i < pack.GetCount(); ++i) {
        const PackEntry* e = pack.GetEntry(i);
        std::printf("%d\t%s\t%u\t%u\t%u\n", i, platform::SjisToUtf8(pack.GetEntryName(i)).c_str(), e->id, e->offset,
                    e->size);
    }
    return 0;
}

int Extract(const char* archive, const char* name, const char* outPath) {
    PackArchive pack;
    if (int r = Open(&pack, archive)) return r;
    MemoryFile entry;
    const std::string sjis = platform::Utf8ToSjis(name);
    if (const EngineError e = pack.ReadByNameToFile(sjis.c_str(), &entry))
        return Fail(std::string(name) + (e == kEngineErrorOpen ? ": no such entry" : ": cannot read (code " + std::to_string(e) + ")"));
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    if (entry.GetBufferSize() > 0) out.write(entry.GetBuffer(), entry.GetBufferSize());
    out.close();
    if (!out) return Fail(std::string(outPath) + ": cannot write");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string verb = argv[1];
    if (verb == "create" && argc >= 4) return Create(argc, argv);
    if (verb == "list" && argc == 3) return List(argv[2]);
    if (verb == "extract" && argc == 5) return Extract(argv[2], argv[3], argv[4]);
    return Usage();
}
