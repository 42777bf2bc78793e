/*
 * Draws response, harmonic and distortion-against-level charts with cairo and writes them as PNG
 * or SVG. A layout is worked out from the data first; it maps hertz, decibels, degrees or input
 * levels to pixels, and grid, curves and marks all go through it, so they agree. Painting runs
 * from back to front: frame, grid, curves, then legends and caption. The functions that write a
 * file choose the picture's size and pass a drawing callback to WriteSurface, which owns the
 * surface and turns cairo's status into an error text.
 */
#include "host/ResponsePlot.h"

#include "editor/EditorSkin.h"

#include <algorithm>
#include <cairo-svg.h>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>

namespace {

// Room around the plot area for the labels, in pixels of a kWidth by kHeight picture.
constexpr double kMarginLeft = 64, kMarginRight = 64, kMarginTop = 44, kMarginBottom = 46;
constexpr double kLabelSize = 14, kTitleSize = 18, kSettingsSize = 14;
constexpr double kMagnitudeWidth = 2.75, kPhaseWidth = 1.25;
constexpr double kPhaseAlpha = 0.7;

struct Rgb {
  double r, g, b;
};

constexpr Rgb kCompareColor{47.0 / 255.0, 190.0 / 255.0, 205.0 / 255.0};
constexpr Rgb kGridColor{1.0, 1.0, 1.0};

// Curve 0 is the main one and takes the skin's accent; later curves share a single colour. Labels,
// phases and magnitudes ask here, so a curve keeps its colour throughout the picture.
Rgb CurveColor(const EditorSkin& skin, std::size_t curve) {
  if (curve == 0) return {skin.accentColor.r, skin.accentColor.g, skin.accentColor.b};
  return kCompareColor;
}

void SetColor(cairo_t* cr, Rgb color, double alpha = 1.0) {
  cairo_set_source_rgba(cr, color.r, color.g, color.b, alpha);
}

// Advances and sizes scale exactly with these options, so the labels sit where measured.
void UseFont(cairo_t* cr, cairo_font_face_t* face, double size) {
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, size);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  // The context keeps its own copy of the options, so they can be destroyed straight away.
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

// `align` 0 puts x at the text's left, 0.5 at its centre, 1 at its right; y is the baseline.
void Text(cairo_t* cr, const std::string& text, double x, double y, double align) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  // Alignment uses the advance, not the width of the ink, so it matches the widths that callers
  // measure for boxes and gaps. The font must already be set, because the extents depend on it.
  cairo_move_to(cr, x - align * extents.x_advance, y);
  cairo_show_text(cr, text.c_str());
}

std::string FrequencyLabel(double hz) {
  char text[32];
  if (hz >= 1000.0)
    std::snprintf(text, sizeof text, "%gk", hz / 1000.0);
  else
    std::snprintf(text, sizeof text, "%g", hz);
  return text;
}

std::string DbLabel(double db) {
  char text[32];
  // Minus zero compares equal to 0.0 and is replaced by plain zero, which %g would otherwise print
  // as "-0". It can arise when a grid start is rounded up from a small negative value.
  std::snprintf(text, sizeof text, db > 0 ? "+%g" : "%g", db == 0.0 ? 0.0 : db);
  return text;
}

// The grid frequencies 1, 2 and 5 times each power of ten inside the axis.
std::vector<double> GridFrequencies(const ResponsePlot::Layout& layout) {
  std::vector<double> lines;
  // An axis from 10 to 24000 Hz gets 10, 20, 50, 100 and so on up to 20000. The small tolerance
  // keeps a line that falls exactly on either end of the axis. The result rises, which the label
  // spacing in DrawFrequencyGrid relies on.
  for (double decade = 1.0; decade <= layout.highHz; decade *= 10.0)
    for (const double m : {1.0, 2.0, 5.0}) {
      const double hz = m * decade;
      if (hz >= layout.lowHz * (1 - 1e-9) && hz <= layout.highHz * (1 + 1e-9)) lines.push_back(hz);
    }
  return lines;
}

bool IsDecade(double hz) {
  // The logarithm of a power of ten may miss the whole number by a rounding error, hence the
  // tolerance. 1000 gives 3 and passes; 200 gives about 2.3 and does not.
  const double exponent = std::log10(hz);
  return std::fabs(exponent - std::round(exponent)) < 1e-9;
}

