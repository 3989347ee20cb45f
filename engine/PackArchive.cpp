/*
 * Builds, writes and reads pack archives through an in-memory index of parallel tables, where
 * entry i has its name, record and data source at position i. Building runs BeginBuild, the Add
 * calls, BeginWrite, then WriteNextEntry until all is written; WriteArchive does the last two in
 * one call, and state_ rejects adds and writes out of this order. Reading runs OpenArchive, which
 * loads and checks the index, then look-ups by id or name that end in ReadEntryData. Both sides
 * share the one inherited file, so DropKept closes a handle kept for reads before another
 * operation opens it.
 */
#include "engine/PackArchive.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/Sjis.h"

namespace {

uint32_t Le32(const char* p) {
    // The bytes are read as unsigned, since a plain char of 0x80 or more could sign-extend into
    // the higher bits. Bytes 01 02 00 00 give 1 + 2 * 256 = 513 whatever the byte order of the
    // machine.
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

void PutLe32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(char(uint8_t(v >> (8 * i))));
}

// The part after the last separator ("\" outside a double-byte character, or "/").
const char* LastComponent(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        // The second byte of a Shift-JIS character can have the same value as a backslash, so the
        // pair is stepped over whole. Testing p[1] keeps a lone lead byte at the end from carrying
        // p past the NUL.
        if (platform::IsSjisLeadByte(uint8_t(*p)) && p[1]) {
            ++p;
            continue;
        }
        if (*p == '\\' || *p == '/') name = p + 1;
    }
    return name;
}

}  // namespace

PackArchive::~PackArchive() { CloseArchive(); }

// Closes only a handle left open for entry reads, not one opened by an operation in progress.
// ReadIndexChecked relies on this: its call to AllocateIndex clears the index while the file is
// still being read.
void PackArchive::DropKept() {
    if (kept_) Close();
    kept_ = false;
}

// Leaves the file name and state_ alone; callers that need kIdle set it themselves.
EngineError PackArchive::ClearIndex() {
    DropKept();
    dataCopies_.clear();
    sourcePaths_.clear();
    names_.clear();
    entries_.clear();
    refused_.clear();
    byName_.clear();
    capacity_ = count_ = cursor_ = 0;
    absolute_ = false;
    return kEngineOk;
}

// The old index is gone even if the allocation then fails. The tables get their full size at once
// while count_ stays 0, so the slots from count_ up to capacity_ are blank and must not be served.
EngineError PackArchive::AllocateIndex(int32_t n) {
    if (n <= 0) return kEngineErrorArgument;
    ClearIndex();
    try {
        dataCopies_.resize(size_t(n));
        sourcePaths_.resize(size_t(n));
        names_.resize(size_t(n));
        entries_.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        ClearIndex();
        return kEngineErrorMemory;
    }
    capacity_ = n;
    state_ = kIdle;
    return kEngineOk;
}

EngineError PackArchive::GrowIndex(int32_t n) {
    if (n <= 0) return kEngineErrorArgument;
    if (capacity_ == 0) return kEngineErrorNothing;
    // Written as a subtraction because capacity_ + n could itself overflow int32_t.
    if (n > INT32_MAX - capacity_) return kEngineErrorMemory;
    const size_t total = size_t(capacity_) + size_t(n);
    try {
        dataCopies_.resize(total);
        sourcePaths_.resize(total);
        names_.resize(total);
        entries_.resize(total);
    } catch (const std::bad_alloc&) {
        // The tables keep at least their old entries; the capacity stays as it was.
        return kEngineErrorMemory;
    }
    capacity_ += n;
    return kEngineOk;
}

// Run before each add: a full index gains 100 slots, so one begun with 30 goes to 130 at the 31st
// add. AddEntry does not grow the tables itself.
EngineError PackArchive::PrepareAdd() {
    if (state_ != kBuilding) return kEngineErrorArchiveState;
    if (capacity_ == 0) return kEngineErrorNothing;
    if (count_ >= capacity_) return GrowIndex(100);
    return kEngineOk;
}

