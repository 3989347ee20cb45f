/*
 * Adds to File an open that turns each failure into one error code and a read that counts its
 * bytes.
 */
#include "sound/ReadOnlyFile.h"

EngineError ReadOnlyFile::Open(const char* name) {
  Close();
  if (!name || !*name) return kEngineErrorOpen;
  return OpenRead(name) == kEngineOk ? kEngineOk : kEngineErrorOpen;
}

EngineError ReadOnlyFile::Read(void* buffer, uint32_t n, uint32_t* got) {
  if (got) *got = 0;
  const int32_t before = GetPosition();
  const EngineError r = File::Read(buffer, n);
  // The count is the distance moved: from position 100 to 130 gives 30.
  if (got && r == kEngineOk) *got = static_cast<uint32_t>(GetPosition() - before);
  return r;
}
