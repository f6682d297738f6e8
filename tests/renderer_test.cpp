// boxshape-render as a user runs it: both input forms, pictures and their settings, --info, --convert,
// --like-editor against the editor's screen, the errors; and the examples in the editor.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "boxes/box_table.h"
#include "files/param_file.h"
#include "maps/param_text.h"
#include "render/map_system.h"
#include "render/picture.h"
#include "render/picture_job.h"
#include "tests/replay_session.h"
#include "tests/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// The editor's form of one map: a count line, a second line holding 0, then one row of seven
// fixed-width columns. The map is the identity with cumulative probability 1, so it does not
// contract, and the program refuses to fit a window for it.
const std::string UnitSquareFile = " 1 \r\n 0 \r\n   1.00000   0.00000   0.00000   1.00000   0.00000   0.00000   1.00000\r\n";
// Three half-size maps whose last column is cumulative: 0.33333, 0.66667 and 1.00000. Reading
// takes the column apart into shares, so the middle map gets 0.66667 - 0.33333 = 0.33334.
const std::string SierpinskiFile =
    " 3 \r\n 0 \r\n"
    "   0.50000   0.00000   0.00000   0.50000   0.00000   0.00000   0.33333\r\n"
    "   0.50000   0.00000   0.00000   0.50000   0.50000   0.00000   0.66667\r\n"
    "   0.50000   0.00000   0.00000   0.50000   0.25000   0.50000   1.00000\r\n";
// The named-set form with comments after semicolons. Its first set "square" is what a read without
// a name picks. The second set "halves" gives raw weights 1 and 3, which become shares 0.25 and
// 0.75.
const std::string TwoSets =
    "; two sets\n"
    "square { ; the identity\n  1 0 0 1 0 0 1\n}\n"
    "halves {\n  0.5 0 0 0.5 0 0 1 ; left\n  0.5 0 0 0.5 0.5 0 3\n}\n";

// A collection as people share it: comments, numbers without a leading zero, braces on their own lines,
// a set in space between two flat sets, and a set whose maps give no probabilities.
const std::string Collection =
    "; shared sets\n"
    "sierpinski {   ; three halves\n"
    "  .5 0 0 .5 0 0 .333\n  .5 0 0 .5 .5 0 .333\n  .5 0 0 .5 .25 .5 .334\n}\n"
    "galaxy (3D)\n{\n"
    "  .5 0 0 0 .5 0 0 0 .5 0 0 0 .5\n  .5 0 0 0 .5 0 0 0 .5 .5 0 0 .5\n}\n"
    "fern without weights\n{\n"
    "  0 0 0 .16 0 0 ; the stem, no area\n  .85 .04 -.04 .85 0 1.6\n  .2 -.26 .23 .22 0 1.6\n  -.15 .28 .26 .24 0 .44\n}\n";

// What one run of the program left behind: its exit status (-1 when it did not exit normally) and
// everything it wrote to standard output and standard error.
struct Outcome {
  int Status;
  std::string Out, Err;
};

// prefix runs before the program in the same shell, for example "ulimit -f 1;".
Outcome Render(const Folder& folder, const std::string& arguments, const std::string& prefix = "") {
  // The folder and the program are single-quoted, but the arguments are not, so the shell splits
  // them and expands quotes and $(...) inside them. Several tests rely on that. The prefix runs in
  // the same shell, so limits such as ulimit apply to the program.
  std::string command = "cd '" + folder.Path + "' && " + prefix + " '" BOXSHAPE_RENDER "' " + arguments + " >.out 2>.err";
  // std::system waits for the shell to end. It returns a wait status, not an exit code, so the W
  // macros below decode it.
  int status = std::system(command.c_str());
  // A shell that was killed, or that could not be started, yields -1, which matches no expected
  // status.
  Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, folder.Get(".out"), folder.Get(".err")};
  // Both capture files are removed so that tests comparing folder.Names() before and after a run
  // see only what the program itself left.
  fs::remove(folder.Path + "/.out");
  fs::remove(folder.Path + "/.err");
  return outcome;
}

// A decoded PNG, with the file's true bit depth kept beside the 8-bit samples that the simplified
// libpng API hands back.
struct Picture {
  int Width = 0, Height = 0;
  bool Colour = false;
  int Channels = 0;
  std::vector<png_byte> Pixels;  // 8-bit grey or RGB, then alpha when the file has it
  int BitDepth = 0;
  // Pixels are stored row after row with Channels bytes each. The result points at the first
  // channel of the pixel, and the other channels follow it. The size_t cast keeps row * Width from
  // overflowing int on large pictures.
  const png_byte* At(int column, int row) const { return &Pixels[(static_cast<std::size_t>(row) * Width + column) * Channels]; }
};

// Decodes a PNG at path. It asks libpng for 8-bit grey or RGB samples, keeping the file's alpha
// channel if it has one.
Picture ReadPicture(const std::string& path) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // A file libpng cannot open or parse yields an empty picture with Width 0 and no pixels. Tests
  // then fail on their size checks instead of crashing here.
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  picture.Colour = image.format & PNG_FORMAT_FLAG_COLOR;
  const bool alpha = image.format & PNG_FORMAT_FLAG_ALPHA;
  // The requested format keeps colour and alpha as the file has them but always asks for 8-bit
  // samples. A 1-bit dots picture therefore comes back with one byte a pixel.
  image.format = (picture.Colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY) | (alpha ? PNG_FORMAT_FLAG_ALPHA : 0);
  picture.Channels = (picture.Colour ? 3 : 1) + (alpha ? 1 : 0);
  // PNG_IMAGE_SIZE is computed from the format just set, so the buffer holds width x height x
  // channels bytes.
  picture.Pixels.resize(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, picture.Pixels.data(), 0, nullptr);
  picture.Width = static_cast<int>(image.width);
  picture.Height = static_cast<int>(image.height);
  std::string bytes = ReadAll(path);
  // The depth the file declares, which the decoded samples no longer show. It sits after the
  // 8-byte signature, the chunk length and type, and the 4-byte width and height: 8 + 4 + 4 + 4 +
  // 4 = 24.
  picture.BitDepth = bytes.size() > 24 ? static_cast<unsigned char>(bytes[24]) : 0;  // from IHDR
  return picture;
}

// BOXSHAPE_EXAMPLES is the build's folder of example parameter files.
std::string ExamplePath(const std::string& name) { return std::string(BOXSHAPE_EXAMPLES) + "/" + name; }

// A 1 x 1 grey PNG carrying the given zTXt chunks, as a hostile or foreign program could write it.
std::string PngWithText(const std::vector<std::pair<std::string, std::string>>& chunks) {
  // The PNG is built in memory. libpng's write callback appends each block to this string, and the
  // null flush callback means nothing needs flushing.
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The lambda has no captures, so it converts to the plain function pointer libpng expects. It
  // finds the string again through the io pointer passed above.
  png_set_write_fn(png, &bytes, [](png_structp p, png_bytep data, png_size_t size) {
    static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), size);
  }, nullptr);
  // One 8-bit grey pixel is enough: the tests here are about the text chunks, not the image.
  png_set_IHDR(png, info, 1, 1, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Every entry is marked zTXt, so libpng compresses each text. Chunks are written in the given
  // order, which lets tests put foreign chunks before the program's own.
  std::vector<png_text> entries(chunks.size());
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    entries[i].compression = PNG_TEXT_COMPRESSION_zTXt;
    // libpng's png_text fields are non-const char pointers. The strings are only read while
    // png_set_text runs.
    entries[i].key = const_cast<char*>(chunks[i].first.c_str());
    entries[i].text = const_cast<char*>(chunks[i].second.c_str());
    entries[i].text_length = chunks[i].second.size();
  }
  png_set_text(png, info, entries.data(), static_cast<int>(entries.size()));
  // png_write_info writes IHDR and then the text chunks, so every zTXt chunk comes before the
  // image data.
  png_write_info(png, info);
  png_byte pixel = 0;
  png_write_row(png, &pixel);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

// The same bytes with a chunk header that declares `length` bytes put in after the IHDR chunk.
std::string WithChunkHeader(const std::string& png, const char* type, std::uint32_t length) {
  // The length is written big-endian, as PNG chunk headers require. For example, 0x7FFFFFF0
  // becomes the bytes 7F FF FF F0.
  std::string header{static_cast<char>(length >> 24), static_cast<char>(length >> 16), static_cast<char>(length >> 8),
                     static_cast<char>(length)};
  // Offset 33 is the 8-byte signature plus the 25-byte IHDR chunk (length 4, type 4, data 13, CRC
  // 4). Only the 8-byte header goes in, with no data or CRC after it, so a reader has to refuse on
  // the declared length alone. type must be exactly four characters.
  return png.substr(0, 33) + header + type + png.substr(33);
}

// Settings as the picture's settings chunk holds them, one option on each line. Tests put this
// text into hand-made PNGs.
const std::string SierpinskiSettings = "--size 8x8\n--mode dots\n--points 500\n";

// ---- Reading, in this process ----

TEST(RenderInput, ReadsBothForms) {
  // An empty name with the editor's form picks its only system. The first character of the text
  // decides nothing here: the second argument "s" is the file name used in messages.
  MapSystem editor = ReadMapSystem(SierpinskiFile, "s", "");
  EXPECT_EQ(editor.Form, InputForm::Editor);
  ASSERT_EQ(editor.Maps.size(), 3u);
  EXPECT_FLOAT_EQ(editor.Maps[2].E, 0.25f);
  EXPECT_FLOAT_EQ(editor.Maps[2].F, 0.5f);
  EXPECT_NEAR(editor.Maps[1].P, 0.33334, 1e-6);  // the file's cumulative column, taken apart

  // Without a name the first set of the interchange form is read, which is "square" with its
  // single map.
  MapSystem first = ReadMapSystem(TwoSets, "t", "");
  EXPECT_EQ(first.Form, InputForm::Interchange);
  EXPECT_EQ(first.Name, "square");
  EXPECT_EQ(first.Maps.size(), 1u);
  MapSystem named = ReadMapSystem(TwoSets, "t", "halves");
  ASSERT_EQ(named.Maps.size(), 2u);
  EXPECT_EQ(named.Maps[1].E, 0.5);
  EXPECT_EQ(named.Maps[1].P, 3);
  // Raw weights 1 and 3 are normalised by their sum 4, giving 0.25 and 0.75 exactly.
  EXPECT_EQ(RenderProbabilities(named), (std::vector<double>{0.25, 0.75}));
  // The editor's form is plotted with the shares the editor derives from the areas.
  MapSystem skewed = ReadMapSystem(" 2 \r\n 0 \r\n 0.5 0 0 0.5 0 0 0.9\r\n 0.5 0 0 0.25 0.5 0 1\r\n", "k", "");
  // The two maps have areas 0.5 x 0.5 = 0.25 and 0.5 x 0.25 = 0.125. Their shares are 0.25 / 0.375
  // = 2/3 and 1/3, and the file's cumulative 0.9 plays no part.
  std::vector<double> shares = RenderProbabilities(skewed);
  EXPECT_NEAR(shares[0], 2.0 / 3.0, 1e-6);
}

TEST(RenderInput, RefusalsNameTheFileLineAndColumn) {
  // The message for text that matches neither form. It is built once because one case below
  // appends it after the position.
  const std::string neither = "neither a boxshape parameter file nor IFS sets of the form \"name { a b c d e f p ... }\"";
  struct Case {
    std::string Text, Name, Message;
  };
  // Each message is "file:line:column: text", both counted from 1. For "a { 1 2 3 }" column 11 is
  // the closing brace, where the count of numbers is known to be short. For the 1e999 case the
  // seventh number starts at column 17. Messages without a position concern the whole file or set.
  // The last two cases use the editor form's own wording.
  const Case cases[] = {
      {"a { 1 2 3 }", "", "f:1:11: set \"a\" holds 3 numbers; each map takes seven: a b c d e f p"},
      {"a {\n 1 x 3 }", "", "f:2:4: \"x\" is not a number"},
      {"a { 1 0 0 1 0 0 1e999 }", "", "f:1:17: \"1e999\" is out of range"},
      {"a { 1 0 0 1 0 0 1", "", "f:1:3: set \"a\" has no closing \"}\""},
      {"a { }", "", "f:1:1: set \"a\" holds no maps"},
      {"a { 1 0 0 1 0 0 0 }", "", "f:1:1: the probabilities of set \"a\" add up to 0"},
      {"a { 1 0 0 1 0 0 -1 0 0 0 0 0 0 2 }", "", "f:1:1: set \"a\" has a negative probability"},
      {"} a {", "", "f:1:1: a \"}\" without its \"{\""},
      {" { 1 0 0 1 0 0 1 }", "", "f:1:2: a set without a name before its \"{\""},
      {TwoSets, "leaf", "f: no set named \"leaf\""},
      {"\n\n  hello", "", "f:3:3: " + neither},
      {"  \r\n", "", "f: the file is empty"},
      {SierpinskiFile, "halves", "f: --name applies only to a file of named sets"},
      {Collection, "galaxy (3D)", "f:7:1: \"galaxy (3D)\" is a set in space; only flat sets are drawn"},
      {Collection, "galaxy", "f:7:1: \"galaxy (3D)\" is a set in space; only flat sets are drawn"},
      {"a { 1 0 0 1 0 0 1 }\nb { 1 0 0 1 0 x 1 }", "b", "f:2:15: \"x\" is not a number"},
      {"b { 1 0 0 1 0 x 1 }\nc { 1 0 0 1 0 0 -1 }", "", "f:1:15: \"x\" is not a number"},
      {"s (3D) { 1 2 3 }", "", "f:1:16: set \"s (3D)\" holds 3 numbers; each map in space takes thirteen: twelve coefficients and p"},
      {"s (3D) { 1 0 0 0 1 0 0 0 1 0 0 0 1 }", "", "f: holds only sets in space; only flat sets are drawn"},
      {"a {\n 1 0 0 1 0 0 1\n 1 0 0 1 0 0\n}", "", "f:3:2: set \"a\": this map has no probability and the first one; give every map its probability or none"},
      {"a {\n 1 0 0 1 0 0\n 1 0 0 1 0 0 1\n}", "", "f:3:2: set \"a\": this map has a probability and the first none; give every map its probability or none"},
      {"a {\n 1e20 0 0 1e20 0 0\n}", "", "f: set \"a\" gives no probabilities, and its boxes or their areas lie beyond the floats, so the editor derives none"},
      {"a {\n" + Repeat(" .1 0 0 .1 0 0\n", 21) + "}\n", "", "f: set \"a\" gives no probabilities and has 21 maps; the editor derives them for at most 20"},
      {"a {\n 1 0 0 1 0 0 1\n 1 0 0 1 0\n}", "", "f:3:2: set \"a\" holds 12 numbers; each map takes seven: a b c d e f p, or one line a map of six or seven; this line holds 5"},
      {" 0 \r\n 0 \r\n", "", "f: Can't load: the file must hold 1 to 20 boxes."},
      {" 1 \r\n 0 \r\n 1 0 0", "", "f: Input past end of file"},
  };
  // Every case must throw InputError with exactly its message. A read that returns normally is
  // itself a failure.
  for (const Case& c : cases) {
    try {
      ReadMapSystem(c.Text, "f", c.Name);
      ADD_FAILURE() << "read without a message: " << c.Text;
    } catch (const InputError& error) {
      EXPECT_EQ(error.Message, c.Message) << c.Text;
    }
  }
}

