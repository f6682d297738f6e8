// Encoding a clip with libavcodec and libavformat into memory; a GIF through libavfilter's palettegen
// and paletteuse.
#include "animate/video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <future>
#include <system_error>

// The state of one clip in progress. WriteBytes and SeekBytes treat Bytes and At as the output
// file, and the encoding task started by AddVideoFrame reads the contexts and Pixels while the
// caller works.
struct VideoState {
  VideoKind Kind;
  int Width = 0, Height = 0;
  long long Next = 0;  // the next frame's time stamp, in frames
  std::string Bytes;   // the file so far
  // This can fall below Bytes.size() after a seek back, and the next write then overwrites bytes
  // in place instead of appending.
  std::size_t At = 0;  // where the muxer writes next
  AVIOContext* Io = nullptr;
  AVFormatContext* Format = nullptr;
  AVCodecContext* Codec = nullptr;
  AVStream* Stream = nullptr;
  SwsContext* Scale = nullptr;
  AVFrame* Frame = nullptr;     // the encoder's frame
  AVFrame* Rgb = nullptr;       // the picture as given
  AVPacket* Packet = nullptr;
  AVFilterGraph* Graph = nullptr;  // GIF only
  AVFilterContext* Source = nullptr;
  AVFilterContext* Sink = nullptr;
  std::vector<std::uint8_t> Pixels;  // the frame being encoded
  std::future<std::string> Encoding;  // its encoding, under way while the caller makes the next frame
  // StartVideo can return early at any step, so this runs with any mix of null and built contexts.
  // It first waits for a pending encoding, because that task still uses these contexts.
  ~VideoState() {
    if (Encoding.valid()) Encoding.wait();
    avfilter_graph_free(&Graph);
    av_packet_free(&Packet);
    av_frame_free(&Rgb);
    av_frame_free(&Frame);
    sws_freeContext(Scale);
    avcodec_free_context(&Codec);
    avformat_free_context(Format);
    // avio_context_free leaves the buffer to the caller, and the buffer is reached through Io
    // because avio may have replaced it.
    if (Io) av_freep(&Io->buffer);
    avio_context_free(&Io);
  }
};

