/*
 * Reads the thread count afresh from the ini file on each call, keeping no state between calls.
 */
#include "host/app/job_threads.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "hostsdk/core_interface.h"

int JobThreadsSetting() {
    const char* dir = GetCOREInterface()->GetDir(APP_PLUGCFG_DIR);
    if (!dir || !*dir) return 1;
    std::string ini = dir;
    if (ini.back() != '\\' && ini.back() != '/') ini += '\\';
    ini += "Tavrin.ini";
    char text[32] = "";
    GetPrivateProfileStringA("Tavrin", "Threads", "", text, sizeof text, ini.c_str());
    char* end = text;
    const long value = std::strtol(text, &end, 10);
    // The whole text must be a number: "8x" or an empty value gives 1, while 1000 becomes 256.
    if (end == text || *end != '\0' || value < 0) return 1;
    return static_cast<int>(std::min(value, 256L));
}