// The vertical lines at 1-2-5 frequencies, labelled below the area where there is room.
void DrawFrequencyGrid(cairo_t* cr, const EditorSkin& skin, const ResponsePlot::Layout& layout) {
  cairo_set_line_width(cr, 1.0);
  UseFont(cr, skin.TextFont(), kLabelSize);
  // Starts far to the left so that the first label always has room.
  double lastLabelRight = -1e9;
  for (const double hz : GridFrequencies(layout)) {
    // Lines on pixel centres stay one pixel wide in the PNG.
    const double x = std::round(layout.X(hz)) + 0.5;
    SetColor(cr, kGridColor, IsDecade(hz) ? 0.35 : 0.14);
    cairo_move_to(cr, x, layout.top);
    cairo_line_to(cr, x, layout.bottom);
    cairo_stroke(cr);
    const std::string label = FrequencyLabel(hz);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, label.c_str(), &extents);
    // The line itself is already drawn, so a crowded frequency loses its label and nothing else.
    // Labels are centred on their lines, and the test asks for 6 pixels between this one's left
    // end and the right end of the last label drawn.
    if (x - extents.x_advance / 2 < lastLabelRight + 6) continue;
    lastLabelRight = x + extents.x_advance / 2;
    cairo_set_source(cr, skin.labelText);
    Text(cr, label, x, layout.bottom + 20, 0.5);
  }
}

// Horizontal lines every dbStep from lowDb to highDb, labelled on the left; for either kind
// of layout.
template <typename Axes>
void DrawDbGrid(cairo_t* cr, const EditorSkin& skin, const Axes& layout) {
  cairo_set_line_width(cr, 1.0);
  UseFont(cr, skin.TextFont(), kLabelSize);
  // Adding the step repeatedly may overshoot highDb by a rounding error; the tolerance keeps the
  // top line.
  for (double db = layout.lowDb; db <= layout.highDb + 1e-9; db += layout.dbStep) {
    const double y = std::round(layout.Y(db)) + 0.5;
    SetColor(cr, kGridColor, db == 0.0 ? 0.5 : 0.14);
    cairo_move_to(cr, layout.left, y);
    cairo_line_to(cr, layout.right, y);
    cairo_stroke(cr);
    cairo_set_source(cr, skin.labelText);
    // Text is placed by its baseline, so it is lowered by about a third of the font size to centre
    // the digits on the line.
    Text(cr, DbLabel(db), layout.left - 8, y + kLabelSize * 0.35, 1.0);
  }
}

void DrawGrid(cairo_t* cr, const EditorSkin& skin, const ResponsePlot::Layout& layout) {
  DrawFrequencyGrid(cr, skin, layout);
  DrawDbGrid(cr, skin, layout);
  // The phase scale on the right wears the first curve's phase colour, which ties it to that line.
  // No font is chosen here: the labels use the one DrawDbGrid has just set, so the grids must come
  // first.
  SetColor(cr, CurveColor(skin, 0), kPhaseAlpha);
  for (const double degrees : {-180.0, -90.0, 0.0, 90.0, 180.0}) {
    char text[16];
    std::snprintf(text, sizeof text, "%+g\xC2\xB0", degrees == 0.0 ? 0.0 : degrees);
    // Zero has a text of its own because %+g would print it as "+0".
    Text(cr, degrees == 0.0 ? "0\xC2\xB0" : text, layout.right + 8,
         layout.PhaseY(degrees) + kLabelSize * 0.35, 0.0);
  }
  cairo_set_source(cr, skin.labelText);
  Text(cr, "dB", layout.left - 8, layout.top - 10, 1.0);
  Text(cr, "Hz", layout.right, layout.bottom + 38, 1.0);
  Text(cr, "phase", layout.right + 8, layout.top - 10, 0.0);
}

void DrawMagnitude(cairo_t* cr, const ResponsePlot::Layout& layout,
                   const std::vector<ResponsePoint>& points) {
  bool drawing = false;
  for (const ResponsePoint& p : points) {
    // Silence arrives as minus infinity, which cannot be a coordinate, so it becomes the deepest
    // level the chart knows.
    const double db = std::isfinite(p.magnitudeDb) ? p.magnitudeDb : ResponsePlot::kDeepestDb;
    // A value under the axis is held 1 dB below it. The line then leaves through the bottom edge
    // and runs where the clip from BeginCurves hides it, instead of breaking off.
    const double y = layout.Y(std::max(db, layout.lowDb - 1.0));
    if (drawing)
      cairo_line_to(cr, layout.X(p.frequency), y);
    else
      cairo_move_to(cr, layout.X(p.frequency), y);
    drawing = true;
  }
  cairo_stroke(cr);
}

// A jump across +-180 degrees between two points is a wrap, not a step: the line breaks there.
void DrawPhase(cairo_t* cr, const ResponsePlot::Layout& layout,
               const std::vector<ResponsePoint>& points) {
  const ResponsePoint* previous = nullptr;
  for (const ResponsePoint& p : points) {
    const double x = layout.X(p.frequency), y = layout.PhaseY(p.phaseDegrees);
    // From 170 to -170 degrees the difference is 340, so the pen lifts; from 80 to -80 it is 160
    // and the line goes on. The first point has no predecessor and also starts with a move.
    if (previous && std::fabs(p.phaseDegrees - previous->phaseDegrees) <= 180.0)
      cairo_line_to(cr, x, y);
    else
      cairo_move_to(cr, x, y);
    previous = &p;
  }
  cairo_stroke(cr);
}

