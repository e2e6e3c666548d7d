/*
 * Checks small host services against the real system: filter strings, file tests, the export
 * directory and the main window. What a test changes, a temporary file or the directory setting,
 * it puts back at its end.
 */
#include "hostsdk/utilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostsdk/core_interface.h"

namespace {

TEST(Utilities, FilterListHoldsNulSeparatedPairsEndingInTwoNuls) {
    FilterList filter;
    filter.Append("UVW File");
    filter.Append("*.uvw");
    const char* s = filter;
    const char expected[] = "UVW File\0*.uvw\0";
    // Compares 16 bytes: 8 + 1 + 5 + 1 written out and the literal's own final nul, so both
    // closing nuls count. A string comparison would stop after "UVW File".
    EXPECT_EQ(std::memcmp(s, expected, sizeof expected), 0);
}

TEST(Utilities, DoesFileExistTellsFilesAndFoldersApart) {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    const std::string file = std::string(dir) + "exists-test.txt";
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // Opened without sharing, so it must be closed before DeleteFile can remove it.
    CloseHandle(h);
    EXPECT_TRUE(DoesFileExist(file.c_str()));
    EXPECT_TRUE(DoesFileExist(dir, true));
    EXPECT_FALSE(DoesFileExist(dir, false));
    DeleteFileA(file.c_str());
    EXPECT_FALSE(DoesFileExist(file.c_str()));
}

TEST(Utilities, TheExportDirectoryIsWhereTheHostStartedUnlessSet) {
    Interface* ip = GetCOREInterface();
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    EXPECT_STREQ(ip->GetDir(APP_EXPORT_DIR), cwd);
    ip->SetDir(APP_EXPORT_DIR, "C:\\exports");
    EXPECT_STREQ(ip->GetDir(APP_EXPORT_DIR), "C:\\exports");
    EXPECT_STREQ(ip->GetDir(77), "");
    // The interface is shared, so the starting value is restored for later tests.
    ip->SetDir(APP_EXPORT_DIR, cwd);
}

TEST(Utilities, TheMainWindowIsARealTopLevelWindow) {
    HWND main = GetCOREInterface()->GetMAXHWnd();
    ASSERT_TRUE(IsWindow(main));
    EXPECT_EQ(GetParent(main), nullptr);
    EXPECT_EQ(GetCOREInterface()->GetMAXHWnd(), main);
}

}  // namespace
