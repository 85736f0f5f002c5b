// A folder of a test's own standing for drive C:, with the base's folder in
// it, for the tests of the reader's file handling.
#pragma once

#include "ratingview/base/reader.h"

#include "basewriter.h"
#include "decoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace rv::fixture {

// A folder standing for drive C: with the base in it, for the reader's file handling.
class ReadBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A table's rows are named "Test/row": one folder each all the same.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        driveC_ = std::filesystem::temp_directory_path() /
                  ("ratingview-base-test-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(driveC_);
        std::filesystem::create_directories(first().parent_path());
        driveCSetting_.set(driveC_);
    }
    void TearDown() override { std::filesystem::remove_all(driveC_); }
    std::filesystem::path first() const
    {
        return rv::fixture::onDriveC(driveC_, rv::firstBaseFile);
    }
    std::filesystem::path second() const
    {
        return rv::fixture::onDriveC(driveC_, rv::secondBaseFile);
    }

    // Expects readBase() to fail with `code` at `file`; returns the error.
    rv::BaseError expectError(std::errc code, std::string_view windowsPath,
                              const std::filesystem::path &file)
    {
        try {
            const std::u16string text = rv::readBase(key);
            ADD_FAILURE() << "read " << text.size() << " characters";
        } catch (const rv::BaseError &error) {
            EXPECT_EQ(error.code(), std::make_error_code(code)) << error.what();
            EXPECT_EQ(error.windowsPath(), windowsPath);
            EXPECT_EQ(error.hostPath(), file.string());
            return error;
        }
        return rv::BaseError({}, "", "", {});
    }

    std::filesystem::path driveC_;
    rv::fixture::ScopedDriveC driveCSetting_;
};

} // namespace rv::fixture