// ---- The program ----

TEST(RenderProgram, ErrorsNameTheProblemAndWriteNothing) {
  struct Case {
    std::string Arguments;
    int Status;
    std::string Message;
  };
  // Status 1 is a failure while running and status 2 a usage error. An empty message means only
  // the status is checked. The case "galaxy" shows that a set can be named without its "(3D)" tag.
  const Case cases[] = {
      {"missing.box -o out.png", 1, "boxshape-render: missing.box: No such file or directory\n"},
      {". -o out.png", 1, "boxshape-render: .: Is a directory\n"},
      {"bad.ifs -o out.png", 1, "boxshape-render: bad.ifs:1:13: \"0.5q\" is not a number\n"},
      {"empty.ifs -o out.png", 1, "boxshape-render: empty.ifs:1:1: set \"e\" holds no maps\n"},
      {"grow.ifs -o out.png", 1, "boxshape-render: the set is not contractive: its orbit runs off to infinity, so no window "
                                 "can be fitted; give one with --window\n"},
      {"square.box --size 0x10 -o out.png", 2, "boxshape-render: --size 0x10: give WxH with each side from 1 to 16384\n"},
      {"square.box --size 16385x10 -o out.png", 2, "boxshape-render: --size 16385x10: give WxH with each side from 1 to 16384\n"},
      {"square.box --size wide -o out.png", 2, "boxshape-render: --size wide: give WxH with each side from 1 to 16384\n"},
      {"square.box --window 0,0,0,1 -o out.png", 2, "boxshape-render: --window 0,0,0,1: give X1,Y1,X2,Y2 with X1 != X2 and Y1 != Y2\n"},
      {"square.box --mode stripes -o out.png", 2, ""},
      {"square.box --points 5 --density 5 -o out.png", 2, ""},
      {"square.box", 2, "boxshape-render: no output file: give -o OUTPUT\n"},
      {"-o out.png", 2, "boxshape-render: no input file given (see --help)\n"},
      {"square.box -o nowhere/out.png", 1, "boxshape-render: nowhere/out.png: cannot be written: No such file or directory\n"},
      {"square.box -o .", 1, "boxshape-render: .: is a directory\n"},
      {"big.ifs --convert -o out.box", 1, "boxshape-render: the set has 21 maps; the editor's form holds at most 20: nothing written\n"},
      {"wide.ifs --convert -o out.box", 1,
       "boxshape-render: a coefficient does not fit the editor's fields (-99.99999 to 999.99999): nothing written\n"},
      {"big.ifs --like-editor -o out.png", 1, "boxshape-render: --like-editor: the set has 21 maps; the editor holds at most 20\n"},
      {"sierpinski.box --from-png sierpinski.box -o out.png", 2,
       "boxshape-render: --from-png takes its input from the picture: give no INPUT\n"},
      {"--from-png square.box -o out.png", 1, "boxshape-render: square.box: is not a PNG file\n"},
  };
  // Twenty-one small maps, one more than the editor form holds. std::to_string gives each E value
  // six decimals, such as "0.040000".
  std::string big = "big {\n";
  for (int i = 0; i < 21; ++i) big += "0.1 0 0 0.1 " + std::to_string(i * 0.04) + " 0 1\n";
  for (const Case& c : cases) {
    Folder folder;
    folder.Put("bad.ifs", "s { 1 0 0 1 0.5q 0 1 }");
    folder.Put("empty.ifs", "e { }");
    folder.Put("grow.ifs", "g { 2 0 0 2 1 1 1 }");
    folder.Put("square.box", UnitSquareFile);
    folder.Put("sierpinski.box", SierpinskiFile);
    folder.Put("big.ifs", big + "}\n");
    folder.Put("wide.ifs", "w { 0.5 0 0 0.5 999.999994 0 1 }");  // rounds to 1000.00000 in its field
    // The folder is made afresh for each case, so this snapshot holds just the inputs. An equal
    // list afterwards shows that no output and no temporary file were left.
    const std::vector<std::string> before = folder.Names();
    Outcome outcome = Render(folder, c.Arguments);
    EXPECT_EQ(outcome.Status, c.Status) << c.Arguments;
    if (!c.Message.empty()) {
      EXPECT_EQ(outcome.Err, c.Message) << c.Arguments;
    }
    // .out and .err were already removed by Render, so they never appear in this comparison.
    EXPECT_EQ(folder.Names(), before) << c.Arguments;
  }
}

TEST(RenderProgram, BuffersBeyondMemoryAreRefusedBeforeAnyWork) {
  Folder folder;
  folder.Put("s.box", SierpinskiFile);
  // 16384 x 8 = 131072 counting cells a side. Four bytes each for 64 threads is 64 x 4 x 2^34 =
  // 2^42 bytes, which is the 4194304 MiB the message quotes.
  Outcome outcome = Render(folder, "s.box --size 16384x16384 --supersample 8 --threads 64 -o out.png");
  EXPECT_EQ(outcome.Status, 1);
  EXPECT_NE(outcome.Err.find("the count buffers need 4194304 MiB (64 threads x 4 bytes x 131072 x 131072)"),
            std::string::npos) << outcome.Err;
  EXPECT_FALSE(folder.Has("out.png"));
}

TEST(RenderProgram, ModesSizeAndInversion) {
  Folder folder;
  folder.Put("s.box", SierpinskiFile);
  struct Case {
    std::string Options;
    bool Colour;
    int Depth;
    int Background;
  };
  // Dots mode writes 1-bit grey, the default density mode 8-bit grey, and maps mode 8-bit RGB.
  // --invert turns the empty ground from 0 to 255.
  const Case cases[] = {
      {"--mode dots", false, 1, 0},        {"--mode dots --invert", false, 1, 255},
      {"", false, 8, 0},                   {"--invert --gamma 2", false, 8, 255},
      {"--mode maps", true, 8, 0},         {"--mode maps --palette fire --invert --supersample 2", true, 8, 255},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Render(folder, "s.box --size 64x48 --density 50 " + c.Options + " -o p.png").Status, 0) << c.Options;
    Picture picture = ReadPicture(folder.Path + "/p.png");
    EXPECT_EQ(picture.Width, 64) << c.Options;
    EXPECT_EQ(picture.Height, 48) << c.Options;
    EXPECT_EQ(picture.Colour, c.Colour) << c.Options;
    EXPECT_EQ(picture.BitDepth, c.Depth) << c.Options;
    EXPECT_EQ(picture.Pixels.at(0), c.Background) << c.Options;  // a corner of the fitted window stays empty
    int differing = 0;
    // This counts bytes, not pixels, so in RGB cases each lit pixel can count up to three times.
    // More than 200 is enough to show that the attractor was drawn.
    for (png_byte value : picture.Pixels) differing += value != c.Background;
    EXPECT_GT(differing, 200) << c.Options;
  }
}

TEST(RenderProgram, SameSeedAndThreadsGiveTheSameBytes) {
  Folder folder;
  folder.Put("fern.box", ReadAll(ExamplePath("fern.box")));
  const std::string common = "fern.box --size 200x150 --density 40 --threads 2 ";
  // Same seed and same thread count: the output must be byte-identical, text chunks included.
  ASSERT_EQ(Render(folder, common + "--seed 7 -o a.png").Status, 0);
  ASSERT_EQ(Render(folder, common + "--seed 7 -o b.png").Status, 0);
  ASSERT_EQ(Render(folder, common + "--seed 8 -o c.png").Status, 0);
  EXPECT_EQ(folder.Get("a.png"), folder.Get("b.png"));
  // A different seed has to change the bytes, which shows that the seed reaches the point
  // generator.
  EXPECT_NE(folder.Get("a.png"), folder.Get("c.png"));
}

