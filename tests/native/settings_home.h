// Points HOME at a fresh folder for one test and puts the old value back afterwards, so the
// settings code reads and writes only there.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "temp_dir.h"

namespace ov::testing {

class SettingsHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* home = std::getenv("HOME")) saved_home_ = home;
    ::setenv("HOME", home_.path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_home_) ::setenv("HOME", saved_home_->c_str(), 1);
    else ::unsetenv("HOME");
  }

  std::string home(const std::string& name) const { return home_ / name; }
  std::string data(const std::string& name) const { return home_ / (".ostravane/" + name); }
  void write_data(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(data(name)).parent_path());
    write_file(data(name), bytes);
  }
  // A project file that exists, with its canonical path.
  std::string make_project(const std::string& name) const {
    const std::string path = home_ / name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    write_file(path, "{}");
    return std::filesystem::canonical(path).string();
  }

  TempDir home_;

 private:
  std::optional<std::string> saved_home_;
};

}  // namespace ov::testing