// Saves the context and clips it to the plot area, joins and caps rounded for the curves; the
// caller restores it.
template <typename PlotLayout>
void BeginCurves(cairo_t* cr, const PlotLayout& layout) {
  cairo_save(cr);
  cairo_rectangle(cr, layout.left, layout.top, layout.right - layout.left,
                  layout.bottom - layout.top);
  // Clipping also clears the path, so the rectangle does not become part of the first curve. A
  // later clip could only narrow the area further, which is why the region is undone by the
  // caller's restore.
  cairo_clip(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
}

void DrawCurves(cairo_t* cr, const EditorSkin& skin, const ResponsePlot::Layout& layout,
                const std::vector<ResponsePlot::Curve>& curves) {
  BeginCurves(cr, layout);
  // Phases first, so the magnitudes lie on top.
  for (std::size_t c = 0; c < curves.size(); ++c) {
    SetColor(cr, CurveColor(skin, c), kPhaseAlpha);
    cairo_set_line_width(cr, kPhaseWidth);
    const double dash[] = {6.0, 4.0};
    // A dash count of 0 means a solid line, so the first curve's phase is solid and the others are
    // dashed.
    cairo_set_dash(cr, dash, c == 0 ? 0 : 2, 0.0);
    DrawPhase(cr, layout, curves[c].points);
  }
  // The dash pattern stays in the context until changed, and the magnitudes are meant to be solid.
  cairo_set_dash(cr, nullptr, 0, 0.0);
  // Runs backwards so that curve 0 is painted last and lies on top. Testing before the decrement
  // lets the unsigned index stop after 0, and an empty list draws nothing.
  for (std::size_t c = curves.size(); c-- > 0;) {
    SetColor(cr, CurveColor(skin, c));
    cairo_set_line_width(cr, c == 0 ? kMagnitudeWidth : kMagnitudeWidth - 0.5);
    DrawMagnitude(cr, layout, curves[c].points);
  }
  cairo_restore(cr);
}

// Each curve's label in its colour and its settings beneath, on a backing that keeps them
// readable over the grid and the curves.
void DrawSettings(cairo_t* cr, const EditorSkin& skin, const ResponsePlot::Layout& layout,
                  const std::vector<ResponsePlot::Curve>& curves) {
  UseFont(cr, skin.TextFont(), kSettingsSize);
  const double lineHeight = kSettingsSize * 1.35;
  // The backing has to be painted before the text that lies on it, so a first pass measures the
  // widest line and counts the lines.
  double width = 0;
  int lines = 0;
  for (const ResponsePlot::Curve& curve : curves) {
    std::vector<std::string> texts = curve.settings;
    texts.push_back(curve.label);
    for (const std::string& text : texts) {
      cairo_text_extents_t extents;
      cairo_text_extents(cr, text.c_str(), &extents);
      width = std::max(width, extents.x_advance + 24);
    }
    lines += 1 + static_cast<int>(curve.settings.size());
  }
  const double x = layout.left + 10, y = layout.top + 10;
  cairo_set_source_rgba(cr, skin.baseColor.r, skin.baseColor.g, skin.baseColor.b, 0.85);
  // Text starts 30 pixels in, after the swatch. The box is the widest advance plus 24 plus 16,
  // which leaves 10 pixels free on the right.
  cairo_rectangle(cr, x, y, width + 16, lines * lineHeight + 10);
  cairo_fill(cr);
  // The first baseline lies 5 pixels of padding and one font size below the box's top. Each label
  // or setting then moves it down by lineHeight, the same unit the box height was counted in.
  double baseline = y + 5 + kSettingsSize;
  for (std::size_t c = 0; c < curves.size(); ++c) {
    SetColor(cr, CurveColor(skin, c));
    cairo_set_line_width(cr, kMagnitudeWidth);
    // Lifting the swatch by a third of the font size puts it at the middle of the letters rather
    // than on the baseline.
    cairo_move_to(cr, x + 8, baseline - kSettingsSize * 0.35);
    cairo_line_to(cr, x + 24, baseline - kSettingsSize * 0.35);
    cairo_stroke(cr);
    Text(cr, curves[c].label, x + 30, baseline, 0.0);
    baseline += lineHeight;
    cairo_set_source(cr, skin.white);
    for (const std::string& line : curves[c].settings) {
      Text(cr, line, x + 30, baseline, 0.0);
      baseline += lineHeight;
    }
  }
}

// Picks the grid step in dB for a range. The first two limits allow at most twelve steps across
// the span given, 36 / 3 and 72 / 6; rounding the axis outwards afterwards can add a little.
double StepFor(double span) {
  if (span <= 36.0) return 3.0;
  if (span <= 72.0) return 6.0;
  return 12.0;
}

// Harmonics 2 to 9, each in a colour of its own that stays apart from its neighbours.
constexpr Rgb kHarmonicColors[] = {
    {47 / 255.0, 190 / 255.0, 205 / 255.0},  {255 / 255.0, 209 / 255.0, 102 / 255.0},
    {6 / 255.0, 214 / 255.0, 160 / 255.0},   {239 / 255.0, 71 / 255.0, 111 / 255.0},
    {155 / 255.0, 120 / 255.0, 255 / 255.0}, {150 / 255.0, 210 / 255.0, 80 / 255.0},
    {255 / 255.0, 150 / 255.0, 200 / 255.0}, {190 / 255.0, 190 / 255.0, 190 / 255.0}};
// The lowest dB that the harmonics and level charts show, however deep the data goes. It also
// takes the place of an infinite harmonic level.
constexpr double kHarmonicsFloorDb = -160.0;
// Has to equal the threshold that ResponseLevelSweep searches for. Otherwise the horizontal mark
// and the vertical one would not cross on the THD curve. As a ratio it is 10^(-40/20) = 0.01.
constexpr double kOnePercentDb = -40.0;

// One harmonic's levels; a NaN (no harmonic below Nyquist) ends the line.
void DrawHarmonic(cairo_t* cr, const ResponsePlot::Layout& layout,
                  const std::vector<ResponsePoint>& points, const std::vector<double>& levels) {
  bool drawing = false;
  for (std::size_t i = 0; i < points.size() && i < levels.size(); ++i) {
    if (std::isnan(levels[i])) {
      drawing = false;
      continue;
    }
    const double db = std::isfinite(levels[i]) ? levels[i] : kHarmonicsFloorDb;
    const double x = layout.X(points[i].frequency);
    // Held to 1 dB outside the axis on either side, where the clip hides the line. This also
    // covers a harmonic louder than the fundamental, since the harmonics axis ends at 0 dB. The
    // clamp needs lowDb below highDb, which HarmonicsLayoutFor ensures.
    const double y = layout.Y(std::clamp(db, layout.lowDb - 1.0, layout.highDb + 1.0));
    if (drawing)
      cairo_line_to(cr, x, y);
    else
      cairo_move_to(cr, x, y);
    drawing = true;
  }
  cairo_stroke(cr);
}

// A row of coloured swatches with their names, right-aligned at `right` on baseline `y`.
void DrawLegend(cairo_t* cr, const EditorSkin& skin, const std::vector<std::string>& names,
                const std::vector<Rgb>& colors, double right, double y) {
  UseFont(cr, skin.TextFont(), kSettingsSize);
  double width = 0;
  for (const std::string& name : names) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, name.c_str(), &extents);
    // Swatch and gap, name, and space to the next entry. The drawing loop below advances by the
    // same sum, and the two must stay equal for the row to end at `right`.
    width += 30 + extents.x_advance + 14;
  }
  double x = right - width;
  cairo_set_line_width(cr, kMagnitudeWidth);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // There must be at least as many colours as names, because the same index reads both.
    SetColor(cr, colors[i]);
    cairo_move_to(cr, x, y - kSettingsSize * 0.35);
    cairo_line_to(cr, x + 22, y - kSettingsSize * 0.35);
    cairo_stroke(cr);
    cairo_set_source(cr, skin.white);
    Text(cr, names[i], x + 28, y, 0.0);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, names[i].c_str(), &extents);
    x += 30 + extents.x_advance + 14;
  }
}

