#include "sound/SoundArchive.h"

#if __has_include("engine/PackArchive.h")
#include "engine/PackArchive.h"
#define VELM_HAVE_PACK 1
#endif

struct SoundArchive::Impl {
#ifdef VELM_HAVE_PACK
  PackArchive pack;
#endif
  bool open = false;
};

SoundArchive::SoundArchive() : impl_(std::make_unique<Impl>()) {}

SoundArchive::~SoundArchive() = default;

int SoundArchive::Open(const std::string& path) {
  Close();
  if (path.empty()) return 13;
#ifdef VELM_HAVE_PACK
  const int r = impl_->pack.OpenArchive(path.c_str());
  impl_->open = r == 0;
  return r;
#else
  return 13;
#endif
}

void SoundArchive::Close() {
#ifdef VELM_HAVE_PACK
  if (impl_->open) impl_->pack.CloseArchive();
#endif
  impl_->open = false;
}

bool SoundArchive::IsOpen() const { return impl_->open; }

bool SoundArchive::LookUp(const char* name, SoundArchiveEntry* out) const {
  *out = SoundArchiveEntry{};
  if (!impl_->open || !name) return false;
#ifdef VELM_HAVE_PACK
  PackEntry e{};
  if (impl_->pack.GetEntryByName(name, &e) != 0) return false;
  out->offset = e.offset;
  out->size = e.size;
  return true;
#else
  return false;
#endif
}

bool SoundArchiveLookUp(const SoundArchive* archive, const char* name, SoundArchiveEntry* out) {
  *out = SoundArchiveEntry{};
  return archive && archive->LookUp(name, out);
}
