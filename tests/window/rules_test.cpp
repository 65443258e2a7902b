// The rules that tables define, without a toolkit: the application title, the error box's full
// stop, the status line, letter case and UTF conversions, and the fixed layouts' arithmetic.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "text/utf8.h"
#include "window/application_title.h"
#include "transfer/errors/error_text.h"
#include "window/installer_status.h"
#include "window/layout.h"
#include "window/main_window_layout.h"
#include "window/setup_dialog_keys.h"
#include "window/text_case.h"
#include "window/transfer_progress.h"

namespace {

struct TitleCase {
  const char* name;
  const char16_t* path;
  const char16_t* title;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by it; without it
// the parameter would be printed as raw bytes.
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class ApplicationTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ApplicationTitleTest, FormsTheTitleFromTheProgramFile) {
  const TitleCase& c = GetParam();
  // The view ends at the terminating null, so a path in the table cannot hold one inside.
  EXPECT_EQ(ApplicationTitle(std::u16string_view(c.path)), std::u16string(c.title));
  // The same rule on UTF-8.
  EXPECT_EQ(ApplicationTitle(std::string_view(Utf8FromUtf16(c.path))), Utf8FromUtf16(c.title));
}

// The name begins after the last separator of either kind and ends at its first full stop; its
// first character stays and the rest goes to lower case. SEND.TOOL.EXE is cut to SEND and becomes
// Send, while the stop in the folder a.b does not count. Of the pair U+10400 U+10401 only the
// second changes, to U+10429, which shows that a surrogate pair is handled as one character.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplicationTitleTest,
    ::testing::Values(TitleCase{"cut_at_first_full_stop", u"C:\\Tools\\SEND.TOOL.EXE", u"Send"},
                      TitleCase{"already_lower", u"xfer.exe", u"xfer"},
                      TitleCase{"full_stop_in_a_folder", u"D:\\a.b\\VeskaSend.exe", u"Veskasend"},
                      TitleCase{"slash_and_no_extension", u"/usr/local/bin/veskasend",
                                u"veskasend"},
                      TitleCase{"the_later_separator_wins", u"C:\\mixed/dir\\ABC.exe", u"Abc"},
                      TitleCase{"cut_at_once", u"C:/Tools/.hidden", u""},
                      TitleCase{"one_letter", u"C:\\Tools\\X.EXE", u"X"},
                      TitleCase{"latin_letters_beyond_ascii", u"C:\\Tools\\ÄÖÜ.EXE", u"Äöü"},
                      TitleCase{"greek_and_cyrillic", u"ΣΟΦΙΑ-МИР.exe", u"Σοφια-мир"},
                      TitleCase{"first_keeps_its_case_beyond_the_bmp", u"\U00010400\U00010401.exe",
                                u"\U00010400\U00010429"},
                      TitleCase{"no_case_in_japanese", u"転送ツール.exe", u"転送ツール"},
                      TitleCase{"folder_only", u"C:\\Tools\\", u""}),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

struct StopCase {
  const char* name;
  const char16_t* message;
  const char16_t* shown;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class ErrorBoxTextTest : public ::testing::TestWithParam<StopCase> {};

// Only the last character decides, by its code. A question mark is U+003F, above U+002E, so it
// gets a stop as well, whereas an exclamation mark (U+0021), a closing parenthesis (U+0029) and
// the full stop itself do not. Empty text stays empty.
TEST_P(ErrorBoxTextTest, AppendsAFullStopAfterACharacterAboveU002E) {
  const StopCase& c = GetParam();
  EXPECT_EQ(ErrorBoxText(std::u16string_view(c.message)), std::u16string(c.shown));
  EXPECT_EQ(ErrorBoxText(std::string_view(Utf8FromUtf16(c.message))), Utf8FromUtf16(c.shown));
}

// The last argument turns each case's name into part of the test's name, so the names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorBoxTextTest,
    ::testing::Values(
        StopCase{"letter", u"Port Not Open", u"Port Not Open."},
        StopCase{"closing_parenthesis", u"Unable to open com port (Error: 2)",
                 u"Unable to open com port (Error: 2)"},
        StopCase{"full_stop", u"Done.", u"Done."}, StopCase{"exclamation_mark", u"Stop!", u"Stop!"},
        StopCase{"question_mark", u"Why?", u"Why?."},
        StopCase{"ideographic_full_stop", u"終わり。", u"終わり。."}, StopCase{"empty", u"", u""},
        StopCase{"digit", u"code 7", u"code 7."}, StopCase{"colon", u"label:", u"label:."},
        StopCase{"space", u"trailing ", u"trailing "}, StopCase{"comma", u"a,", u"a,"},
        StopCase{"hyphen_below", u"a-", u"a-"}, StopCase{"slash_above", u"a/", u"a/."}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// Other errors give their own words, which then follow the full stop rule above. Running out of
// memory is told by type instead, since the text of std::bad_alloc differs between standard
// libraries. std::bad_array_new_length derives from it and so gets the same sentence.
TEST(ErrorText, TakesTheErrorsWordsButSaysWhatRanOutOfMemory) {
  EXPECT_EQ(ErrorText(std::runtime_error("Port Not Open")), "Port Not Open.");
  EXPECT_EQ(ErrorText(std::runtime_error("Unable to open com port (Error: 2)")),
            "Unable to open com port (Error: 2)");
  EXPECT_EQ(ErrorText(std::bad_alloc()), "Not enough memory to carry out the command.");
  EXPECT_EQ(ErrorText(std::bad_array_new_length()), "Not enough memory to carry out the command.");
}

struct StatusCase {
  const char* name;
  InstallerChoice choice;
  InstallerStatus status;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class InstallerStatusTest : public ::testing::TestWithParam<StatusCase> {};

// One comparison covers the text, the colour and the flag, so a status with the right words in the
// wrong colour fails too.
TEST_P(InstallerStatusTest, TheStatusLineFollowsTheChoice) {
  EXPECT_EQ(StatusFor(GetParam().choice), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InstallerStatusTest,
    ::testing::Values(
        StatusCase{"veskac", InstallerChoice::VeskaC, {"VESKAC.BAS found.", Rgb{0, 0, 128}, true}},
        StatusCase{"veska", InstallerChoice::Veska, {"VESKA.BAS found.", Rgb{0, 0, 128}, true}},
        StatusCase{
            "none", InstallerChoice::None, {"VESKA installer not found.", Rgb{255, 0, 0}, false}}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST(LowerCase, MapsEachCodePointByItsSimpleMapping) {
  struct Case {
    char32_t from, to;
  };
  // The pairs sit at the edges of ranges: @ and [ are the neighbours of A and Z, and the
  // multiplication sign lies among the Latin-1 capitals but has no case. U+0130 becomes a plain i,
  // because a simple mapping gives exactly one code point, where the full mapping would add a
  // combining dot.
  for (const Case& c :
       {Case{U'A', U'a'}, Case{U'Z', U'z'}, Case{U'a', U'a'}, Case{U'@', U'@'}, Case{U'[', U'['},
        Case{U'À', U'à'}, Case{U'×', U'×'}, Case{U'Þ', U'þ'}, Case{U'Ā', U'ā'}, Case{U'ā', U'ā'},
        Case{U'Ÿ', U'ÿ'}, Case{U'Σ', U'σ'}, Case{U'Ж', U'ж'}, Case{U'Ａ', U'ａ'}, Case{U'İ', U'i'},
        Case{U'\U00010400', U'\U00010428'}, Case{U'あ', U'あ'}})
    EXPECT_EQ(static_cast<std::uint32_t>(ToLowerCase(c.from)), static_cast<std::uint32_t>(c.to))
        << static_cast<std::uint32_t>(c.from);
}

TEST(LowerCase, KeepsLoneSurrogates) {
  // The surrogates are given as numbers because a string literal cannot name a lone one. The
  // letters between them must still change, so an unpaired half may not swallow its neighbour.
  const std::u16string text{u'A', char16_t(0xD800), u'B', char16_t(0xDC00)};
  EXPECT_EQ(ToLowerCase(text), (std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}));
}

TEST(UtfText, RoundTripsAndReplacesWhatIsInvalid) {
  const std::u16string text = u"VESKA インストーラ \U0001F600 é";
  EXPECT_EQ(Utf16FromUtf8(Utf8FromUtf16(text)), text);
  EXPECT_EQ(Utf8FromUtf16(u"é"), "\xC3\xA9");
  // Invalid bytes, an overlong form, a cut-off sequence and an encoded surrogate: one U+FFFD each
  // byte that cannot start a character.
  EXPECT_EQ(Utf16FromUtf8("a\xFF"
                          "b"),
            u"a\uFFFDb");
  // These two bytes would be an overlong slash. C0 can never start a valid sequence and AF is only
  // a continuation byte, hence two replacements.
  EXPECT_EQ(Utf16FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");
  // E3 announces three bytes but the text ends after two, so both are replaced, without reading
  // past the end.
  EXPECT_EQ(Utf16FromUtf8("x\xE3\x81"), u"x\uFFFD\uFFFD");
  // Decoded without a check, this would give U+D800, a surrogate, which UTF-8 may not encode.
  EXPECT_EQ(Utf16FromUtf8("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
  // The expected bytes are U+FFFD itself in UTF-8.
  EXPECT_EQ(Utf8FromUtf16(std::u16string{char16_t(0xDC00)}), "\xEF\xBF\xBD");
}

TEST(Layout, CentredOffsetRoundsDownAndNeverGoesBelowZero) {
  struct Case {
    int area, picture, offset;
  };
  // Half the spare room is taken: 24 - 15 leaves 9, so the offset is 4. An area of 10 would give a
  // negative offset for a picture of 15, and gets 0.
  for (const Case& c : {Case{25, 15, 5}, Case{24, 15, 4}, Case{26, 15, 5}, Case{10, 15, 0},
                        Case{15, 15, 0}, Case{40, 15, 12}})
    EXPECT_EQ(CentredOffset(c.area, c.picture), c.offset) << c.area << " " << c.picture;
}

// Across, the layout follows the screen's density unless the widest button text (with 4 pixels
// at 96 dpi on each side) would not fit a 125-pixel button scaled so; then the least density at
// which it fits.
TEST(Layout, TheLayoutWidensAcrossOnlyForAButtonTextThatWouldNotFit) {
  // At 96 dpi a text of 117 needs 117 + 8 = 125 pixels and just fits; 118 needs 126, and 97 is the
  // first density at which 125 scales to 126. At 144 dpi the button is 187.5, rounded to 188,
  // which holds 176 plus two margins of 6, so 177 is the first text to widen the layout.
  const struct {
    int dpi, widestText, across;
  } cases[] = {
      {96, 100, 96},   {96, 117, 96},   {96, 118, 97},   {96, 125, 102},  {144, 170, 144},
      {144, 176, 144}, {144, 177, 145}, {144, 180, 148}, {144, 196, 160}, {120, 150, 123},
  };
  for (const auto& c : cases)
    EXPECT_EQ(main_window_layout::AcrossDpi(c.dpi, c.widestText), c.across)
        << c.dpi << " dpi, " << c.widestText;
}

TEST(Layout, TheClientSizeComesFromTheCloseButton) {
  EXPECT_EQ(main_window_layout::ClientSize(), (LayoutSize{403, 68}));
  // The client area ends 8 pixels beyond the button's right and lower edges: 10 + 100 + 8 = 118
  // and 20 + 30 + 8 = 58.
  EXPECT_EQ(main_window_layout::ClientSize(LayoutRect{10, 20, 100, 30}), (LayoutSize{118, 58}));
}

TEST(Layout, ScalesFromNinetySixDotsPerInchToTheNearestPixel) {
  struct Case {
    int length, dpi, scaled;
  };
  // A half rounds up: 403 * 144 / 96 is 604.5 and gives 605. Otherwise the nearer pixel wins, so
  // 11 at 120 dpi, 13.75, gives 14 and 25, 31.25, gives 31.
  for (const Case& c : {Case{403, 96, 403}, Case{403, 192, 806}, Case{403, 144, 605},
                        Case{11, 120, 14}, Case{25, 120, 31}, Case{8, 144, 12}, Case{0, 144, 0}})
    EXPECT_EQ(ScaleToDpi(c.length, c.dpi), c.scaled) << c.length << " at " << c.dpi;
}

TEST(Layout, CentresTheOuterRectangleInTheArea) {
  struct Case {
    const char* name;
    LayoutRect area;
    LayoutSize outer;
    LayoutRect placed;
  };
  // The area's own origin is added: beside the panel, 30 + (1050 - 246) / 2 = 432. Unlike
  // CentredOffset, a negative result is kept, so a window larger than the area overhangs on both
  // sides. Halves drop towards zero: (300 - 403) / 2 is -51.
  const Case cases[] = {
      {"window_without_frame", {0, 0, 1024, 768}, {403, 68}, {310, 350, 403, 68}},
      {"window_with_frame", {0, 0, 1024, 768}, {413, 98}, {305, 335, 413, 98}},
      {"area_beside_a_panel", {0, 30, 1920, 1050}, {237, 246}, {841, 432, 237, 246}},
      {"larger_than_the_area", {0, 0, 300, 200}, {403, 268}, {-51, -34, 403, 268}},
  };
  for (const Case& c : cases) EXPECT_EQ(CentredIn(c.area, c.outer), c.placed) << c.name;
}

TEST(SetupDialogKeys, EnterClosesAListPressesAFocusedButtonOrElseOk) {
  struct Case {
    const char* name;
    bool listDroppedDown, focusOnPushButton;
    EnterAction action;
  };
  // The default button is pressed only in the case where no list is open and no push button has
  // the focus.
  const Case cases[] = {
      {"on_a_list", false, false, EnterAction::PressDefaultButton},
      {"on_cancel_or_ok", false, true, EnterAction::PressFocusedButton},
      {"list_dropped_down", true, false, EnterAction::CloseList},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WhatEnterDoes(c.listDroppedDown, c.focusOnPushButton), c.action) << c.name;
}

TEST(TransferProgress, CountsTheLineBeingSentOfAll) {
  // Lines count from 1, and large numbers are written without grouping marks.
  EXPECT_EQ(ProgressText(1, 1), "Sending line 1 of 1");
  EXPECT_EQ(ProgressText(7, 300), "Sending line 7 of 300");
  EXPECT_EQ(ProgressText(1000000, 1000000), "Sending line 1000000 of 1000000");
}

}  // namespace
