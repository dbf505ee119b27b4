#include <cstdlib>
#include <exception>
#include <memory>

#include "platform/backend.hpp"
#include "platform/forms.hpp"

namespace {
// Created as the program starts and destroyed, with its forms, as it ends.
const std::unique_ptr<TApplication> the_application = std::make_unique<TApplication>();
}  // namespace
TApplication* Application = the_application.get();

void TApplication::CreateFormWith(
    const std::function<std::unique_ptr<TForm>(TComponent* owner)>& make) {
  try {
    TForm* form = InsertComponent(make(this));
    form->InitInheritedComponent();
    if (main_form_ == nullptr) main_form_ = form;
  } catch (const std::exception& error) {
    platform::ReportFatalError(error.what());
    std::exit(EXIT_FAILURE);
  }
}
