#pragma once
// The words of a line as a POSIX shell reads them, for lines made of plain words, single quotes,
// backslashes outside them and a comment at the end: what fern-render writes as its command line.

#include <cstddef>
#include <string>
#include <vector>

inline std::vector<std::string> ShellWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, in_word = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\'') {
      quoted = !quoted, in_word = true;
    } else if (c == '\\' && !quoted && i + 1 < line.size()) {
      word += line[++i], in_word = true;
    } else if (c == '#' && !quoted && !in_word) {
      break;  // a comment, to the end of the line
    } else if (c == ' ' && !quoted) {
      if (in_word) words.push_back(word);
      word.clear(), in_word = false;
    } else {
      word += c, in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}
