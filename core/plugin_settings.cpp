#include "core/plugin_settings.h"

#include <cctype>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "common/system_message.h"
#include "core/host.h"

// After the host header, which brings in windows.h.
#include <shellapi.h>

namespace {

// Stands for a missing key: no value in a text file can hold it.
constexpr char kMissing[] = "\x01";

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// An http:// or https:// address with a host and nothing a command line could split on
// (blanks, quotes, control characters).
bool IsWebAddress(const std::string& address) {
    size_t hostStart;
    if (StartsWithNoCase(address, "http://"))
        hostStart = 7;
    else if (StartsWithNoCase(address, "https://"))
        hostStart = 8;
    else
        return false;
    if (address.size() == hostStart || address[hostStart] == '/') return false;
    for (unsigned char c : address)
        if (c <= ' ' || c >= 0x7F || std::strchr("\"<>\\^`{|}", c)) return false;
    return true;
}

// Why the shell opened nothing: the system's text for its error, or for the shell's own code
// when it set none.
std::string ShellFailure(INT_PTR code, DWORD error) {
    if (error == ERROR_SUCCESS) {
        switch (code) {
            case SE_ERR_NOASSOC:
            case SE_ERR_ASSOCINCOMPLETE:
                error = ERROR_NO_ASSOCIATION;
                break;
            case SE_ERR_FNF:
                error = ERROR_FILE_NOT_FOUND;
                break;
            case SE_ERR_PNF:
                error = ERROR_PATH_NOT_FOUND;
                break;
            case SE_ERR_ACCESSDENIED:
                error = ERROR_ACCESS_DENIED;
                break;
            case 0:
            case SE_ERR_OOM:
                error = ERROR_NOT_ENOUGH_MEMORY;
                break;
            default:
                return "the shell failed with code " + std::to_string(code);
        }
    }
    return SystemMessage(error);
}

}  // namespace

std::string GetSetting(const char* key, const char* defaultValue) {
    try {
        const std::string file = SettingsFile();
        if (file.empty()) return defaultValue;
        std::vector<char> value(32768);
        const DWORD length =
            GetPrivateProfileStringA(kSettingsSection, key, kMissing, value.data(),
                                     static_cast<DWORD>(value.size()), file.c_str());
        // A value cut short by the buffer is not the user's value: no value is used then.
        if (length + 1 >= value.size()) return {};
        if (std::strcmp(value.data(), kMissing) != 0) return value.data();
        return defaultValue;
    } catch (const std::exception&) {
    }
    // No memory to read the file: the default, if even that can be had.
    try {
        return defaultValue;
    } catch (const std::exception&) {
        return {};
    }
}

void OpenWebPageSetting(const char* key, const char* defaultAddress) {
    try {
        const std::string address = GetSetting(key, defaultAddress);
        if (!IsWebAddress(address)) return;
        if (address.size() > kMaxWebAddressLength) {
            const std::string message =
                std::string("The address in ") + key + " of " + SettingsFile() + " is " +
                std::to_string(address.size()) + " characters long. Addresses longer than " +
                std::to_string(kMaxWebAddressLength) + " characters are not opened.";
            MessageBoxA(GetCOREInterface()->GetMAXHWnd(), message.c_str(), "Tavrin",
                        MB_OK | MB_ICONWARNING);
            return;
        }
        // The shell's own form shows nothing when it fails (no browser, or one that did not
        // start): the user who clicked is told, or the click would seem lost.
        SetLastError(ERROR_SUCCESS);
        const INT_PTR opened = reinterpret_cast<INT_PTR>(
            ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        if (opened > 32) return;
        const std::string message = "The web page " + address + " could not be opened: " +
                                    ShellFailure(opened, GetLastError()) + ".";
        MessageBoxA(GetCOREInterface()->GetMAXHWnd(), message.c_str(), "Tavrin",
                    MB_OK | MB_ICONWARNING);
    } catch (const std::exception&) {
        // No memory to read or tell: the page is not opened.
    }
}
