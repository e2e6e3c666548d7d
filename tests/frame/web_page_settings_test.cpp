/*
 * Tests how the plug-ins find, read and act on their settings file, above all the settings that
 * name web pages. The fixture points the host's configuration directory at a scratch folder, tests
 * write keys there with the Windows profile functions, and the settings code then reads them. For
 * pages, a recorder takes the browser's place and a modal responder answers message boxes, so both
 * outcomes, a page opened or a message shown, can be compared exactly. Both helpers must exist
 * before OpenWebPageSetting is called.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/plugin_settings.h"
#include "host/automation/modal_responder.h"
#include "tests/support/case_name.h"
#include "tests/support/opened_pages.h"
#include "tests/support/scene_fixture.h"
#include "tests/support/unstartable_browser.h"

// After the headers above, which bring in windows.h.
#include <shellapi.h>

namespace {

// The settings module as both plug-ins build it in, with the host's plug-in configuration
// directory pointed at a folder of the test's own.
class WebPageSettings : public SceneTest {
protected:
    // The host's own directory is saved before it is replaced, so that TearDown can put it back
    // for later tests.
    void SetUp() override {
        SceneTest::SetUp();
        saved = core()->GetDir(APP_PLUGCFG_DIR);
        UseConfigDir(folder.path);
    }
    // The order matters: RemoveDirectoryA removes only empty directories, so the file goes first
    // and then the folders from the deepest up. The host's directory is restored while the base
    // fixture is still set up.
    void TearDown() override {
        DeleteFileA(iniFile.c_str());
        for (auto d = made.rbegin(); d != made.rend(); ++d) RemoveDirectoryA(d->c_str());
        core()->SetDir(APP_PLUGCFG_DIR, saved.c_str());
        SceneTest::TearDown();
    }
    // Moves the host and iniFile together to another directory. The old file is deleted first,
    // because TearDown knows only the current path and would leave it behind.
    void UseConfigDir(const std::string& dir) {
        DeleteFileA(iniFile.c_str());
        core()->SetDir(APP_PLUGCFG_DIR, dir.c_str());
        iniFile = dir + "\\Tavrin.ini";
    }
    // Reads the file without going through the code under test. The default "(missing)" keeps an
    // absent key apart from one that is present but empty. Values longer than 1023 characters come
    // back cut short.
    std::string Read(const char* key) {
        char value[1024];
        GetPrivateProfileStringA("Tavrin", key, "(missing)", value, sizeof value, iniFile.c_str());
        return value;
    }
    void Write(const char* key, const char* value) {
        WritePrivateProfileStringA("Tavrin", key, value, iniFile.c_str());
    }

    ScratchFolder folder{"settings"};
    std::string saved, iniFile;
    // Directories a test may cause to be created, parents before children; TearDown walks the list
    // backwards.
    std::vector<std::string> made;
};

TEST_F(WebPageSettings, TheFileIsTavrinIniInThePluginConfigurationDirectory) {
    EXPECT_EQ(SettingsFile(), folder.path + "\\Tavrin.ini");
    // A directory that already ends in a backslash must not lead to a doubled one in the path.
    core()->SetDir(APP_PLUGCFG_DIR, (folder.path + "\\").c_str());
    EXPECT_EQ(SettingsFile(), folder.path + "\\Tavrin.ini");
}

// Reading a setting writes nothing: no folder, no file, no key.
TEST_F(WebPageSettings, AMissingKeyGivesItsDefaultAndNothingIsWritten) {
    // These folders are only named, not created. Listing them in made still gets them cleaned up
    // if the code under test creates them and the test fails.
    made = {folder.path + "\\plugcfg", folder.path + "\\plugcfg\\deeper"};
    UseConfigDir(made.back());
    ASSERT_EQ(GetFileAttributesA(made.front().c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetSetting(kHelpUrlKey, kHelpUrlDefault), kHelpUrlDefault);
    EXPECT_EQ(GetSetting(kBannerUrlKey, kBannerUrlDefault), kBannerUrlDefault);
    EXPECT_EQ(GetFileAttributesA(made.front().c_str()), INVALID_FILE_ATTRIBUTES);

    // The second half covers a file that exists but lacks the key: the default is returned, the
    // key is not added and the unrelated one stays.
    UseConfigDir(folder.path);
    Write("Threads", "3");
    EXPECT_EQ(GetSetting(kHelpUrlKey, kHelpUrlDefault), kHelpUrlDefault);
    EXPECT_EQ(Read("HelpURL"), "(missing)");
    EXPECT_EQ(Read("Threads"), "3");
}

TEST_F(WebPageSettings, TheUsersValuesAreReadAndOtherKeysOfTheFileKept) {
    Write("Threads", "3");
    Write("HelpURL", "https://help.example.com/tavrin");
    Write("BannerURL", "");
    EXPECT_EQ(GetSetting(kHelpUrlKey, kHelpUrlDefault), "https://help.example.com/tavrin");
    // An empty value differs from a missing key: it is returned as it is and not replaced by the
    // default.
    EXPECT_EQ(GetSetting(kBannerUrlKey, kBannerUrlDefault), "") << "empty is the user's choice";
    EXPECT_EQ(Read("BannerURL"), "");
    EXPECT_EQ(Read("Threads"), "3");
}

struct DefaultCase {
    const char* name;
    const char* address;
};

const DefaultCase kDefaults[] = {{"help", kHelpUrlDefault}, {"banner", kBannerUrlDefault}};

class WebPageDefault : public WebPageSettings, public testing::WithParamInterface<DefaultCase> {};

TEST_P(WebPageDefault, IsAWebAddress) {
    const std::string a = GetParam().address;
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_TRUE(a.rfind("https://", 0) == 0) << a;
}

INSTANTIATE_TEST_SUITE_P(Defaults, WebPageDefault, testing::ValuesIn(kDefaults), ByCaseName());

// The recorder catches what the shell opens, so that "nothing was opened" can fail: each of
// these, handed to the shell, starts it.
TEST_F(WebPageSettings, TheRecorderSeesWhatTheShellOpens) {
    OpenedPages pages;
    const std::string recorder = OpenedPages::Recorder();
    std::string fileUrl = "file:///" + recorder;
    for (char& c : fileUrl)
        if (c == '\\') c = '/';
    for (const std::string& target : {std::string("https://example.org/a"), recorder, fileUrl,
                                      std::string(OpenedPages::kRecorderScheme) + ":hello"})
        ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    std::vector<std::string> opened = pages.Opened();
    // Sorting removes any dependence on the order in which the started programs report. The
    // recorder's path and its file URL start it without an address, which accounts for the two
    // "(no address)" entries.
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{"(no address)", "(no address)",
                                                "https://example.org/a", "tavrin-recorder:hello"}));
}

struct AddressCase {
    const char* setting;
    bool opened;
};
// gtest finds this by argument-dependent lookup and prints the setting in its messages instead of
// the raw bytes of the struct.
void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << '"' << c.setting << '"';
}

class WebPageAddresses : public WebPageSettings, public testing::WithParamInterface<AddressCase> {};

TEST_P(WebPageAddresses, OnlyHttpAndHttpsAddressesAreOpened) {
    OpenedPages pages;
    std::string setting = GetParam().setting;
    const std::string recorder = OpenedPages::Recorder();
    // The recorder's path is known only when the test runs, so two keywords in the table are
    // replaced here by the path itself and by its file URL.
    if (setting == "RECORDER") setting = recorder;
    if (setting == "FILE-URL") {
        setting = "file:///" + recorder;
        for (char& c : setting)
            if (c == '\\') c = '/';
    }
    Write("HelpURL", setting.c_str());
    OpenWebPageSetting(kHelpUrlKey, kHelpUrlDefault);
    // A refused address leaves the list empty. An opened one must arrive exactly as written, with
    // its case, query and escapes unchanged.
    std::vector<std::string> expected;
    if (GetParam().opened) expected.push_back(setting);
    EXPECT_EQ(pages.Opened(), expected) << setting;
}

// The accepted rows show that the scheme may be in capitals and that an encoded quote passes. The
// refused ones cover other schemes, an empty value, addresses with no host, and a raw space or
// quote.
INSTANTIATE_TEST_SUITE_P(
    Settings, WebPageAddresses,
    testing::Values(AddressCase{"https://example.org/tavrin/help", true},
                    AddressCase{"http://example.org/tavrin", true},
                    AddressCase{"HTTPS://Example.org/Tavrin?page=1&lang=en#top", true},
                    AddressCase{"https://example.org/%22quoted%22", true},
                    AddressCase{"RECORDER", false}, AddressCase{"FILE-URL", false},
                    AddressCase{"javascript:alert(1)", false},
                    AddressCase{"tavrin-recorder:hello", false},
                    AddressCase{"ftp://example.org/tavrin", false}, AddressCase{"", false},
                    AddressCase{"https://", false}, AddressCase{"https:///C:/windows", false},
                    AddressCase{"https://example.org/a b", false},
                    AddressCase{"https://example.org/\"--new-window", false}));

struct LengthCase {
    size_t length;
    bool opened;
};
void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.length << " characters";
}

class WebPageLengths : public WebPageSettings, public testing::WithParamInterface<LengthCase> {};

// An address of the given length, as a browser would take it.
std::string AddressOf(size_t length) {
    // This prefix is 32 characters long, so a length of 100 adds 68 letters. The length must be at
    // least 32, or the unsigned subtraction below wraps round to a huge count.
    std::string address = "https://example.org/tavrin?page=";
    address += std::string(length - address.size(), 'a');
    return address;
}

// Past the limit the shell under wine cut an address short (about 970 characters) or crashed
// (1,000 and more): such an address is refused with a message that says why, and not opened.
TEST_P(WebPageLengths, AnAddressTooLongForTheShellIsRefusedWithAMessage) {
    automation::ModalResponder responder;
    OpenedPages pages;
    const std::string address = AddressOf(GetParam().length);
    Write("HelpURL", address.c_str());
    // Only a refusal raises a box. For an address that opens, no answer is queued and the test
    // checks that no box was seen.
    if (!GetParam().opened) responder.Expect(automation::ModalAnswer::Press(IDOK));

    OpenWebPageSetting(kHelpUrlKey, kHelpUrlDefault);

    EXPECT_EQ(pages.Opened(),
              GetParam().opened ? std::vector<std::string>{address} : std::vector<std::string>{});
    if (GetParam().opened) {
        EXPECT_TRUE(responder.Seen().empty());
        return;
    }
    ASSERT_EQ(responder.Seen().size(), 1u);
    const automation::ModalRecord& box = responder.Seen()[0];
    EXPECT_EQ(box.kind, automation::ModalKind::MessageBox);
    EXPECT_EQ(box.caption, "Tavrin");
    // The number 700 is written out here, so a change to the limit means changing this text too.
    // For the 970 case the message reads "is 970 characters long".
    EXPECT_EQ(box.text, "The address in HelpURL of " + iniFile + " is " +
                            std::to_string(GetParam().length) +
                            " characters long. Addresses longer than 700 characters are not "
                            "opened.");
    EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(box.owner, core()->GetMAXHWnd());
}

// The two cases built from the constant sit on either side of the limit: the longest address still
// opened and the first one refused.
INSTANTIATE_TEST_SUITE_P(Settings, WebPageLengths,
                         testing::Values(LengthCase{100, true},
                                         LengthCase{kMaxWebAddressLength, true},
                                         LengthCase{kMaxWebAddressLength + 1, false},
                                         LengthCase{970, false}, LengthCase{1000, false},
                                         LengthCase{1500, false}, LengthCase{2048, false},
                                         LengthCase{5000, false}));

// A page the shell cannot open (no browser, or one that did not start) is reported to the user
// who asked for it, with the system's reason, rather than looking like a click that was lost.
TEST_F(WebPageSettings, APageTheShellCannotOpenIsReportedWithTheReason) {
    automation::ModalResponder responder;
    OpenedPages pages;
    // Created after pages and therefore destroyed before it. Installed is asserted because the
    // failure expected below depends on this browser being in place.
    UnstartableBrowser browser;
    ASSERT_TRUE(browser.Installed());
    Write("HelpURL", "https://example.org/tavrin/elsewhere");
    responder.Expect(automation::ModalAnswer::Press(IDOK));

    OpenWebPageSetting(kHelpUrlKey, kHelpUrlDefault);

    // The failed start must leave no record, so the message below is the sole result of the call.
    EXPECT_EQ(pages.Opened(), std::vector<std::string>{});
    ASSERT_EQ(responder.Seen().size(), 1u);
    const automation::ModalRecord& box = responder.Seen()[0];
    EXPECT_EQ(box.kind, automation::ModalKind::MessageBox);
    EXPECT_EQ(box.caption, "Tavrin");
    EXPECT_EQ(box.text,
              "The web page https://example.org/tavrin/elsewhere could not be opened: "
              "File not found.");
    EXPECT_EQ(box.icon, "warning");
    EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
}

}  // namespace