namespace {

std::string ErrorText(int error) {
  // The array is zeroed so the string is terminated even if av_strerror writes nothing.
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

// The muxer writes into memory and seeks back, as an MP4 does to finish its index.
int WriteBytes(void* opaque, std::uint8_t* data, int size) {
  auto* state = static_cast<VideoState*>(opaque);
  // The buffer only grows when a write runs past the end. For example, with 1000 bytes, At at 200
  // and a 50-byte write, bytes 200 to 249 are replaced and At becomes 250.
  if (state->At + size > state->Bytes.size()) state->Bytes.resize(state->At + size);
  std::memcpy(&state->Bytes[state->At], data, size);
  state->At += size;
  return size;
}

std::int64_t SeekBytes(void* opaque, std::int64_t offset, int whence) {
  auto* state = static_cast<VideoState*>(opaque);
  const std::int64_t size = static_cast<std::int64_t>(state->Bytes.size());
  // AVSEEK_SIZE asks for the file's length without moving.
  if (whence == AVSEEK_SIZE) return size;
  // The AVSEEK_FORCE bit is masked off, and any whence other than SEEK_CUR or SEEK_END counts from
  // the start. Seeking past the end is allowed; the next write's resize fills the gap with zeros.
  const std::int64_t base = (whence & ~AVSEEK_FORCE) == SEEK_CUR ? static_cast<std::int64_t>(state->At)
                            : (whence & ~AVSEEK_FORCE) == SEEK_END ? size : 0;
  if (base + offset < 0) return AVERROR(EINVAL);
  state->At = static_cast<std::size_t>(base + offset);
  return base + offset;
}

// Sends one frame, or the end when frame is null, and writes every packet the encoder gives back.
std::string Encode(VideoState& v, AVFrame* frame) {
  // A null frame puts the encoder into draining, so the loop then runs until AVERROR_EOF.
  int error = avcodec_send_frame(v.Codec, frame);
  if (error < 0) return "the encoder refused a frame: " + ErrorText(error);
  while ((error = avcodec_receive_packet(v.Codec, v.Packet)) >= 0) {
    // The muxer may set the stream's own time base in avformat_write_header, so time stamps
    // counted in codec frames (1/fps) are converted for it.
    av_packet_rescale_ts(v.Packet, v.Codec->time_base, v.Stream->time_base);
    v.Packet->stream_index = v.Stream->index;
    error = av_interleaved_write_frame(v.Format, v.Packet);
    if (error < 0) return "the video could not be written: " + ErrorText(error);
  }
  // EAGAIN means the encoder wants more input and EOF means it has been drained; both are success.
  return error == AVERROR(EAGAIN) || error == AVERROR_EOF ? "" : "the encoder failed: " + ErrorText(error);
}

// Takes what the palette filters have made so far (all of it, at the end) to the GIF encoder.
std::string DrainFilters(VideoState& v) {
  for (;;) {
    // palettegen emits its palette only at end of input, so before FinishVideo this normally gets
    // EAGAIN straight away and the frames stay held in the graph.
    int error = av_buffersink_get_frame(v.Sink, v.Frame);
    if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return "";
    if (error < 0) return "the palette filters failed: " + ErrorText(error);
    std::string failure = Encode(v, v.Frame);
    // Frame is reused for every frame from the sink, so it must be emptied before the next
    // av_buffersink_get_frame.
    av_frame_unref(v.Frame);
    if (!failure.empty()) return failure;
  }
}

std::string StartFilters(VideoState& v, int fps) {
  v.Graph = avfilter_graph_alloc();
  if (!v.Graph) return "not enough memory";
  char arguments[160];
  // The source's time base 1/fps matches the pts values counted in frames by EncodeFrame.
  std::snprintf(arguments, sizeof arguments, "video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=1/1", v.Width, v.Height,
                AV_PIX_FMT_RGB24, fps);
  int error = avfilter_graph_create_filter(&v.Source, avfilter_get_by_name("buffer"), "in", arguments, nullptr, v.Graph);
  if (error >= 0) error = avfilter_graph_create_filter(&v.Sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, v.Graph);
  if (error < 0) return "the palette filters cannot start: " + ErrorText(error);
  AVFilterInOut* outputs = avfilter_inout_alloc();
  AVFilterInOut* inputs = avfilter_inout_alloc();
  // `outputs` names the source's open output, which feeds the graph text's first input; `inputs`
  // names the sink, which takes the graph's last output.
  outputs->name = av_strdup("in"), outputs->filter_ctx = v.Source;
  inputs->name = av_strdup("out"), inputs->filter_ctx = v.Sink;
  // One palette for the whole clip, from every frame, so that colours do not flicker between frames.
  error = avfilter_graph_parse_ptr(v.Graph, "split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse=dither=sierra2_4a",
                                   &inputs, &outputs, nullptr);
  // Parsing may use up or change the lists; whatever remains is freed here on success or failure.
  avfilter_inout_free(&inputs);
  avfilter_inout_free(&outputs);
  // Configuration agrees the formats on every link, which gives paletteuse's PAL8 output to the
  // GIF encoder.
  if (error >= 0) error = avfilter_graph_config(v.Graph, nullptr);
  if (error < 0) return "the palette filters cannot start: " + ErrorText(error);
  return "";
}

}  // namespace

std::string StartVideo(Video& video, VideoKind kind, int width, int height, int fps, int threads) {
  // The libraries report through the returned error, not on standard error.
  av_log_set_level(AV_LOG_ERROR);
  // State is made before any check, so every failure below leaves it partly built, to be freed by
  // VideoState's destructor.
  video.State = std::make_shared<VideoState>();
  VideoState& v = *video.State;
  v.Kind = kind, v.Width = width, v.Height = height;
  // YUV 4:2:0 halves the colour planes in both directions. For example, 1921 x 1080 is refused,
  // while a GIF takes it.
  if (kind != VideoKind::Gif && (width % 2 != 0 || height % 2 != 0)) {
    return "H.264 and VP9 take pictures of even width and height; give an even --size";
  }
  const char* format = kind == VideoKind::Mp4 ? "mp4" : kind == VideoKind::WebM ? "webm" : "gif";
  const char* encoder = kind == VideoKind::Mp4 ? "libx264" : kind == VideoKind::WebM ? "libvpx-vp9" : "gif";
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
  if (!codec) return std::string("FFmpeg's libraries have no ") + encoder + " encoder";
  int error = avformat_alloc_output_context2(&v.Format, nullptr, format, nullptr);
  if (error < 0) return "cannot make a " + std::string(format) + " file: " + ErrorText(error);
  const int bufferSize = 1 << 16;
  auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
  // The third argument marks the context as writable, and the callbacks receive &v, whose address
  // stays fixed while the shared_ptr owns it.
  v.Io = buffer ? avio_alloc_context(buffer, bufferSize, 1, &v, nullptr, WriteBytes, SeekBytes) : nullptr;
  if (!v.Io) return "not enough memory";
  v.Format->pb = v.Io;
  // The custom IO flag keeps avformat from closing pb itself, so the destructor frees it.
  v.Format->flags |= AVFMT_FLAG_CUSTOM_IO;
  v.Stream = avformat_new_stream(v.Format, nullptr);
  v.Codec = avcodec_alloc_context3(codec);
  v.Packet = av_packet_alloc();
  v.Frame = av_frame_alloc();
  v.Rgb = av_frame_alloc();
  if (!v.Stream || !v.Codec || !v.Packet || !v.Frame || !v.Rgb) return "not enough memory";
  v.Codec->width = width, v.Codec->height = height;
  // A time base of 1/fps makes each pts a frame number.
  v.Codec->time_base = AVRational{1, fps};
  v.Codec->framerate = AVRational{fps, 1};
  v.Codec->pix_fmt = kind == VideoKind::Gif ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_YUV420P;
  // x264 on one thread: its frame comes while the next picture is made on the others, and threads of its
  // own would only take turns with those.
  v.Codec->thread_count = kind == VideoKind::Mp4 ? 1 : threads;
  // A keyframe at least every second; at 30 fps that is one in every 30 frames.
  v.Codec->gop_size = fps;
  if (kind == VideoKind::Mp4) {
    av_opt_set(v.Codec->priv_data, "preset", "veryfast", 0);
    av_opt_set(v.Codec->priv_data, "crf", "18", 0);
  } else if (kind == VideoKind::WebM) {
    av_opt_set(v.Codec->priv_data, "deadline", "good", 0);
    av_opt_set(v.Codec->priv_data, "cpu-used", "4", 0);
    av_opt_set(v.Codec->priv_data, "row-mt", "1", 0);
    av_opt_set(v.Codec->priv_data, "crf", "24", 0);
    // With a bit rate of 0, the crf of 24 alone sets the quality.
    v.Codec->bit_rate = 0;
  }
  // MP4 and WebM want the codec's setup data in the file header rather than in the stream.
  if (v.Format->oformat->flags & AVFMT_GLOBALHEADER) v.Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  error = avcodec_open2(v.Codec, codec, nullptr);
  if (error < 0) return std::string("the ") + encoder + " encoder cannot start: " + ErrorText(error);
  error = avcodec_parameters_from_context(v.Stream->codecpar, v.Codec);
  // The codec's time base is given to the stream before the header is written, which may still
  // replace it.
  v.Stream->time_base = v.Codec->time_base;
  v.Stream->avg_frame_rate = v.Codec->framerate;
  if (error >= 0) error = avformat_write_header(v.Format, nullptr);
  if (error < 0) return "the video cannot start: " + ErrorText(error);
  // For a GIF, only Rgb needs buffers of its own; Frame only receives the sink's frames, which
  // bring their own.
  if (kind == VideoKind::Gif) {
    v.Rgb->format = AV_PIX_FMT_RGB24, v.Rgb->width = width, v.Rgb->height = height;
    if (av_frame_get_buffer(v.Rgb, 0) < 0) return "not enough memory";
    return StartFilters(v, fps);
  }
  v.Frame->format = AV_PIX_FMT_YUV420P, v.Frame->width = width, v.Frame->height = height;
  if (av_frame_get_buffer(v.Frame, 0) < 0) return "not enough memory";
  // Same size on both sides, so this converts only the pixel format.
  v.Scale = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
  return v.Scale ? "" : "cannot convert the pictures' colours for the encoder";
}

namespace {

std::string EncodeFrame(VideoState& v, const std::vector<std::uint8_t>& rgb) {
  // The encoder or the filters may still hold the last frame's buffers: each frame gets buffers of its own.
  if (v.Kind != VideoKind::Gif) {
    if (av_frame_make_writable(v.Frame) < 0) return "not enough memory";
    const std::uint8_t* source[1] = {rgb.data()};
    // Given rows are packed with no padding: width * 3 bytes each.
    const int stride[1] = {v.Width * 3};
    sws_scale(v.Scale, source, stride, 0, v.Height, v.Frame->data, v.Frame->linesize);
    v.Frame->pts = v.Next++;
    return Encode(v, v.Frame);
  }
  if (av_frame_make_writable(v.Rgb) < 0) return "not enough memory";
  // The copy goes row by row because Rgb's linesize may exceed width * 3.
  for (int y = 0; y < v.Height; ++y) {
    std::memcpy(v.Rgb->data[0] + static_cast<std::size_t>(y) * v.Rgb->linesize[0], &rgb[static_cast<std::size_t>(y) * v.Width * 3],
                static_cast<std::size_t>(v.Width) * 3);
  }
  v.Rgb->pts = v.Next++;
  // KEEP_REF gives the graph a reference of its own, so Rgb stays ours. The next
  // av_frame_make_writable copies it if the graph still holds it.
  int error = av_buffersrc_add_frame_flags(v.Source, v.Rgb, AV_BUFFERSRC_FLAG_KEEP_REF);
  if (error < 0) return "the palette filters refused a frame: " + ErrorText(error);
  return DrainFilters(v);
}

// The last frame's encoding, waited for: "" or its error.
std::string Encoded(VideoState& v) { return v.Encoding.valid() ? v.Encoding.get() : ""; }

}  // namespace

std::string AddVideoFrame(Video& video, std::vector<std::uint8_t>& rgb) {
  VideoState& v = *video.State;
  // Waiting first keeps to one encoding at a time, since encodings share the contexts and Pixels.
  std::string error = Encoded(v);
  if (!error.empty()) return error;
  // The caller's buffer becomes Pixels and the caller gets back the buffer last encoded, so frames
  // are never copied.
  std::swap(v.Pixels, rgb);
  try {
    // The task holds v by reference; VideoState's destructor waits for it.
    v.Encoding = std::async(std::launch::async, [&v] { return EncodeFrame(v, v.Pixels); });
  } catch (const std::system_error&) {
    return EncodeFrame(v, v.Pixels);  // no thread to spare: encoded here
  }
  return "";
}

// The order is: the pending frame, then for a GIF the filters' end, then the encoder's delayed
// packets, then the trailer, which for MP4 seeks back through SeekBytes.
std::string FinishVideo(Video& video, std::string& bytes) {
  VideoState& v = *video.State;
  std::string error = Encoded(v);
  if (!error.empty()) return error;
  if (v.Kind == VideoKind::Gif) {
    // A null frame ends the graph's input, so palettegen emits its palette and paletteuse releases
    // every held frame.
    int status = av_buffersrc_add_frame_flags(v.Source, nullptr, 0);
    if (status < 0) return "the palette filters failed: " + ErrorText(status);
    error = DrainFilters(v);
  }
  if (error.empty()) error = Encode(v, nullptr);
  if (!error.empty()) return error;
  int status = av_write_trailer(v.Format);
  if (status < 0) return "the video could not be finished: " + ErrorText(status);
  // Bytes still in the 64 KiB IO buffer reach Bytes before they are moved out.
  avio_flush(v.Io);
  bytes = std::move(v.Bytes);
  // After this the Video holds no state, and StartVideo must run again before any further frame.
  video.State.reset();
  return "";
}
