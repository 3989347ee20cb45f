#pragma once
// Sound fixtures made in the tests: WAV images, Ogg Vorbis through libvorbisenc, CRM
// wrapping, and files in a scratch folder.
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// Interleaved 16-bit samples of a deterministic signal (a sweep with some noise), so
// any shift, gap or overlap in playback shows.
std::vector<int16_t> Signal(size_t frames, int channels, uint32_t seed = 1);
Bytes Pcm16(const std::vector<int16_t>& samples);

struct WavOptions {
  uint16_t formatTag = 1;
  uint32_t declaredDataLength = UINT32_MAX;  // UINT32_MAX: the real length
  Bytes chunkBeforeData;                     // a whole chunk (id, length, body, pad)
  Bytes afterData;                           // bytes following the data chunk
};
Bytes Wav(int channels, int rate, int bits, const Bytes& pcm, const WavOptions& o = {});
Bytes Chunk(const char* id, const Bytes& body);  // with its pad byte when odd

// Ogg Vorbis of the samples (quality 0.1).
Bytes Ogg(const std::vector<int16_t>& samples, int channels, int rate);
// "CRM", byte 3, the announced length, then the Ogg stream.
Bytes Crm(const Bytes& ogg, uint32_t announcedPcm, uint8_t byte3 = 0);

std::string ScratchDir();
std::string WriteFile(const std::string& name, const Bytes& bytes);  // full path

}  // namespace fixtures
