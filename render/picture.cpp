// The display pass's PNG files, written from the toned counts, and PNG pictures read: with libpng.
#include "render/picture.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>

#include "render/chaos.h"
#include "render/message.h"

namespace {

constexpr std::size_t KeywordBytes = 81;  // a keyword of up to 79 bytes, its 0 and the text's
constexpr int MaxTextChunks = 8;  // zTXt chunks read; ours are two
constexpr std::size_t MaxLibraryMessage = 120;

// libpng's messages are not printed: the first is kept for the one line that reports the outcome.
void KeepWarning(png_structp png, png_const_charp message) {
  auto* kept = static_cast<std::string*>(png_get_error_ptr(png));
  if (kept->empty()) *kept = message;
}

// The first message is kept: a passed-over chunk often is why reading fails later.
[[noreturn]] void KeepError(png_structp png, png_const_charp message) {
  KeepWarning(png, message);
  png_longjmp(png, 1);
}

std::string Detail(const std::string& message) {
  return message.empty() ? "" : " (libpng: " + Printable(message, MaxLibraryMessage) + ")";
}

struct PngWriter {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  std::string Message;
  ~PngWriter() { png_destroy_write_struct(&Png, &Info); }
};

struct PngReader {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  std::string Message;
  std::FILE* File = nullptr;  // closed with the reader when it opened the file itself
  ~PngReader() {
    png_destroy_read_struct(&Png, &Info, nullptr);
    if (File) std::fclose(File);
  }
};

void AddText(png_structp png, png_infop info, const TextChunks& text) {
  std::vector<png_text> entries(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    entries[i].compression = PNG_TEXT_COMPRESSION_zTXt;
    entries[i].key = const_cast<char*>(text[i].first.c_str());
    entries[i].text = const_cast<char*>(text[i].second.c_str());
    entries[i].text_length = text[i].second.size();
  }
  png_set_text(png, info, entries.data(), static_cast<int>(entries.size()));
}

// The libpng part, apart from every C++ object it might jump over on an error.
std::string WriteRows(std::FILE* file, const std::vector<std::uint32_t>& counts, const std::vector<std::uint32_t>& sums,
                      int width, int height, const PictureStyle& style, int channels, const TextChunks& text,
                      std::vector<png_byte>& row) {
  PngWriter writer;
  writer.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer.Message, KeepError, KeepWarning);
  if (!writer.Png) return "out of memory";
  writer.Info = png_create_info_struct(writer.Png);
  if (!writer.Info) return "out of memory";
  if (setjmp(png_jmpbuf(writer.Png))) return "the PNG could not be written" + Detail(writer.Message);
  png_init_io(writer.Png, file);
  const int types[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
  png_set_IHDR(writer.Png, writer.Info, width, height, style.Mode == PictureMode::Dots ? 1 : 8, types[channels],
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  AddText(writer.Png, writer.Info, text);
  png_write_info(writer.Png, writer.Info);
  for (int y = 0; y < height; ++y) {
    if (StopRequested.load(std::memory_order_relaxed)) return "interrupted";
    FillRow(counts, sums, width, y, style, channels, row);
    png_write_row(writer.Png, row.data());
  }
  png_write_end(writer.Png, writer.Info);
  return "";
}

}  // namespace

std::string WriteCountsPng(std::FILE* file, const std::vector<std::uint32_t>& counts, const std::vector<std::uint32_t>& sums,
                           int width, int height, const PictureStyle& style, const TextChunks& text) {
  const Rgb& g = style.Ground;
  const bool grey = style.Mode == PictureMode::Density && (style.Transparent || (g.R == g.G && g.G == g.B));
  const int channels = style.Mode == PictureMode::Dots ? 0 : (grey ? 1 : 3) + (style.Transparent ? 1 : 0);
  std::size_t rowBytes = style.Mode == PictureMode::Dots ? (width + 7) / 8 : static_cast<std::size_t>(width) * channels;
  std::vector<png_byte> row(rowBytes);
  return WriteRows(file, counts, sums, width, height, style, channels, text, row);
}

std::string WriteBitsPng(std::FILE* file, const std::uint8_t* bits, int width, int height, bool invert,
                         const TextChunks& text) {
  const std::size_t rowBytes = (width + 7) / 8;
  std::vector<std::uint32_t> counts(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) counts[static_cast<std::size_t>(y) * width + x] = (bits[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
  }
  PictureStyle style{PictureMode::Dots, 1, 1, 1, 1, 1, invert, false, {0, 0, 0}, {}};
  return WriteCountsPng(file, counts, {}, width, height, style, text);
}

std::string ReadPngText(std::FILE* file, TextChunks& text, std::string& warning) {
  PngReader reader;
  png_byte signature[8];
  if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) return "is not a PNG file";
  reader.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader.Message, KeepError, KeepWarning);
  if (!reader.Png) return "out of memory";
  reader.Info = png_create_info_struct(reader.Png);
  if (!reader.Info) return "out of memory";
  if (setjmp(png_jmpbuf(reader.Png))) return "cannot be read" + Detail(reader.Message);
  png_init_io(reader.Png, file);
  png_set_sig_bytes(reader.Png, 8);
  // Only zTXt chunks, ours among them, are decoded; a picture of ours is never larger than the renderer
  // makes one, and a chunk or its text never larger than the text we read back.
  png_set_keep_unknown_chunks(reader.Png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  static const png_byte compressedText[] = "zTXt";
  png_set_keep_unknown_chunks(reader.Png, PNG_HANDLE_CHUNK_AS_DEFAULT, compressedText, 1);
  png_set_user_limits(reader.Png, MaxPictureSide, MaxPictureSide);
  png_set_chunk_malloc_max(reader.Png, MaxStoredText + KeywordBytes);
  png_set_chunk_cache_max(reader.Png, MaxTextChunks + 2);  // libpng keeps two fewer than this
  // A chunk beyond these bounds, or damaged, refuses the picture: libpng would otherwise pass over it
  // only after it has taken its memory.
  png_set_benign_errors(reader.Png, 0);
  // The text before the pixels is all that is needed.
  png_read_info(reader.Png, reader.Info);
  png_textp entries = nullptr;
  int count = png_get_text(reader.Png, reader.Info, &entries, nullptr);
  for (int i = 0; i < count; ++i) text.emplace_back(entries[i].key, std::string(entries[i].text, entries[i].text_length));
  warning = Detail(reader.Message);
  return "";
}

namespace {

// The libpng part of ReadPngRgba, apart from the C++ objects it might jump over on an error.
std::string ReadRgbaRows(PngReader& reader, int largest, int& width, int& height, std::vector<std::uint8_t>& rgba,
                         std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(reader.Png))) return "is a damaged PNG file";
  png_init_io(reader.Png, reader.File);
  png_set_sig_bytes(reader.Png, 8);
  png_set_user_limits(reader.Png, largest, largest);
  png_read_info(reader.Png, reader.Info);
  width = static_cast<int>(png_get_image_width(reader.Png, reader.Info));
  height = static_cast<int>(png_get_image_height(reader.Png, reader.Info));
  // Every form of PNG becomes 8-bit red, green, blue and alpha.
  png_set_expand(reader.Png);
  png_set_strip_16(reader.Png);
  png_set_gray_to_rgb(reader.Png);
  png_set_filler(reader.Png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(reader.Png);
  png_read_update_info(reader.Png, reader.Info);
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
  rows.resize(height);
  for (int y = 0; y < height; ++y) rows[y] = rgba.data() + static_cast<std::size_t>(y) * width * 4;
  png_read_image(reader.Png, rows.data());
  png_read_end(reader.Png, nullptr);
  return "";
}

}  // namespace