// While building, offsets count from the start of the data, each entry beginning where the one
// before it ends: sizes 10, 20 and 5 get offsets 0, 10 and 30. WriteIndex shifts them later, once
// the length of the index is known.
EngineError PackArchive::AddEntry(const char* name, uint32_t id, uint32_t size) {
    if (!name) return kEngineErrorNullPointer;
    const size_t length = std::strlen(name);
    // The reader accepts no longer names, so none is written.
    if (length > size_t(kMaxNameLength)) return kEngineErrorArgument;
    if (count_ >= capacity_) return kEngineErrorPosition;
    uint64_t offset = 0;
    if (count_ > 0) offset = uint64_t(entries_[count_ - 1].offset) + entries_[count_ - 1].size;
    if (offset + size > UINT32_MAX) return kEngineErrorArgument;  // beyond what offsets can hold
    try {
        names_[count_].assign(name, length);
        // emplace leaves an existing key alone, so of two names that fold alike the lower index
        // stays in the table.
        byName_.emplace(platform::FoldNoCase(names_[count_]), count_);
    } catch (const std::bad_alloc&) {
        names_[count_].clear();
        return kEngineErrorMemory;
    }
    entries_[count_] = PackEntry{id, uint32_t(offset), size};
    // Raised last, so a failed add leaves its slot outside the valid range and the next add reuses
    // it.
    ++count_;
    return kEngineOk;
}

EngineError PackArchive::WriteIndex() {
    DropKept();
    const char* name = GetName();
    if (!name) return kEngineErrorOpen;
    // The data starts after the count, the 12-byte records and the names with their NULs. Two
    // entries named "a.txt" and "bc" give 4 + 24 + 6 + 3 = 37, so relative offsets 0 and 10 are
    // written as 37 and 47.
    uint64_t base = 4 + 12 * uint64_t(count_);
    for (int32_t i = 0; i < count_; ++i) base += names_[i].size() + 1;
    // Offsets that came from a file, or were shifted by an earlier write, already include the
    // base.
    if (absolute_) base = 0;
    // The whole index is put together in memory first, so an offset out of range or a lack of
    // memory is reported before CreateWrite touches the file.
    std::string bytes;
    try {
        PutLe32(&bytes, uint32_t(count_));
        for (int32_t i = 0; i < count_; ++i) {
            const uint64_t offset = entries_[i].offset + base;
            if (offset + entries_[i].size > UINT32_MAX) return kEngineErrorArgument;
            PutLe32(&bytes, entries_[i].id);
            PutLe32(&bytes, uint32_t(offset));
            PutLe32(&bytes, entries_[i].size);
        }
        for (int32_t i = 0; i < count_; ++i) bytes.append(names_[i].c_str(), names_[i].size() + 1);
    } catch (const std::bad_alloc&) {
        return kEngineErrorMemory;
    }
    if (EngineError e = CreateWrite(name)) return e;
    EngineError e = Write(bytes.data(), uint32_t(bytes.size()));
    if (!e && GetPosition() != int32_t(bytes.size())) e = kEngineErrorIo;
    const EngineError closed = Close();
    if (e || closed) return e ? e : closed;
    // Only a written index makes the offsets absolute, so a retry after a failure
    // computes them from the same relative values.
    for (int32_t i = 0; i < count_; ++i) entries_[i].offset += uint32_t(base);
    absolute_ = true;
    return kEngineOk;
}

// Does the checking for ReadIndex, which closes the file and clears the index on any error; the
// early returns here therefore leave both as they are.
EngineError PackArchive::ReadIndexChecked() {
    const char* name = GetName();
    if (!name) return kEngineErrorOpen;
    if (EngineError e = OpenRead(name)) return e;
    const uint64_t fileSize = GetSize();
    char word[4];
    if (EngineError e = Read(word, 4)) return e;
    if (GetPosition() != 4) return kEngineErrorMemory;  // ends inside the count
    const uint32_t n = Le32(word);
    if (n == 0) return kEngineErrorArgument;
    // Each entry takes 12 bytes of the table and at least the NUL of its name.
    if (uint64_t(n) * 13 > fileSize - 4) return kEngineErrorMemory;
    const uint64_t tableBytes = 12 * uint64_t(n);
    // One read fetches the records and as many bytes as the names could need at their longest, cut
    // at the end of the file. The block may run on into the data, which the name loop does not
    // reach.
    const uint64_t regionBytes = std::min(fileSize - 4, tableBytes + uint64_t(n) * (kMaxNameLength + 1));
    std::vector<char> region;
    try {
        region.resize(size_t(regionBytes));
    } catch (const std::bad_alloc&) {
        return kEngineErrorMemory;
    }
    if (EngineError e = Read(region.data(), uint32_t(regionBytes))) return e;
    if (uint64_t(GetPosition()) != 4 + regionBytes) return kEngineErrorIo;  // the file shrank
    if (EngineError e = AllocateIndex(int32_t(n))) return e;
    try {
        refused_.assign(n, false);
    } catch (const std::bad_alloc&) {
        return kEngineErrorMemory;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const char* p = region.data() + 12 * size_t(i);
        entries_[i] = PackEntry{Le32(p), Le32(p + 4), Le32(p + 8)};
        // A file cut short loses only the entries whose data is gone.
        refused_[i] = uint64_t(entries_[i].offset) + entries_[i].size > fileSize;
    }
    size_t at = size_t(tableBytes);
    for (uint32_t i = 0; i < n; ++i) {
        // A name may take 259 bytes plus its NUL, so the search covers at most 260 bytes and stays
        // inside the block. If the block is used up, the search length is 0 and the missing NUL is
        // reported as an error.
        const size_t limit = std::min(region.size(), at + kMaxNameLength + 1);
        const void* nul = std::memchr(region.data() + at, 0, limit - at);
        if (!nul) return kEngineErrorMemory;  // too long, or the file ends inside the names
        const size_t length = size_t(static_cast<const char*>(nul) - (region.data() + at));
        try {
            names_[i].assign(region.data() + at, length);
            byName_.emplace(platform::FoldNoCase(names_[i]), int32_t(i));
        } catch (const std::bad_alloc&) {
            return kEngineErrorMemory;
        }
        at += length + 1;
    }
    // Set only after every record and name has been read, so look-ups do not see a partly filled
    // index.
    count_ = int32_t(n);
    absolute_ = true;
    return kEngineOk;
}

