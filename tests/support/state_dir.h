// The saved-state tests' fixture: each test runs in a fresh temporary
// working directory, where the game's state.dat is read and written.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

class StateDirTest : public ::testing::Test {
  protected:
    using Bytes = std::vector<unsigned char>;

    void SetUp() override;
    void TearDown() override;
    // state.dat with exactly these bytes (none: an empty file).
    static void writeState(const Bytes& bytes);
    // state.dat's bytes; none when there is no such file.
    static Bytes readState();
    // The names in a directory, the working one by default, but "." and "..".
    static std::vector<std::string> entries(const char* path = ".");

    std::string dir_; // the working directory, absolute
  private:
    std::string oldDir_;
};
