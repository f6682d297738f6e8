// Tone mapping of the counts and PNG writing and reading with libpng.
#include "render/picture.h"

#include <png.h>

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

struct Rgb {
  double R, G, B;
};

struct Palette {
  const char* Name;
  std::vector<Rgb> Colours;
};

const std::vector<Palette>& Palettes() {
  static const std::vector<Palette> palettes = {
      {"spectrum", {{230, 60, 50}, {245, 170, 40}, {235, 225, 70}, {90, 200, 80}, {50, 190, 200}, {70, 110, 230}, {160, 90, 220}, {230, 90, 170}}},
      {"fire", {{255, 80, 20}, {255, 200, 60}, {200, 30, 30}, {255, 140, 0}, {255, 240, 160}, {150, 40, 10}}},
      {"ocean", {{40, 120, 220}, {60, 210, 190}, {140, 200, 255}, {20, 70, 160}, {110, 230, 140}, {200, 240, 255}}},
      {"forest", {{60, 160, 60}, {170, 210, 80}, {120, 80, 40}, {30, 110, 70}, {220, 190, 90}, {100, 190, 140}}},
  };
  return palettes;
}

const std::vector<Rgb>& ColoursOf(const std::string& name) {
  for (const Palette& palette : Palettes()) {
    if (name == palette.Name) return palette.Colours;
  }
  return Palettes().front().Colours;
}

// Brightness 0..1 of a pixel visited `visits` times on average: logarithmic, so that sparse parts show,
// then the gamma.
struct Tone {
  double LogMax;
  double InverseGamma;
  double operator()(double visits) const {
    if (visits <= 0 || LogMax <= 0) return 0;
    return std::pow(std::log1p(visits) / LogMax, InverseGamma);
  }
};

std::uint32_t Visits(std::uint32_t count, bool byMap) { return byMap ? count & VisitBits : count; }

// The brightest value the tone scale must reach: a count in maps mode, a pixel's average otherwise.
double MostVisits(const std::vector<std::uint32_t>& counts, int width, int height, const PictureStyle& style) {
  const bool byMap = style.Mode == PictureMode::Maps;
  const int k = style.Supersample;
  double most = 0;
  if (byMap || k == 1) {
    for (std::uint32_t count : counts) most = std::max<double>(most, Visits(count, byMap));
    return most;
  }
  const std::size_t stride = static_cast<std::size_t>(width) * k;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      double sum = 0;
      for (int dy = 0; dy < k; ++dy) {
        for (int dx = 0; dx < k; ++dx) sum += counts[(static_cast<std::size_t>(row) * k + dy) * stride + column * k + dx];
      }
      most = std::max(most, sum / (k * k));
    }
  }
  return most;
}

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
  ~PngReader() { png_destroy_read_struct(&Png, &Info, nullptr); }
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

// Fills one output row from the counts; a pixel stands for k x k counts.
void FillRow(const std::vector<std::uint32_t>& counts, int width, int row, const PictureStyle& style,
             const Tone& tone, std::vector<png_byte>& out) {
  const int k = style.Supersample;
  const std::size_t stride = static_cast<std::size_t>(width) * k;
  const bool byMap = style.Mode == PictureMode::Maps;
  const std::vector<Rgb>& colours = ColoursOf(style.Palette);
  const double area = static_cast<double>(k) * k;
  if (style.Mode == PictureMode::Dots) std::fill(out.begin(), out.end(), 0);
  for (int column = 0; column < width; ++column) {
    double visits = 0;
    bool lit = false;
    Rgb sum{0, 0, 0};
    for (int dy = 0; dy < k; ++dy) {
      for (int dx = 0; dx < k; ++dx) {
        std::uint32_t count = counts[(static_cast<std::size_t>(row) * k + dy) * stride + column * k + dx];
        std::uint32_t v = Visits(count, byMap);
        visits += v;
        lit = lit || v > 0;
        if (byMap) {
          const Rgb& c = colours[(count >> MapShift) % colours.size()];
          double b = tone(v);
          // On light ground the colour is laid over white in proportion to the brightness.
          Rgb shade = style.Invert ? Rgb{255 - b * (255 - c.R), 255 - b * (255 - c.G), 255 - b * (255 - c.B)}
                                   : Rgb{b * c.R, b * c.G, b * c.B};
          sum.R += shade.R, sum.G += shade.G, sum.B += shade.B;
        }
      }
    }
    if (style.Mode == PictureMode::Dots) {
      if (lit != style.Invert) out[column / 8] |= static_cast<png_byte>(0x80 >> (column % 8));
    } else if (style.Mode == PictureMode::Density) {
      double grey = 255 * tone(visits / area);
      out[column] = static_cast<png_byte>(std::lround(style.Invert ? 255 - grey : grey));
    } else {
      out[column * 3] = static_cast<png_byte>(std::lround(sum.R / area));
      out[column * 3 + 1] = static_cast<png_byte>(std::lround(sum.G / area));
      out[column * 3 + 2] = static_cast<png_byte>(std::lround(sum.B / area));
    }
  }
}

}  // namespace

const std::vector<std::string>& PaletteNames() {
  static std::vector<std::string> names;
  if (names.empty()) {
    for (const Palette& palette : Palettes()) names.push_back(palette.Name);
  }
  return names;
}

namespace {

// The libpng part, apart from every C++ object it might jump over on an error.
std::string WriteRows(std::FILE* file, const std::vector<std::uint32_t>& counts, int width, int height,
                      const PictureStyle& style, const Tone& tone, const TextChunks& text, std::vector<png_byte>& row) {
  PngWriter writer;
  writer.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer.Message, KeepError, KeepWarning);
  if (!writer.Png) return "out of memory";
  writer.Info = png_create_info_struct(writer.Png);
  if (!writer.Info) return "out of memory";
  if (setjmp(png_jmpbuf(writer.Png))) return "the PNG could not be written" + Detail(writer.Message);
  png_init_io(writer.Png, file);
  png_set_IHDR(writer.Png, writer.Info, width, height, style.Mode == PictureMode::Dots ? 1 : 8,
               style.Mode == PictureMode::Maps ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  AddText(writer.Png, writer.Info, text);
  png_write_info(writer.Png, writer.Info);
  for (int y = 0; y < height; ++y) {
    if (StopRequested.load(std::memory_order_relaxed)) return "interrupted";
    FillRow(counts, width, y, style, tone, row);
    png_write_row(writer.Png, row.data());
  }
  png_write_end(writer.Png, writer.Info);
  return "";
}

}  // namespace

std::string WriteCountsPng(std::FILE* file, const std::vector<std::uint32_t>& counts, int width, int height,
                           const PictureStyle& style, const TextChunks& text) {
  const bool byMap = style.Mode == PictureMode::Maps;
  Tone tone{std::log1p(MostVisits(counts, width, height, style)), 1 / style.Gamma};
  std::size_t rowBytes = style.Mode == PictureMode::Dots ? (width + 7) / 8 : static_cast<std::size_t>(width) * (byMap ? 3 : 1);
  std::vector<png_byte> row(rowBytes);
  return WriteRows(file, counts, width, height, style, tone, text, row);
}

std::string WriteBitsPng(std::FILE* file, const std::uint8_t* bits, int width, int height, bool invert,
                         const TextChunks& text) {
  const std::size_t rowBytes = (width + 7) / 8;
  std::vector<std::uint32_t> counts(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) counts[static_cast<std::size_t>(y) * width + x] = (bits[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
  }
  return WriteCountsPng(file, counts, width, height, {PictureMode::Dots, 1, 1, invert, PaletteNames().front()}, text);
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
