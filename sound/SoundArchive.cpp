/*
 * Finds a sound by name in a pack archive and gives its offset and size, leaving the reading of
 * the bytes to the caller.
 */
#include "sound/SoundArchive.h"

#include "engine/PackArchive.h"

struct SoundArchive::Impl {
  PackArchive pack;
  bool open = false;
};

SoundArchive::SoundArchive() : impl_(std::make_unique<Impl>()) {}

SoundArchive::~SoundArchive() = default;

// The previous archive is closed first, even when the new path is empty and 13 comes back.
int SoundArchive::Open(const std::string& path) {
  Close();
  if (path.empty()) return 13;
  const int r = impl_->pack.OpenArchive(path.c_str());
  impl_->open = r == 0;
  return r;
}

void SoundArchive::Close() {
  if (impl_->open) impl_->pack.CloseArchive();
  impl_->open = false;
}

bool SoundArchive::IsOpen() const { return impl_->open; }

// The result is cleared first, so a failed look-up leaves offset and size at 0.
bool SoundArchive::LookUp(const char* name, SoundArchiveEntry* out) const {
  *out = SoundArchiveEntry{};
  if (!impl_->open || !name) return false;
  // An entry whose data the file lost (cut short) is not there to be read.
  const int32_t i = impl_->pack.FindByName(name);
  if (!impl_->pack.EntryIntact(i)) return false;
  const PackEntry* e = impl_->pack.GetEntry(i);
  out->offset = e->offset;
  out->size = e->size;
  return true;
}

// A null archive counts as one without entries, which spares callers the check.
bool SoundArchiveLookUp(const SoundArchive* archive, const char* name, SoundArchiveEntry* out) {
  *out = SoundArchiveEntry{};
  return archive && archive->LookUp(name, out);
}