void DrawLevelCurve(cairo_t* cr, const ResponsePlot::LevelLayout& layout,
                    const std::vector<ResponseLevelSweep::Point>& points, bool withNoise) {
  bool drawing = false;
  for (const ResponseLevelSweep::Point& p : points) {
    const double db = withNoise ? p.thdNoiseDb : p.thdDb;
    // An infinite ratio, such as that of a silent output, is drawn on the bottom edge of the axis.
    // A finite one under the axis goes 1 dB below it, out of sight.
    const double y = layout.Y(std::max(std::isfinite(db) ? db : layout.lowDb, layout.lowDb - 1.0));
    if (drawing)
      cairo_line_to(cr, layout.X(p.levelDb), y);
    else
      cairo_move_to(cr, layout.X(p.levelDb), y);
    drawing = true;
  }
  cairo_stroke(cr);
}

std::string PercentLabel(double db) {
  char text[32];
  // Turns an amplitude ratio in dB into percent: -40 gives 100 * 0.01, printed as "1 %", and -20
  // gives "10 %". %g drops trailing zeros and hides tiny rounding errors.
  std::snprintf(text, sizeof text, "%g %%", 100.0 * std::pow(10.0, db / 20.0));
  return text;
}

// The file's surface: an SVG surface writes as it is drawn, a PNG is written from the image.
bool WriteSurface(const std::string& path, ResponsePlot::Format format, int width, int height,
                  const std::function<void(cairo_t*, const EditorSkin&)>& draw,
                  std::string& error) {
  EditorSkin skin;
  cairo_surface_t* surface = format == ResponsePlot::Format::Svg
                                 ? cairo_svg_surface_create(path.c_str(), width, height)
                                 : cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  // Releases the surface on every return path. The drawing context is destroyed by hand earlier,
  // before the PNG is written.
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> owned(surface,
                                                                           cairo_surface_destroy);
  // Cairo reports a failed surface or context through its status and ignores drawing on it, so the
  // callback can run without checks and one look at the status afterwards is enough.
  cairo_t* cr = cairo_create(surface);
  draw(cr, skin);
  // Read before the context is destroyed, since the status goes with it.
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status == CAIRO_STATUS_SUCCESS && format == ResponsePlot::Format::Png)
    status = cairo_surface_write_to_png(surface, path.c_str());
  // An SVG may still have output pending here. Finishing the surface writes it out, and a failure
  // in that step shows only in the surface's own status, so the order of these two lines matters.
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot draw the picture: ") + cairo_status_to_string(status);
    return false;
  }
  return true;
}

