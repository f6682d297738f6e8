// A clip's video in memory, encoded by FFmpeg's libraries: H.264 in MP4, VP9 in WebM, or a GIF whose
// palette FFmpeg's palette filters choose from every frame.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class VideoKind { Mp4, WebM, Gif };

struct VideoState;  // FFmpeg's contexts, apart from every caller
struct Video {
  std::shared_ptr<VideoState> State;
};

// Called once before the first frame: width x height pictures, fps frames a second, `threads` for the
// encoder. "" or why the video cannot be made.
std::string StartVideo(Video& video, VideoKind kind, int width, int height, int fps, int threads);
// One frame, 8-bit red, green, blue, row 0 on top, taken from rgb (which is left holding a spare buffer)
// and encoded on a thread of its own while the caller makes the next frame. "" or the error, of this frame
// or the one before.
std::string AddVideoFrame(Video& video, std::vector<std::uint8_t>& rgb);
// Ends the stream, the encoder's delayed frames included, and hands over the file's bytes. "" or the error.
std::string FinishVideo(Video& video, std::string& bytes);