// A new picture is readable and writable as far as the caller's umask lets a new file be.
TEST(RenderProgram, NewPictureTakesTheUmask) {
  Folder folder;
  folder.Put("fern.box", ReadAll(ExamplePath("fern.box")));
  // With mask 022 a new file gets 0644; with 077 it gets 0600.
  for (mode_t mask : {mode_t{022}, mode_t{077}}) {
    // std::to_string prints the mask in decimal, so the names are umask18.png and umask63.png.
    const std::string name = "umask" + std::to_string(mask) + ".png";
    // The mask is set in the test process because std::system's shell, and the program it runs,
    // inherit it. It is restored right after so later tests are unaffected.
    mode_t previous = umask(mask);
    Outcome outcome = Render(folder, "fern.box --size 40x30 --density 1 -o " + name);
    umask(previous);
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    struct stat status;
    ASSERT_EQ(stat((folder.Path + "/" + name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask) << name;
  }
}

TEST(RenderProgram, PictureCarriesItsSettingsToRenderAgain) {
  Folder folder;
  folder.Put("sets.ifs", ReadAll(ExamplePath("classic.ifs")));
  // A run with most options given, so the picture's stored settings have something to carry. The
  // window, palette, gamma, seed and thread count must all come back from the picture alone.
  ASSERT_EQ(Render(folder, "sets.ifs --name dragon --size 120x90 --points 300000 --mode maps --palette ocean --gamma 1.5 "
                           "--seed 3 --threads 2 --window -0.1,0,1.4,1 -o first.png").Status, 0);
  // The input file is gone: the picture alone is enough.
  fs::remove(folder.Path + "/sets.ifs");
  // --from-png takes both the settings and the input from first.png. Equal bytes show that nothing
  // was lost on the way.
  ASSERT_EQ(Render(folder, "--from-png first.png -o again.png").Status, 0);
  EXPECT_EQ(folder.Get("again.png"), folder.Get("first.png"));
  // An option on the command line wins over the stored one; the rest stays.
  folder.Put("sets.ifs", ReadAll(ExamplePath("classic.ifs")));
  // Only --mode is overridden. The run below repeats every other stored option by hand, so the two
  // pictures must match pixel for pixel.
  ASSERT_EQ(Render(folder, "--from-png first.png --mode dots -o dots.png").Status, 0);
  ASSERT_EQ(Render(folder, "sets.ifs --name dragon --size 120x90 --points 300000 --mode dots --palette ocean --gamma 1.5 "
                           "--seed 3 --threads 2 --window -0.1,0,1.4,1 -o direct.png").Status, 0);
  EXPECT_EQ(ReadPicture(folder.Path + "/dots.png").Pixels, ReadPicture(folder.Path + "/direct.png").Pixels);
  // Depth 1 confirms that the command line's dots mode replaced the stored maps mode.
  EXPECT_EQ(ReadPicture(folder.Path + "/dots.png").BitDepth, 1);
  // --density replaces a stored --points.
  ASSERT_EQ(Render(folder, "--from-png first.png --density 1 -o sparse.png").Status, 0);
  EXPECT_NE(folder.Get("sparse.png"), folder.Get("first.png"));
}

TEST(RenderProgram, ConvertsBothWaysAndBack) {
  Folder folder;
  folder.Put("fern.box", ReadAll(ExamplePath("fern.box")));
  // Converting the editor's form to named sets writes nothing to standard error.
  Outcome toSets = Render(folder, "--convert fern.box -o fern.ifs");
  ASSERT_EQ(toSets.Status, 0) << toSets.Err;
  EXPECT_EQ(toSets.Err, "");
  Outcome back = Render(folder, "--convert fern.ifs -o again.box");
  ASSERT_EQ(back.Status, 0);
  // Writing the editor's form carries a warning, because that form stores cumulative probabilities
  // that the editor recomputes from the box areas.
  EXPECT_EQ(back.Err, "boxshape-render: again.box holds the probabilities as cumulative ones; the editor derives them "
                      "again from the areas of the boxes when it plots\n");
  EXPECT_EQ(folder.Get("again.box"), folder.Get("fern.box"));

  folder.Put("halves.ifs", TwoSets);
  ASSERT_EQ(Render(folder, "--convert halves.ifs --name halves -o halves.box").Status, 0);
  // Weights 1 and 3 become cumulative 0.25 and 1.00 in fixed 10-wide fields with five decimals,
  // with CRLF line ends as in the editor's files.
  EXPECT_EQ(folder.Get("halves.box"), " 2 \r\n 0 \r\n"
                                      "   0.50000   0.00000   0.00000   0.50000   0.00000   0.00000   0.25000\r\n"
                                      "   0.50000   0.00000   0.00000   0.50000   0.50000   0.00000   1.00000\r\n");
  ASSERT_EQ(Render(folder, "--convert halves.box -o halves.ifs").Status, 0);
  // Reading the converted file back must give the same render shares as the original weights, and
  // the E column must survive the round trip.
  MapSystem round = ReadMapSystem(folder.Get("halves.ifs"), "halves.ifs", "");
  MapSystem original = ReadMapSystem(TwoSets, "t", "halves");
  ASSERT_EQ(round.Maps.size(), 2u);
  EXPECT_EQ(RenderProbabilities(round), RenderProbabilities(original));
  EXPECT_EQ(round.Maps[1].E, 0.5);
}

TEST(RenderProgram, CollectionsReadWhole) {
  Folder folder;
  folder.Put("shared.ifs", Collection);
  // --list prints one line for each set: name, map count, 2D or 3D, and the line of the file where
  // the set's name stands.
  Outcome list = Render(folder, "--list shared.ifs");
  EXPECT_EQ(list.Status, 0) << list.Err;
  EXPECT_EQ(list.Out, "sierpinski\t3 maps\t2D\tline 2\n"
                      "galaxy (3D)\t2 maps\t3D\tline 7\n"
                      "fern without weights\t4 maps\t2D\tline 12\n");
  // Each flat set draws; without --name the first flat one does.
  for (std::string name : {"", "sierpinski", "fern without weights"}) {
    std::string arguments = "shared.ifs --size 120x90 --points 20000 -o out.png";
    if (!name.empty()) arguments += " --name '" + name + "'";
    Outcome drawn = Render(folder, arguments);
    EXPECT_EQ(drawn.Status, 0) << name << ": " << drawn.Err;
    Picture picture = ReadPicture(folder.Path + "/out.png");
    EXPECT_EQ(picture.Width, 120) << name;
    EXPECT_NE(std::count_if(picture.Pixels.begin(), picture.Pixels.end(), [](png_byte v) { return v > 0; }), 0) << name;
    fs::remove(folder.Path + "/out.png");
  }
  // rfind with position 0 tests for a prefix. Without --name, --info reports the first flat set,
  // "sierpinski".
  EXPECT_EQ(Render(folder, "--info shared.ifs").Out.rfind("set \"sierpinski\"", 0), 0u);
  Outcome space = Render(folder, "shared.ifs --name 'galaxy (3D)' -o out.png");
  EXPECT_EQ(space.Status, 1);
  EXPECT_EQ(space.Err, "boxshape-render: shared.ifs:7:1: \"galaxy (3D)\" is a set in space; only flat sets are drawn\n");
  EXPECT_FALSE(folder.Has("out.png"));
  Outcome info = Render(folder, "--info shared.ifs --name 'fern without weights'");
  EXPECT_NE(info.Out.find("probabilities: none in the file; derived from the areas by the editor's rule"), std::string::npos) << info.Out;
  // A set in space may leave out its probabilities, one map a line, and still only be counted.
  std::vector<SetEntry> sets = ListSets("cube (3D) {\n" + Repeat(".5 0 0 0 .5 0 0 0 .5 0 0 0\n", 8) + "}\n", "c");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].Maps, 8u);
  EXPECT_TRUE(sets[0].InSpace);
  folder.Put("one.box", UnitSquareFile);
  // --list is refused for the editor's form, whose file holds one unnamed system.
  EXPECT_EQ(Render(folder, "--list one.box").Err, "boxshape-render: one.box: --list applies only to a file of named sets\n");
}

// One set that cannot be read spoils only itself: it is listed as unreadable, passed over with a warning
// naming its line, and refused when asked for by name; the others draw.
TEST(RenderProgram, AnUnreadableSetSpoilsOnlyItself) {
  const std::string file =
      "leaf (3D) {\n .5 0 0 0 .5 0 0 0 .5 0 0 0 .5\n}\n"
      "broken {\n .5 0 0 .5 0 0 1\n .5 0 0 .5 .5 oops 1\n}\n"
      "short { 1 2 3 }\n"
      "halves {\n .5 0 0 .5 0 0 1\n .5 0 0 .5 .5 0 1\n}\n";
  // halves is the only readable flat set: leaf is in space, and broken and short do not parse. So
  // a read without a name lands on it and keeps the reasons for the skips.
  MapSystem first = ReadMapSystem(file, "f", "");
  EXPECT_EQ(first.Name, "halves");
  EXPECT_EQ(first.Skipped, (std::vector<std::string>{
                               "f:6:15: \"oops\" is not a number; set \"broken\" of line 4 skipped",
                               "f:8:15: set \"short\" holds 3 numbers; each map takes seven: a b c d e f p; set \"short\" of line 8 skipped"}));
  Folder folder;
  folder.Put("sets.ifs", file);
  // Listing succeeds. Unreadable sets are listed as such, and each reason goes to standard error
  // as a warning without the skip suffix.
  Outcome list = Render(folder, "--list sets.ifs");
  EXPECT_EQ(list.Status, 0);
  EXPECT_EQ(list.Out, "leaf (3D)\t1 map\t3D\tline 1\nbroken\tunreadable\t2D\tline 4\nshort\tunreadable\t2D\tline 8\nhalves\t2 maps\t2D\tline 9\n");
  EXPECT_EQ(list.Err, "boxshape-render: warning: sets.ifs:6:15: \"oops\" is not a number\n"
                      "boxshape-render: warning: sets.ifs:8:15: set \"short\" holds 3 numbers; each map takes seven: a b c d e f p\n");
  // With or without --name halves, the broken set is warned about and the picture is still
  // written.
  for (const std::string name : {"", "halves"}) {
    Outcome drawn = Render(folder, "sets.ifs --size 20x20 -o out.png" + (name.empty() ? "" : " --name " + name));
    EXPECT_EQ(drawn.Status, 0) << name << drawn.Err;
    EXPECT_NE(drawn.Err.find("boxshape-render: warning: sets.ifs:6:15: \"oops\" is not a number; set \"broken\" of line 4 skipped\n"),
              std::string::npos) << drawn.Err;
    EXPECT_TRUE(folder.Has("out.png")) << name;
    fs::remove(folder.Path + "/out.png");
  }
  // Asking for an unreadable or spatial set by name is an error with status 1 and the set's own
  // message, not a warning.
  const std::pair<std::string, std::string> refusals[] = {
      {"broken", "boxshape-render: sets.ifs:6:15: \"oops\" is not a number\n"},
      {"leaf", "boxshape-render: sets.ifs:1:1: \"leaf (3D)\" is a set in space; only flat sets are drawn\n"},
  };
  for (const auto& [name, message] : refusals) {
    Outcome refused = Render(folder, "sets.ifs --name " + name + " -o out.png");
    EXPECT_EQ(refused.Status, 1) << name;
    EXPECT_EQ(refused.Err, message) << name;
    EXPECT_FALSE(folder.Has("out.png")) << name;
  }
}

// The probabilities of a set that gives none are those the editor writes when it saves the same maps.
TEST(RenderProgram, DerivedProbabilitiesAreTheEditors) {
  MapSystem fern = ReadMapSystem(Collection, "shared.ifs", "fern without weights");
  ASSERT_TRUE(fern.ProbabilitiesDerived);
  // An editor-form file of the fern's derived maps. Every row gets cumulative 1.0 because the
  // editor recomputes the column from the areas anyway.
  std::string file = " 4 \r\n 0 \r\n";
  for (const AffineMap& m : fern.Maps) {
    char line[96];
    // %10.5f matches the editor's 10-wide columns, so the editor reads back the same coefficients
    // the renderer used.
    std::snprintf(line, sizeof line, "%10.5f%10.5f%10.5f%10.5f%10.5f%10.5f%10.5f\r\n", m.A, m.B, m.C, m.D, m.E, m.F, 1.0);
    file += line;
  }
  // The replayed editor loads fern.box with "g" and saves it as saved.box with "p". The saved file
  // holds the cumulative probabilities the editor derived.
  ReplayResult editor = RunReplay("gfern.box<Enter>psaved.box<Enter>", {{"fern.box", file}});
  std::istringstream saved(editor.File("saved.box"));
  // The count and the zero line are read as doubles. Only the count is checked.
  double count = 0, number = 0;
  saved >> count >> number;
  ASSERT_EQ(count, 4);
  double reached = 0;
  for (const AffineMap& m : fern.Maps) {
    // The six coefficients of each row are skipped, and the seventh column is read as text to
    // compare digit for digit.
    for (int column = 1; column <= 6; ++column) saved >> number;
    std::string cumulative;
    saved >> cumulative;
    reached += m.P;
    char derived[16];
    // The renderer's shares are summed into a cumulative value and printed like the editor's
    // column. For example, shares 0.01 and 0.85 print as 0.01000 and then 0.86000.
    std::snprintf(derived, sizeof derived, "%.5f", reached);
    EXPECT_EQ(derived, cumulative);
  }
  EXPECT_GT(fern.Maps[0].P, 0);  // the stem has no area and takes the editor's floor share
}

TEST(RenderProgram, InfoFigures) {
  Folder folder;
  folder.Put("square.box", UnitSquareFile);
  folder.Put("sierpinski.box", SierpinskiFile);
  folder.Put("fern.box", ReadAll(ExamplePath("fern.box")));
  Outcome square = Render(folder, "--info square.box");
  ASSERT_EQ(square.Status, 0);
  // One row of the --info table for the square: the map number, six coefficients, then four more
  // figures that are all 1.00000 for the identity.
  EXPECT_NE(square.Out.find("  1    1.00000    0.00000    0.00000    1.00000    0.00000    0.00000      1.00000      1.00000   1.00000        1.00000\n"),
            std::string::npos) << square.Out;
  EXPECT_NE(square.Out.find("contractive: no, map 1 has contraction factor 1.00000\n"), std::string::npos);
  EXPECT_NE(square.Out.find("dimension: none, the set is not contractive\n"), std::string::npos);

  Outcome sierpinski = Render(folder, "--info sierpinski.box");
  EXPECT_NE(sierpinski.Out.find("      0.25000      0.50000   0.33333        0.33333\n"), std::string::npos) << sierpinski.Out;
  EXPECT_NE(sierpinski.Out.find("contractive: yes, every contraction factor is below 1 (largest 0.50000)\n"), std::string::npos);
  EXPECT_NE(sierpinski.Out.find("dimension: 1.58496 (similarity dimension"), std::string::npos);  // log 3 / log 2
  EXPECT_NE(sierpinski.Out.find("bounds: x from 0"), std::string::npos);

  Outcome fern = Render(folder, "--info fern.box");
  EXPECT_NE(fern.Out.find("boxshape parameter file, 4 maps\n"), std::string::npos) << fern.Out;
  EXPECT_NE(fern.Out.find("(largest 0.85000)"), std::string::npos) << fern.Out;
  // The fern has no exact similarity dimension, so --info prints an estimate after "dimension:
  // about ".
  std::size_t estimate = fern.Out.find("dimension: about ");
  ASSERT_NE(estimate, std::string::npos) << fern.Out;
  // The prefix "dimension: about " is 17 characters long, so the number starts right after it.
  // std::stod stops at the first character that is not part of a number.
  double dimension = std::stod(fern.Out.substr(estimate + 17));
  EXPECT_GT(dimension, 1.6);
  EXPECT_LT(dimension, 2.0);
  EXPECT_NE(fern.Out.find("(an estimate from box counting"), std::string::npos);
}

// The editor's screen after "g", "f" and N - 1 quiet polls: N points.
TEST(RenderProgram, LikeEditorIsTheEditorsScreenPixelForPixel) {
  for (const std::string name : {"fern.box", "dragon.box"}) {
    for (bool wide : {false, true}) {
      const long long points = 40000;
      const std::string file = ReadAll(ExamplePath(name));
      // The editor's keys: an optional "z" for the wide view, "g" and the file name to load it,
      // "f", then N - 1 quiet polls, so N points are plotted in all.
      ReplayResult editor = RunReplay(std::string(wide ? "z" : "") + "g" + name + "<Enter>f<wait " + std::to_string(points - 1) + ">",
                                      {{name, file}});
      // 16000 bytes is 640 x 200 pixels at one bit each, the size of the screen compared below.
      ASSERT_EQ(editor.Pixels.size(), 16000u);
      Folder folder;
      folder.Put(name, file);
      ASSERT_EQ(Render(folder, name + " --like-editor --points " + std::to_string(points) + (wide ? " --wide" : "") + " -o e.png").Status, 0);
      Picture picture = ReadPicture(folder.Path + "/e.png");
      ASSERT_EQ(picture.Width, 640);
      ASSERT_EQ(picture.Height, 200);
      int differing = 0, lit = 0;
      for (int row = 0; row < 200; ++row) {
        for (int column = 0; column < 640; ++column) {
          // The 640 x 200 picture has one channel, so the index is row * 640 + column. A sample
          // above 127 counts as lit.
          bool shown = picture.Pixels[row * 640 + column] > 127;
          differing += shown != editor.Lit(column, row);
          lit += shown;
          // The top 16 rows must stay dark in the renderer's picture.
          if (row < 16) {
            EXPECT_FALSE(shown);
          }
        }
      }
      EXPECT_EQ(differing, 0) << name << (wide ? " wide" : "");
      EXPECT_GT(lit, 1000) << name;
    }
  }
}

