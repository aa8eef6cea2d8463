// A fixture with a fresh temporary folder for each test, named after its suite.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/scoped_temp_dir.h"

class TempDirTest : public ::testing::Test {
 protected:
  ScopedTempDir dir_{FolderPrefix()};

 private:
  // A parameterised suite's name holds a '/', which a folder name cannot.
  static std::string FolderPrefix() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    std::replace(name.begin(), name.end(), '/', '_');
    return name + "_";
  }
};
