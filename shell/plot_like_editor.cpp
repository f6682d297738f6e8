// boxshape-render's --like-editor: the editor started on the maps, and its plot.
#include "shell/plot_like_editor.h"

#include <algorithm>

#include "boxes/box_table.h"
#include "files/param_file.h"
#include "ifs/param_table.h"
#include "maps/param_text.h"
#include "screen/screen.h"
#include "shell/editor_state.h"

const int EditorScreenWidth = ScreenPixelWidth, EditorScreenHeight = ScreenPixelHeight;

std::vector<std::uint8_t> PlotLikeEditor(const MapTable& maps, bool wide, long long points) {
  StartUp();
  // StartUp leaves the normal, unzoomed window in force, so this single toggle is the one
  // ToggleZoom makes from there.
  if (wide) ToggleZoom();
  static ParamFileContents contents;
  contents.BoxCount = maps.Count;
  for (int box = 1; box <= maps.Count; ++box) {
    std::copy(maps.P[box], maps.P[box] + 8, contents.Params[box]);
    // A box that cannot be built returns empty before SetBoxesFromMaps, so the table keeps the
    // single box StartUp inserted.
    if (!BuildCorners(contents.Params[box], contents.CornerX[box], contents.CornerY[box])) return {};
  }
  SetBoxesFromMaps(contents);
  PlotAttractorPoints(points);
  // The whole emulated screen is returned, text rows included, not only the drawing area.
  return {std::begin(Screen.Pixels), std::end(Screen.Pixels)};
}