// Starts a render that runs until it is stopped, and waits until its temporary output exists.
pid_t StartLongRender(const Folder& folder) {
  // The child changes into the folder, silences its standard error and becomes the program. Exit
  // codes 99 and 98 mark a failed chdir and a failed exec, since neither can report back
  // otherwise.
  pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.Path.c_str()) != 0) _exit(99);
    std::freopen("/dev/null", "w", stderr);
    // A 2000 x 2000 picture at density 100000 on one thread keeps the program busy long enough to
    // be signalled.
    execl(BOXSHAPE_RENDER, BOXSHAPE_RENDER, "s.box", "--size", "2000x2000", "--density", "100000", "--threads", "1",
          "-o", "out.png", static_cast<char*>(nullptr));
    _exit(98);
  }
  bool started = false;
  // Polls every 10 ms for up to 2000 rounds, about 20 seconds, for a file whose name starts with
  // ".boxshape-save-". Its presence shows that the program has begun writing its output.
  for (int i = 0; i < 2000 && !started; ++i) {
    for (const std::string& name : folder.Names()) started = started || name.rfind(".boxshape-save-", 0) == 0;
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The child's pid is returned even on a timeout, so the caller still signals it and reaps it.
  EXPECT_TRUE(started);
  return child;
}

TEST(RenderProgram, CtrlCStopsAndLeavesNoFile) {
  Folder folder;
  folder.Put("s.box", SierpinskiFile);
  pid_t child = StartLongRender(folder);
  // SIGINT is what Ctrl-C sends. The program has to stop and clean up rather than finish the
  // picture.
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // 130 is 128 + 2, the exit status shells use for a process ended by SIGINT. Here the program
  // reports it through a normal exit.
  EXPECT_EQ(WEXITSTATUS(status), 130);
  // Only the input remains: the temporary output file was removed and out.png was never created.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"s.box"});
}

// ---- The display pass ----

TEST(Tone, ExposureAndGammaGoTheWaysTheOptionsSay) {
  // Twice the points and twice the visits: the same exposure, so --density smooths without brightening.
  EXPECT_DOUBLE_EQ(Exposure(30, 100, 1), Exposure(60, 200, 1));
  // No visits give no exposure, and a huge count is clamped at full exposure 1.
  EXPECT_EQ(Exposure(0, 100, 1), 0);
  EXPECT_EQ(Exposure(1e9, 100, 1), 1);
  struct Case {
    double Visits, Brightness;
  };
  // Each row raises either the visits or the brightness over the previous one, so the exposure
  // must rise strictly at each step.
  const Case rising[] = {{1, 1}, {2, 1}, {50, 1}, {50, 2}, {400, 2}};
  for (std::size_t i = 1; i < std::size(rising); ++i) {
    EXPECT_LT(Exposure(rising[i - 1].Visits, 100, rising[i - 1].Brightness), Exposure(rising[i].Visits, 100, rising[i].Brightness)) << i;
  }
  // A higher gamma lifts every exposure short of full; the curve is a straight line through black
  // near black, and meets the power curve without a step.
  for (double e : {0.0005, 0.01, 0.3, 0.9}) {
    EXPECT_GT(GammaCurve(e, 3), GammaCurve(e, 2.2)) << e;
    EXPECT_GT(GammaCurve(e, 2.2), GammaCurve(e, 1)) << e;
  }
  // Below the knee the curve is a straight line through zero, so doubling the input from 0.0002 to
  // 0.0004 doubles the output.
  EXPECT_DOUBLE_EQ(GammaCurve(0.0004, 2.2), 2 * GammaCurve(0.0002, 2.2));
  EXPECT_NEAR(GammaCurve(0.002 - 1e-12, 2.2), GammaCurve(0.002, 2.2), 1e-9);
  // For exposures above the knee the curve is e^(1/gamma): 0.25^(1/2) = 0.5.
  EXPECT_DOUBLE_EQ(GammaCurve(0.25, 2), 0.5);
  EXPECT_EQ(GammaCurve(1, 2.2), 1);
}

TEST(Tone, VibrancyKeepsOrPalesTheColour) {
  const Rgb orange{1, 0.5, 0};
  // Vibrancy 1 applies the gamma curve to the coverage alone and leaves the colour's channels as
  // they are.
  Shade kept = ShadePixel(0.1, orange, 2.2, 1);
  EXPECT_DOUBLE_EQ(kept.Cover, GammaCurve(0.1, 2.2));
  EXPECT_DOUBLE_EQ(kept.Ink.R, 1);
  EXPECT_DOUBLE_EQ(kept.Ink.G, 0.5);
  EXPECT_DOUBLE_EQ(kept.Ink.B, 0);
  // Taken per channel the gamma lifts the weaker channels: the colour pales toward white.
  Shade pale = ShadePixel(0.1, orange, 2.2, 0);
  EXPECT_DOUBLE_EQ(pale.Ink.R, 1);
  EXPECT_GT(pale.Ink.G, 0.5);
  EXPECT_EQ(pale.Ink.B, 0);
  Shade half = ShadePixel(0.1, orange, 2.2, 0.5);
  EXPECT_GT(half.Ink.G, kept.Ink.G);
  EXPECT_LT(half.Ink.G, pale.Ink.G);
}

TEST(Palettes, ListsFilesAndGradients) {
  std::vector<Rgb> colours;
  // Colours may carry a leading "#", be in either case, and be separated by commas, spaces or
  // newlines. An empty return string means success.
  EXPECT_EQ(ParseColourList("#ff0000, 00ff00\n0000FF", colours), "");
  ASSERT_EQ(colours.size(), 3u);
  EXPECT_EQ(ColourListText(colours), "ff0000,00ff00,0000ff");
  // Three colours sit at 0, 0.5 and 1. Position 0.25 is halfway from red to green, so R and G are
  // both 0.5.
  Rgb middle = GradientAt(colours, 0.25);
  EXPECT_DOUBLE_EQ(middle.R, 0.5);
  EXPECT_DOUBLE_EQ(middle.G, 0.5);
  EXPECT_DOUBLE_EQ(GradientAt(colours, 1).B, 1);
  // A position beyond 1 is clamped to the last colour.
  EXPECT_DOUBLE_EQ(GradientAt(colours, 7).B, 1);
  const std::pair<std::string, std::string> refused[] = {
      {"ff000", "\"ff000\" is not a colour RRGGBB of six hex digits"},
      {"ff0000 12345g", "\"12345g\" is not a colour RRGGBB of six hex digits"},
      {" \n", "no colours"},
  };
  for (const auto& [text, message] : refused) {
    EXPECT_EQ(ParseColourList(text, colours), message) << text;
  }
  EXPECT_EQ(colours.size(), 3u);  // a refused list leaves the colours as they were
}

// ---- Pictures: how they look ----

// The share of the pixels the attractor reaches (lit in dots mode with the same options) that differ
// from the ground by more than 10 % of full brightness in some channel, and their median difference.
struct Visibility {
  double Visible = 0, Median = 0;
};

// For each pixel the dots picture reached, this takes the largest channel difference from the
// ground. It returns the share above 25.5, which is 10 % of 255, and the median difference as a
// fraction of full.
Visibility Measure(const Picture& reached, const Picture& picture, int ground) {
  std::vector<int> differences;
  for (int row = 0; row < picture.Height; ++row) {
    for (int column = 0; column < picture.Width; ++column) {
      // Only the first channel of the 1-bit dots picture is looked at. Its decoded samples are 0
      // for the ground.
      if (*reached.At(column, row) == 0) continue;
      int most = 0;
      // ground is one level for every channel, so a coloured background cannot be measured by this
      // function.
      for (int c = 0; c < picture.Channels; ++c) most = std::max(most, std::abs(picture.At(column, row)[c] - ground));
      differences.push_back(most);
    }
  }
  if (differences.empty()) return {};
  std::sort(differences.begin(), differences.end());
  double visible = static_cast<double>(std::count_if(differences.begin(), differences.end(), [](int d) { return d > 25.5; }));
  // After sorting, the element at index size / 2 is the median, or the upper middle one when the
  // count is even.
  return {visible / differences.size(), differences[differences.size() / 2] / 255.0};
}

TEST(RenderLook, DefaultsShowTheWholeAttractorInEveryMode) {
  Folder folder;
  for (const char* name : {"fern.box", "tree.box"}) folder.Put(name, ReadAll(ExamplePath(name)));
  for (const std::string name : {"fern.box", "tree.box"}) {
    for (const std::string mode : {"density", "maps", "blend"}) {
      for (const std::string supersample : {"1", "2"}) {
        // The reference dots picture and the measured one share size, seed, threads and
        // supersampling, so they cover the same pixels.
        const std::string common = name + " --size 120x90 --seed 5 --threads 2 --supersample " + supersample;
        ASSERT_EQ(Render(folder, common + " --mode dots -o reached.png").Status, 0);
        Picture reached = ReadPicture(folder.Path + "/reached.png");
        for (bool invert : {false, true}) {
          const std::string options = common + " --mode " + mode + (invert ? " --invert" : "");
          ASSERT_EQ(Render(folder, options + " -o p.png").Status, 0) << options;
          // With --invert the ground is white, so differences are taken from 255.
          Visibility seen = Measure(reached, ReadPicture(folder.Path + "/p.png"), invert ? 255 : 0);
          EXPECT_GE(seen.Visible, 0.95) << options;
          EXPECT_GT(seen.Median, 0.40) << options;
        }
      }
    }
  }
}

// More points smooth the picture without brightening it: the median lit pixel stays where it was.
TEST(RenderLook, DensityChangesSmoothnessNotExposure) {
  Folder folder;
  folder.Put("fern.box", ReadAll(ExamplePath("fern.box")));
  std::vector<int> medians;
  for (const std::string density : {"10", "40", "400"}) {
    // The same fern at three densities. Between the runs only the number of points changes.
    ASSERT_EQ(Render(folder, "fern.box --size 120x90 --threads 2 --density " + density + " -o p.png").Status, 0);
    std::vector<int> lit;
    for (png_byte grey : ReadPicture(folder.Path + "/p.png").Pixels) {
      if (grey > 0) lit.push_back(grey);
    }
    ASSERT_GT(lit.size(), 1000u) << density;
    // nth_element puts the median in place without a full sort.
    std::nth_element(lit.begin(), lit.begin() + lit.size() / 2, lit.end());
    medians.push_back(lit[lit.size() / 2]);
  }
  // The sparsest run may stray further from the densest, so its tolerance is 6 grey levels against
  // 3 for the middle one.
  EXPECT_NEAR(medians[0], medians[2], 6);
  EXPECT_NEAR(medians[1], medians[2], 3);
}

// Maps and blend counts fill up at VisitBits visits; enough points to fill them must not darken the
// picture. A picture of 4 x 4 pixels fills them with few points.
TEST(RenderLook, FullCountsKeepTheExposure) {
  Folder folder;
  folder.Put("s.box", SierpinskiFile);
  // A 4 x 4 picture over the window -1..2 puts many points in each pixel, so a high density fills
  // the counters quickly.
  auto mean = [&](const std::string& arguments) {
    EXPECT_EQ(Render(folder, "s.box --size 4x4 --window -1,-1,2,2 --threads 2 " + arguments + " -o p.png").Status, 0) << arguments;
    const std::vector<png_byte> pixels = ReadPicture(folder.Path + "/p.png").Pixels;
    double sum = 0;
    for (png_byte v : pixels) sum += v;
    // An unreadable picture yields 0, which then fails the check against 20 instead of dividing by
    // zero.
    return pixels.empty() ? 0 : sum / pixels.size();
  };
  for (const std::string mode : {"maps", "blend"}) {
    const double sparse = mean("--mode " + mode + " --density 1000");
    EXPECT_GT(sparse, 20) << mode;
    // 30 million points a pixel's worth must leave the mean within 1.5 grey levels of the sparse
    // picture.
    EXPECT_NEAR(mean("--mode " + mode + " --density 30000000"), sparse, 1.5) << mode;
  }
}

