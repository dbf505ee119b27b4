// The program's main body: build the main window from its stored description and run it.

#include "app/Unit1.hpp"
#include "platform/forms.hpp"

int main() {
  RequireDerivedFormResource = true;
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