// The picture's background and the plot area's darker panel; for either kind of layout.
template <typename Axes>
void PaintFrame(cairo_t* cr, const EditorSkin& skin, const Axes& layout) {
  // Paints everything inside the clip, not just the plot area, so it must come before any other
  // drawing.
  cairo_set_source(cr, skin.baseColorPattern);
  cairo_paint(cr);
  cairo_set_source(cr, skin.nearBlack);
  cairo_rectangle(cr, layout.left, layout.top, layout.right - layout.left,
                  layout.bottom - layout.top);
  cairo_fill(cr);
}

// A level line every 6 dB (every 1 dB would crowd), on whole decibels, and the axes' names.
void DrawLevelGrid(cairo_t* cr, const EditorSkin& skin, const ResponsePlot::LevelLayout& layout) {
  UseFont(cr, skin.TextFont(), kLabelSize);
  // A sweep from -40 to 0 dBFS spans 40 dB and uses steps of 6; a range of 30 dB or less uses 3.
  const double step = layout.highLevel - layout.lowLevel > 30.0 ? 6.0 : 3.0;
  // The first line is the first multiple of the step inside the axis: -40 / 6 rounds up to -6, so
  // the lines run from -36 to 0.
  for (double level = std::ceil(layout.lowLevel / step) * step; level <= layout.highLevel + 1e-9;
       level += step) {
    const double x = std::round(layout.X(level)) + 0.5;
    SetColor(cr, kGridColor, 0.14);
    cairo_move_to(cr, x, layout.top);
    cairo_line_to(cr, x, layout.bottom);
    cairo_stroke(cr);
    cairo_set_source(cr, skin.labelText);
    Text(cr, DbLabel(level), x, layout.bottom + 20, 0.5);
  }
  cairo_set_source(cr, skin.labelText);
  Text(cr, "dB", layout.left - 8, layout.top - 10, 1.0);
  Text(cr, "input level, dBFS", layout.right, layout.bottom + 38, 1.0);
}

// Six pixels drawn, four left out; shared by the 1 % mark and the THD+N curve.
constexpr double kDash[] = {6.0, 4.0};

// 1 % as a dashed line across, and where THD reaches it (`reached`, when finite) as a line up.
void DrawOnePercentMark(cairo_t* cr, const EditorSkin& skin,
                        const ResponsePlot::LevelLayout& layout, double reached) {
  cairo_set_dash(cr, kDash, 2, 0.0);
  SetColor(cr, kGridColor, 0.6);
  // LevelLayoutFor includes this level in every axis it builds, so the line falls inside the plot
  // area.
  const double onePercentY = std::round(layout.Y(kOnePercentDb)) + 0.5;
  cairo_move_to(cr, layout.left, onePercentY);
  cairo_line_to(cr, layout.right, onePercentY);
  cairo_stroke(cr);
  // NaN means that the distortion never reached 1 %, so there is no level to mark.
  if (std::isfinite(reached)) {
    const double x = std::round(layout.X(reached)) + 0.5;
    cairo_move_to(cr, x, layout.top);
    cairo_line_to(cr, x, layout.bottom);
    cairo_stroke(cr);
  }
  // Without this the dashes would carry over to the strokes that follow.
  cairo_set_dash(cr, nullptr, 0, 0.0);
  cairo_set_source(cr, skin.white);
  Text(cr, PercentLabel(kOnePercentDb), layout.right - 8, onePercentY - 6, 1.0);
}

Rgb ThdColor(const EditorSkin& skin) {
  return CurveColor(skin, 0);
}