TEST(RenderLook, GroundAndAlpha) {
  Folder folder;
  folder.Put("s.box", SierpinskiFile);
  struct Case {
    std::string Options;
    int Channels;
    std::vector<int> Corner;  // an empty corner of the fitted window
  };
  // Corner values are checked channel by channel, and -1 means the channel is not checked. Grey
  // output with --transparent has two channels, grey then alpha. A coloured background turns the
  // picture to RGB, with a fourth channel for alpha.
  const Case cases[] = {
      {"", 1, {0}},
      {"--invert", 1, {255}},
      {"--background 808080", 1, {128}},
      {"--background 102030", 3, {16, 32, 48}},
      {"--mode maps --background 102030", 3, {16, 32, 48}},
      {"--transparent", 2, {255, 0}},
      {"--invert --transparent", 2, {0, 0}},
      {"--mode blend --transparent --background 102030", 4, {-1, -1, -1, 0}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Render(folder, "s.box --size 64x48 --density 20 " + c.Options + " -o p.png").Status, 0) << c.Options;
    Picture picture = ReadPicture(folder.Path + "/p.png");
    ASSERT_EQ(picture.Channels, c.Channels) << c.Options;
    for (int i = 0; i < c.Channels; ++i) {
      if (c.Corner[i] >= 0) {
        EXPECT_EQ(picture.At(0, 0)[i], c.Corner[i]) << c.Options << " channel " << i;
      }
    }
    // Two or four channels means alpha comes last. More than 100 pixels must still be mostly
    // opaque, which shows that the attractor itself is not transparent.
    if (c.Channels % 2 == 0) {
      int mostlyOpaque = 0;
      for (int row = 0; row < picture.Height; ++row) {
        for (int column = 0; column < picture.Width; ++column) mostlyOpaque += picture.At(column, row)[c.Channels - 1] > 128;
      }
      EXPECT_GT(mostlyOpaque, 100) << c.Options;
    }
  }
}

// With two colours red and blue, a blended pixel mixes them: never any green on a black ground, and
// many more mixtures than the three colours of maps mode.
TEST(RenderLook, BlendMixesThePaletteBetweenTheMaps) {
  Folder folder;
  folder.Put("s.box", SierpinskiFile);
  folder.Put("colours.txt", "ff0000\n0000ff\n");
  const std::string common = "s.box --size 120x90 --density 30 --threads 2 ";
  ASSERT_EQ(Render(folder, common + "--mode blend --palette-file colours.txt -o blend.png").Status, 0);
  ASSERT_EQ(Render(folder, common + "--mode maps --colours ff0000,0000ff,ff00ff -o maps.png").Status, 0);
  Picture blend = ReadPicture(folder.Path + "/blend.png");
  Picture maps = ReadPicture(folder.Path + "/maps.png");
  // This counts the distinct shares of red against blue, and sums green over all pixels.
  auto hues = [](const Picture& picture) {
    std::set<int> shares;
    int green = 0;
    for (int row = 0; row < picture.Height; ++row) {
      for (int column = 0; column < picture.Width; ++column) {
        const png_byte* p = picture.At(column, row);
        green += p[1];
        if (p[0] + p[2] > 100) shares.insert(p[0] * 20 / (p[0] + p[2]));  // red's share of the colour, in twentieths
      }
    }
    return std::make_pair(shares.size(), green);
  };
  auto [blendShares, blendGreen] = hues(blend);
  auto [mapsShares, mapsGreen] = hues(maps);
  EXPECT_EQ(blendGreen, 0);
  EXPECT_EQ(mapsGreen, 0);
  // Blending must give at least 15 of the 21 possible twentieths. Maps mode, with one pure colour
  // a map, gives at most 3.
  EXPECT_GE(blendShares, 15u);
  EXPECT_LE(mapsShares, 3u);
  int differing = 0;
  // The pictures are RGB without alpha, so the step is 3. Only red and blue are compared because
  // green is zero in both.
  for (std::size_t i = 0; i < blend.Pixels.size(); i += 3) differing += blend.Pixels[i] != maps.Pixels[i] || blend.Pixels[i + 2] != maps.Pixels[i + 2];
  EXPECT_GT(differing, 1000);
}

TEST(RenderLook, PaletteStripAndListGiveTheSamePicture) {
  Folder folder;
  folder.Put("s.box", SierpinskiFile);
  // A 3 x 1 RGB strip whose pixels are the three colours of the list used below: 255,120,0 is
  // ff7800, 0,160,80 is 00a050, and 40,40,200 is 2828c8.
  const png_byte strip[] = {255, 120, 0, 0, 160, 80, 40, 40, 200};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 3;
  image.height = 1;
  image.format = PNG_FORMAT_RGB;
  ASSERT_TRUE(png_image_write_to_file(&image, (folder.Path + "/strip.png").c_str(), 0, strip, 0, nullptr));
  const std::string common = "s.box --size 80x60 --density 20 --mode blend ";
  ASSERT_EQ(Render(folder, common + "--palette-file strip.png -o a.png").Status, 0);
  ASSERT_EQ(Render(folder, common + "--colours ff7800,00a050,2828c8 -o b.png").Status, 0);
  EXPECT_EQ(ReadPicture(folder.Path + "/a.png").Pixels, ReadPicture(folder.Path + "/b.png").Pixels);
  // A pipe can be read only once.
  Outcome piped = Render(folder, common + "--palette-file /dev/stdin -o c.png", "cat strip.png |");
  ASSERT_EQ(piped.Status, 0) << piped.Err;
  EXPECT_EQ(ReadPicture(folder.Path + "/c.png").Pixels, ReadPicture(folder.Path + "/b.png").Pixels);
}

// Depth 3 of the Sierpinski maps: 27 squares of side 1/8, 27/64 of the unit square.
TEST(RenderLook, ConstructionCoversItsSquares) {
  Folder folder;
  folder.Put("s.box", SierpinskiFile);
  struct Case {
    std::string Options;
    std::vector<double> Shares;  // of each panel's pixels that are lit
  };
  // Each case is one panel unless --steps is given. The second window is 1.2 wide and tall, 1.44
  // in area, so the squares' share of it drops by that factor. With --steps, the depths 0, 1 and 2
  // sit side by side and cover 1, 3/4 and 9/16.
  const Case cases[] = {
      {"--depth 3 --fill --window 0,0,1,1 --size 256x256", {27.0 / 64}},
      {"--depth 3 --fill --window -0.13,-0.1,1.07,1.1 --size 300x300", {27.0 / 64 / 1.44}},
      {"--depth 3 --fill --window -0.13,-0.1,1.07,1.1 --size 150x150 --supersample 2", {27.0 / 64 / 1.44}},
      {"--depth 2 --fill --steps --window 0,0,1,1 --size 300x100", {1, 3.0 / 4, 9.0 / 16}},
  };
  for (const Case& c : cases) {
    // White quads and a straight gamma: a pixel's brightness is the share of it covered.
    ASSERT_EQ(Render(folder, "s.box --mode construction --colours ffffff --gamma 1 " + c.Options + " -o c.png").Status, 0) << c.Options;
    Picture picture = ReadPicture(folder.Path + "/c.png");
    // The picture is cut into equal panels from the left. For 300x100 with three shares each panel
    // is 100 pixels wide.
    const int panels = static_cast<int>(c.Shares.size()), panelWidth = picture.Width / panels;
    for (int panel = 0; panel < panels; ++panel) {
      double lit = 0;
      for (int row = 0; row < picture.Height; ++row) {
        for (int column = panel * panelWidth; column < (panel + 1) * panelWidth; ++column) {
          // With white and gamma 1 a pixel's first channel divided by 255 is the fraction of it
          // covered.
          lit += picture.At(column, row)[0] / 255.0;
        }
      }
      // The expected count is the covered share times the panel's pixels, for example 27/64 x 256
      // x 256 = 27648. It must hold within 1 %.
      const double expected = c.Shares[panel] * panelWidth * picture.Height;
      EXPECT_NEAR(lit, expected, 0.01 * expected) << c.Options << " panel " << panel;
    }
  }
  // Outlines are drawn where fills would be, and only there.
  ASSERT_EQ(Render(folder, "s.box --mode construction --depth 3 --window 0,0,1,1 --size 256x256 -o outline.png").Status, 0);
  Picture outline = ReadPicture(folder.Path + "/outline.png");
  int lit = 0;
  for (int row = 0; row < 256; ++row) {
    for (int column = 0; column < 256; ++column) lit += outline.At(column, row)[0] + outline.At(column, row)[1] > 0;
  }
  // At 256 pixels each depth-3 square is 32 pixels a side. The lit count must exceed half of 27
  // perimeters (27 x 4 x 32 / 2) and stay below half of 27 full areas (27 x 32 x 32 / 2).
  EXPECT_GT(lit, 27 * 4 * 32 / 2);
  EXPECT_LT(lit, 27 * 32 * 32 / 2);
}

// ---- Pictures: made again ----

TEST(RenderAgain, EveryModeGivesTheSameBytesWithThreads) {
  Folder folder;
  folder.Put("fern.box", ReadAll(ExamplePath("fern.box")));
  // Each mode is rendered twice on three threads with the same seed. The bytes must match every
  // time.
  for (const std::string mode : {"density", "maps", "blend", "construction --depth 2"}) {
    const std::string common = "fern.box --size 90x60 --density 30 --threads 3 --seed 4 --mode " + mode;
    ASSERT_EQ(Render(folder, common + " -o a.png").Status, 0) << mode;
    ASSERT_EQ(Render(folder, common + " -o b.png").Status, 0) << mode;
    EXPECT_EQ(folder.Get("a.png"), folder.Get("b.png")) << mode;
  }
}

// The web page's picture: DefaultPicture toned as the page tones it is boxshape-render's picture at its
// defaults on one thread, pixel for pixel, with the same text; the editor's drawing stays as it was.
TEST(RenderAgain, DefaultPictureIsTheRenderersOnOneThread) {
  Folder folder;
  const std::string fern = ReadAll(ExamplePath("fern.box"));
  folder.Put("fern.box", fern);
  ASSERT_EQ(Render(folder, "fern.box --size 160x90 --threads 1 -o direct.png").Status, 0);
  // static keeps the parameter file contents out of the stack frame and alive for the rest of the
  // run.
  static ParamFileContents sierpinski;
  ASSERT_EQ(ReadParamText(SierpinskiFile, sierpinski), "");
  // This fills the shared BoxTable from the Sierpinski maps. It is snapshotted next, so any change
  // DefaultPicture makes to it can be seen.
  SetBoxesFromMaps(sierpinski);
  const BoxTableRecord boxes = BoxTable;
  CountedPicture picture;
  TextChunks text;
  ASSERT_EQ(DefaultPicture(fern, 160, 90, picture, text), "");
  // Building the default picture must leave the shared box table exactly as it was, byte for byte.
  EXPECT_EQ(std::memcmp(&BoxTable, &boxes, sizeof boxes), 0);
  std::vector<std::uint8_t> rgb;
  // The counts are toned into RGB triples. The direct picture is grey, so each triple must hold
  // one grey value three times.
  CountsToRgb(picture.Counts, 160, 90, picture.Style, rgb);
  const Picture direct = ReadPicture(folder.Path + "/direct.png");
  ASSERT_EQ(direct.Channels, 1);
  // Three RGB bytes stand for each grey byte of the program's picture.
  ASSERT_EQ(rgb.size(), direct.Pixels.size() * 3);
  int lit = 0;
  for (std::size_t i = 0; i < direct.Pixels.size(); ++i) {
    ASSERT_EQ(rgb[3 * i], direct.Pixels[i]) << "pixel " << i;
    ASSERT_TRUE(rgb[3 * i + 1] == rgb[3 * i] && rgb[3 * i + 2] == rgb[3 * i]) << "pixel " << i;
    lit += direct.Pixels[i] > 0;
  }
  EXPECT_GT(lit, 1000);
  std::FILE* png = std::fopen((folder.Path + "/direct.png").c_str(), "rb");
  ASSERT_NE(png, nullptr);
  TextChunks carried;
  std::string warning;
  // The text chunks read from the program's PNG must equal the ones DefaultPicture built. An empty
  // return means no error.
  EXPECT_EQ(ReadPngText(png, carried, warning), "");
  std::fclose(png);
  EXPECT_EQ(text, carried);
  // The first chunk's text holds the settings one per line, including the thread count that makes
  // the picture reproducible.
  EXPECT_NE(text.at(0).second.find("--threads 1\n"), std::string::npos);

  // A drawing that runs off, or none, is refused with a message, never thrown.
  const std::string runsOff = " 1 \r\n 0 \r\n   1.50000   0.00000   0.00000   1.50000   0.10000   0.00000   1.00000\r\n";
  // A map scaling by 1.5 runs away. The failure comes back as a message string, not as an
  // exception.
  EXPECT_NE(DefaultPicture(runsOff, 16, 9, picture, text).find("not contractive"), std::string::npos);
  EXPECT_NE(DefaultPicture("", 16, 9, picture, text), "");
}

TEST(RenderAgain, SettingsCarryTheNewOptions) {
  Folder folder;
  folder.Put("fern.box", ReadAll(ExamplePath("fern.box")));
  folder.Put("warm.txt", "ffd000 ff4000\n802060\n");
  struct Case {
    std::string Options;
  };
  const Case cases[] = {
      {"--mode blend --palette-file warm.txt --gamma 3 --brightness 2 --vibrancy 0.4 --background 102030 --invert"},
      {"--mode maps --palette fire --transparent --supersample 2"},
      {"--mode construction --depth 2 --fill --steps --palette ice"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Render(folder, "fern.box --size 90x60 --density 20 --threads 2 " + c.Options + " -o first.png").Status, 0) << c.Options;
    // The input and the palette file are moved away, so --from-png must find both the maps and the
    // colours in the picture. They are moved back before the next case.
    fs::rename(folder.Path + "/fern.box", folder.Path + "/away.box");
    fs::rename(folder.Path + "/warm.txt", folder.Path + "/away.txt");
    Outcome again = Render(folder, "--from-png first.png -o again.png");
    EXPECT_EQ(again.Status, 0) << c.Options << again.Err;
    EXPECT_EQ(folder.Get("again.png"), folder.Get("first.png")) << c.Options;
    fs::rename(folder.Path + "/away.box", folder.Path + "/fern.box");
    fs::rename(folder.Path + "/away.txt", folder.Path + "/warm.txt");
  }
  // A palette on the command line replaces a stored list of colours.
  ASSERT_EQ(Render(folder, "fern.box --size 90x60 --density 20 --mode maps --colours 00ff00 -o green.png").Status, 0);
  ASSERT_EQ(Render(folder, "--from-png green.png --palette ocean -o ocean.png").Status, 0);
  ASSERT_EQ(Render(folder, "fern.box --size 90x60 --density 20 --mode maps --palette ocean -o direct.png").Status, 0);
  EXPECT_EQ(ReadPicture(folder.Path + "/ocean.png").Pixels, ReadPicture(folder.Path + "/direct.png").Pixels);
}

