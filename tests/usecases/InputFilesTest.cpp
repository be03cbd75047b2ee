// The files a user names: folders walked, a missing path stops the collection, and only
// ".zqf" files of a walk count as containers.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/usecases/UseCaseFixture.h"
#include "usecases/InputFiles.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using usecases::InputFiles;

using InputFilesTest = UseCaseTest;

TEST_F(InputFilesTest, FoldersAreWalkedAndFilesTakenAsTheyAre) {
  const fs::path direct = MakeFile("plain.txt", "1");
  MakeFile("box/a.ZQF", "2");
  MakeFile("box/b.txt", "3");
  MakeFile("box/sub/c.zqf", "4");
  const InputFiles inputs =
      usecases::CollectInputFiles(ui, {direct.string(), (work / "box").string()});
  ASSERT_TRUE(inputs.ok());
  EXPECT_EQ(inputs.files, (std::vector<fs::path>{direct, work / "box/a.ZQF", work / "box/b.txt",
                                                 work / "box/sub/c.zqf"}));
  EXPECT_EQ(inputs.fromFolder, (std::vector<bool>{false, true, true, true}));
  // A file named directly is taken whatever its name; a walk gives its containers only.
  EXPECT_EQ(usecases::ContainersAmong(inputs),
            (std::vector<fs::path>{direct, work / "box/a.ZQF", work / "box/sub/c.zqf"}));
}

TEST_F(InputFilesTest, AMissingPathStopsTheCollection) {
  const std::string missing = (work / "nowhere").string();
  const InputFiles inputs = usecases::CollectInputFiles(ui, {MakeFile("x", "1").string(), missing});
  EXPECT_EQ(inputs.status, InputFiles::Status::NotFound);
  EXPECT_EQ(inputs.missing, missing);
}

}  // namespace
}  // namespace sorvane::test
