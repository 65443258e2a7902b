// Captions with their access keys, and the Setup dialog's keys: one each, none shared.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "window/access_key.h"
#include "window/setup_dialog_layout.h"

namespace {

TEST(AccessKey, MarksTheFirstMatchingLetter) {
  struct Case {
    const char* caption;
    char key;
    const char* marked;
  } const cases[] = {
      {"Port", 'P', "&Port"},
      {"Parity", 'r', "Pa&rity"},
      {"Baud rate", 'a', "B&aud rate"},  // the first one only
      {"Data bits", 'x', "Data bits"},   // a letter the caption lacks: no key
      {"Save & Exit", 'E', "Save && &Exit"},
      {"Stop bits", 's', "Stop bit&s"},  // letter case as given
      {"", 'P', ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WithAccessKey(c.caption, c.key), c.marked) << c.caption;
}

TEST(AccessKey, EverySetupListHasItsOwnKeyFromItsCaption) {
  std::set<char> keys;
  for (const setup_dialog_layout::ListRow& row : setup_dialog_layout::kRows) {
    const std::string marked = WithAccessKey(row.caption, row.accessKey);
    EXPECT_NE(marked.find('&'), std::string::npos) << row.caption << " lacks its key";
    EXPECT_TRUE(
        keys.insert(static_cast<char>(std::tolower(static_cast<unsigned char>(row.accessKey))))
            .second)
        << row.caption << ": key '" << row.accessKey << "' taken twice";
  }
}

}  // namespace
