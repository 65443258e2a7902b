// Installer detection at the window's first showing: which file counts as present, which one wins,
// what the status line and the Transfer button say, and that nothing later is noticed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <functional>

#include "app/installer_detection.h"
#include "app/main_window.h"
#include "app_test_support.h"

namespace fs = std::filesystem;

namespace {

// Shows the main form in a prepared working directory and checks what its first showing concludes
// from the files there. A table row fills the directory, and one shared test body then compares
// the form's choice, label and Transfer button with the row. Further tests call the presence check
// directly, or change the directory after the first showing and expect the earlier result to
// stand. The directory has to exist and be filled before show(), because the form is given no path
// and the installer files are looked up by bare name.
struct DetectionCase {
  const char* name;
  // Runs once the working directory exists and before the form is built; an empty body, as in
  // "neither", leaves no installer file to find.
  std::function<void(const WorkingDirectory&)> prepare;
  InstallerChoice choice;
  const char* status;
  QColor color;
  bool transferEnabled;
};

// The label's palette colour is compared with these exactly, so a neighbouring shade fails.
const QColor kNavy(0, 0, 128);
const QColor kRed(255, 0, 0);

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DetectionCase. A failing row is then printed by name.
void PrintTo(const DetectionCase& c, std::ostream* os) { *os << c.name; }

class DetectionTest : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(DetectionTest, FirstShowingDecidesChoiceStatusAndTransferButton) {
  const DetectionCase& c = GetParam();
  // Declared before the form, so it is destroyed after it and the directory outlasts the window.
  WorkingDirectory dir;
  c.prepare(dir);
  RecordingBoxes boxes;
  TForm1 form(QStringLiteral("Title"), boxes);
  EXPECT_EQ(form.Choice(), InstallerChoice::None);  // nothing looked at before the showing
  form.show();
  EXPECT_EQ(form.Choice(), c.choice);
  EXPECT_EQ(form.Label1.text(), QString::fromUtf8(c.status));
  EXPECT_EQ(form.Label1.palette().color(QPalette::WindowText), c.color);
  EXPECT_EQ(form.Button1.isEnabled(), c.transferEnabled);
  EXPECT_TRUE(form.Button2.isEnabled());
  EXPECT_TRUE(form.Button3.isEnabled());
  // Finding no installer is reported by label and button alone; a message box here would fail the
  // "neither" row.
  EXPECT_TRUE(boxes.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DetectionTest,
    ::testing::Values(
        DetectionCase{"both_present",
                      [](const WorkingDirectory& d) {
                        // With both files present VeskaC must win, so the result is a fixed
                        // preference between two names.
                        d.WriteFile("VESKAC.BAS", "10 REM C\r\n");
                        d.WriteFile("VESKA.BAS", "10 REM\r\n");
                      },
                      InstallerChoice::VeskaC, "VESKAC.BAS found.", kNavy, true},
        DetectionCase{"only_veska", [](const WorkingDirectory& d) { d.WriteFile("VESKA.BAS", "10 REM\r\n"); },
                      InstallerChoice::Veska, "VESKA.BAS found.", kNavy, true},
        DetectionCase{"neither", [](const WorkingDirectory&) {}, InstallerChoice::None,
                      "VESKA installer not found.", kRed, false},
        DetectionCase{"directory_veskac_beside_file_veska",
                      [](const WorkingDirectory& d) {
                        // A directory bearing the preferred name does not count, and the search
                        // must go on to VESKA.BAS instead of ending there.
                        fs::create_directory(d.Path() / "VESKAC.BAS");
                        d.WriteFile("VESKA.BAS", "10 REM\r\n");
                      },
                      InstallerChoice::Veska, "VESKA.BAS found.", kNavy, true},
        DetectionCase{"dangling_link",
                      [](const WorkingDirectory& d) {
                        // The target is never created. The link itself is a directory entry, so a
                        // check that did not follow links would wrongly report VeskaC.
                        fs::create_symlink(d.Path() / "gone.bas", d.Path() / "VESKAC.BAS");
                      },
                      InstallerChoice::None, "VESKA installer not found.", kRed, false},
        DetectionCase{"link_to_directory_then_link_to_file",
                      [](const WorkingDirectory& d) {
                        // Links are judged by what they lead to: VESKAC.BAS ends at a folder and
                        // is passed over, VESKA.BAS ends at a file and counts.
                        fs::create_directory(d.Path() / "folder");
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
                        fs::permissions(d.Path() / "VESKAC.BAS", fs::perms::none);
                      },
                      InstallerChoice::VeskaC, "VESKAC.BAS found.", kNavy, true},
        DetectionCase{"empty_file_counts",
                      [](const WorkingDirectory& d) { d.WriteFile("VESKAC.BAS", ""); },
                      InstallerChoice::VeskaC, "VESKAC.BAS found.", kNavy, true},
        DetectionCase{"other_letter_case_is_another_name",
                      [](const WorkingDirectory& d) { d.WriteFile("veska.bas", "10 REM\r\n"); },
                      InstallerChoice::None, "VESKA installer not found.", kRed, false}),
    [](const ::testing::TestParamInfo<DetectionCase>& info) { return std::string(info.param.name); });

// Presence asks only what kind of entry the name is. Opening a FIFO for reading normally blocks
// until a writer appears, so a check that opened the file would hang here.
TEST(PresenceTest, FifoIsAnEntryThatIsNotADirectory) {
  WorkingDirectory dir;
  ASSERT_EQ(mkfifo((dir.Path() / "VESKAC.BAS").c_str(), 0600), 0);
  EXPECT_TRUE(IsInstallerPresent("VESKAC.BAS"));
}

// A parent directory that does not exist and an empty name must both give a plain false; an
// exception would fail the test.
TEST(PresenceTest, UnsearchableParentMakesNoError) {
  EXPECT_FALSE(IsInstallerPresent("/nonexistent-veska-dir/VESKAC.BAS"));
  EXPECT_FALSE(IsInstallerPresent(""));
}

TEST(Detection, FileCreatedAfterFirstShowingIsNotNoticed) {
  WorkingDirectory dir;
  RecordingBoxes boxes;
  TForm1 form(QStringLiteral("Title"), boxes);
  form.show();
  // An assertion, because the rest proves something only if the first showing found nothing.
  ASSERT_EQ(form.Choice(), InstallerChoice::None);
  dir.WriteFile("VESKAC.BAS", "10 REM\r\n");
  // Hidden and shown again, minimized and restored: detection stays as it was.
  form.hide();
  form.show();
  form.showMinimized();
  form.showNormal();
  // Delivers queued show and window-state events first, so a new search started by one of them
  // would be seen by the checks below.
  QCoreApplication::processEvents();
  EXPECT_EQ(form.Choice(), InstallerChoice::None);
  EXPECT_EQ(form.Label1.text(), QStringLiteral("VESKA installer not found."));
  EXPECT_FALSE(form.Button1.isEnabled());
}

// The reverse of the test above: the choice is kept from the first showing, so Transfer stays
// enabled although the file has gone.
TEST(Detection, FileDeletedAfterFirstShowingKeepsStatus) {
  WorkingDirectory dir;
  dir.WriteFile("VESKA.BAS", "10 REM\r\n");
  RecordingBoxes boxes;
  TForm1 form(QStringLiteral("Title"), boxes);
  form.show();
  fs::remove(dir.Path() / "VESKA.BAS");
  form.hide();
  form.show();
  EXPECT_EQ(form.Choice(), InstallerChoice::Veska);
  EXPECT_EQ(form.Label1.text(), QStringLiteral("VESKA.BAS found."));
  EXPECT_TRUE(form.Button1.isEnabled());
}

}  // namespace
