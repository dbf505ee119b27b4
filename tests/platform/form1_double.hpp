#pragma once
// The program's main form as a test sees it: the same class name, fields and methods as TForm1,
// with a press counted instead of drawn.

#include <span>
#include <string_view>

#include "platform/controls.hpp"
#include "platform/forms.hpp"

class TForm1Double : public TForm {
 public:
  using TForm::TForm;
  std::string_view ClassName() const override { return "TForm1"; }
  TButton* Fern = nullptr;
  TPaintBox* PaintBox1 = nullptr;
  int clicks = 0;
  void FernClick(TObject*) { ++clicks; }
  void DrawFern() {}
  std::span<const TPublishedField> PublishedFields() const override {
    static const TPublishedField fields[] = {PublishedField("Fern", &TForm1Double::Fern),
                                             PublishedField("PaintBox1", &TForm1Double::PaintBox1)};
    return fields;
  }
  std::span<const TPublishedMethod> PublishedMethods() const override {
    static const TPublishedMethod methods[] = {
        PublishedMethod("FernClick", &TForm1Double::FernClick),
        PublishedMethod("DrawFern", &TForm1Double::DrawFern)};
    return methods;
  }
};
