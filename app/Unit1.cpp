/*
 * A click clears the paint box and then draws the fern into it; two tables list the form's members
 * by name.
 */
#include "app/Unit1.hpp"

#include "base/tick_count.hpp"
#include "fern/press.hpp"

TForm1* Form1 = nullptr;

void TForm1::FernClick(TObject*) {
  fern::ClearPaintBox(PaintBox1->Canvas, PaintBox1->Width, PaintBox1->Height);
  DrawFern();
}

void TForm1::DrawFern() {
  // Calls that read the same tick value pass the same seed.
  fern::DrawFernPoints(PaintBox1->Canvas, PaintBox1->Width, PaintBox1->Height,
                       base::MillisecondTickCount());
}

std::span<const TPublishedField> TForm1::PublishedFields() const {
  // Static because the returned span only refers to the array, which must outlive the call.
  static const TPublishedField fields[] = {
      PublishedField("Fern", &TForm1::Fern),
      PublishedField("PaintBox1", &TForm1::PaintBox1),
  };
  return fields;
}

std::span<const TPublishedMethod> TForm1::PublishedMethods() const {
  static const TPublishedMethod methods[] = {
      PublishedMethod("FernClick", &TForm1::FernClick),
      PublishedMethod("DrawFern", &TForm1::DrawFern),
  };
  return methods;
}
