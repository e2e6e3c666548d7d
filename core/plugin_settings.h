#pragma once

#include <string>

// The plug-ins' settings: Tavrin.ini in the host's plug-in configuration directory, section
// [Tavrin]. They are only read: a missing key stands for its default, and the file is the
// user's to write.

// The path of the settings file; empty when the host gives no configuration directory.
std::string SettingsFile();

// The value of a key of [Tavrin]; the default when the key is missing. Never throws: a value
// that cannot be read is empty.
std::string GetSetting(const char* key, const char* defaultValue);

// Opens the web page a setting names in the default browser. A setting is outside input:
// anything but a web address (a path, a program, file:, javascript:) is not opened.
void OpenWebPageSetting(const char* key, const char* defaultAddress);

// Keys and defaults of the web pages behind the Help buttons and the modifier's banner.
constexpr char kHelpUrlKey[] = "HelpURL";
constexpr char kHelpUrlDefault[] = "https://example.org/tavrin/help/";
constexpr char kBannerUrlKey[] = "BannerURL";
constexpr char kBannerUrlDefault[] = "https://example.org/tavrin/";
