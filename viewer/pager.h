// The help viewer's paging: one text file as 80 x 25 character cells, shared by boxshape-list and the web page.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "screen/screen.h"

// The text screen's grid.
constexpr int PagerColumns = ScreenColumns;
constexpr int PagerRows = ScreenRows;
constexpr int PagerPixelWidth = PagerColumns * 8;
constexpr int PagerPixelHeight = PagerRows * 8;

struct Pager {
  std::string Name;                // shown on the status line
  std::vector<std::string> Lines;  // tabs expanded, at most PagerColumns characters each
  bool Failed = false;             // Lines hold a message instead of the file
  int Top = 0;                     // index of the first line shown
  unsigned char Cells[PagerRows][PagerColumns];  // the body rows, then the status line
};

enum class PagerAction { None, Close, LineUp, LineDown, PageUp, PageDown, First, Last };

// Called once by a viewer as it starts: the file's lines (or why it cannot be read) on the first page.
void OpenPager(Pager& pager, const std::string& path);
// Called for each key or wheel step: scrolls by lines (negative up), keeping the last page full.
void ScrollPager(Pager& pager, int lines);
// Called for each key: applies the action; true when the viewer is to close.
bool ApplyPagerAction(Pager& pager, PagerAction action);
// Draws the cells in the text screen's grey, the status row in reverse, into 640 x 200 pixels.
void DrawPagerCells(const Pager& pager, std::uint32_t* pixels, int pitchPixels);
