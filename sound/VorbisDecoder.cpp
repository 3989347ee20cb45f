/*
 * Turns an Ogg Vorbis stream, pulled from a caller's reader, into 16-bit little-endian PCM. Start
 * runs the header stage and leaves the synthesis state ready. NextChunk then works backwards
 * through the layers: it asks for finished samples first, then a packet, then a page, and calls
 * Feed for another block when those run dry. The init flags record how far Start got, so Clear can
 * undo a partial start.
 */
#include "sound/VorbisDecoder.h"

#include <cmath>

// Full scale is symmetric: 1.0 gives 32767 and -1.0 gives -32767, while 0.5 gives 16383.5, cut to
// 16383.
int16_t VorbisDecoder::ConvertSample(float v) {
  float s = v * 32767.0f;
  // Clip in float first: converting an out-of-range float to int is undefined.
  if (!(s > -32768.0f)) return s != s ? 0 : -32768;  // NaN gives silence
  if (s > 32767.0f) return 32767;
  return static_cast<int16_t>(s);
}

// Teardown runs from block to dsp to info, because libvorbis's dsp state refers to the info. With
// the flags reset, a second call skips the library clears.
void VorbisDecoder::Clear() {
  if (blockInit_) vorbis_block_clear(&block_);
  if (dspInit_) vorbis_dsp_clear(&dsp_);
  if (infoInit_) {
    vorbis_comment_clear(&comment_);
    vorbis_info_clear(&info_);
  }
  if (streamInit_) ogg_stream_clear(&stream_);
  if (syncInit_) ogg_sync_clear(&sync_);
  syncInit_ = streamInit_ = infoInit_ = dspInit_ = blockInit_ = false;
  eosPage_ = dataEnded_ = false;
  channels_ = rate_ = 0;
  blocksRead_ = 0;
  reader_ = nullptr;
}

bool VorbisDecoder::Feed() {
  if (dataEnded_ || !reader_) return false;
  char* buf = ogg_sync_buffer(&sync_, kBlock);
  if (!buf) return false;
  // Only the bytes actually read go to the parser.
  size_t got = reader_(reinterpret_cast<uint8_t*>(buf), kBlock);
  if (got > kBlock) got = kBlock;
  // The final empty read is counted too.
  ++blocksRead_;
  ogg_sync_wrote(&sync_, static_cast<long>(got));
  if (got == 0) {
    dataEnded_ = true;
    return false;
  }
  return true;
}

int VorbisDecoder::Start(Reader reader) {
  Clear();
  reader_ = std::move(reader);
  ogg_sync_init(&sync_);
  syncInit_ = true;
  // The first page must be in the first block.
  Feed();
  if (ogg_sync_pageout(&sync_, &page_) != 1) return -1;
  ogg_stream_init(&stream_, ogg_page_serialno(&page_));
  streamInit_ = true;
  vorbis_info_init(&info_);
  vorbis_comment_init(&comment_);
  infoInit_ = true;
  if (ogg_stream_pagein(&stream_, &page_) < 0) return -1;
  if (ogg_stream_packetout(&stream_, &packet_) != 1) return -1;
  if (vorbis_synthesis_headerin(&info_, &comment_, &packet_) < 0) return -1;
  int headers = 1;
  while (headers < 3) {
    int r = ogg_stream_packetout(&stream_, &packet_);
    if (r < 0) return -1;
    if (r == 1) {
      if (vorbis_synthesis_headerin(&info_, &comment_, &packet_) < 0) return -1;
      ++headers;
      continue;
    }
    int p = ogg_sync_pageout(&sync_, &page_);
    if (p == 1) {
      // The stream copies the page body, so the next Feed may reuse the sync buffer the page
      // pointed into.
      ogg_stream_pagein(&stream_, &page_);
      continue;
    }
    if (p == 0 && !Feed()) return -1;
  }
  // Bounds the formats the mixer and the stream arithmetic can take.
  if (info_.channels < 1 || info_.channels > 8 || info_.rate < 1 || info_.rate > 200000) return -1;
  if (vorbis_synthesis_init(&dsp_, &info_) != 0) return -1;
  dspInit_ = true;
  if (vorbis_block_init(&dsp_, &block_) != 0) return -1;
  blockInit_ = true;
  channels_ = info_.channels;
  rate_ = static_cast<int>(info_.rate);
  return 1;
}

size_t VorbisDecoder::NextChunk(uint8_t* out) {
  if (!blockInit_) return 0;
  const size_t chunk = ChunkSamples();
  for (;;) {
    float** pcm = nullptr;
    int n = vorbis_synthesis_pcmout(&dsp_, &pcm);
    if (n > 0) {
      // A full chunk is 4096 mono or 2048 stereo samples, 8192 bytes either way. Less may be
      // waiting: 576 stereo samples return 2304 bytes.
      size_t take = static_cast<size_t>(n) < chunk ? static_cast<size_t>(n) : chunk;
      uint8_t* o = out;
      for (size_t i = 0; i < take; ++i) {
        for (int c = 0; c < channels_; ++c) {
          int16_t s = ConvertSample(pcm[c][i]);
          *o++ = static_cast<uint8_t>(s);
          *o++ = static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8);
        }
      }
      // Marks only the converted samples as consumed; the rest comes out on the next call, before
      // another packet is decoded.
      vorbis_synthesis_read(&dsp_, static_cast<int>(take));
      return take * channels_ * 2;
    }
    int r = ogg_stream_packetout(&stream_, &packet_);
    if (r == 1) {
      if (vorbis_synthesis(&block_, &packet_) == 0) vorbis_synthesis_blockin(&dsp_, &block_);
      continue;
    }
    if (r < 0) continue;  // a gap in the packets
    // The end is reported only after the packets of the last page have been drained above.
    if (eosPage_) return 0;
    int p = ogg_sync_pageout(&sync_, &page_);
    if (p == 1) {
      ogg_stream_pagein(&stream_, &page_);
      if (ogg_page_eos(&page_)) eosPage_ = true;
      continue;
    }
    if (p < 0) continue;  // a gap in the pages is skipped
    if (!Feed()) return 0;
  }
}
