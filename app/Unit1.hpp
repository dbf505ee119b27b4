#pragma once
// The main window: a push button "Fern" and a paint box into which a press draws the fern.

#include <span>

#include "platform/controls.hpp"
#include "platform/forms.hpp"

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* owner) : TForm(owner) {}
  std::string_view ClassName() const override { return "TForm1"; }

  TButton* Fern = nullptr;
  TPaintBox* PaintBox1 = nullptr;

  // Clears the paint box to black and draws the fern.
  void FernClick(TObject* Sender);
  // Draws the fern over whatever the paint box shows, from a new seed.
  void DrawFern();

  std::span<const TPublishedField> PublishedFields() const override;
  std::span<const TPublishedMethod> PublishedMethods() const override;
};

extern TForm1* Form1;
