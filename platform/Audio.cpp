/*
 * Chooses the audio device and its mixer by the current platform backend, asked anew on each call,
 * so both come from the same backend object.
 */
#include "platform/Audio.h"

#include "platform/Window.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/sdl/SdlAudio.h"

namespace platform {

AudioDevice& audioDevice() {
  if (CurrentBackend() == BackendKind::Headless) return headless::HeadlessAudio::instance();
  return sdl::SdlAudio::instance();
}

Mixer& ActiveMixer() {
  if (CurrentBackend() == BackendKind::Headless) return headless::HeadlessAudio::instance().mixer();
  return sdl::SdlAudio::instance().mixer();
}

}  // namespace platform
