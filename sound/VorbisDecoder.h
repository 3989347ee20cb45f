#pragma once
// Ogg Vorbis decoding through libogg and libvorbis's low-level synthesis calls, fed
// in 4096-byte blocks, giving 16-bit interleaved PCM one conversion chunk
// (4096 / channels samples) at a time. Whole sounds and music streams share it, so
// a stream plays exactly the samples a whole decode gives.
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstddef>
#include <cstdint>
#include <functional>

class VorbisDecoder {
 public:
  static constexpr size_t kBlock = 4096;
  // Reads up to max bytes into dst; returns the count read (0 at the end).
  using Reader = std::function<size_t(uint8_t* dst, size_t max)>;

  VorbisDecoder() = default;
  ~VorbisDecoder() { Clear(); }
  VorbisDecoder(const VorbisDecoder&) = delete;
  VorbisDecoder& operator=(const VorbisDecoder&) = delete;

  // Reads the three header packets and prepares the synthesis state.
  // 1 ready, -1 broken headers or data ended first.
  int Start(Reader reader);
  // Decodes on until one conversion chunk is available and converts it into out
  // (room for ChunkBytes()); returns the bytes written, 0 at the end of the stream.
  size_t NextChunk(uint8_t* out);
  void Clear();

  int Channels() const { return channels_; }
  int Rate() const { return rate_; }
  size_t ChunkSamples() const { return channels_ ? kBlock / channels_ : 0; }
  size_t ChunkBytes() const { return ChunkSamples() * channels_ * 2; }
  // Blocks read so far (the headers and what decoding has pulled in).
  uint32_t BlocksRead() const { return blocksRead_; }

  // The conversion rule: × 32767, truncated toward zero, clipped to 16 bits.
  static int16_t ConvertSample(float v);

 private:
  bool Feed();

  Reader reader_;
  ogg_sync_state sync_{};
  ogg_stream_state stream_{};
  ogg_page page_{};
  ogg_packet packet_{};
  vorbis_info info_{};
  vorbis_comment comment_{};
  vorbis_dsp_state dsp_{};
  vorbis_block block_{};
  bool syncInit_ = false, streamInit_ = false, infoInit_ = false, dspInit_ = false, blockInit_ = false;
  bool eosPage_ = false;
  bool dataEnded_ = false;
  int channels_ = 0;
  int rate_ = 0;
  uint32_t blocksRead_ = 0;
};
