/*
 * Decodes video files through the library calls reached by Av(). Open builds a Parts bundle: the
 * opened file, a decoder for its best picture stream, and one reusable frame and packet. It keeps
 * the bundle only if every step succeeds and the size fits kMaxVideoPixels. NextFrame takes one
 * picture from ReceiveFrame, scales it to the size the video opened with as 32-bit pixels with
 * opaque alpha, and works out when it shows. Rewind seeks back and flushes the decoder.
 * DecodeVideoSound runs the same packet loop over the sound stream, resampling to stereo floats
 * until kMaxVideoSoundSeconds are filled.
 */
#include "platform/video/video_decode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

#include "platform/video/video_library.h"

namespace platform {
namespace {

// The library calls this file makes, bound when the first video is opened.
#define VIDEO_DECODE_CALLS(X) \
  X(av_find_best_stream) \
  X(av_frame_alloc) \
  X(av_frame_free) \
  X(av_frame_unref) \
  X(av_log_set_level) \
  X(av_packet_alloc) \
  X(av_packet_free) \
  X(av_packet_unref) \
  X(av_read_frame) \
  X(av_seek_frame) \
  X(avcodec_alloc_context3) \
  X(avcodec_flush_buffers) \
  X(avcodec_free_context) \
  X(avcodec_open2) \
  X(avcodec_parameters_to_context) \
  X(avcodec_receive_frame) \
  X(avcodec_send_packet) \
  X(avformat_close_input) \
  X(avformat_find_stream_info) \
  X(avformat_open_input) \
  X(avformat_seek_file) \
  X(swr_alloc_set_opts2) \
  X(swr_convert) \
  X(swr_free) \
  X(swr_get_out_samples) \
  X(swr_init) \
  X(sws_freeContext) \
  X(sws_getCachedContext) \
  X(sws_scale)

VIDEO_CALL_TABLE(RDecodeCalls, VIDEO_DECODE_CALLS)

// Every object of the libraries comes from a bound call, so the code below
// runs only once they are bound.
const RDecodeCalls& Av() { return *BindRDecodeCalls(); }

// Owners of the library's objects, freed in reverse order of making.
struct FormatCloser {
  // These free calls take a pointer to the pointer and null it; the copy in the parameter takes
  // that, since unique_ptr has already let go.
  void operator()(AVFormatContext* f) const { Av().avformat_close_input(&f); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { Av().avcodec_free_context(&c); }
};
struct FrameCloser {
  void operator()(AVFrame* f) const { Av().av_frame_free(&f); }
};
struct PacketCloser {
  void operator()(AVPacket* p) const { Av().av_packet_free(&p); }
};
struct ScaleCloser {
  // Unlike the others, sws_freeContext takes the pointer itself.
  void operator()(SwsContext* s) const { Av().sws_freeContext(s); }
};
struct ResampleCloser {
  void operator()(SwrContext* s) const { Av().swr_free(&s); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;

FormatPtr OpenFormat(const std::string& path) {
  // A damaged file is refused through the result; the library's own
  // complaints would only clutter the game's standard error.
  static const bool quiet = (Av().av_log_set_level(AV_LOG_FATAL), true);
  (void)quiet;
  AVFormatContext* raw = nullptr;
  if (Av().avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return nullptr;
  FormatPtr format(raw);
  // Fills in the streams' codec parameters that OpenDecoder copies; on failure the FormatPtr
  // closes the file.
  if (Av().avformat_find_stream_info(format.get(), nullptr) < 0) return nullptr;
  return format;
}

// A decoder for the best stream of the kind; its index in `stream`.
CodecPtr OpenDecoder(AVFormatContext& format, AVMediaType kind, int& stream) {
  const AVCodec* codec = nullptr;
  // -1 for both stream arguments lets the library choose; a negative result means the file has no
  // stream of that kind.
  stream = Av().av_find_best_stream(&format, kind, -1, -1, &codec, 0);
  if (stream < 0 || !codec) return nullptr;
  CodecPtr context(Av().avcodec_alloc_context3(codec));
  if (!context || Av().avcodec_parameters_to_context(context.get(), format.streams[stream]->codecpar) < 0) return nullptr;
  // One thread: splash videos are small, and the decoder stays on the UI thread.
  context->thread_count = 1;
  if (Av().avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
  return context;
}

// Feeds packets of the stream to the decoder until it gives a frame; false
// at the end of the file (once the decoder is drained) or on a damaged one.
bool ReceiveFrame(AVFormatContext& format, AVCodecContext& codec, int stream, AVPacket& packet, AVFrame& frame,
                  bool& flushed) {
  for (;;) {
    // Frames already inside the decoder come out before any more is read; EAGAIN means it needs
    // another packet.
    const int got = Av().avcodec_receive_frame(&codec, &frame);
    if (got == 0) return true;
    if (got != AVERROR(EAGAIN)) return false;  // drained, or a decoding error
    // Once the end has been sent there is nothing left to feed, so EAGAIN here ends the stream.
    if (flushed) return false;
    const int read = Av().av_read_frame(&format, &packet);
    // At the end of the file, or on a read error, a null packet puts the decoder into draining;
    // its buffered frames still come out, then receive fails and the loop returns false.
    if (read < 0) {
      flushed = true;
      Av().avcodec_send_packet(&codec, nullptr);
      continue;
    }
    // Packets of other streams, such as sound beside the picture, are only released; a refused
    // packet with data ends decoding.
    if (packet.stream_index == stream && Av().avcodec_send_packet(&codec, &packet) < 0 &&
        packet.size > 0) {
      Av().av_packet_unref(&packet);
      return false;
    }
    // Releases the packet's data before the next av_read_frame fills the same packet.
    Av().av_packet_unref(&packet);
  }
}

}  // namespace

// Everything an open video holds; frame and packet are made with it and reused for every picture.
struct CVideoDecoder::Parts {
  FormatPtr format;
  CodecPtr codec;
  FramePtr frame = FramePtr(Av().av_frame_alloc());
  PacketPtr packet = PacketPtr(Av().av_packet_alloc());
  std::unique_ptr<SwsContext, ScaleCloser> scale;
  int stream = -1;
  int width = 0;
  int height = 0;
  // True once the end of the file has been sent to the decoder; Rewind clears it.
  bool flushed = false;
};

CVideoDecoder::CVideoDecoder() = default;
CVideoDecoder::~CVideoDecoder() = default;

bool CVideoDecoder::Open(const std::string& path) {
  // Closing first means a failed Open leaves the decoder closed, as the header promises.
  Close();
  if (BindRDecodeCalls() == nullptr) return false;
  // Built locally and moved into parts_ only at the end, so the closers free whatever a failed
  // step leaves behind.
  auto parts = std::make_unique<Parts>();
  if (!parts->frame || !parts->packet) return false;
  parts->format = OpenFormat(path);
  if (!parts->format) return false;
  parts->codec = OpenDecoder(*parts->format, AVMEDIA_TYPE_VIDEO, parts->stream);
  if (!parts->codec) return false;
  const int w = parts->codec->width, h = parts->codec->height;
  // The product is taken in 64 bits: 1920x1080 is 2,073,600 pixels and passes, while 8192x4096 is
  // 33,554,432 and is refused.
  if (w <= 0 || h <= 0 || int64_t(w) * h > kMaxVideoPixels) return false;
  parts->width = w;
  parts->height = h;
  parts_ = std::move(parts);
  return true;
}

void CVideoDecoder::Close() { parts_.reset(); }
bool CVideoDecoder::IsOpen() const { return parts_ != nullptr; }
int CVideoDecoder::Width() const { return parts_ ? parts_->width : 0; }
int CVideoDecoder::Height() const { return parts_ ? parts_->height : 0; }

bool CVideoDecoder::NextFrame(RVideoFrame& out) {
  if (!parts_) return false;
  Parts& p = *parts_;
  if (!ReceiveFrame(*p.format, *p.codec, p.stream, *p.packet, *p.frame, p.flushed)) return false;
  AVFrame& f = *p.frame;
  // A stream may change its size midway: pictures keep the size it opened
  // with, scaled, so memory stays what was checked at opening.
  if (f.width <= 0 || f.height <= 0 || int64_t(f.width) * f.height > kMaxVideoPixels) return false;
  // The cached call reuses or replaces the context it is given; release hands over ownership and
  // reset takes back the result, null on failure.
  p.scale.reset(Av().sws_getCachedContext(p.scale.release(), f.width, f.height, AVPixelFormat(f.format), p.width,
                                     p.height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!p.scale) return false;
  out.width = p.width;
  out.height = p.height;
  // One packed plane, zeroed, of width times height 32-bit pixels, with width*4 bytes per row.
  out.pixels.assign(size_t(p.width) * size_t(p.height), 0);
  uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(out.pixels.data()), nullptr, nullptr, nullptr};
  int strides[4] = {p.width * 4, 0, 0, 0};
  if (Av().sws_scale(p.scale.get(), f.data, f.linesize, 0, f.height, planes, strides) <= 0) return false;
  // Sets the top byte of every pixel, whatever the scaler wrote there, so each pixel is opaque.
  for (uint32_t& px : out.pixels) px |= 0xFF000000u;
  const AVStream& s = *p.format->streams[p.stream];
  const int64_t pts = f.best_effort_timestamp;
  const int64_t start = s.start_time == AV_NOPTS_VALUE ? 0 : s.start_time;
  // The time is measured from the stream's start: pts 3000 with start 0 and time base 1/1000 gives
  // 3.0 s. A pts before the start gives 0, and a frame with no timestamp also gives 0.
  out.time = pts == AV_NOPTS_VALUE ? 0 : std::max(0.0, double(pts - start) * av_q2d(s.time_base));
  // Leaves the frame empty for the next receive.
  Av().av_frame_unref(&f);
  return true;
}

bool CVideoDecoder::Rewind() {
  if (!parts_) return false;
  Parts& p = *parts_;
  // First the picture stream at timestamp 0, taking the nearest point at or before it; failing
  // that, the file's default stream, with any target up to 0.
  if (Av().av_seek_frame(p.format.get(), p.stream, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
      Av().avformat_seek_file(p.format.get(), -1, INT64_MIN, 0, 0, 0) < 0)
    return false;
  // Drops frames decoded at the old position; clearing flushed lets packets be read again.
  Av().avcodec_flush_buffers(p.codec.get());
  p.flushed = false;
  return true;
}

bool DecodeVideoSound(const std::string& path, RPcmSound& out) {
  // Cleared first, so every false return leaves an empty sound.
  out = RPcmSound{};
  if (BindRDecodeCalls() == nullptr) return false;
  FormatPtr format = OpenFormat(path);
  if (!format) return false;
  int stream = -1;
  CodecPtr codec = OpenDecoder(*format, AVMEDIA_TYPE_AUDIO, stream);
  // The resampler needs a positive input rate and channel count.
  if (!codec || codec->sample_rate <= 0 || codec->ch_layout.nb_channels <= 0) return false;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  SwrContext* raw = nullptr;
  // Any layout, sample format and rate in; interleaved stereo floats at kAudioRate out, so one
  // output plane is enough.
  if (Av().swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLT, kAudioRate, &codec->ch_layout, codec->sample_fmt,
                          codec->sample_rate, 0, nullptr) < 0)
    return false;
  std::unique_ptr<SwrContext, ResampleCloser> resample(raw);
  if (Av().swr_init(resample.get()) < 0) return false;
  FramePtr frame(Av().av_frame_alloc());
  PacketPtr packet(Av().av_packet_alloc());
  if (!frame || !packet) return false;
  const size_t max_frames = size_t(kMaxVideoSoundSeconds) * kAudioRate;
  out.channels = 2;
  bool flushed = false;
  bool any = false;
  while (out.Frames() < max_frames && ReceiveFrame(*format, *codec, stream, *packet, *frame, flushed)) {
    any = true;
    // swr_get_out_samples bounds what this frame can yield, including samples the resampler holds
    // back; it is capped by what is left of the limit.
    const int room = int(std::min<size_t>(max_frames - out.Frames(),
                                          size_t(Av().swr_get_out_samples(resample.get(), frame->nb_samples))));
    if (room <= 0) break;
    const size_t at = out.samples.size();
    // Two floats for each stereo frame: a room of 1024 grows the buffer by 2048, and it is cut
    // back to the count actually made.
    out.samples.resize(at + size_t(room) * 2);
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.samples.data() + at)};
    const int made = Av().swr_convert(resample.get(), dst, room, const_cast<const uint8_t**>(frame->extended_data),
                                 frame->nb_samples);
    // A negative count, which is an error, adds nothing.
    out.samples.resize(at + size_t(std::max(made, 0)) * 2);
    Av().av_frame_unref(frame.get());
  }
  // Fails only when no frame decoded at all; a track cut short by damage keeps what came before.
  if (!any) {
    out = RPcmSound{};
    return false;
  }
  return true;
}

}  // namespace platform
