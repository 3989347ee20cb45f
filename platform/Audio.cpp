#include "platform/Audio.h"

#include <cstdlib>
#include <cstring>

#include "platform/headless/HeadlessAudio.h"
#include "platform/sdl/SdlAudio.h"

namespace platform {

AudioDevice& audioDevice() {
  const char* p = std::getenv("VELM_PLATFORM");
  if (p && std::strcmp(p, "headless") == 0) return headless::HeadlessAudio::instance();
  return sdl::SdlAudio::instance();
}

}  // namespace platform
