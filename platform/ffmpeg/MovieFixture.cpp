/*
 * Writes a short 25 fps MPEG movie whose left and right halves each have one flat colour, with an
 * optional stereo sine tone. The encoders are opened first, then the file and its header, because
 * the header needs their parameters. Pictures and sound are then encoded in step through Drain,
 * flushed, and closed off with the trailer. Early failures leave the do block and meet in one
 * shared cleanup.
 */
#include "platform/ffmpeg/MovieFixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>

namespace platform::ffmpeg {
namespace {

// Converts to limited-range YUV, where luma runs from 16 to 235: white gives 235, 128, 128 and
// black 16, 128, 128.
void Yuv(uint32_t rgb, uint8_t* y, uint8_t* u, uint8_t* v) {
  const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  *y = static_cast<uint8_t>(std::lround(16 + 0.257 * r + 0.504 * g + 0.098 * b));
  *u = static_cast<uint8_t>(std::lround(128 - 0.148 * r - 0.291 * g + 0.439 * b));
  *v = static_cast<uint8_t>(std::lround(128 + 0.439 * r - 0.368 * g - 0.071 * b));
}

// Sends one frame, or null to flush, and writes out every packet that is ready. An encoder may
// hold frames back, so one call can yield none or several.
bool Drain(AVCodecContext* enc, AVStream* st, AVFormatContext* oc, AVFrame* frame) {
  if (avcodec_send_frame(enc, frame) < 0) return false;
  AVPacket* pkt = av_packet_alloc();
  int r;
  while ((r = avcodec_receive_packet(enc, pkt)) == 0) {
    // Writing the header may change the stream's time base: tick 1 of 1/25 s becomes 3600 at
    // 1/90000.
    av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
    pkt->stream_index = st->index;
    // Takes over the packet's data and leaves pkt blank for the next round.
    av_interleaved_write_frame(oc, pkt);
  }
  av_packet_free(&pkt);
  // Wanting more input and being fully flushed are the two normal ways for the loop to end.
  return r == AVERROR(EAGAIN) || r == AVERROR_EOF;
}

}  // namespace

bool WriteMovieFixture(const std::string& path, const MovieFixture& f) {
  AVFormatContext* oc = nullptr;
  if (avformat_alloc_output_context2(&oc, nullptr, "mpeg", path.c_str()) < 0 || !oc) return false;
  bool ok = false;
  AVCodecContext* venc = nullptr;
  AVCodecContext* aenc = nullptr;
  AVFrame* vf = nullptr;
  AVFrame* af = nullptr;
  do {
    const AVCodec* vc = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (!vc) break;
    AVStream* vs = avformat_new_stream(oc, nullptr);
    venc = avcodec_alloc_context3(vc);
    venc->width = f.width;
    venc->height = f.height;
    // One tick is one picture, so the loop index serves as the timestamp.
    venc->time_base = {1, 25};
    venc->framerate = {25, 1};
    venc->pix_fmt = AV_PIX_FMT_YUV420P;
    venc->gop_size = 5;
    venc->bit_rate = 800000;
    // Has to be set before the encoder is opened to have an effect.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(venc, vc, nullptr) < 0) break;
    avcodec_parameters_from_context(vs->codecpar, venc);
    vs->time_base = venc->time_base;
    AVStream* as = nullptr;
    if (f.audio) {
      const AVCodec* ac = avcodec_find_encoder(AV_CODEC_ID_MP2);
      if (!ac) break;
      as = avformat_new_stream(oc, nullptr);
      aenc = avcodec_alloc_context3(ac);
      aenc->sample_fmt = AV_SAMPLE_FMT_S16;
      aenc->sample_rate = 44100;
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      av_channel_layout_copy(&aenc->ch_layout, &stereo);
      aenc->bit_rate = 192000;
      // One tick is one sample, so audio timestamps are sample counts.
      aenc->time_base = {1, 44100};
      if (avcodec_open2(aenc, ac, nullptr) < 0) break;
      avcodec_parameters_from_context(as->codecpar, aenc);
      as->time_base = aenc->time_base;
    }
    if (!(oc->oformat->flags & AVFMT_NOFILE) && avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) break;
    if (avformat_write_header(oc, nullptr) < 0) break;
    vf = av_frame_alloc();
    vf->format = venc->pix_fmt;
    vf->width = f.width;
    vf->height = f.height;
    av_frame_get_buffer(vf, 0);
    uint8_t ly, lu, lv, ry, ru, rv;
    Yuv(f.left, &ly, &lu, &lv);
    Yuv(f.right, &ry, &ru, &rv);
    // Each picture lasts 1764 samples, so 50 pictures need 88200.
    const int64_t audioTotal = static_cast<int64_t>(f.frames) * 44100 / 25;
    int64_t audioDone = 0;
    if (aenc) {
      af = av_frame_alloc();
      af->format = aenc->sample_fmt;
      af->sample_rate = 44100;
      av_channel_layout_copy(&af->ch_layout, &aenc->ch_layout);
      // The encoder sets its frame size when opened and expects that many samples per frame.
      af->nb_samples = aenc->frame_size;
      av_frame_get_buffer(af, 0);
    }
    for (int i = 0; i < f.frames; ++i) {
      // The encoder may still hold the previous picture's buffer; this gives vf its own copy in
      // that case.
      av_frame_make_writable(vf);
      for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) vf->data[0][y * vf->linesize[0] + x] = x < f.width / 2 ? ly : ry;
      // Chroma has half the resolution both ways, so the colour border lies at a quarter of the
      // width.
      for (int y = 0; y < f.height / 2; ++y)
        for (int x = 0; x < f.width / 2; ++x) {
          vf->data[1][y * vf->linesize[1] + x] = x < f.width / 4 ? lu : ru;
          vf->data[2][y * vf->linesize[2] + x] = x < f.width / 4 ? lv : rv;
        }
      vf->pts = i;
      if (!Drain(venc, vs, oc, vf)) break;
      // Sound is written until it covers the end of this picture, which keeps the streams close
      // together in the file. With 1152 samples per frame, the first picture takes two, 2304
      // samples for the 1764 needed.
      while (aenc && audioDone < (i + 1) * 44100LL / 25) {
        av_frame_make_writable(af);
        auto* s = reinterpret_cast<int16_t*>(af->data[0]);
        for (int k = 0; k < af->nb_samples; ++k) {
          const double t = static_cast<double>(audioDone + k) / 44100.0;
          // The last audio frame can run past the pictures; its excess is silence.
          const int16_t v = audioDone + k < audioTotal
                                ? static_cast<int16_t>(std::lround(f.toneLevel * 32767 * std::sin(2 * M_PI * f.toneHz * t)))
                                : 0;
          s[2 * k] = s[2 * k + 1] = v;
        }
        af->pts = audioDone;
        audioDone += af->nb_samples;
        if (!Drain(aenc, as, oc, af)) break;
      }
    }
    // Collects the packets the encoders still hold, which must be written before the trailer.
    Drain(venc, vs, oc, nullptr);
    if (aenc) Drain(aenc, as, oc, nullptr);
    ok = av_write_trailer(oc) == 0;
  } while (false);
  av_frame_free(&vf);
  av_frame_free(&af);
  avcodec_free_context(&venc);
  avcodec_free_context(&aenc);
  // The context does not close its file when freed, so this comes first.
  if (oc && !(oc->oformat->flags & AVFMT_NOFILE)) avio_closep(&oc->pb);
  avformat_free_context(oc);
  return ok;
}

}  // namespace platform::ffmpeg