EngineError PackArchive::ReadIndex() {
    DropKept();
    const EngineError e = ReadIndexChecked();
    // The file stays open for the entry reads while this is the current archive.
    if (e) {
        Close();
        // Nothing half-read stays behind: look-ups on a failed archive see no index.
        ClearIndex();
    } else {
        kept_ = true;
    }
    state_ = kIdle;
    return e;
}

// Every entry read ends here. The caller must supply at least entry.size bytes, as this method is
// not told the size of the buffer.
EngineError PackArchive::ReadEntryData(int32_t index, void* buffer) {
    if (index < 0 || index >= count_) return kEngineErrorOpen;
    if (!EntryIntact(index)) return kEngineErrorIo;
    const PackEntry& entry = entries_[index];
    // Tested before the buffer, so an empty entry succeeds even with a null one.
    if (entry.size == 0) return kEngineOk;
    if (!buffer) return kEngineErrorNullPointer;
    // The handle may have been dropped by a partial read or write since the index was loaded; it
    // is reopened on demand and kept for the next entry.
    if (!kept_) {
        const char* name = GetName();
        if (!name) return kEngineErrorOpen;
        if (EngineError e = OpenRead(name)) return e;
        kept_ = true;
    }
    EngineError e = Seek(int32_t(entry.offset));
    if (!e) e = Read(buffer, entry.size);
    // A short read means the file changed under us: the entry is not all there.
    if (!e && uint32_t(GetPosition()) != entry.offset + entry.size) e = kEngineErrorIo;
    return e;
}

int32_t PackArchive::FindByName(const char* name) const {
    if (!name || count_ == 0) return -1;
    // The query is folded the same way as the stored keys, which is what makes the hash look-up
    // ignore case.
    const auto it = byName_.find(platform::FoldNoCase(name));
    return it == byName_.end() ? -1 : it->second;
}

// Ids need not be unique: entries added without one all have 0, and the first match wins.
int32_t PackArchive::FindById(uint32_t id) const {
    for (int32_t i = 0; i < count_; ++i)
        if (entries_[i].id == id) return i;
    return -1;
}

EngineError PackArchive::CloseArchive() {
    state_ = kIdle;
    return ClearIndex();
}

EngineError PackArchive::BeginBuild(int32_t n) {
    if (EngineError e = AllocateIndex(n)) return e;
    state_ = kBuilding;
    return kEngineOk;
}

// Takes a full copy of the data, so the caller may change or free its file before the archive is
// written.
EngineError PackArchive::AddMemoryWithId(const char* name, const MemoryFile* file, uint32_t id) {
    if (EngineError e = PrepareAdd()) return e;
    if (!name || !file) return kEngineErrorNullPointer;
    std::unique_ptr<MemoryFile> copy(new (std::nothrow) MemoryFile);
    if (!copy) return kEngineErrorMemory;
    const int32_t size = file->GetBufferSize();
    if (size > 0) {
        copy->SetBufferSize(size);
        if (!copy->GetBuffer()) return kEngineErrorMemory;
        std::memcpy(copy->GetBuffer(), file->GetBuffer(), size_t(size));
    }
    if (EngineError e = AddEntry(name, id, uint32_t(size))) return e;
    // Attached only once AddEntry has accepted the entry; on an earlier return the unique_ptr
    // frees the copy.
    dataCopies_[count_ - 1] = std::move(copy);
    return kEngineOk;
}

