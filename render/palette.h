// The colours of the maps, blend and construction modes: built-in palettes, palette files, gradients.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// More colours than any palette needs; it bounds the settings text a picture carries.
constexpr std::size_t MostPaletteColours = 4096;

// A colour with channels from 0 to 1.
struct Rgb {
  double R, G, B;
};

// The names --palette takes, the first the default.
const std::vector<std::string>& PaletteNames();
// The colours of a built-in palette; the first palette for an unknown name.
std::vector<Rgb> BuiltInPalette(const std::string& name);

// Colours written as hex triples "RRGGBB" (a leading "#" allowed) separated by blanks, commas or line
// ends; "" or what is wrong. The form --colours takes and a text palette file holds.
std::string ParseColourList(const std::string& text, std::vector<Rgb>& colours);
// The list form of colours, comma-separated, for the settings a picture carries.
std::string ColourListText(const std::vector<Rgb>& colours);
// A palette file: a PNG strip (its top row, left to right) or a text list of hex colours; "" or what is
// wrong with it.
std::string ReadPaletteFile(const std::string& path, std::vector<Rgb>& colours);

// The gradient through the colours, evenly spaced from position 0 to 1, linear between neighbours.
Rgb GradientAt(const std::vector<Rgb>& colours, double position);