// A picture is someone else's file: it may say how to render, never where to write or what else to do.
TEST(RenderProgram, PictureGivesOnlyRenderingSettings) {
  Folder folder;
  folder.Put("victim.txt", "keep me");
  // The settings chunk holds an --output line and an --info line among real settings. Both must be
  // dropped, and the input chunk makes the rest a usable render.
  folder.Put("hostile.png", PngWithText({{"boxshape-render settings", "--output victim.txt\n--info\n" + SierpinskiSettings},
                                         {"boxshape-render input", SierpinskiFile}}));
  folder.Put("named.png", PngWithText({{"boxshape-render settings", "--name --output=victim.txt\n"},
                                       {"boxshape-render input", TwoSets}}));
  // No -o is given, so the stored --output is the only place an output could come from. Since it
  // is ignored, the run stops as a usage error.
  Outcome outcome = Render(folder, "--from-png hostile.png");
  EXPECT_EQ(outcome.Status, 2);
  // One warning counts the ignored lines and quotes the first, and then comes the usual
  // missing-output error.
  EXPECT_EQ(outcome.Err, "boxshape-render: warning: hostile.png: 2 stored lines ignored, the first \"--output victim.txt\": "
                         "a picture gives only rendering settings, never the output or what to do\n"
                         "boxshape-render: no output file: give -o OUTPUT\n");
  EXPECT_EQ(folder.Get("victim.txt"), "keep me");
  // The stored set name is a name, never an option.
  outcome = Render(folder, "--from-png named.png -o out.png");
  EXPECT_EQ(outcome.Status, 1);
  EXPECT_EQ(outcome.Err, "boxshape-render: named.png: no set named \"--output=victim.txt\"\n");
  EXPECT_EQ(folder.Get("victim.txt"), "keep me");
  EXPECT_FALSE(folder.Has("out.png"));
}

// Pictures that would take gigabytes to read: text chunks that unpack to much, many of them, one that
// declares 2 GB. Each is refused or passed over with one line; only our own chunks count.
TEST(RenderProgram, PictureTextIsReadWithinBounds) {
  const std::string settings = SierpinskiSettings;
  std::vector<std::pair<std::string, std::string>> many;
  // Twenty foreign chunks of 64 KiB each come before the program's own chunks, to exceed how many
  // chunks libpng will cache.
  for (int i = 0; i < 20; ++i) many.emplace_back("comment " + std::to_string(i), std::string(1 << 16, 'x'));
  std::vector<std::pair<std::string, std::string>> manyThenOurs = many;
  manyThenOurs.emplace_back("boxshape-render settings", settings);
  manyThenOurs.emplace_back("boxshape-render input", SierpinskiFile);
  const std::string ours = PngWithText({{"boxshape-render settings", settings}, {"boxshape-render input", SierpinskiFile}});
  struct Case {
    std::string Name, Bytes;
    int Status;
    std::string Message;
  };
  // An input of 2 MiB unpacks to more than the reader allows. Each declared length is 0x7FFFFFF0,
  // close to 2 GiB, and is refused from the header alone.
  const Case cases[] = {
      {"ours.png", ours, 0, ""},
      {"foreign.png", PngWithText({{"comment", std::string(100, 'y')}, {"boxshape-render settings", settings},
                                   {"boxshape-render input", SierpinskiFile}}), 0, ""},
      {"big.png", PngWithText({{"boxshape-render settings", settings}, {"boxshape-render input", std::string(2 << 20, ' ')}}), 1,
       "boxshape-render: big.png: cannot be read (libpng: zTXt: truncated)\n"},
      {"many.png", PngWithText(manyThenOurs), 1, "boxshape-render: many.png: cannot be read (libpng: zTXt: no space in chunk cache)\n"},
      {"declared.png", WithChunkHeader(ours, "zTXt", 0x7FFFFFF0u), 1,
       "boxshape-render: declared.png: cannot be read (libpng: zTXt: chunk data is too large)\n"},
      {"unknown.png", WithChunkHeader(ours, "quAK", 0x7FFFFFF0u), 1,
       "boxshape-render: unknown.png: cannot be read (libpng: quAK: chunk data is too large)\n"},
  };
  for (const Case& c : cases) {
    Folder folder;
    folder.Put(c.Name, c.Bytes);
    Outcome outcome = Render(folder, "--from-png " + c.Name + " -o out.png");
    EXPECT_EQ(outcome.Status, c.Status) << c.Name;
    // A refusal is exactly one line on standard error, and a success prints nothing there.
    EXPECT_EQ(std::count(outcome.Err.begin(), outcome.Err.end(), '\n'), c.Status == 0 ? 0 : 1) << c.Name << ": " << outcome.Err;
    if (!c.Message.empty()) {
      EXPECT_EQ(outcome.Err, c.Message) << c.Name;
    }
    // out.png exists exactly when the run succeeded.
    EXPECT_EQ(folder.Has("out.png"), c.Status == 0) << c.Name;
  }
}

