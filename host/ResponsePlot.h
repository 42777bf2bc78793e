#pragma once

#include "host/ResponseLevelSweep.h"
#include "host/ResponseMeasurement.h"

#include <cairo.h>
#include <string>
#include <vector>

class EditorSkin;

// A frequency response drawn with cairo in the editor's palette and embedded fonts: a log
// frequency axis from 10 Hz to the last point with decade and 1-2-5 grid lines, a dB axis that
// fits the magnitudes (at least -12 to +12 dB), each curve's magnitude and, thinner, its phase
// on an axis of its own, and the settings in the upper left corner. With harmonics, a second
// panel below on the same frequency axis draws each harmonic's level against the fundamental.
// The level sweep is a picture of its own: THD and THD+N against the input level.
class ResponsePlot {
public:
  struct Curve {
    std::string label;                 // "Korvel", "compare", ...
    std::vector<std::string> settings; // one line each, written under the label
    std::vector<ResponsePoint> points;
  };

  // Where things go, in the picture's pixels.
  struct Layout {
    double left = 0, top = 0, right = 0, bottom = 0; // the plot area
    double lowHz = 10, highHz = 24000;
    double lowDb = -12, highDb = 12, dbStep = 3;

    double X(double hz) const;
    double Y(double db) const;
    double PhaseY(double degrees) const;
  };

  // The level sweep's axes: input level (dBFS) across, distortion (dB) up.
  struct LevelLayout {
    double left = 0, top = 0, right = 0, bottom = 0;
    double lowLevel = -40, highLevel = 0;
    double lowDb = -120, highDb = 0, dbStep = 20;

    double X(double levelDb) const;
    double Y(double db) const;
  };

  enum class Format { Png, Svg };

  static constexpr int kWidth = 1200;
  static constexpr int kHeight = 600;
  static constexpr int kHarmonicsHeight = 340; // the harmonics' panel, below the response
  // Magnitudes below this are drawn at the bottom edge rather than stretching the axis.
  static constexpr double kDeepestDb = -60.0;

  static Layout LayoutFor(const std::vector<Curve>& curves, double width, double height);
  // The harmonics' panel below a response picture `top` pixels high.
  static Layout HarmonicsLayoutFor(const Layout& response, const HarmonicLevels& harmonics,
                                   double top, double height);
  static LevelLayout LevelLayoutFor(const std::vector<ResponseLevelSweep::Point>& points,
                                    double width, double height);
  // By the file name's extension (".png" or ".svg", any case); false for others.
  static bool FormatFor(const std::string& fileName, Format& format);
  // The whole picture, `width` by `height`, onto `cr`.
  // [ui thread]
  static void Draw(cairo_t* cr, const EditorSkin& skin, const std::vector<Curve>& curves,
                   const std::string& caption, double width, double height);
  // The harmonics' panel (harmonics 2, 3, ... of the first curve) from `top` down.
  // [ui thread]
  static void DrawHarmonics(cairo_t* cr, const EditorSkin& skin, const Layout& response,
                            const HarmonicLevels& harmonics,
                            const std::vector<ResponsePoint>& points, double top, double height);
  // [ui thread]
  static void DrawLevels(cairo_t* cr, const EditorSkin& skin,
                         const std::vector<ResponseLevelSweep::Point>& points,
                         const std::string& caption, double width, double height);
  // Draws a kWidth by kHeight picture into the file at `path` (kHeight + kHarmonicsHeight
  // high when there are harmonics); false with a one-line reason.
  static bool Write(const std::string& path, Format format, const std::vector<Curve>& curves,
                    const std::string& caption, std::string& error);
  static bool Write(const std::string& path, Format format, const std::vector<Curve>& curves,
                    const HarmonicLevels& harmonics, const std::string& caption,
                    std::string& error);
  // The level sweep, kWidth by kHeight.
  static bool WriteLevels(const std::string& path, Format format,
                          const std::vector<ResponseLevelSweep::Point>& points,
                          const std::string& caption, std::string& error);
};