// THD+N dashed over THD, so it shows where the noise adds nothing and the two coincide.
void DrawLevelCurves(cairo_t* cr, const EditorSkin& skin, const ResponsePlot::LevelLayout& layout,
                     const std::vector<ResponseLevelSweep::Point>& points) {
  BeginCurves(cr, layout);
  cairo_set_line_width(cr, kMagnitudeWidth);
  SetColor(cr, ThdColor(skin));
  DrawLevelCurve(cr, layout, points, false);
  // The solid THD line is already down. The dashed one is thinner as well, so THD remains visible
  // around and between the dashes where both run together.
  cairo_set_dash(cr, kDash, 2, 0.0);
  cairo_set_line_width(cr, kMagnitudeWidth - 0.5);
  SetColor(cr, kCompareColor);
  DrawLevelCurve(cr, layout, points, true);
  cairo_set_dash(cr, nullptr, 0, 0.0);
  cairo_restore(cr);
}

void DrawLevelLegend(cairo_t* cr, const EditorSkin& skin, const ResponsePlot::LevelLayout& layout,
                     double reached) {
  const std::string marker = ResponseLevelSweep::OnePercentText(reached);
  UseFont(cr, skin.TextFont(), kSettingsSize);
  const double boxX = layout.left + 10, boxY = layout.top + 10;
  cairo_set_source_rgba(cr, skin.baseColor.r, skin.baseColor.g, skin.baseColor.b, 0.85);
  // Three text lines high: the swatches take the first, and the marker's baseline lies 1.35 font
  // sizes below theirs. The width is fixed, so a longer marker text needs a wider box.
  cairo_rectangle(cr, boxX, boxY, 300, kSettingsSize * 1.35 * 3 + 10);
  cairo_fill(cr);
  // DrawLegend aligns to the right, so the pair of swatches ends 200 pixels into the box. It sets
  // the same font again, which the marker text then uses.
  DrawLegend(cr, skin, {"THD", "THD+N"}, {ThdColor(skin), kCompareColor}, boxX + 200,
             boxY + 5 + kSettingsSize);
  cairo_set_source(cr, skin.white);
  Text(cr, marker, boxX + 8, boxY + 5 + kSettingsSize * 2.35, 0.0);
}

} // namespace

// Logarithmic, so equal ratios take equal distances: on an axis from 10 to 1000 Hz, 100 Hz falls
// exactly in the middle. Needs hz above zero and two different ends.
double ResponsePlot::Layout::X(double hz) const {
  return left + (right - left) * std::log(hz / lowHz) / std::log(highHz / lowHz);
}

// Pixels count downwards, so the value is measured up from the bottom: lowDb gives bottom and
// highDb gives top. The two must differ.
double ResponsePlot::Layout::Y(double db) const {
  return bottom - (bottom - top) * (db - lowDb) / (highDb - lowDb);
}

// The phase scale is fixed and independent of the dB range: -180 degrees lies at the bottom, 0
// halfway and 180 at the top.
double ResponsePlot::Layout::PhaseY(double degrees) const {
  return bottom - (bottom - top) * (degrees + 180.0) / 360.0;
}

ResponsePlot::Layout ResponsePlot::LayoutFor(const std::vector<Curve>& curves, double width,
                                             double height) {
  Layout layout;
  layout.left = kMarginLeft;
  layout.right = width - kMarginRight;
  layout.top = kMarginTop;
  layout.bottom = height - kMarginBottom;
  // Starting both extremes at 0 dB means the axis includes 0 dB whatever the curves do.
  double lowest = 0.0, highest = 0.0, lastHz = 0.0;
  for (const Curve& curve : curves)
    for (const ResponsePoint& p : curve.points) {
      lastHz = std::max(lastHz, p.frequency);
      // A silent point still extends the frequency axis but has no level to fit.
      if (!std::isfinite(p.magnitudeDb)) continue;
      lowest = std::min(lowest, p.magnitudeDb);
      highest = std::max(highest, p.magnitudeDb);
    }
  // With no points, or none above lowHz, the layout keeps its default end, since X divides by the
  // logarithm of highHz / lowHz.
  if (lastHz > layout.lowHz) layout.highHz = lastHz;
  // Half a dB of room, so a curve at the edge of a step is not drawn on the frame.
  const double top = std::max(12.0, highest + 0.5);
  // A curve between -20 and +3 dB gives top 12 and bottom -20.5, a span of 32.5 and so a step of
  // 3. Rounded outwards to whole steps, the axis runs from -21 to 12. Very deep notches stop at
  // kDeepestDb before that rounding and do not flatten the rest of the curve.
  const double bottom = std::min(-12.0, std::max(kDeepestDb, lowest - 0.5));
  layout.dbStep = StepFor(top - bottom);
  layout.highDb = std::ceil(top / layout.dbStep) * layout.dbStep;
  layout.lowDb = std::floor(bottom / layout.dbStep) * layout.dbStep;
  return layout;
}