// Ctrl-C once the program has taken it over: during the editor's plot, during the window-fitting
// pass over a set of many maps, and while a construction fills its quads. Each stops at once with 130 and leaves nothing.
TEST(RenderProgram, CtrlCStopsEveryStage) {
  std::string many = "many {\n";
  // 300000 maps, each shrinking to a thousandth, with offsets built as "0." followed by i mod 997
  // and i mod 991. Fitting a window over this many maps takes long enough to interrupt.
  for (int i = 0; i < 300000; ++i) many += "0.001 0 0 0.001 0." + std::to_string(i % 997) + " 0." + std::to_string(i % 991) + " 1\n";
  // Three runs that each spend long in one stage: the editor's plot with 10^12 points, window
  // fitting for the many-map set, and filling a construction. In the construction, 16 identity
  // maps at depth 5 give 16^5 = 1048576 quads.
  const std::vector<std::vector<std::string>> cases = {
      {"s.box", "--like-editor", "--points", "1000000000000", "-o", "out.png"},
      {"many.ifs", "--size", "10x10", "--points", "1", "-o", "out.png"},
      // A million quads, each covering the whole picture: hours of filling.
      {"stack.ifs", "--mode", "construction", "--depth", "5", "--fill", "--size", "2000x2000", "-o", "out.png"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    Folder folder;
    folder.Put("s.box", SierpinskiFile);
    folder.Put("many.ifs", many + "}\n");
    folder.Put("stack.ifs", "stack {\n" + Repeat("1 0 0 1 0 0 1\n", 16) + "}\n");
    pid_t child = fork();
    if (child == 0) {
      if (chdir(folder.Path.c_str()) != 0) _exit(99);
      std::freopen("/dev/null", "w", stderr);
      // execv needs a null-ended array of non-const char pointers. The strings in arguments
      // outlive the call because exec replaces the process.
      std::vector<char*> argv{const_cast<char*>(BOXSHAPE_RENDER)};
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(BOXSHAPE_RENDER, argv.data());
      _exit(98);
    }
    // Wait until the program catches Ctrl-C itself (bit 2 of the caught signals' mask), or has ended.
    bool catching = false;
    int status = 0;
    // The loop ends either when the program's SigCgt mask shows SIGINT caught, or when waitpid
    // reports that the child has already ended.
    while (!catching && waitpid(child, &status, WNOHANG) == 0) {
      std::ifstream caught("/proc/" + std::to_string(child) + "/status");
      std::string line;
      while (std::getline(caught, line)) {
        // SigCgt in /proc/PID/status is a hex mask in which signal n is bit n - 1. For SIGINT that
        // is bit 1, value 2.
        if (line.rfind("SigCgt:", 0) == 0) catching = (std::stoull(line.substr(7), nullptr, 16) & (1u << (SIGINT - 1))) != 0;
      }
      if (!catching) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child that ended before catching SIGINT could not be tested, so that case stops here with
    // a message.
    ASSERT_TRUE(catching) << arguments[0] << " ended before Ctrl-C";
    kill(child, SIGINT);
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << arguments[0];
    EXPECT_EQ(WEXITSTATUS(status), 130) << arguments[0];
    // Only the three inputs remain, in name order: no output and no temporary file.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"many.ifs", "s.box", "stack.ifs"})) << arguments[0];
  }
}

// Input without bounds ends in one line, not in an abort after minutes.
TEST(RenderProgram, InputIsReadUpTo64MiB) {
  Folder folder;
  // "-" reads standard input, here an endless stream of zero bytes that must be cut off at 64 MiB.
  Outcome piped = Render(folder, "- -o out.png < /dev/zero");
  EXPECT_EQ(piped.Status, 1);
  EXPECT_EQ(piped.Err, "boxshape-render: standard input: larger than 64 MiB, the most an input may be\n");
  Outcome device = Render(folder, "/dev/zero -o out.png");
  EXPECT_EQ(device.Status, 1);
  EXPECT_EQ(device.Err, "boxshape-render: /dev/zero: larger than 64 MiB, the most an input may be\n");
  // Nothing at all is left, since Render already removed its capture files.
  EXPECT_TRUE(folder.Names().empty());
}

// Numbers that the option parser or the reader would take but that mean nothing.
TEST(RenderProgram, NumbersThatMeanNothingAreRefused) {
  struct Case {
    std::string Arguments;
    int Status;
    std::string Message;
  };
  // 4294967297 is 2^32 + 1, and 18446744073709551616 is 2^64. The point limit is 10^15, so
  // 1000000000000001 is one over it. Each must be refused as a usage error rather than taken as
  // some other number.
  const Case cases[] = {
      {"s.box --size 4294967297x1", 2, "boxshape-render: --size 4294967297x1: give WxH with each side from 1 to 16384\n"},
      {"s.box --size 10x-5", 2, "boxshape-render: --size 10x-5: give WxH with each side from 1 to 16384\n"},
      {"s.box --gamma nan", 2, "boxshape-render: --gamma must be from 0.05 to 20\n"},
      {"s.box --seed -1", 2, "boxshape-render: --seed -1: give a whole number from 0 to 2^64 - 1\n"},
      {"s.box --seed 18446744073709551616", 2, "boxshape-render: --seed 18446744073709551616: give a whole number from 0 to 2^64 - 1\n"},
      {"s.box --points 99999999999999999999", 2, "boxshape-render: --points must be from 1 to 10^15\n"},
      {"s.box --points 1000000000000001", 2, "boxshape-render: --points must be from 1 to 10^15\n"},
      {"s.box --like-editor --points 99999999999999999999", 2, "boxshape-render: --points must be from 1 to 10^15\n"},
      {"huge.ifs", 1, "boxshape-render: huge.ifs:1:1: the probabilities of set \"h\" add up to more than 1e308\n"},
      {"slow.ifs", 1, "boxshape-render: the set is not contractive: its orbit runs off to infinity, so no window can be "
                      "fitted; give one with --window\n"},
  };
  for (const Case& c : cases) {
    Folder folder;
    folder.Put("s.box", SierpinskiFile);
    // Two weights of 1e308 sum past the largest double, so the sum cannot be normalised.
    folder.Put("huge.ifs", "h { 0.5 0 0 0.5 0 0 1e308 0.5 0 0 0.5 0.5 0 1e308 }");
    // A single map that stretches by a factor of 1.00005 never settles, so no window can be
    // fitted.
    folder.Put("slow.ifs", "g { 1.00005 0 0 1.00005 0.1 0.1 1 }");
    Outcome outcome = Render(folder, c.Arguments + " -o out.png");
    EXPECT_EQ(outcome.Status, c.Status) << c.Arguments;
    EXPECT_EQ(outcome.Err, c.Message) << c.Arguments;
    EXPECT_FALSE(folder.Has("out.png")) << c.Arguments;
  }
  // The largest seed is a seed; a map that stretches a little beside one that shrinks has an attractor.
  Folder folder;
  folder.Put("s.box", SierpinskiFile);
  // The same slight stretch beside a map that halves gives a set with an attractor, so it draws.
  folder.Put("mixed.ifs", "m { 1.00005 0 0 1.00005 0.1 0.1 1 0.5 0 0 0.5 0 0 1 }");
  EXPECT_EQ(Render(folder, "s.box --seed 18446744073709551615 --size 8x8 -o a.png").Status, 0);
  EXPECT_EQ(Render(folder, "mixed.ifs --size 8x8 -o b.png").Status, 0);
}

// Not-a-number and infinity in every option of a real number, given or stored in a picture: a usage error
// naming the option, never a blank picture.
TEST(RenderProgram, EveryRealOptionRefusesNanAndInfinity) {
  struct Case {
    std::string Option, Value;
  };
  std::vector<Case> cases;
  // Four real options times four spellings of NaN and infinity gives sixteen cases.
  for (const char* option : {"--gamma", "--brightness", "--vibrancy", "--density"}) {
    for (const char* value : {"nan", "-nan", "inf", "-inf"}) cases.push_back({option, value});
  }
  for (const Case& c : cases) {
    Folder folder;
    folder.Put("s.box", SierpinskiFile);
    folder.Put("stored.png", PngWithText({{"boxshape-render settings", "--size 8x8\n" + c.Option + " " + c.Value + "\n"},
                                          {"boxshape-render input", SierpinskiFile}}));
    // Given on the command line as --option=value, and stored as "--option value" in the picture's
    // settings. Both paths must refuse with the option's name first.
    const std::string given = "s.box --size 8x8 " + c.Option + "=" + c.Value + " -o out.png";
    // The second run takes the same bad value from the picture's stored settings.
    for (const std::string& arguments : {given, std::string("--from-png stored.png -o out.png")}) {
      Outcome outcome = Render(folder, arguments);
      EXPECT_EQ(outcome.Status, 2) << arguments << ": " << outcome.Err;
      EXPECT_EQ(outcome.Err.rfind("boxshape-render: " + c.Option, 0), 0u) << arguments << ": " << outcome.Err;
      EXPECT_FALSE(folder.Has("out.png")) << arguments;
    }
  }
  Folder folder;
  folder.Put("s.box", SierpinskiFile);
  // Any coordinate of --window that is not finite is a usage error.
  EXPECT_EQ(Render(folder, "s.box --window nan,0,1,1 -o out.png").Status, 2);
  EXPECT_EQ(Render(folder, "s.box --window 0,0,inf,1 -o out.png").Status, 2);
}

// Limits of the machine end in one line and leave no file: more count cells than the kernels address,
// threads the system will not start, buffers beyond the address space.
TEST(RenderProgram, LimitsOfTheMachineAreOneLine) {
  struct Case {
    std::string Prefix, Arguments;
    int Status;
    std::string Message;
  };
  // 16384 x 4 = 65536 cells a side, and 65536^2 = 2^32 = 4294967296, which is more than
  // 4294967294.
  const std::string cells = "at most 4294967294 cells: use a smaller --size or --supersample\n";
  // The prefixes limit the stack and the virtual memory in KiB. Starting 256 threads then fails on
  // the first limits, and the count buffers fail under the tighter one.
  const Case cases[] = {
      {"", "--size 16384x16384 --supersample 4 --threads 1", 2,
       "boxshape-render: --size 16384x16384 --supersample 4 counts 65536 x 65536 cells; " + cells},
      {"", "--mode maps --size 16384x16384 --supersample 4 --threads 1", 2,
       "boxshape-render: --size 16384x16384 --supersample 4 counts 65536 x 65536 cells; " + cells},
      {"ulimit -s 8192; ulimit -v 1000000;", "--size 100x100 --threads 256", 1, "boxshape-render: cannot start the threads\n"},
      {"ulimit -s 8192; ulimit -v 1000000;", "--mode blend --size 100x100 --threads 256 --density 1000", 1,
       "boxshape-render: cannot start the threads\n"},
      {"ulimit -v 300000;", "--size 100x100 --threads 256", 1,
       "boxshape-render: not enough memory for the count buffers; use a smaller --size, --supersample or fewer --threads\n"},
  };
  for (const Case& c : cases) {
    // Cases whose ulimit prefix AddressSpaceLimitsWork does not accept here are passed over.
    if (!AddressSpaceLimitsWork(c.Prefix)) continue;
    Folder folder;
    folder.Put("s.box", SierpinskiFile);
    Outcome outcome = Render(folder, "s.box " + c.Arguments + " -o out.png", c.Prefix);
    EXPECT_EQ(outcome.Status, c.Status) << c.Arguments;
    EXPECT_EQ(outcome.Err, c.Message) << c.Arguments;
    // Each failure leaves only the input.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"s.box"}) << c.Arguments;
  }
}

TEST(RenderProgram, PictureOptionErrors) {
  struct Case {
    std::string Arguments;
    int Status;
    std::string Message;
  };
  // The palette file cases cover a file that cannot be opened, an input file, bytes that are not
  // hex, a directory, and a PNG cut short. 21^5 = 4084101 quads is over the 1048576 allowed. Depth
  // 3 with --steps makes 4 panels (depths 0 to 3), which a 3-pixel width cannot hold.
  const Case cases[] = {
      {"s.box --mode dots --background 000000 -o out.png", 2,
       "boxshape-render: --background and --transparent shade the other modes; dots mode is 1-bit\n"},
      {"s.box --background 12345 -o out.png", 2, "boxshape-render: --background 12345: give one colour RRGGBB\n"},
      {"s.box --colours red -o out.png", 2, "boxshape-render: --colours: \"red\" is not a colour RRGGBB of six hex digits\n"},
      {"s.box --palette-file none.txt -o out.png", 1, "boxshape-render: --palette-file none.txt: cannot be opened\n"},
      {"s.box --palette-file s.box -o out.png", 1, "boxshape-render: --palette-file s.box: \"3\" is not a colour RRGGBB of six hex digits\n"},
      {"s.box --palette-file binary.txt -o out.png", 1, "boxshape-render: --palette-file binary.txt: holds characters that are not hex colours\n"},
      {"s.box --palette-file . -o out.png", 1, "boxshape-render: --palette-file .: is a directory\n"},
      {"s.box --palette-file cut.png -o out.png", 1, "boxshape-render: --palette-file cut.png: is a damaged PNG file: Read Error\n"},
      {"s.box --palette fire --colours ff0000 -o out.png", 2, ""},
      {"s.box --depth 2 -o out.png", 2, "boxshape-render: --depth, --fill and --steps draw the construction: give --mode construction\n"},
      {"s.box --mode construction --depth 9 -o out.png", 2, "boxshape-render: --depth 9: give 0 to 8\n"},
      {"big.ifs --mode construction --depth 5 -o out.png", 2,
       "boxshape-render: --depth 5: 21 maps make 21^5 quads, more than the 1048576 drawn at most; give --depth 4 or less\n"},
      {"s.box --mode construction --depth 3 --steps --size 3x3 -o out.png", 2,
       "boxshape-render: --steps: the picture is narrower than its 4 panels\n"},
      {"s.box --gamma 0 -o out.png", 2, ""},
      {"s.box --vibrancy 2 -o out.png", 2, ""},
  };
  std::string big = "big {\n";
  for (int i = 0; i < 21; ++i) big += "0.1 0 0 0.1 " + std::to_string(i * 0.04) + " 0 1\n";
  for (const Case& c : cases) {
    Folder folder;
    folder.Put("s.box", SierpinskiFile);
    folder.Put("big.ifs", big + "}\n");
    // The length argument keeps the embedded zero bytes, so the file is 10 bytes long.
    folder.Put("binary.txt", std::string("ff0000 \0\x01\xff", 10));
    // The PNG signature and an IHDR length and type, but no IHDR data, so reading it fails.
    folder.Put("cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
    const std::vector<std::string> before = folder.Names();
    Outcome outcome = Render(folder, c.Arguments);
    EXPECT_EQ(outcome.Status, c.Status) << c.Arguments;
    if (!c.Message.empty()) {
      EXPECT_EQ(outcome.Err, c.Message) << c.Arguments;
    }
    EXPECT_EQ(folder.Names(), before) << c.Arguments;
  }
}

TEST(RenderProgram, EndedBySignalLeavesNoFile) {
  for (int signal : {SIGTERM, SIGHUP}) {
    Folder folder;
    folder.Put("s.box", SierpinskiFile);
    pid_t child = StartLongRender(folder);
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    // SIGTERM and SIGHUP must still end the program by that signal, as WIFSIGNALED shows, and the
    // temporary file must be gone.
    ASSERT_TRUE(WIFSIGNALED(status)) << signal;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"s.box"}) << signal;
  }
}

TEST(RenderProgram, AFileSizeLimitIsOneLineAndLeavesEveryFileAsItWas) {
  Folder folder;
  folder.Put("s.box", SierpinskiFile);
  folder.Put("old.png", "old");
  const std::vector<std::string> before = folder.Names();
  for (const char* output : {"new.png", "old.png"}) {
    // The picture takes more than 512 bytes.
    Outcome outcome = Render(folder, std::string("s.box --size 200x150 -o ") + output, "ulimit -f 1;");
    EXPECT_EQ(outcome.Status, 1) << output;
    EXPECT_EQ(outcome.Err, "boxshape-render: " + std::string(output) + ": cannot be written: File too large\n");
    EXPECT_EQ(folder.Names(), before) << output;
  }
  // The file that was to be replaced keeps its old content.
  EXPECT_EQ(folder.Get("old.png"), "old");
}

// Output under the editor's save rules: links followed, only a plain file replaced, hard links kept.
TEST(RenderProgram, OutputReplacesOnlyAPlainFileAndKeepsLinks) {
  Folder folder;
  folder.Put("s.box", SierpinskiFile);
  folder.Put("target.png", "old");
  folder.Put("linked.png", "old");
  const std::string at = folder.Path + "/";
  // A FIFO, a symbolic link to /dev/null, a symbolic link to a plain file, and a hard link to a
  // plain file.
  ASSERT_EQ(mkfifo((at + "fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/null", (at + "device").c_str()), 0);
  ASSERT_EQ(symlink("target.png", (at + "link").c_str()), 0);
  ASSERT_EQ(link((at + "linked.png").c_str(), (at + "other.png").c_str()), 0);
  for (const char* arguments : {"s.box --size 8x8 -o fifo", "s.box --convert -o fifo", "s.box --size 8x8 -o device"}) {
    Outcome outcome = Render(folder, arguments);
    EXPECT_EQ(outcome.Status, 1) << arguments;
    // The output name is the last word of the arguments.
    const std::string name = std::string(arguments).substr(std::string(arguments).rfind(' ') + 1);
    EXPECT_EQ(outcome.Err, "boxshape-render: " + name + ": cannot be written: not a plain file, which is never replaced\n");
  }
  struct stat status;
  EXPECT_TRUE(lstat((at + "fifo").c_str(), &status) == 0 && S_ISFIFO(status.st_mode));
  EXPECT_TRUE(lstat((at + "device").c_str(), &status) == 0 && S_ISLNK(status.st_mode));

  // Writing through a symbolic link replaces its target and leaves the link itself in place.
  ASSERT_EQ(Render(folder, "s.box --size 8x8 -o link").Status, 0);
  EXPECT_TRUE(lstat((at + "link").c_str(), &status) == 0 && S_ISLNK(status.st_mode));
  EXPECT_EQ(ReadPicture(at + "target.png").Width, 8);
  ASSERT_EQ(Render(folder, "s.box --size 8x8 -o linked.png").Status, 0);
  EXPECT_EQ(ReadPicture(at + "other.png").Width, 8);
  // Both names still share one file with link count 2, and the new picture shows through the other
  // name.
  EXPECT_TRUE(lstat((at + "other.png").c_str(), &status) == 0 && status.st_nlink == 2);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"device", "fifo", "link", "linked.png", "other.png", "s.box",
                                                      "target.png"}));
}

TEST(RenderProgram, OutputThatIsTheInputIsRefused) {
  Folder folder;
  folder.Put("s.box", SierpinskiFile);
  ASSERT_EQ(Render(folder, "s.box --size 8x8 -o p.png").Status, 0);
  const std::string picture = folder.Get("p.png");
  ASSERT_EQ(link((folder.Path + "/s.box").c_str(), (folder.Path + "/same.box").c_str()), 0);
  ASSERT_EQ(symlink("s.box", (folder.Path + "/link.box").c_str()), 0);
  const std::vector<std::string> before = folder.Names();
  // Each case reaches the input by another path: the same name, a hard link, a symbolic link,
  // "./", and --from-png writing over its own source picture.
  const std::pair<const char*, const char*> cases[] = {
      {"s.box --size 8x8 -o s.box", "s.box"},     {"s.box --size 8x8 -o same.box", "same.box"},
      {"s.box --size 8x8 -o link.box", "link.box"}, {"s.box --convert -o ./s.box", "./s.box"},
      {"--from-png p.png -o p.png", "p.png"},
  };
  for (const auto& [arguments, output] : cases) {
    Outcome outcome = Render(folder, arguments);
    EXPECT_EQ(outcome.Status, 2) << arguments;
    EXPECT_EQ(outcome.Err, "boxshape-render: " + std::string(output) + ": is the input file; give another -o\n");
    EXPECT_EQ(folder.Names(), before) << arguments;
  }
  // Neither input changed.
  EXPECT_EQ(folder.Get("s.box"), SierpinskiFile);
  EXPECT_EQ(folder.Get("p.png"), picture);
}

