#pragma once

#include <cstddef>
#include <string>

#include "core/host.h"

// The plug-ins' settings: Tavrin.ini in the host's plug-in configuration directory, section
// [Tavrin]. They are only read: a missing key stands for its default, and the file is the
// user's to write.

// The settings file and its one section: the only place either is named.
constexpr char kSettingsFileName[] = "Tavrin.ini";
constexpr char kSettingsSection[] = "Tavrin";

// The path of the settings file; empty when the host gives no configuration directory.
inline std::string SettingsFile() {
    const char* dir = GetCOREInterface()->GetDir(APP_PLUGCFG_DIR);
    if (!dir || !*dir) return {};
    std::string path = dir;
    if (path.back() != '\\' && path.back() != '/') path += '\\';
    return path + kSettingsFileName;
}

// The value of a key of [Tavrin]; the default when the key is missing or cannot be read. Never
// throws.
std::string GetSetting(const char* key, const char* defaultValue);

// Opens the web page a setting names in the default browser. A setting is outside input:
// anything but a web address (a path, a program, file:, javascript:) is not opened, and an
// address longer than kMaxWebAddressLength is refused with a message box that says why. A page
// the shell fails to open (no browser, or one that did not start) is reported the same way,
// with the system's reason. Never throws.
void OpenWebPageSetting(const char* key, const char* defaultAddress);

// The longest address opened. Browsers take about 2,048 characters, but the shell under wine
// puts the browser's command line, its path and the address, into 1,024 characters: past
// about 970 here it cut the address short, and past 1,000 it crashed. 700 leaves room for a
// browser path of up to 260 characters.
constexpr size_t kMaxWebAddressLength = 700;

// Keys and defaults of the web pages behind the Help buttons and the modifier's banner.
constexpr char kHelpUrlKey[] = "HelpURL";
constexpr char kHelpUrlDefault[] = "https://example.org/tavrin/help/";
constexpr char kBannerUrlKey[] = "BannerURL";
constexpr char kBannerUrlDefault[] = "https://example.org/tavrin/";