bool ResponsePlot::FormatFor(const std::string& fileName, Format& format) {
  std::string lower;
  // tolower is undefined for negative values, which a plain char outside ASCII can hold; hence the
  // cast to unsigned char.
  for (const char c : fileName)
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto endsWith = [&](const char* suffix) {
    const std::string s(suffix);
    // The name must be longer than the suffix, so ".png" by itself is refused. On a refusal
    // `format` keeps its old value.
    return lower.size() > s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0;
  };
  if (endsWith(".png")) {
    format = Format::Png;
    return true;
  }
  if (endsWith(".svg")) {
    format = Format::Svg;
    return true;
  }
  return false;
}

void ResponsePlot::Draw(cairo_t* cr, const EditorSkin& skin, const std::vector<Curve>& curves,
                        const std::string& caption, double width, double height) {
  // Depends only on the curves and the size, so another call with the same arguments gives the
  // same axes. The overload of Write that takes harmonics relies on this to line up its second
  // chart.
  const Layout layout = LayoutFor(curves, width, height);
  cairo_save(cr);
  PaintFrame(cr, skin, layout);
  DrawGrid(cr, skin, layout);
  DrawCurves(cr, skin, layout, curves);
  DrawSettings(cr, skin, layout, curves);
  UseFont(cr, skin.HeadlineFont(), kTitleSize);
  cairo_set_source(cr, skin.white);
  Text(cr, caption, layout.left, layout.top - 14, 0.0);
  cairo_restore(cr);
}

bool ResponsePlot::Write(const std::string& path, Format format, const std::vector<Curve>& curves,
                         const std::string& caption, std::string& error) {
  // An empty harmonics list yields the plain picture, kHeight tall.
  return Write(path, format, curves, {}, caption, error);
}

bool ResponsePlot::Write(const std::string& path, Format format, const std::vector<Curve>& curves,
                         const HarmonicLevels& harmonics, const std::string& caption,
                         std::string& error) {
  const int height = harmonics.empty() ? kHeight : kHeight + kHarmonicsHeight;
  return WriteSurface(
      path, format, kWidth, height,
      [&](cairo_t* cr, const EditorSkin& skin) {
        Draw(cr, skin, curves, caption, kWidth, kHeight); // its background fills the whole

        // Harmonics need at least one curve: its points supply the frequencies at which the levels
        // are drawn.
        if (!harmonics.empty())
          DrawHarmonics(cr, skin, LayoutFor(curves, kWidth, kHeight), harmonics, curves[0].points,
                        kHeight, kHarmonicsHeight);
      },
      error);
}

bool ResponsePlot::WriteLevels(const std::string& path, Format format,
                               const std::vector<ResponseLevelSweep::Point>& points,
                               const std::string& caption, std::string& error) {
  // The callback runs before WriteSurface returns, so capturing the arguments by reference is
  // enough.
  return WriteSurface(
      path, format, kWidth, kHeight,
      [&](cairo_t* cr, const EditorSkin& skin) {
        DrawLevels(cr, skin, points, caption, kWidth, kHeight);
      },
      error);
}

ResponsePlot::Layout ResponsePlot::HarmonicsLayoutFor(const Layout& response,
                                                      const HarmonicLevels& harmonics, double top,
                                                      double height) {
  // Copying the response's layout keeps its left and right edges and its frequency axis, so a
  // frequency sits at the same x in both charts.
  Layout layout = response;
  layout.top = top + 30;
  layout.bottom = top + height - kMarginBottom;
  // The starting value for the highest level lies far below real levels, so the first finite one
  // replaces it.
  double lowest = 0.0, highest = -1000.0;
  for (const auto& levels : harmonics)
    for (const double db : levels) {
      if (!std::isfinite(db)) continue;
      lowest = std::min(lowest, db);
      highest = std::max(highest, db);
    }
  layout.dbStep = 20.0;
  // Levels from -95 to -33 dB give an axis from -100 to -20: each end has 1 dB of room and is then
  // rounded outwards to a multiple of 20. The upper end stays between -80 and 0.
  layout.highDb = std::min(0.0, std::ceil((std::max(highest, -100.0) + 1.0) / 20.0) * 20.0);
  layout.lowDb = std::max(kHarmonicsFloorDb, std::floor((lowest - 1.0) / 20.0) * 20.0);
  // With no finite level the ends come out as -80 and -20, the wrong way round. The lower one then
  // becomes -100, so that Y has a range to divide by.
  if (layout.lowDb >= layout.highDb) layout.lowDb = layout.highDb - 20.0;
  return layout;
}

