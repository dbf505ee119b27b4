#pragma once
// Where the window's parts lie: the picture at the top left at the picture's size, the controls
// in a column to its right, the status line below both. The window tests find the controls by it.

namespace explorer::layout {

inline constexpr int kPanelWidth = 260;   // the column of controls
inline constexpr int kStatusHeight = 40;  // two lines of text
inline constexpr int kMargin = 10;        // around the controls
inline constexpr int kRow = 25;           // a control's height
inline constexpr int kGap = 5;            // between rows

// Within the column, from its top left.
inline constexpr int kButtonsY = kMargin;                             // Open, Save PNG / Copy, Stop
inline constexpr int kEntriesY = kButtonsY + 2 * (kRow + kGap) + 18;  // below its label
inline constexpr int kEntryLine = 18;                                 // a line of the list
inline constexpr int kEntriesHeight = 6 * kEntryLine + 4;
inline constexpr int kStyleY = kEntriesY + kEntriesHeight + kGap;
inline constexpr int kColoringY = kStyleY + kRow + kGap;
inline constexpr int kPalettesY = kColoringY + kRow + kGap + 18;  // below its label
inline constexpr int kPalettesHeight = 5 * kEntryLine + 4;
inline constexpr int kPreviewY = kPalettesY + kPalettesHeight + 2;
inline constexpr int kPreviewHeight = 14;
inline constexpr int kGammaY = kPreviewY + kPreviewHeight + kGap;
inline constexpr int kExposureY = kGammaY + kRow + kGap;
inline constexpr int kSupersampleY = kExposureY + kRow + kGap;
inline constexpr int kRotateY = kSupersampleY + kRow + kGap;
inline constexpr int kPerspectiveY = kRotateY + kRow + kGap;
inline constexpr int kBudgetY = kPerspectiveY + kRow + kGap;
inline constexpr int kPanelContentHeight = kBudgetY + kRow + kMargin;
inline constexpr int kValueX = 100;  // where a labelled control starts, the label to its left

}  // namespace explorer::layout
