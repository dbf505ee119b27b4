// Any bytes either build a form or fail with an EReadError; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/component_stream.hpp"

namespace {
class TForm1 : public TForm {
 public:
  using TForm::TForm;
  std::string_view ClassName() const override { return "TForm1"; }
  TButton* Fern = nullptr;
  TPaintBox* PaintBox1 = nullptr;
  void FernClick(TObject*) {}
  std::span<const TPublishedField> PublishedFields() const override {
    static const TPublishedField fields[] = {PublishedField("Fern", &TForm1::Fern),
                                             PublishedField("PaintBox1", &TForm1::PaintBox1)};
    return fields;
  }
  std::span<const TPublishedMethod> PublishedMethods() const override {
    static const TPublishedMethod methods[] = {PublishedMethod("FernClick", &TForm1::FernClick)};
    return methods;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TForm1 form(nullptr);
  try {
    ReadComponentStream(std::span(data, size), form);
  } catch (const EReadError&) {
  }
  return 0;
}