void ResponsePlot::DrawHarmonics(cairo_t* cr, const EditorSkin& skin, const Layout& response,
                                 const HarmonicLevels& harmonics,
                                 const std::vector<ResponsePoint>& points, double top,
                                 double height) {
  const Layout layout = HarmonicsLayoutFor(response, harmonics, top, height);
  cairo_save(cr);
  cairo_set_source(cr, skin.nearBlack);
  cairo_rectangle(cr, layout.left, layout.top, layout.right - layout.left,
                  layout.bottom - layout.top);
  cairo_fill(cr);
  DrawFrequencyGrid(cr, skin, layout);
  DrawDbGrid(cr, skin, layout);
  cairo_set_source(cr, skin.labelText);
  Text(cr, "dB", layout.left - 8, layout.top - 10, 1.0);
  Text(cr, "Hz", layout.right, layout.bottom + 38, 1.0);
  UseFont(cr, skin.HeadlineFont(), kSettingsSize);
  cairo_set_source(cr, skin.white);
  Text(cr, "Harmonics against the fundamental, at the fundamental's frequency", layout.left,
       layout.top - 10, 0.0);

  BeginCurves(cr, layout);
  cairo_set_line_width(cr, kMagnitudeWidth - 0.75);
  std::vector<std::string> names;
  std::vector<Rgb> colors;
  // Stops at the last colour in the table. Names and colours are added together, so the legend
  // lists just the harmonics drawn.
  for (std::size_t k = 0; k < harmonics.size() && k < std::size(kHarmonicColors); ++k) {
    SetColor(cr, kHarmonicColors[k]);
    DrawHarmonic(cr, layout, points, harmonics[k]);
    char name[8];
    // Index 0 holds the second harmonic, so k = 0 becomes "H2".
    std::snprintf(name, sizeof name, "H%zu", k + 2);
    names.push_back(name);
    colors.push_back(kHarmonicColors[k]);
  }
  // Ends the clip that BeginCurves set. The legend sits above the plot area and would be cut away
  // if it were drawn before this.
  cairo_restore(cr);
  DrawLegend(cr, skin, names, colors, layout.right, layout.top - 10);
  cairo_restore(cr);
}

ResponsePlot::LevelLayout
ResponsePlot::LevelLayoutFor(const std::vector<ResponseLevelSweep::Point>& points, double width,
                             double height) {
  LevelLayout layout;
  layout.left = kMarginLeft;
  layout.right = width - kMarginRight;
  layout.top = kMarginTop;
  layout.bottom = height - kMarginBottom;
  if (!points.empty()) {
    // Relies on the points being in rising order of level, as ResponseLevelSweep::Measure delivers
    // them.
    layout.lowLevel = points.front().levelDb;
    // A single point would give an axis of no width and a division by zero in X, so the range is
    // at least 1 dB.
    layout.highLevel = std::max(points.back().levelDb, layout.lowLevel + 1.0);
  }
  // Both extremes start at the 1 % level, so its mark is on the axis even when the curves stay far
  // from it or there are no points.
  double lowest = kOnePercentDb, highest = kOnePercentDb;
  for (const ResponseLevelSweep::Point& p : points)
    for (const double db : {p.thdDb, p.thdNoiseDb}) {
      if (!std::isfinite(db)) continue;
      lowest = std::min(lowest, db);
      highest = std::max(highest, db);
    }
  // The 1 dB of room on each side also keeps the two ends apart when there is just one value to
  // show.
  layout.highDb = std::ceil((highest + 1.0) / layout.dbStep) * layout.dbStep;
  layout.lowDb =
      std::max(kHarmonicsFloorDb, std::floor((lowest - 1.0) / layout.dbStep) * layout.dbStep);
  return layout;
}

double ResponsePlot::LevelLayout::X(double levelDb) const {
  // Linear, because input levels are already in decibels. LevelLayoutFor keeps the divisor above
  // zero once there are points.
  return left + (right - left) * (levelDb - lowLevel) / (highLevel - lowLevel);
}

double ResponsePlot::LevelLayout::Y(double db) const {
  return bottom - (bottom - top) * (db - lowDb) / (highDb - lowDb);
}

void ResponsePlot::DrawLevels(cairo_t* cr, const EditorSkin& skin,
                              const std::vector<ResponseLevelSweep::Point>& points,
                              const std::string& caption, double width, double height) {
  const LevelLayout layout = LevelLayoutFor(points, width, height);
  cairo_save(cr);
  PaintFrame(cr, skin, layout);
  DrawDbGrid(cr, skin, layout);
  DrawLevelGrid(cr, skin, layout);
  // Found once and passed to both the mark and the legend, so the line and the text name the same
  // level.
  const double reached = ResponseLevelSweep::OnePercentLevel(points);
  // The mark comes before the curves, which therefore cross over it.
  DrawOnePercentMark(cr, skin, layout, reached);
  DrawLevelCurves(cr, skin, layout, points);
  DrawLevelLegend(cr, skin, layout, reached);
  UseFont(cr, skin.HeadlineFont(), kTitleSize);
  cairo_set_source(cr, skin.white);
  Text(cr, caption, layout.left, layout.top - 14, 0.0);
  cairo_restore(cr);
}
