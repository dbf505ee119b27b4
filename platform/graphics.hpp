#pragma once
// Colours, brushes and canvases. Colours are 0x00BBGGRR. A canvas's origin is the top-left corner
// of its control; everything drawn is clipped to the control's rectangle.

#include <cstdint>

using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
// The face colour of buttons and the default colour of forms.
inline constexpr TColor clBtnFace = 0xF0F0F0;

struct TBrush {
  TColor Color = clWhite;
};

class TControl;

// The canvas of a control without a window of its own (a paint box): it draws straight onto its
// parent form's window, on the screen, in the order of its operations; what a handler drew has
// been sent by the time the program waits for its next event. The backend provides the drawing
// operations; drawing before the form is shown draws nothing.
class TControlCanvas {
 public:
  explicit TControlCanvas(TControl& control) : control_(control) {}
  TControlCanvas(const TControlCanvas&) = delete;
  TControlCanvas& operator=(const TControlCanvas&) = delete;

  TBrush Brush;
  // Fills (x1, y1)-(x2, y2) with the brush; column x2 and row y2 are not filled.
  void FillRect(int x1, int y1, int x2, int y2);
  // Sets one pixel; a pixel outside the control is not drawn and is no error.
  void SetPixel(int x, int y, TColor color);

  TControl& Control() const { return control_; }

 private:
  TControl& control_;
};
