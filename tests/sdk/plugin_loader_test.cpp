/*
 * Scans a folder of prepared libraries beside the test executable and checks what the loader
 * records for each: loaded or not, the reason for a refusal, and the classes it brought. The
 * folder holds four libraries, three to be refused and one to be loaded. Classes are looked up in
 * the one directory that ClassDirectory::Get gives to every test, so a repeated scan is judged by
 * the count before and after it.
 */
#include "hostsdk/plugin_loader.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/automation/plugins.h"
#include "hostsdk/class_directory.h"
#include "tests/support/case_name.h"

namespace {

// The map points into the folder's own records, so the folder must outlive it and is therefore
// passed in by the caller.
std::map<std::string, PluginLibrary*> ScanFixtures(PluginFolder& folder) {
    const std::string dir = automation::ExecutableDir() + "\\fixture_plugins";
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(folder.Scan(dir.c_str())) << folder.Error();
    std::map<std::string, PluginLibrary*> byName;
    for (int i = 0; i < folder.Count(); ++i)
        byName[folder.Library(i).file.data()] = &folder.Library(i);
    return byName;
}

struct RefusedCase {
    const char* name;
    const char* file;
    const char* refusal;
};

// The refusals are compared as whole strings, so a change of the loader's wording has to be made
// here too.
const RefusedCase kRefused[] = {
    {"no exports", "no_exports.dlo",
     "does not export LibDescription LibNumberClasses LibClassDesc LibVersion"},
    {"an unknown interface", "unknown_interface.dlo",
     "declares host interface number 17 (LibVersion 0x2EE01100), which this host does not know"},
    {"a malformed block", "malformed_block.dlo",
     "class \"Fixture\": parameter block \"FixtureParams\" (id 0), parameter \"fx_node\" (id 1): "
     "has P_OWNERS_REF but no p_refno"},
};

class BadLibrary : public testing::TestWithParam<RefusedCase> {};

TEST_P(BadLibrary, IsRefusedWithItsReasonAndNoClasses) {
    PluginFolder folder;
    auto libs = ScanFixtures(folder);
    // Checked first because operator[] would add a null pointer for a missing file, and the next
    // line would dereference it.
    ASSERT_TRUE(libs.count(GetParam().file));
    EXPECT_FALSE(libs[GetParam().file]->loaded);
    EXPECT_STREQ(libs[GetParam().file]->refusal.data(), GetParam().refusal);
    EXPECT_EQ(libs[GetParam().file]->classes.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Libraries, BadLibrary, testing::ValuesIn(kRefused), ByCaseName());

TEST(PluginLoader, AfterTheBadLibrariesTheSoundOneIsLoaded) {
    PluginFolder folder;
    auto libs = ScanFixtures(folder);
    ASSERT_EQ(libs.size(), 4u);
    // The malformed library's class never reached the directory.
    EXPECT_EQ(ClassDirectory::Get().FindClass(HELPER_CLASS_ID, Class_ID(0x51ce0004, 0x7e57)),
              nullptr);

    PluginLibrary* sound = libs["sound.dlo"];
    ASSERT_TRUE(sound->loaded) << sound->refusal.data();
    EXPECT_STREQ(sound->description.data(), "Loader test fixture");
    EXPECT_EQ(sound->version, 0x2EE02100u);
    ASSERT_EQ(sound->classes.Count(), 1);
    EXPECT_EQ(ClassDirectory::Get().FindClass(HELPER_CLASS_ID, Class_ID(0x51ce0001, 0x7e57)),
              sound->classes[0]);
}

TEST(PluginLoader, ScanningAgainKeepsOneRegistrationPerClass) {
    PluginFolder first, second;
    ScanFixtures(first);
    // Taken after the first scan, when the sound library's class is already registered; the second
    // scan, with the first folder still alive, must add nothing.
    const int classes = ClassDirectory::Get().Count();
    auto libs = ScanFixtures(second);
    EXPECT_TRUE(libs["sound.dlo"]->loaded);
    EXPECT_EQ(ClassDirectory::Get().Count(), classes);
}

TEST(PluginLoader, BothPluginInterfaceLevelsAreKnown) {
    EXPECT_TRUE(IsKnownInterfaceNumber(LibVersionInterface(0x2EE02100)));
    EXPECT_TRUE(IsKnownInterfaceNumber(LibVersionInterface(0x2AF81900)));
    EXPECT_FALSE(IsKnownInterfaceNumber(17));
    // The version packs three numbers: 0x2AF81900 has 0x2AF8 = 11000 in the high word, 0x19 = 25
    // in the next byte and 0 in the lowest. In the same way 0x2EE01100 above gives interface 0x11
    // = 17.
    EXPECT_EQ(LibVersionRelease(0x2AF81900), 11000);
    EXPECT_EQ(LibVersionInterface(0x2AF81900), 25);
    EXPECT_EQ(LibVersionRevision(0x2AF81900), 0);
}

TEST(PluginLoader, AFolderThatCannotBeReadIsAnErrorNamingIt) {
    PluginFolder folder;
    const std::string dir = automation::ExecutableDir() + "\\no-such-folder";
    EXPECT_FALSE(folder.Scan(dir.c_str()));
    EXPECT_NE(std::string(folder.Error()).find("no-such-folder"), std::string::npos)
        << folder.Error();
    EXPECT_EQ(folder.Count(), 0);
}

// Loading a folder for the run: its record stays, or the reason it cannot be read is given.
TEST(PluginLoader, LoadingAFolderKeepsItsLibrariesOrSaysWhyItCannot) {
    CStr error;
    PluginFolder* folder =
        LoadPluginFolder((automation::ExecutableDir() + "\\fixture_plugins").c_str(), error);
    ASSERT_NE(folder, nullptr) << error.data();
    EXPECT_TRUE(error.isNull()) << error.data();
    EXPECT_EQ(folder->Count(), 4);
    int loaded = 0;
    // Refused libraries keep their records, so Count is 4 although just one is loaded.
    for (int i = 0; i < folder->Count(); ++i) loaded += folder->Library(i).loaded ? 1 : 0;
    EXPECT_EQ(loaded, 1);

    const std::string missing = automation::ExecutableDir() + "\\no-such-folder";
    EXPECT_EQ(LoadPluginFolder(missing.c_str(), error), nullptr);
    EXPECT_NE(std::string(error.data()).find("no-such-folder"), std::string::npos) << error.data();
}

}  // namespace
