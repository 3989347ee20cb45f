#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/MemoryFile.h"
#include "engine/NamedFile.h"
#include "engine/PackEntry.h"

// A ".pck" archive: the count N, N entries {id, offset, size}, N NUL-terminated
// Shift-JIS names, then the data back to back. All words little-endian, no gaps.
//
// Reading keeps the index and the file open while this is the current archive (until it
// is closed, another is opened, or the file is written or read by part through its
// name); an entry read then only seeks and reads. The index is checked against the file
// when it is read: a damaged index fails to open and leaves no index behind, so later
// look-ups give the "no index" codes. With a sound index, an entry whose data lies
// beyond the end of the file (a file cut short) is still found but refused: its reads
// give 14, while the other entries are served as usual.
// Names are found through a table of folded names built with the index; it gives the
// same answers as a scan under the no-case compare (the lowest index among equal names).
class PackArchive : public NamedFile {
public:
    enum State : int32_t { kIdle = 0, kBuilding = 1, kWriting = 2 };
    static constexpr int32_t kMaxNameLength = 259;

    PackArchive() = default;
    ~PackArchive() override;

    virtual EngineError ClearIndex();
    virtual EngineError AllocateIndex(int32_t n);
    virtual EngineError GrowIndex(int32_t n);
    virtual EngineError WriteIndex();
    virtual EngineError ReadIndex();
    virtual EngineError PrepareAdd();
    virtual EngineError AddEntry(const char* name, uint32_t id, uint32_t size);
    virtual EngineError ReadEntryData(int32_t index, void* buffer);
    virtual int32_t FindByName(const char* name) const;
    virtual int32_t FindById(uint32_t id) const;
    virtual EngineError CloseArchive();
    virtual EngineError BeginBuild(int32_t n);
    virtual EngineError AddMemoryWithId(const char* name, const MemoryFile* file, uint32_t id);
    virtual EngineError AddMemory(const char* name, const MemoryFile* file);
    virtual EngineError AddFileWithId(const char* path, uint32_t id);
    virtual EngineError AddFile(const char* path);
    virtual EngineError BeginWrite(const char* path);
    virtual EngineError WriteNextEntry(int32_t* entriesDone, int32_t* percent);
    virtual EngineError WriteArchive(const char* path);
    virtual EngineError OpenArchive(const char* path);
    virtual EngineError GetEntryById(uint32_t id, PackEntry* entry) const;
    virtual EngineError GetEntryByName(const char* name, PackEntry* entry) const;
    virtual EngineError ReadByIdToFile(uint32_t id, MemoryFile* file);
    virtual EngineError ReadById(uint32_t id, void* buffer, uint32_t bufferSize);
    virtual EngineError ReadByNameToFile(const char* name, MemoryFile* file);
    virtual EngineError ReadByName(const char* name, void* buffer, uint32_t bufferSize);
    virtual EngineError WritePart(const void* buffer, int32_t offset, uint32_t n);
    virtual EngineError ReadPart(void* buffer, int32_t offset, uint32_t n);

    int32_t GetState() const { return state_; }
    int32_t GetCount() const { return count_; }
    int32_t GetCapacity() const { return capacity_; }
    // Null when the index is out of range.
    const PackEntry* GetEntry(int32_t index) const;
    const char* GetEntryName(int32_t index) const;
    // False for an index out of range and for an entry refused when the index was read.
    bool EntryIntact(int32_t index) const;

private:
    EngineError ReadIndexChecked();
    // Closes the file kept open for entry reads, before the name is opened anew.
    void DropKept();
    EngineError ReadToFile(int32_t index, MemoryFile* file);

    int32_t state_ = kIdle;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
    int32_t cursor_ = 0;
    bool absolute_ = false;  // offsets counted from the start of the file
    bool kept_ = false;      // the file is open for entry reads
    std::vector<std::unique_ptr<MemoryFile>> dataCopies_;
    std::vector<std::string> sourcePaths_;
    std::vector<std::string> names_;
    std::vector<PackEntry> entries_;
    std::vector<bool> refused_;  // by entry, as read: its data lies beyond the file
    std::unordered_map<std::string, int32_t> byName_;  // folded name -> lowest index
};
