/*
 * Reads a whole file as binary; a file that fails to open gives an empty vector.
 */
#include "tests/support/file_bytes.h"

#include <fstream>
#include <iterator>

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