EngineError PackArchive::AddMemory(const char* name, const MemoryFile* file) { return AddMemoryWithId(name, file, 0); }

// Records only the path and the current size. The contents are loaded by WriteNextEntry, so the
// source must still be there, with the same size, at that time.
EngineError PackArchive::AddFileWithId(const char* path, uint32_t id) {
    if (EngineError e = PrepareAdd()) return e;
    if (!path) return kEngineErrorNullPointer;
    File source;
    if (source.OpenRead(path)) return kEngineErrorOpen;
    const uint32_t size = source.GetSize();
    source.Close();
    if (EngineError e = AddEntry(LastComponent(path), id, size)) return e;
    try {
        sourcePaths_[count_ - 1] = path;
    } catch (const std::bad_alloc&) {
        // Undoes AddEntry. The key is erased only if it points at this slot, because an earlier
        // entry whose name folds alike may own it.
        --count_;
        const auto it = byName_.find(platform::FoldNoCase(names_[count_]));
        if (it != byName_.end() && it->second == count_) byName_.erase(it);
        names_[count_].clear();
        return kEngineErrorMemory;
    }
    return kEngineOk;
}

EngineError PackArchive::AddFile(const char* path) { return AddFileWithId(path, 0); }

EngineError PackArchive::BeginWrite(const char* path) {
    if (state_ != kBuilding) return kEngineErrorArchiveState;
    if (count_ == 0) return kEngineErrorNothing;
    if (!path) return kEngineErrorNullPointer;
    DropKept();
    // Tries the target before the name is changed, so a path that cannot be created leaves the
    // archive under its old name and still in kBuilding.
    if (EngineError e = CreateWrite(path)) return e;
    Close();
    if (EngineError e = SetName(path)) return e;
    if (EngineError e = WriteIndex()) return e;
    cursor_ = 0;
    state_ = kWriting;
    return kEngineOk;
}

// Appends one entry per call, which lets the caller show progress between calls.
// kEngineErrorAllWritten marks the normal end, not a failure.
EngineError PackArchive::WriteNextEntry(int32_t* entriesDone, int32_t* percent) {
    if (state_ != kWriting) return kEngineErrorArchiveState;
    if (cursor_ >= count_) return kEngineErrorAllWritten;
    const PackEntry& entry = entries_[cursor_];
    MemoryFile loaded;
    const char* data = nullptr;
    // An entry added from memory has a copy here; one added from a file has a null pointer and is
    // loaded from its source path.
    if (dataCopies_[cursor_]) {
        data = dataCopies_[cursor_]->GetBuffer();
    } else if (entry.size > 0) {
        if (EngineError e = loaded.LoadFromFile(sourcePaths_[cursor_].c_str(), 0)) return e;
        // The index already holds the size taken when the file was added.
        if (uint32_t(loaded.GetBufferSize()) != entry.size) return kEngineErrorIo;
        data = loaded.GetBuffer();
    }
    DropKept();
    if (EngineError e = OpenAlways(GetName())) return e;
    // Entries are written in index order at the end of the file, so each lands at the offset
    // WriteIndex gave it as long as nothing else is appended between calls.
    EngineError e = SeekEnd();
    const int32_t start = GetPosition();
    if (!e && entry.size > 0) {
        e = Write(data, entry.size);
        if (!e && uint32_t(GetPosition() - start) != entry.size) e = kEngineErrorIo;
    }
    if (!e) {
        ++cursor_;
        if (entriesDone) *entriesDone = cursor_;
        // Computed in 64 bits so the product cannot overflow, and rounded down: one entry of three
        // gives 33.
        if (percent) *percent = int32_t(int64_t(cursor_) * 100 / count_);
    }
    const EngineError closed = Close();
    return e ? e : closed;
}

EngineError PackArchive::WriteArchive(const char* path) {
    if (EngineError e = BeginWrite(path)) return e;
    for (;;) {
        const EngineError e = WriteNextEntry(nullptr, nullptr);
        if (e == kEngineErrorAllWritten) return kEngineOk;
        if (e) return e;
    }
}

EngineError PackArchive::OpenArchive(const char* path) {
    // The old archive is closed before the path is checked, so a failed open leaves no index
    // loaded, not the previous one.
    CloseArchive();
    if (!path) return kEngineErrorNullPointer;
    if (EngineError e = SetName(path)) return e;
    return ReadIndex();
}

