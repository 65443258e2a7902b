// Installer detection at the window's first showing: which file counts as present, which one wins,
// what the status line and the Transfer button say, and that nothing later is noticed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "recording_view.h"
#include "transfer/installer/installer_detection.h"
#include "working_directory.h"

namespace fs = std::filesystem;

namespace {

// A table of directory contents drives one parameterized test. For each case, prepare fills a
// fresh WorkingDirectory, a MainWindow is built on a RecordingView, and OnShow makes the lookup
// whose results the test compares with the row. IsInstallerPresent is also called directly, for a
// pipe and for paths that lead nowhere. The last two tests change the directory between showings,
// so there the order of file changes and OnShow calls is what is being tested.
constexpr Rgb kNavy{0, 0, 128};
constexpr Rgb kRed{255, 0, 0};

struct DetectionCase {
  const char* name;
  std::function<void(const WorkingDirectory&)> prepare;
  InstallerChoice choice;
  const char* status;
  Rgb colour;
  bool transferEnabled;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const DetectionCase& c, std::ostream* os) { *os << c.name; }

// Stands in for the port lister the window takes, so no result here depends on the machine's
// serial ports.
std::vector<std::string> NoPorts() { return {}; }

class DetectionTest : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(DetectionTest, TheFirstShowingDecidesChoiceStatusAndTransferButton) {
  const DetectionCase& c = GetParam();
  WorkingDirectory dir;
  // Must come before OnShow, the only moment at which the directory's contents count.
  c.prepare(dir);
  RecordingView view;
  MainWindow window(view, "Title", PlatformDeviceLayer(), NoPorts);
  EXPECT_EQ(window.Choice(), InstallerChoice::None);  // nothing looked at before the showing
  EXPECT_EQ(view.statusChanges, 0);
  window.OnShow();
  EXPECT_EQ(window.Choice(), c.choice);
  EXPECT_EQ(view.status, c.status);
  EXPECT_EQ(view.statusColour, c.colour);
  EXPECT_EQ(view.transferEnabled, c.transferEnabled);
  EXPECT_TRUE(view.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DetectionTest,
    ::testing::Values(
        DetectionCase{"both_present",
                      [](const WorkingDirectory& d) {
                        // With both files in place the choice is VeskaC, so VESKAC.BAS takes
                        // precedence; VESKA.BAS wins only when the other name does not count as
                        // present.
                        d.WriteFile("VESKAC.BAS", "10 REM C\r\n");
                        d.WriteFile("VESKA.BAS", "10 REM\r\n");
                      },
                      InstallerChoice::VeskaC, "VESKAC.BAS found.", kNavy, true},
        DetectionCase{"only_veska",
                      [](const WorkingDirectory& d) { d.WriteFile("VESKA.BAS", "10 REM\r\n"); },
                      InstallerChoice::Veska, "VESKA.BAS found.", kNavy, true},
        DetectionCase{"neither", [](const WorkingDirectory&) {}, InstallerChoice::None,
                      "VESKA installer not found.", kRed, false},
        DetectionCase{"directory_veskac_beside_file_veska",
                      [](const WorkingDirectory& d) {
                        fs::create_directory(d.Path() / "VESKAC.BAS");
                        d.WriteFile("VESKA.BAS", "10 REM\r\n");
                      },
                      InstallerChoice::Veska, "VESKA.BAS found.", kNavy, true},
        DetectionCase{"dangling_link",
                      [](const WorkingDirectory& d) {
                        // The link's target is never created. The entry itself exists, but
                        // presence is judged by what a link leads to, so the result is None.
                        fs::create_symlink(d.Path() / "gone.bas", d.Path() / "VESKAC.BAS");
                      },
                      InstallerChoice::None, "VESKA installer not found.", kRed, false},
        DetectionCase{"link_to_directory_then_link_to_file",
                      [](const WorkingDirectory& d) {
                        fs::create_directory(d.Path() / "folder");
                        // Followed to its end, this link is a directory and is passed over like a
                        // real one; the link to real.bas below then counts as a file.
                        fs::create_directory_symlink(d.Path() / "folder", d.Path() / "VESKAC.BAS");
                        d.WriteFile("real.bas", "10 REM\r\n");
                        fs::create_symlink(d.Path() / "real.bas", d.Path() / "VESKA.BAS");
                      },
                      InstallerChoice::Veska, "VESKA.BAS found.", kNavy, true},
        DetectionCase{"unreadable_file",
                      [](const WorkingDirectory& d) {
                        // Tests may run as root, who reads anything: what is asserted is that the
                        // permission bits play no part, only presence does.
                        d.WriteFile("VESKAC.BAS", "10 REM\r\n");
                        // Mode 000 hides the contents only: looking up an entry's type needs
                        // search permission on the parent directory, not read permission on the
                        // file.
                        fs::permissions(d.Path() / "VESKAC.BAS", fs::perms::none);
                      },
                      InstallerChoice::VeskaC, "VESKAC.BAS found.", kNavy, true},
        DetectionCase{"empty_file_counts",
                      [](const WorkingDirectory& d) { d.WriteFile("VESKAC.BAS", ""); },
                      InstallerChoice::VeskaC, "VESKAC.BAS found.", kNavy, true},
        DetectionCase{"other_letter_case_is_another_name",
                      [](const WorkingDirectory& d) { d.WriteFile("veska.bas", "10 REM\r\n"); },
                      InstallerChoice::None, "VESKA installer not found.", kRed, false}),
    [](const ::testing::TestParamInfo<DetectionCase>& info) {
      // This becomes the end of the test's name, as in ".../both_present", so case names must be
      // unique and keep to letters, digits and underscores.
      return std::string(info.param.name);
    });

TEST(PresenceTest, AFifoIsAnEntryThatIsNotADirectory) {
  WorkingDirectory dir;
  // The pipe has no writer, so a presence check that opened it for ordinary reading would block
  // here instead of returning.
  ASSERT_EQ(mkfifo((dir.Path() / "VESKAC.BAS").c_str(), 0600), 0);
  EXPECT_TRUE(IsInstallerPresent("VESKAC.BAS"));
}

TEST(PresenceTest, AnUnsearchableParentMakesNoError) {
  // The parent directory does not exist. The failed lookup has to come back as plain false, since
  // an exception would fail the test.
  EXPECT_FALSE(IsInstallerPresent("/nonexistent-veska-dir/VESKAC.BAS"));
  EXPECT_FALSE(IsInstallerPresent(""));
}

// Later showings (hidden and shown again, minimized and restored) repeat nothing.
TEST(Detection, AFileCreatedAfterTheFirstShowingIsNotNoticed) {
  WorkingDirectory dir;
  RecordingView view;
  MainWindow window(view, "Title", PlatformDeviceLayer(), NoPorts);
  window.OnShow();
  // Asserted, because the rest proves nothing unless the first showing found no installer.
  ASSERT_EQ(window.Choice(), InstallerChoice::None);
  dir.WriteFile("VESKAC.BAS", "10 REM\r\n");
  window.OnShow();
  window.OnShow();
  EXPECT_EQ(window.Choice(), InstallerChoice::None);
  EXPECT_EQ(view.status, "VESKA installer not found.");
  // Three showings, one change: the first sets the text and the later two do not even set it
  // again.
  EXPECT_EQ(view.statusChanges, 1);
  EXPECT_FALSE(view.transferEnabled);
}

// The opposite case: the choice and the enabled button outlive the file. A transfer started then
// reports the missing file itself, in an error box.
TEST(Detection, AFileDeletedAfterTheFirstShowingKeepsTheStatus) {
  WorkingDirectory dir;
  dir.WriteFile("VESKA.BAS", "10 REM\r\n");
  RecordingView view;
  MainWindow window(view, "Title", PlatformDeviceLayer(), NoPorts);
  window.OnShow();
  fs::remove(dir.Path() / "VESKA.BAS");
  window.OnShow();
  EXPECT_EQ(window.Choice(), InstallerChoice::Veska);
  EXPECT_EQ(view.status, "VESKA.BAS found.");
  EXPECT_EQ(view.statusChanges, 1);
  EXPECT_TRUE(view.transferEnabled);
}

}  // namespace
