// Start-up with a resource table that lacks the main form's description.

#include <gtest/gtest.h>

#include "platform/forms.hpp"
#include "platform/resources.hpp"

namespace {

class TForm1 : public TForm {
 public:
  using TForm::TForm;
  std::string_view ClassName() const override { return "TForm1"; }
};

TEST(MissingFormResource, IsAnErrorOnlyWhenRequired) {
  ASSERT_FALSE(FindResourceData(TResourceType::kRcData, "TFORM1").has_value());
  ASSERT_TRUE(FindResourceData(TResourceType::kGroupIcon, "MAINICON").has_value());

  RequireDerivedFormResource = true;
  TForm1 form(nullptr);
  try {
    form.InitInheritedComponent();
    ADD_FAILURE() << "no error";
  } catch (const EResNotFound& error) {
    EXPECT_STREQ(error.what(), "Form resource \"TFORM1\" of class TForm1 not found.");
  }
  // The platform's own form class needs no description.
  TForm plain(nullptr);
  EXPECT_NO_THROW(plain.InitInheritedComponent());

  RequireDerivedFormResource = false;
  TForm1 lenient(nullptr);
  EXPECT_NO_THROW(lenient.InitInheritedComponent());
  EXPECT_TRUE(lenient.Components().empty());
}

}  // namespace