EngineError PackArchive::GetEntryById(uint32_t id, PackEntry* entry) const {
    if (count_ == 0) return kEngineErrorNotReady;
    if (!entry) return kEngineErrorNullPointer;
    const int32_t i = FindById(id);
    if (i < 0) return kEngineErrorOpen;
    *entry = entries_[i];
    return kEngineOk;
}

EngineError PackArchive::GetEntryByName(const char* name, PackEntry* entry) const {
    if (count_ == 0) return kEngineErrorNotReady;
    if (!entry || !name) return kEngineErrorNullPointer;
    const int32_t i = FindByName(name);
    if (i < 0) return kEngineErrorOpen;
    *entry = entries_[i];
    return kEngineOk;
}

// Sizes the file's buffer to the entry and fills it. The buffer length is an int32_t, hence the
// upper limit on the entry size.
EngineError PackArchive::ReadToFile(int32_t index, MemoryFile* file) {
    // Before the buffer is sized: a refused entry's size may be anything.
    if (!EntryIntact(index)) return kEngineErrorIo;
    const uint32_t size = entries_[index].size;
    if (size > uint32_t(INT32_MAX)) return kEngineErrorMemory;
    file->SetBufferSize(int32_t(size));
    if (size > 0 && !file->GetBuffer()) return kEngineErrorMemory;
    return ReadEntryData(index, file->GetBuffer());
}

EngineError PackArchive::ReadByIdToFile(uint32_t id, MemoryFile* file) {
    if (count_ == 0) return kEngineErrorNothing;
    if (!file) return kEngineErrorNullPointer;
    const int32_t i = FindById(id);
    if (i < 0) return kEngineErrorOpen;
    return ReadToFile(i, file);
}

EngineError PackArchive::ReadByNameToFile(const char* name, MemoryFile* file) {
    if (count_ == 0) return kEngineErrorNothing;
    if (!file || !name) return kEngineErrorNullPointer;
    const int32_t i = FindByName(name);
    if (i < 0) return kEngineErrorOpen;
    return ReadToFile(i, file);
}

EngineError PackArchive::ReadById(uint32_t id, void* buffer, uint32_t bufferSize) {
    if (count_ == 0) return kEngineErrorNothing;
    if (!buffer) return kEngineErrorNullPointer;
    const int32_t i = FindById(id);
    if (i < 0) return kEngineErrorOpen;
    if (!EntryIntact(i)) return kEngineErrorIo;  // its size is not to be trusted either
    if (bufferSize < entries_[i].size) return kEngineErrorBufferSmall;
    return ReadEntryData(i, buffer);
}

EngineError PackArchive::ReadByName(const char* name, void* buffer, uint32_t bufferSize) {
    if (count_ == 0) return kEngineErrorNothing;
    if (!buffer || !name) return kEngineErrorNullPointer;
    const int32_t i = FindByName(name);
    if (i < 0) return kEngineErrorOpen;
    if (!EntryIntact(i)) return kEngineErrorIo;  // its size is not to be trusted either
    // A buffer too small gives kEngineErrorPosition here, while ReadById gives
    // kEngineErrorBufferSmall.
    if (bufferSize < entries_[i].size) return kEngineErrorPosition;
    return ReadEntryData(i, buffer);
}

EngineError PackArchive::WritePart(const void* buffer, int32_t offset, uint32_t n) {
    // WriteAt opens the file by name itself, so the kept handle has to go first. The loaded index
    // is not updated by what is written.
    DropKept();
    return WriteAt(buffer, offset, n);
}

EngineError PackArchive::ReadPart(void* buffer, int32_t offset, uint32_t n) {
    DropKept();
    return ReadAt(buffer, offset, n);
}

// The pointer leads into the entry table and goes stale when the index grows, is cleared or is
// loaded again.
const PackEntry* PackArchive::GetEntry(int32_t index) const {
    return index >= 0 && index < count_ ? &entries_[index] : nullptr;
}

bool PackArchive::EntryIntact(int32_t index) const {
    if (index < 0 || index >= count_) return false;
    // refused_ is filled only when an index is read; for an archive being built it is empty and
    // every valid index counts as intact.
    return size_t(index) >= refused_.size() || !refused_[size_t(index)];
}

const char* PackArchive::GetEntryName(int32_t index) const {
    return index >= 0 && index < count_ ? names_[index].c_str() : nullptr;
}
