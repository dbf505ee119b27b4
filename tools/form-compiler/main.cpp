// form-compiler IN OUT: compiles the text source of a form description into its binary component
// stream. Faults in the text are reported as IN:LINE: message, with exit status 1.

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "form_stream.hpp"
#include "form_text.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: form-compiler SOURCE STREAM\n";
    return 2;
  }
  const std::string in = argv[1];
  const std::string out = argv[2];
  std::ifstream source(in, std::ios::binary);
  if (!source) {
    std::cerr << "form-compiler: cannot open " << in << " for reading.\n";
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(source)),
                         std::istreambuf_iterator<char>());
  std::vector<std::uint8_t> stream;
  try {
    stream = form::EncodeFormStream(form::ParseFormText(text));
  } catch (const form::TextError& error) {
    std::cerr << in << ":" << error.line() << ": " << error.message() << "\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << in << ": " << error.what() << ".\n";
    return 1;
  }
  // Written to a temporary name first, so that a failed write leaves no half stream behind.
  const std::string temporary = out + ".part";
  {
    std::ofstream sink(temporary, std::ios::binary | std::ios::trunc);
    sink.write(reinterpret_cast<const char*>(stream.data()),
               static_cast<std::streamsize>(stream.size()));
    if (!sink.flush()) {
      std::cerr << "form-compiler: cannot write " << temporary << ".\n";
      std::remove(temporary.c_str());
      return 1;
    }
  }
  std::remove(out.c_str());  // renaming onto an existing file fails on some systems
  if (std::rename(temporary.c_str(), out.c_str()) != 0) {
    std::cerr << "form-compiler: cannot rename " << temporary << " to " << out << ".\n";
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