std::string ReadPngRgba(const std::string& path, int largest, int& width, int& height, std::vector<std::uint8_t>& rgba) {
  PngReader reader;
  // Opened without waiting, so that a FIFO or a device is refused instead of waited on.
  int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return "cannot be opened";
  struct stat status;
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(file);
    return "is not a plain file";
  }
  reader.File = fdopen(file, "rb");
  if (!reader.File) {
    close(file);
    return "cannot be opened";
  }
  png_byte signature[8];
  if (std::fread(signature, 1, 8, reader.File) != 8 || png_sig_cmp(signature, 0, 8) != 0) return "is not a PNG file";
  // Only the size is read before the limit is checked, so that a huge picture costs nothing.
  png_uint_32 sizes[2];
  png_byte header[16];
  if (std::fread(header, 1, 16, reader.File) != 16) return "is a damaged PNG file";
  sizes[0] = png_get_uint_32(header + 8);
  sizes[1] = png_get_uint_32(header + 12);
  if (sizes[0] > static_cast<png_uint_32>(largest) || sizes[1] > static_cast<png_uint_32>(largest))
    return "is larger than " + std::to_string(largest) + " x " + std::to_string(largest);
  if (std::fseek(reader.File, 8, SEEK_SET) != 0) return "cannot be read";
  reader.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader.Message, KeepError, KeepWarning);
  if (!reader.Png) return "out of memory";
  reader.Info = png_create_info_struct(reader.Png);
  if (!reader.Info) return "out of memory";
  std::vector<png_bytep> rows;
  return ReadRgbaRows(reader, largest, width, height, rgba, rows);
}

namespace {

std::string WriteRgbRows(std::FILE* file, const std::uint8_t* rgb, int width, int height) {
  PngWriter writer;
  writer.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!writer.Png) return "out of memory";
  writer.Info = png_create_info_struct(writer.Png);
  if (!writer.Info) return "out of memory";
  if (setjmp(png_jmpbuf(writer.Png))) return "the PNG could not be written";
  png_init_io(writer.Png, file);
  png_set_IHDR(writer.Png, writer.Info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(writer.Png, writer.Info);
  for (int y = 0; y < height; ++y) png_write_row(writer.Png, rgb + static_cast<std::size_t>(y) * width * 3);
  png_write_end(writer.Png, writer.Info);
  return "";
}

}  // namespace

std::string WriteRgbPng(std::FILE* file, const std::vector<std::uint8_t>& rgb, int width, int height) {
  return WriteRgbRows(file, rgb.data(), width, height);
}