TEST(RenderProgram, ReplacedOutputKeepsOwnerGroupModeAndExtendedAttributes) {
  // Only root can give a file away; another user's output keeps the rest.
  const bool root = geteuid() == 0;
  Folder folder;
  folder.Put("s.box", SierpinskiFile);
  for (const char* output : {"kept.png", "kept.ifs"}) {
    const std::string path = folder.Path + "/" + output;
    folder.Put(output, "old");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    if (root) {
      // The owner and group are set only when running as root, because only root may give a file
      // away.
      ASSERT_EQ(chown(path.c_str(), 1234, 5678), 0);
    }
    // Extended attributes are tested only on a filesystem that takes user attributes.
    const bool attributes = TakesUserAttributes(folder.Path);
    if (attributes) {
      ASSERT_EQ(setxattr(path.c_str(), "user.note", "kept", 4, 0), 0);
    }
    const std::string command = std::string(output) == "kept.png" ? "s.box --size 8x8 -o " : "s.box --convert -o ";
    ASSERT_EQ(Render(folder, command + output).Status, 0) << output;
    EXPECT_NE(folder.Get(output), "old");
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // The permission bits 0640 set above survive the replacement, for the picture and for the
    // converted file alike.
    EXPECT_EQ(status.st_mode & 07777, 0640u) << output;
    if (root) {
      EXPECT_EQ(status.st_uid, 1234u) << output;
      EXPECT_EQ(status.st_gid, 5678u) << output;
    }
    if (!attributes) continue;
    char note[16] = {};
    // getxattr returns the value's length, 4 for "kept". The zeroed buffer ends the string for
    // EXPECT_STREQ.
    EXPECT_EQ(getxattr(path.c_str(), "user.note", note, sizeof note), 4) << output;
    EXPECT_STREQ(note, "kept") << output;
  }
}

// A picture of an input too large to carry says so when it is made, and again when it is read.
TEST(RenderProgram, PictureOfALargeInputSaysItCannotBeMadeAgain) {
  Folder folder;
  // A 3 MiB comment line makes the input larger than the 1 MiB a picture stores, while TwoSets
  // after it still draws.
  folder.Put("large.ifs", "; " + std::string(3 << 20, 'c') + "\n" + TwoSets);
  Outcome made = Render(folder, "large.ifs --size 8x8 -o large.png");
  EXPECT_EQ(made.Status, 0);
  // The picture is still written and carries its settings. The warning says the input is not
  // carried with it.
  EXPECT_EQ(made.Err, "boxshape-render: warning: the input is larger than 1 MiB: the picture carries its settings but not "
                      "its input, so --from-png cannot render it again\n");
  Outcome again = Render(folder, "--from-png large.png -o again.png");
  EXPECT_EQ(again.Status, 1);
  EXPECT_EQ(again.Err, "boxshape-render: large.png: carries the settings of boxshape-render but not its input (an input "
                       "larger than 1 MiB is not stored)\n");
  EXPECT_FALSE(folder.Has("again.png"));
}

// What a hostile file or picture holds reaches the terminal escaped, cut short, and on one line.
TEST(RenderProgram, ErrorLinesShowWordsSafely) {
  Folder folder;
  // The fifth number holds control characters. The error line must show them escaped, and the word
  // shown ends at the semicolon.
  folder.Put("escape.ifs", "s { 1 0 0 1 \x1b[2J\x1b]0;title\x07 0 1 }");
  // A word of over a million digits followed by "q": the message shows only its first 40
  // characters and "...".
  folder.Put("long.ifs", "s { 1 0 0 1 " + std::string(1 << 20, '7') + "q 0 1 }");
  folder.Put("crc.png", [] {
    std::string png = PngWithText({{"boxshape-render settings", SierpinskiSettings}, {"boxshape-render input", SierpinskiFile}});
    // Flipping one bit breaks the CRC of the first text chunk, so the picture reads as carrying no
    // settings.
    png[45] ^= 1;  // a byte of the first text chunk: its check sum no longer holds
    return png;
  }());
  struct Case {
    std::string Arguments, Message;
  };
  const Case cases[] = {
      {"escape.ifs", "boxshape-render: escape.ifs:1:13: \"\\x1B[2J\\x1B]0\" is not a number\n"},
      {"long.ifs", "boxshape-render: long.ifs:1:13: \"" + std::string(40, '7') + "...\" is not a number\n"},
      {"--mode \"$(printf '\\033[2J')\" escape.ifs", "boxshape-render: --mode: \\x1B[2J not in {dots,density,maps,blend,construction} (see --help)\n"},
      {"--from-png crc.png", "boxshape-render: crc.png: carries no settings of boxshape-render (libpng: zTXt: CRC error)\n"},
  };
  for (const Case& c : cases) {
    Outcome outcome = Render(folder, c.Arguments + " -o out.png");
    // The bad --mode is a usage error with status 2; the other cases fail while running, with
    // status 1.
    EXPECT_EQ(outcome.Status, c.Arguments.rfind("--mode", 0) == 0 ? 2 : 1) << c.Arguments;
    EXPECT_EQ(outcome.Err, c.Message) << c.Arguments;
  }
}

// ---- The examples ----

TEST(Examples, EachLoadsInTheEditorWithNoMessageAndItsBoxesInTheNormalWindow) {
  // Every .box file among the examples is checked, and at least 11 must be found.
  int count = 0;
  for (const auto& entry : fs::directory_iterator(BOXSHAPE_EXAMPLES)) {
    if (entry.path().extension() != ".box") continue;
    ++count;
    const std::string name = entry.path().filename();
    const std::string file = ReadAll(entry.path());
    MapSystem system = ReadMapSystem(file, name, "");
    ReplayResult run = RunReplay("g" + name + "<Enter>", {{name, file}});
    std::string boxes = std::to_string(system.Maps.size());
    // The editor's second row starts with "Box" and the count right-aligned in two places. For 4
    // boxes this is "Box  4".
    EXPECT_EQ(run.Row2.substr(0, 6), "Box " + std::string(boxes.size() < 2 ? " " : "") + boxes) << name << ": " << run.Row2;
    static ParamFileContents loaded;
    ASSERT_EQ(ReadParamText(file, loaded), "") << name;
    // Boxes and corners are indexed from 1. Every corner must lie in the editor's normal window, x
    // from 0 to 1.333333 and y from 0 to 1.
    for (int box = 1; box <= loaded.BoxCount; ++box) {
      for (int corner = 1; corner <= 4; ++corner) {
        EXPECT_GE(loaded.CornerX[box][corner], 0.0f) << name << " box " << box;
        EXPECT_LE(loaded.CornerX[box][corner], 1.333333f) << name << " box " << box;
        EXPECT_GE(loaded.CornerY[box][corner], 0.0f) << name << " box " << box;
        EXPECT_LE(loaded.CornerY[box][corner], 1.0f) << name << " box " << box;
      }
    }
  }
  EXPECT_GE(count, 11);
}

// ---- The editor's picture (F8) ----

const std::string FernKeys = "gfern.box<Enter>";

TEST(EditorPicture, IsTheRenderersPictureAndDrawsAgainFromItself) {
  std::map<std::string, std::string> files = {{"fern.box", ReadAll(ExamplePath("fern.box"))}};
  ReplayResult run = RunReplay(FernKeys + "<F8>fern.png<Enter>", files);
  // With no size in the name, F8 writes 1920 x 1080, and the row names the full path in the
  // replay's folder.
  EXPECT_EQ(Trimmed(run.Row2), "Picture 1920 x 1080 written to " + run.Folder + "/fern.png");
  Folder folder;
  folder.Put("fern.png", run.File("fern.png"));
  Picture picture = ReadPicture(folder.Path + "/fern.png");
  EXPECT_EQ(picture.Width, 1920);
  EXPECT_EQ(picture.Height, 1080);
  EXPECT_FALSE(picture.Colour);
  EXPECT_EQ(picture.BitDepth, 8);
  // The editor's picture carries the same settings as the program's, so --from-png reproduces it
  // byte for byte.
  ASSERT_EQ(Render(folder, "--from-png fern.png -o again.png").Status, 0);
  EXPECT_EQ(folder.Get("again.png"), folder.Get("fern.png"));
}

TEST(EditorPicture, ANameEndingInASizeSetsItAndFailuresAreMessages) {
  std::map<std::string, std::string> files = {{"fern.box", ReadAll(ExamplePath("fern.box"))}};
  // A name ending in @WxH before the extension sets the size, and the extension matches in upper
  // case too.
  ReplayResult sized = RunReplay(FernKeys + "<F8>fern@64x48.png<Enter><F8>upper@40x30.PNG<Enter>", files);
  Folder folder;
  folder.Put("sized.png", sized.File("fern@64x48.png"));
  folder.Put("upper.png", sized.File("upper@40x30.PNG"));
  EXPECT_EQ(ReadPicture(folder.Path + "/sized.png").Width, 64);
  EXPECT_EQ(ReadPicture(folder.Path + "/sized.png").Height, 48);
  EXPECT_EQ(ReadPicture(folder.Path + "/upper.png").Width, 40);
  ASSERT_EQ(Render(folder, "--from-png sized.png -o again.png").Status, 0);
  EXPECT_EQ(folder.Get("again.png"), folder.Get("sized.png"));
  // The same drawing saved with "p" and given to the renderer with its defaults: the same pixels.
  ReplayResult saved = RunReplay(FernKeys + "pmine.box<Enter>", files);
  folder.Put("mine.box", saved.File("mine.box"));
  // The editor's picture is matched with as many threads as the machine reports.
  // hardware_concurrency may report 0, so at least 1 is used.
  const std::string threads = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
  ASSERT_EQ(Render(folder, "mine.box --size 64x48 --threads " + threads + " -o direct.png").Status, 0);
  EXPECT_EQ(ReadPicture(folder.Path + "/direct.png").Pixels, ReadPicture(folder.Path + "/sized.png").Pixels);

  // Each failure leaves a message on the editor's second row, the prompt back on the first row,
  // and no PNG anywhere in the replay's folder.
  const std::pair<std::string, std::string> failures[] = {
      {FernKeys + "<F8><Enter>", "Bad file name or number"},
      {FernKeys + "<F8>nowhere/fern@8x8.png<Enter>", "Path not found"},
      {FernKeys + "<F8>fern.box/fern@8x8.png<Enter>", "Path not found"},
      {FernKeys + "<F8>fern@20000x10.png<Enter>", "Can't draw: each side of the picture must be 1 to 16384."},
      {FernKeys + "<F8>fern@0x10.png<Enter>", "Can't draw: each side of the picture must be 1 to 16384."},
      // The unit square grown: its map stretches, and the orbit runs away.
      {"]<F8>away@8x8.png<Enter>", "Can't draw: the set is not contractive: its orbit runs off to infinity."},
  };
  for (const auto& [keys, message] : failures) {
    ReplayResult run = RunReplay(keys, files);
    EXPECT_EQ(Trimmed(run.Row2), message) << keys;
    EXPECT_EQ(Trimmed(run.Row1), "Enter command:") << keys;
    // The whole replay folder is searched, including subfolders.
    for (const auto& entry : fs::recursive_directory_iterator(run.Folder))
      EXPECT_NE(entry.path().extension(), ".png") << keys << ": " << entry.path();
  }
  // A picture is no change to the drawing: "q" still quits at once.
  EXPECT_EQ(RunReplay(FernKeys + "<F8>fern@8x8.png<Enter>q", files).ExitStatus, 0);
}

TEST(EditorPicture, NeverReplacesAFileThatIsNotAPicture) {
  const std::string fern = ReadAll(ExamplePath("fern.box"));
  std::map<std::string, std::string> files = {{"fern.box", fern}, {"notes.png", "my notes\n"}, {"empty.png", ""}};
  struct Case {
    std::string Before, Name;
  };
  const Case cases[] = {
      {FernKeys, "fern.box"},                    // the file the drawing came from
      {FernKeys + "pmine.box<Enter>", "mine.box"},  // the file it was saved to
      {FernKeys, "notes.png"},
  };
  for (const Case& c : cases) {
    // What the file holds before F8 is attempted. The refused F8 must leave exactly this.
    const std::string kept = RunReplay(c.Before, files).File(c.Name);
    ReplayResult run = RunReplay(c.Before + "<F8>" + c.Name + "<Enter>", files);
    EXPECT_EQ(Trimmed(run.Row2), "Can't draw over " + c.Name + ": it is not a PNG picture.") << c.Name;
    EXPECT_EQ(run.File(c.Name), kept) << c.Name;
    // The refused picture leaves the drawing as saved, so "q" quits at once with status 0.
    EXPECT_EQ(RunReplay(c.Before + "<F8>" + c.Name + "<Enter>q", files).ExitStatus, 0) << c.Name << ": the drawing is still saved";
  }
  // An empty file holds nothing to lose; a picture may replace a picture.
  ReplayResult again = RunReplay(FernKeys + "<F8>empty@8x8.png<Enter><F8>empty@8x8.png<Enter>",
                                 {{"fern.box", fern}, {"empty@8x8.png", ""}});
  // The first F8 replaces the empty file and the second replaces the picture just written, so the
  // row reports the last one written.
  EXPECT_EQ(again.Row2.rfind("Picture 8 x 8 written to ", 0), 0u) << again.Row2;
}

TEST(EditorPicture, AKeyStopsALongDrawingAndLeavesNoFile) {
  std::map<std::string, std::string> files = {{"fern.box", ReadAll(ExamplePath("fern.box"))}};
  // Far too large to be drawn within the script's wait: the key after it stops the drawing.
  ReplayResult run = RunReplay(FernKeys + "<F8>big@8000x8000.png<Enter><wait 1><Esc>", files);
  // The Esc after the wait stops the drawing, and the row says that no file was written.
  EXPECT_EQ(Trimmed(run.Row2), "Drawing stopped: no picture written.");
  // No file named after the picture and no temporary save file may remain.
  for (const auto& entry : fs::directory_iterator(run.Folder)) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find("big"), std::string::npos) << name;
    EXPECT_EQ(name.find(".boxshape-save-"), std::string::npos) << name;
  }
}

}  // namespace
